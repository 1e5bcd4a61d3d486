/*
 * Turns the text typed into a panel box into an OutputSettings field, and turns a field back into
 * box text. enter_setting trims the text and lets a blank unset the response limits, window range
 * and SEM. Any other text must parse as a number and pass the box's own checks, whose messages
 * come from rule(); a refusal returns its message before any field is written. setting_text shows
 * unset limits, windows of 0 and an SEM of 0 as blank.
 */
#include "output/output_settings.hpp"

#include "common/numbers.hpp"
#include "common/text.hpp"

namespace veldar::output {
namespace {

// The messages a box refuses with.
struct BoxRule {
  const char* not_numeric;
  const char* not_positive;  // nullptr: no positive check of its own
};

// One case per SettingBox; the final return is reached only for a value outside the enum.
BoxRule rule(SettingBox box) {
  switch (box) {
    case SettingBox::ResponseMin: return {"Minimum response must be numeric value", nullptr};
    case SettingBox::ResponseMax: return {"maximum response must be numeric value", nullptr};
    case SettingBox::FirstWindow:
      return {"Minimum channel must be numeric value", "Minimum channel must be a positive value"};
    case SettingBox::LastWindow:
      return {"Maximum channel must be numeric value", "Maximum channel must be a positive value"};
    case SettingBox::MaxSem:
      return {"Maximum SEM must be numeric value", "Maximum SEM must be a positive value"};
    case SettingBox::Smoothness: return {"Smoothnes must be numeric value", nullptr};
    case SettingBox::MinStdDev:
      return {"Standard deviation must be numeric value",
              "Minimum standard deviation must be a positive value"};
    case SettingBox::Percentage:
      return {"Percentage must be numeric value", "Percentage must be a positive value"};
    case SettingBox::PercentageOffset:
      return {"Percentage offset must be numeric value",
              "Percentage offset must be a positive value"};
  }
  return {"", nullptr};
}

// Rounds with round_half_even before the int cast, so the cast drops no fraction: 2.5 gives 2 and
// 3.5 gives 4.
int whole(double v) { return static_cast<int>(round_half_even(v)); }

}  // namespace

std::optional<std::string> enter_setting(OutputSettings& s, SettingBox box, std::string_view text) {
  const std::string t = trim(text);
  const BoxRule r = rule(box);
  const bool blank = t.empty();
  // Blank unsets the limits, the window range and the SEM; the other boxes need a number.
  const bool blank_unsets = box == SettingBox::ResponseMin || box == SettingBox::ResponseMax ||
                            box == SettingBox::FirstWindow || box == SettingBox::LastWindow ||
                            box == SettingBox::MaxSem;
  // Only these five boxes may be blank; a blank in any other box goes on to the number check
  // below.
  if (blank && blank_unsets) {
    switch (box) {
      case SettingBox::ResponseMin: s.response_min = kBlank; break;
      case SettingBox::ResponseMax: s.response_max = kBlank; break;
      case SettingBox::FirstWindow: s.first_window = 0; break;
      case SettingBox::LastWindow: s.last_window = 0; break;
      default: s.max_sem = 0.0; break;
    }
    return std::nullopt;
  }
  const std::optional<double> v = parse_number(t);
  // Unparseable text refuses with the box's own message and changes no field.
  if (!v) return std::string(r.not_numeric);
  switch (box) {
    case SettingBox::ResponseMin:
      // A parsed number that is_present rejects unsets the limit, just as a blank does.
      s.response_min = is_present(*v) ? *v : kBlank;
      return std::nullopt;
    case SettingBox::ResponseMax:
      s.response_max = is_present(*v) ? *v : kBlank;
      return std::nullopt;
    case SettingBox::Smoothness:
      // The bounds are inclusive, so 1 and 10 are taken and 0.5 is refused.
      if (*v < 1.0 || *v > 10.0) return std::string("Smoothness must be between 1 and 10");
      s.smoothness = *v;
      return std::nullopt;
    case SettingBox::MinStdDev:
      // Written as !(v > 0) so that 0 and NaN are both refused; this box, unlike those below, must
      // be strictly positive.
      if (!(*v > 0.0)) return std::string(r.not_positive);
      s.min_stddev = *v;
      return std::nullopt;
    default: break;
  }
  // The boxes that remain accept 0 and above. A window of 0, or one that rounds to 0 such as 0.4,
  // leaves that window unset, exactly as a blank does.
  if (*v < 0.0) return std::string(r.not_positive);
  switch (box) {
    case SettingBox::FirstWindow: s.first_window = whole(*v); break;
    case SettingBox::LastWindow: s.last_window = whole(*v); break;
    // The SEM is kept as a whole percent: 12.6 is stored as 13.
    case SettingBox::MaxSem: s.max_sem = static_cast<double>(whole(*v)); break;
    case SettingBox::Percentage: s.percentage = *v; break;
    case SettingBox::PercentageOffset: s.percentage_offset = *v; break;
    default: break;
  }
  return std::nullopt;
}

std::string setting_text(const OutputSettings& s, SettingBox box) {
  switch (box) {
    case SettingBox::ResponseMin:
      // A limit appears only while it is set, in format_general form.
      return s.response_min_set() ? format_general(s.response_min) : std::string();
    case SettingBox::ResponseMax:
      return s.response_max_set() ? format_general(s.response_max) : std::string();
    case SettingBox::FirstWindow:
      // A window of 0 is the unset state from enter_setting, so it shows blank.
      return s.first_window != 0 ? std::to_string(s.first_window) : std::string();
    case SettingBox::LastWindow:
      return s.last_window != 0 ? std::to_string(s.last_window) : std::string();
    case SettingBox::MaxSem: return s.max_sem != 0.0 ? format_general(s.max_sem) : std::string();
    // These four have no unset state and always show a number, 0 included.
    case SettingBox::Smoothness: return format_general(s.smoothness);
    case SettingBox::MinStdDev: return format_general(s.min_stddev);
    case SettingBox::Percentage: return format_general(s.percentage);
    case SettingBox::PercentageOffset: return format_general(s.percentage_offset);
  }
  return {};
}

}  // namespace veldar::output
