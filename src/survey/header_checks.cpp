/*
 * Converts between a SurveyHeader and the HeaderForm texts, and checks one form section at a time.
 * header_form writes numbers in general form, dates as text and unset thresholds as blanks.
 * apply_header_form reads them back leniently (unreadable numbers become 0, blank dates become
 * empty, unreadable thresholds become kThresholdNull) and then calls normalise_header.
 * check_header_section sends a section name to its private check, which returns the first failing
 * message. The receiver and threshold checks can also show messages through the Interaction.
 */
#include "survey/header_checks.hpp"

#include <algorithm>

#include "common/numbers.hpp"
#include "common/text.hpp"
#include "survey/number_text.hpp"

namespace veldar::survey {

namespace {

// Text made only of whitespace counts as blank.
bool blank(std::string_view text) { return trim(text).empty(); }

// Unreadable text gives 0 through value_or, and a readable value is rounded by round_half_even
// before narrowing to 32 bits.
std::int32_t to_long(const std::string& text) {
  return static_cast<std::int32_t>(round_half_even(long_number(text).value_or(0.0)));
}
float to_single(const std::string& text) {
  return static_cast<float>(single_number(text).value_or(0.0));
}
// Map and local origins are read with parse_number into doubles rather than floats.
double to_double(const std::string& text) { return parse_number(text).value_or(0.0); }
// Both blank and unparseable text give the empty DateTime, i.e. no date.
DateTime to_date(const std::string& text) {
  if (blank(text)) return DateTime{};
  return parse_date(text).value_or(DateTime{});
}

// The empty date is shown blank, the inverse of to_date.
std::string date_text(DateTime d) { return d.empty() ? std::string() : format_dd_mm_yyyy(d); }

// A box that may be empty; when filled, numeric and not negative.
std::string optional_non_negative(const std::string& text, const std::string& numeric_message,
                                  const std::string& positive_message) {
  // For example, "" and "0" pass, "abc" gives numeric_message and "-1" gives positive_message.
  if (blank(text)) return {};
  const std::optional<double> v = single_number(text);
  if (!v) return numeric_message;
  if (*v < 0.0) return positive_message;
  return {};
}

// Every box here is optional: only a filled box must parse. Costs, rate and days must be long
// numbers, and the filter frequency a single.
std::string survey_info(const HeaderForm& f) {
  if (!blank(f.survey_cost) && !long_number(f.survey_cost)) return "Survey Cost must be numeric";
  if (!blank(f.start_date) && !parse_date(f.start_date)) return "Survey Start date is not valid";
  if (!blank(f.finish_date) && !parse_date(f.finish_date)) return "Survey Finish date is not valid";
  if (!blank(f.production_cost) && !long_number(f.production_cost)) {
    return "Survey Production Cost must be numeric";
  }
  if (!blank(f.production_rate) && !long_number(f.production_rate)) {
    return "Survey Production Rate must be numeric";
  }
  if (!blank(f.production_days) && !long_number(f.production_days)) {
    return "Survey Production days must be numeric";
  }
  if (!blank(f.powerline_filter) && !single_number(f.powerline_filter)) {
    return "Survey Powerline Filter Frequency must be numeric";
  }
  return {};
}

std::string contractor_info(const HeaderForm& f) {
  if (blank(f.duty_cycle)) return "Transmitter duty cycle must be specified";
  const std::optional<double> duty = single_number(f.duty_cycle);
  if (!duty) return "Duty cycle must be numeric";
  // The duty cycle must lie in (0, 100]: "0" and "100.5" fail, while "100" passes.
  if (!(*duty > 0.0 && *duty <= 100.0)) return "Duty cycle must be between 0 and 100";
  std::string m =
      optional_non_negative(f.turn_on, "Turnon must be numeric", "Turnon must be positive");
  if (!m.empty()) return m;
  return optional_non_negative(f.turn_off, "Turnoff must be numeric", "Turnoff must be positive");
}

std::string txrx_info(const HeaderForm& f) {
  if (blank(f.rx_model)) return "You must select a receiver type before continuing";
  if (blank(f.rx_array)) return "You must select a survey array type before continuing";
  // Each pair points into the form and gives the label used to build both messages; the boxes are
  // checked in this order and the first failure wins.
  const std::pair<const std::string*, const char*> boxes[] = {
      {&f.rx_side, "Receiver X side length"}, {&f.rx_area, "Receiver Y side length"},
      {&f.rx_offset_x, "Receiver X offset"},  {&f.rx_offset_y, "Receiver Y offset"},
      {&f.rx_delay, "Receiver delay"},
  };
  for (const auto& [text, what] : boxes) {
    std::string m = optional_non_negative(*text, std::string(what) + " must be numeric",
                                          std::string(what) + " must be positive");
    if (!m.empty()) return m;
  }
  return {};
}

std::string receiver_info(const HeaderForm& f, Interaction& ui) {
  // Repeats the model check so that this section fails on its own when no receiver is chosen.
  if (blank(f.rx_model)) return "You must select a receiver type before continuing";
  int count = 0;
  for (int i = 1; i <= kMaxChannels; ++i) {
    const ChannelDefinition& c = f.channels[static_cast<std::size_t>(i - 1)];
    // Counting stops at the first undefined slot, so slots after a gap are neither checked nor
    // counted.
    if (!c.defined()) break;
    ++count;
    const std::string n = std::to_string(i);
    if (is_merged_name(c.name)) return "The descriptive name Merged is a reserved name";
    if (blank(c.component)) return "The component for antenna " + n + " has not been specified";
    // The !(x > 0) form rejects NaN as well as zero and negatives.
    if (!(c.tx_side_x > 0.0f))
      return "The Transmitter X side length must be positive for antenna " + n;
    if (!(c.tx_side_y > 0.0f))
      return "The Transmitter Y side length must be positive for antenna " + n;
    if (!(c.tx_turns > 0)) return "The Transmitter turns must be positive for antenna " + n;
    if (!(c.tx_frequency > 0.0f))
      return "The Transmitter frequency must be positive for antenna " + n;
    if (c.tx_delay < 0.0f) return "The Transmitter delay must be positive for antenna " + n;
  }
  // Reached when slot 1 is undefined.
  if (count == 0)
    return "You must specify at least one antenna for this receiver before continuing";
  // The shortfall is only a warning: it is shown, and the section still passes with an empty
  // result.
  if (f.scanned_channels_shown && count < f.scanned_channel_count) {
    ui.message(
        "Warning : The number of defined antennae is less than the number of channels in "
        "the scanned file");
  }
  return {};
}

std::string topo_info(const HeaderForm& f) {
  if (!blank(f.survey_elevation) && !single_number(f.survey_elevation)) {
    return "Survey Elevation must be numeric";
  }
  return {};
}

std::string threshold_info(const HeaderForm& f, Interaction& ui) {
  // Blank boxes mean "not set" and pass; box i is named by kFormThresholdLabels[i].
  for (std::size_t i = 0; i < f.thresholds.size(); ++i) {
    if (!blank(f.thresholds[i]) && !single_number(f.thresholds[i])) {
      return std::string("The type A threshold is invalid for ") + kFormThresholdLabels[i];
    }
  }
  // The threshold set's own checks show their message.
  ThresholdSet checked;
  // The filled ThresholdSet is discarded. check_thresholds shows its own specific message through
  // ui, and this function then returns the generic one.
  if (check_thresholds(f.thresholds, f.mask_description, checked, ui) != 0) {
    return "Thresholds are not valid";
  }
  return {};
}

std::string geographic_info(const HeaderForm& f) {
  // The zone must read as a long number and round into 0..99, so "100" and "-1" are refused.
  const std::optional<double> zone = long_number(f.zone);
  if (!zone) return "Map zone must be a number";
  const long long z = round_half_even(*zone);
  if (z < 0 || z > 99) return "Map zone is invalid";
  if (!single_number(f.azimuth)) return "Map zone must be a number";
  // The origins must parse as general numbers, like the doubles that apply_header_form stores.
  if (!parse_number(f.local_x_origin)) return "Local grid easting origin must be a number";
  if (!parse_number(f.local_y_origin)) return "Local grid northing origin must be a number";
  if (!parse_number(f.map_x_origin)) return "Map grid easting origin must be a number";
  if (!parse_number(f.map_y_origin)) return "Map grid northing origin must be a number";
  return {};
}

}  // namespace

const std::vector<std::string>& receiver_model_entries() {
  // Built once on first use. The last entry, " ", stands for "no receiver selected" and matches
  // what header_form shows for a blank model.
  static const std::vector<std::string> entries = {
      "CRONE",   "EM37",    "GDP-16",   "GDP-32",          "GEOTEM", "PROTEM",
      "QUESTEM", "SIROTEM", "SIROTEM2", kUserDefinedModel, " "};
  return entries;
}

HeaderForm header_form(const SurveyHeader& h) {
  HeaderForm f;
  // Generic lambda, so float fields and double origins share one general format.
  auto num = [](auto v) { return format_general(v); };
  f.survey_name = h.survey_name;
  f.contact = h.contact;
  f.report_number = h.report_number;
  f.cost_code = h.cost_code;
  // Integer fields are written with std::to_string, so a zero cost shows as "0" rather than blank.
  f.survey_cost = std::to_string(h.survey_cost);
  f.start_date = date_text(h.start_date);
  f.finish_date = date_text(h.finish_date);
  f.production_days = std::to_string(h.production_days);
  f.production_cost = std::to_string(h.production_cost);
  f.production_rate = std::to_string(h.production_rate);
  f.contractor = h.contractor;
  f.operator_name = h.operator_name;
  f.job_number = h.job_number;
  f.generator_model = h.generator_model;
  f.powerline_filter = num(h.powerline_filter);
  f.tx_model = h.tx_model;
  f.tx_serial = h.tx_serial;
  f.duty_cycle = num(h.duty_cycle);
  f.turn_on = num(h.turn_on);
  f.turn_off = num(h.turn_off);
  const std::string model = trim(h.rx_model);
  const auto& models = receiver_model_entries();
  // For example, a blank model shows as " ", "EM37" shows as itself, and "MyRx" shows as "USER
  // DEFINED" with "MyRx" as the typed name.
  if (model.empty()) {
    f.rx_model = " ";
  } else if (std::find(models.begin(), models.end(), model) != models.end()) {
    f.rx_model = model;
  } else {
    f.rx_model = kUserDefinedModel;
    f.user_defined_rx_model = model;
  }
  f.rx_serial = h.rx_serial;
  f.rx_array = h.rx_array;
  // The whole slot array is copied, so the form edits a working copy until apply_header_form
  // copies it back.
  f.channels = h.channels;
  f.base_frequency = h.base_frequency;
  f.map_sheets = h.map_sheets;
  f.projection = h.projection;
  f.hemisphere = h.hemisphere;
  f.datum = h.datum;
  f.spheroid = h.spheroid;
  f.zone = std::to_string(h.zone);
  f.map_x_origin = num(h.map_x_origin);
  f.map_y_origin = num(h.map_y_origin);
  f.local_x_origin = num(h.local_x_origin);
  f.local_y_origin = num(h.local_y_origin);
  f.azimuth = num(h.grid_azimuth);
  f.mask_description = h.thresholds.description;
  f.mask_file_name = h.thresholds.file_name;
  for (std::size_t i = 0; i < f.thresholds.size(); ++i) {
    const float v = h.thresholds.values[i];
    // Unset thresholds show as blank, which apply_header_form turns back into kThresholdNull.
    f.thresholds[i] = is_threshold_set(v) ? num(v) : std::string();
  }
  f.user_overrides = h.user_overrides;
  f.survey_elevation = num(h.survey_elevation);
  f.topo_comment = h.topo_comment;
  f.elevations = h.elevations;
  f.comments = h.comments;
  return f;
}

void apply_header_form(const HeaderForm& f, SurveyHeader& h) {
  h.survey_name = f.survey_name;
  h.contact = f.contact;
  h.report_number = f.report_number;
  h.cost_code = f.cost_code;
  h.survey_cost = to_long(f.survey_cost);
  h.start_date = to_date(f.start_date);
  h.finish_date = to_date(f.finish_date);
  h.production_days = to_long(f.production_days);
  h.production_cost = to_long(f.production_cost);
  h.production_rate = to_long(f.production_rate);
  h.contractor = f.contractor;
  h.operator_name = f.operator_name;
  h.job_number = f.job_number;
  h.generator_model = f.generator_model;
  h.powerline_filter = to_single(f.powerline_filter);
  h.tx_model = f.tx_model;
  h.tx_serial = f.tx_serial;
  h.duty_cycle = to_single(f.duty_cycle);
  h.turn_on = to_single(f.turn_on);
  h.turn_off = to_single(f.turn_off);
  // The trimmed list text is compared, so " USER DEFINED" also takes the typed name; any other
  // list text, including " ", is stored as it stands.
  h.rx_model = trim(f.rx_model) == kUserDefinedModel ? f.user_defined_rx_model : f.rx_model;
  h.rx_serial = f.rx_serial;
  h.rx_array = f.rx_array;
  h.channels = f.channels;
  h.base_frequency = f.base_frequency;
  h.map_sheets = f.map_sheets;
  h.projection = f.projection;
  h.hemisphere = f.hemisphere;
  h.datum = f.datum;
  h.spheroid = f.spheroid;
  h.zone = to_long(f.zone);
  h.map_x_origin = to_double(f.map_x_origin);
  h.map_y_origin = to_double(f.map_y_origin);
  h.local_x_origin = to_double(f.local_x_origin);
  h.local_y_origin = to_double(f.local_y_origin);
  h.grid_azimuth = to_single(f.azimuth);
  h.thresholds.description = f.mask_description;
  h.thresholds.file_name = f.mask_file_name;
  for (std::size_t i = 0; i < f.thresholds.size(); ++i) {
    const std::optional<double> v = single_number(f.thresholds[i]);
    // Unlike the other numbers, a blank or unreadable threshold becomes kThresholdNull instead of
    // 0.
    h.thresholds.values[i] = v ? static_cast<float>(*v) : kThresholdNull;
  }
  h.user_overrides = f.user_overrides;
  h.survey_elevation = to_single(f.survey_elevation);
  h.topo_comment = f.topo_comment;
  h.elevations = f.elevations;
  h.comments = f.comments;
  // Runs last, after every field has been copied.
  normalise_header(h);
}

std::string check_header_section(std::string_view section, const HeaderForm& form,
                                 bool header_ready, Interaction& ui) {
  // Once the header is ready, every section passes without being checked.
  if (header_ready) return {};
  if (section == "Survey Info") return survey_info(form);
  if (section == "Contractor Info") return contractor_info(form);
  if (section == "TxRx Info") return txrx_info(form);
  if (section == "Receiver Info") return receiver_info(form, ui);
  if (section == "Topo Info") return topo_info(form);
  if (section == "Threshold Info") return threshold_info(form, ui);
  if (section == "Geographic Info") return geographic_info(form);
  // An unrecognised section name passes.
  return {};
}

}  // namespace veldar::survey
