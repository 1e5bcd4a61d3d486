#pragma once
// The survey design form's fields as texts, their copies to and from the header, and the checks
// of one section of the form (`check_header_section`).
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/interaction.hpp"
#include "survey/survey_header.hpp"

namespace veldar::survey {

// The receiver model entry whose name the person types.
inline constexpr const char* kUserDefinedModel = "USER DEFINED";

// Labels of the form's four threshold boxes, used in "The type A threshold is invalid for ".
inline constexpr std::array<const char*, 4> kFormThresholdLabels = {
    "Min Tx current (A)", "Max Tx current (A)", "Minimum number of cycles",
    "Minimum Number of Repeats"};

struct HeaderForm {
  // Survey
  std::string survey_name, contact, report_number, cost_code, survey_cost;
  std::string start_date, finish_date;  // blank: no date
  std::string production_days, production_cost, production_rate;
  // Contractor and transmitter
  std::string contractor, operator_name, job_number, generator_model, powerline_filter;
  std::string tx_model, tx_serial, duty_cycle, turn_on, turn_off;
  // Receiver: the list text, and the typed name when it is "USER DEFINED"
  std::string rx_model, user_defined_rx_model, rx_serial, rx_array;
  // Receiver antenna boxes checked by the "TxRx Info" section
  std::string rx_side, rx_area, rx_offset_x, rx_offset_y, rx_delay;
  // Channels: the form's working copy
  ChannelSlots channels;
  float base_frequency = 0.0f;
  int scanned_channel_count = 0;  // input channels of the scanned file
  bool scanned_channels_shown = false;
  // Geographic
  std::string map_sheets, projection, hemisphere, datum, spheroid, zone;
  std::string map_x_origin, map_y_origin, local_x_origin, local_y_origin, azimuth;
  // Thresholds
  std::string mask_description, mask_file_name;
  std::array<std::string, 4> thresholds;  // empty: not set
  std::int32_t user_overrides = 0;
  // Topography and comments
  std::string survey_elevation, topo_comment;
  std::vector<TopoPoint> elevations;
  std::string comments;
};

// The form filled from the header: numbers in their general form, dates as dd/mm/yyyy (blank
// for no date), thresholds blank when not set. A receiver model that is not one of the list's
// entries is shown as "USER DEFINED" with the model as the typed name.
HeaderForm header_form(const SurveyHeader& header);

// Copies the form into the header: texts trimmed and cut to their widths, numbers read as
// decimals (a blank or unreadable box gives 0, a blank threshold box "not set"), blank dates 0.
void apply_header_form(const HeaderForm& form, SurveyHeader& header);

// The receiver models of the list Combo_surveyrxmodel.
const std::vector<std::string>& receiver_model_entries();

// The checks of one section of the form: "Survey Info", "Contractor Info", "TxRx Info",
// "Receiver Info", "Topo Info", "Threshold Info" or "Geographic Info". Made only while a new
// header is defined (`header_ready` clear); returns the first failing message or empty. The
// warning about fewer antennae than scanned channels, and the specific threshold message
// before "Thresholds are not valid", are shown through `ui`.
std::string check_header_section(std::string_view section, const HeaderForm& form,
                                 bool header_ready, Interaction& ui);

}  // namespace veldar::survey
