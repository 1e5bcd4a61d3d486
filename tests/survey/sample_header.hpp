/*
 * Builds the fixed values the survey tests compare against: sample_channel fills every channel
 * field from constants except name and tx_delay, and sample_header calls it for slots 0 and 1 and
 * leaves the other slots default.
 */
#pragma once
// A plausible fixed-loop survey header with two channels, shared by the header tests.
#include "common/dates.hpp"
#include "survey/survey_header.hpp"

namespace veldar::survey::testing {

inline ChannelDefinition sample_channel(const char* name, float tx_delay) {
  ChannelDefinition c;
  c.name = name;
  c.device = "PROTEM 3D";
  c.component = "Z";
  c.units = "uV";
  c.side = 1.0f;
  c.area = 100.0f;
  c.gain = 1.0f;
  c.offset_x = 0.0f;
  c.offset_y = -12.5f;
  c.antenna_delay = 0.05f;
  c.alias_delay = 0.0035f;
  c.tx_frequency = 25.0f;
  c.tx_side_x = 400.0f;
  c.tx_side_y = 200.0f;
  c.tx_turns = 2;
  c.tx_delay = tx_delay;
  return c;
}

inline SurveyHeader sample_header() {
  SurveyHeader h;
  h.survey_name = "Mount Isa East fixed loop";
  h.contact = "J. Citizen";
  h.report_number = "R-2004-17";
  h.cost_code = "MI-EM-04";
  // The result of make_date is dereferenced without a check, so these dates must be valid.
  h.start_date = *make_date(2004, 5, 3);
  h.finish_date = *make_date(2004, 5, 21);
  h.survey_cost = 125000;
  h.production_cost = 4200;
  h.production_rate = 3;
  h.contractor = "Outback Geophysics";
  h.operator_name = "A. Smith";
  h.job_number = "OG0417";
  h.production_days = 18;
  h.generator_model = "Honda 5kVA";
  h.powerline_filter = 50.0f;
  h.tx_model = "Zonge GGT-10";
  h.tx_serial = "T1043";
  h.duty_cycle = 50.0f;
  h.turn_on = 0.1f;
  h.turn_off = 0.15f;
  h.rx_model = "PROTEM";
  h.rx_serial = "R558";
  h.rx_array = "Fixed Loop";
  h.base_frequency = 25.0f;
  h.channels[0] = sample_channel("Z_25Hz", 0.0f);
  h.channels[1] = sample_channel("Z_6Hz", 0.02f);
  // The second channel differs in delay and frequency, which the time-channel tests read back as
  // 0.02 and 6.25.
  h.channels[1].tx_frequency = 6.25f;
  h.map_sheets = "SF54-01";
  h.projection = "AMG";
  h.hemisphere = "Southern";
  h.datum = "AGD66";
  h.spheroid = "ANS";
  h.zone = 54;
  h.grid_azimuth = 12.5f;
  h.local_x_origin = 10000.0;
  h.local_y_origin = 5000.0;
  h.map_x_origin = 345678.25;
  h.map_y_origin = 7712345.5;
  h.thresholds.description = "Typical Survey Thresholds";
  h.thresholds.file_name = "DEFAULT";
  // Values run min current, max current, min cycles, min repeats, the same order as the four
  // threshold boxes.
  h.thresholds.values = {2.0f, 28.0f, 8.0f, 1.0f};
  h.survey_elevation = 350.0f;
  h.topo_comment = "Levelled by DGPS";
  // The header store test drops the last of these three rows and then expects two topo rows.
  h.elevations = {{"Line", "1000", ""}, {"-200", "1000", "351.2"}, {"-100", "1000", "352.75"}};
  // Line breaks and leading blanks in the comment must survive a store and reload unchanged.
  h.comments = "Loop laid out by hand.\r\n  Station 300 near a fence.\r\n";
  return h;
}

}  // namespace veldar::survey::testing
