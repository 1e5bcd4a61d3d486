/*
 * Turns the texts typed in the plotting-defaults form into PlotDefaults, stopping at the first
 * problem. Every range number is read first, with 0 for a box that is not a number. Then three
 * checks run in order: the response range (only with auto response off), the linear cutoff
 * (always) and the decay range (only with auto decay off). `defaults` is set only when all of them
 * pass.
 */
#include "display/core/plot_defaults_check.hpp"

#include "common/numbers.hpp"

namespace veldar::display {
namespace {

// A range checked when it is fixed; "" when it is right.
std::string range_problem(const char* what, const std::string& min_text,
                          const std::string& max_text, double& min, double& max) {
  // min and max are written only after both texts parse and lo < hi. On a problem they keep the
  // values number_or_zero put there, and equal bounds such as "5" and "5" fail the less-than test.
  const auto lo = parse_single(min_text);
  const auto hi = parse_single(max_text);
  if (!lo) return std::string("The minimum ") + what + " is not valid";
  if (!hi) return std::string("The maximum ") + what + " is not valid";
  if (!(*lo < *hi)) return std::string("The minimum ") + what + " must be less than the maximum";
  min = *lo;
  max = *hi;
  return {};
}

// parse_single gives a float, widened here to double. Text that does not parse gives 0.
double number_or_zero(const std::string& text) { return parse_single(text).value_or(0.0f); }

}  // namespace

PlotDefaultsCheck check_plot_defaults(const PlotDefaultsTexts& t) {
  PlotDefaults d;
  d.display_skipped = t.display_skipped;
  d.auto_response = t.auto_response;
  d.auto_decay = t.auto_decay;
  // These are filled before any check, so a range with auto on still carries whatever numbers its
  // boxes hold.
  d.response_min = number_or_zero(t.min_response);
  d.response_max = number_or_zero(t.max_response);
  d.decay_min = number_or_zero(t.min_decay);
  d.decay_max = number_or_zero(t.max_decay);
  PlotDefaultsCheck result;
  if (!t.auto_response) {
    result.problem = range_problem("response", t.min_response, t.max_response, d.response_min,
                                   d.response_max);
    if (!result.problem.empty()) return result;
  }
  // The cutoff is checked whatever the auto flags are, so a bad cutoff is reported even when both
  // ranges are automatic.
  const auto cutoff = parse_single(t.linear_cutoff);
  if (!cutoff) {
    result.problem = "The linear cutoff is not valid";
    return result;
  }
  if (*cutoff <= 0.0f) {
    result.problem = "The linear cutoff must be positive";
    return result;
  }
  d.linear_cutoff = *cutoff;
  if (!t.auto_decay) {
    result.problem = range_problem("decay", t.min_decay, t.max_decay, d.decay_min, d.decay_max);
    if (!result.problem.empty()) return result;
  }
  result.defaults = d;
  return result;
}

}  // namespace veldar::display
