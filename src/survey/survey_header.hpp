#pragma once
// The survey header: one survey's project and cost data, contractor and transmitter, receiver,
// the 32 channel slots, map projection and local grid, the threshold set as the header file
// holds it, topography and free comments. One instance lives in the program state while the
// program runs; copies go to the database (header_store.hpp) and to the .emh header file
// (header_file.hpp).
//
// Text fields are fixed-width: they hold trimmed text of at most their width (normalise_header
// cuts longer texts), and the database receives them as they are, or one blank when empty.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/dates.hpp"
#include "common/null_values.hpp"
#include "survey/channel_definition.hpp"
#include "survey/threshold_set.hpp"

namespace veldar::survey {

// Field widths in characters.
namespace width {
inline constexpr std::size_t kSurveyName = 64;
inline constexpr std::size_t kContact = 64;
inline constexpr std::size_t kReportNumber = 64;
inline constexpr std::size_t kCostCode = 16;
inline constexpr std::size_t kContractor = 64;
inline constexpr std::size_t kOperatorName = 64;
inline constexpr std::size_t kJobNumber = 10;
inline constexpr std::size_t kGeneratorModel = 16;
inline constexpr std::size_t kTxModel = 32;
inline constexpr std::size_t kTxSerial = 32;
inline constexpr std::size_t kRxModel = 32;
inline constexpr std::size_t kRxSerial = 32;
inline constexpr std::size_t kRxArray = 32;
inline constexpr std::size_t kMapSheets = 32;
inline constexpr std::size_t kMapList = 20;  // projection, hemisphere, datum, spheroid
inline constexpr std::size_t kTopoComment = 64;
inline constexpr std::size_t kTopoText = 16;  // easting, northing, elevation of a point
inline constexpr std::size_t kMaskDescription = 80;
inline constexpr std::size_t kMaskFileName = 255;
}  // namespace width

// A topography point, or a line marker (easting holds the word "Line", northing the line
// number, elevation empty). Kept as texts, as [Topo Table] holds them.
struct TopoPoint {
  std::string easting;
  std::string northing;
  std::string elevation;

  friend bool operator==(const TopoPoint&, const TopoPoint&) = default;
};

struct SurveyHeader {
  // General
  std::string survey_name;
  std::string contact;
  std::string report_number;
  std::string cost_code;
  DateTime start_date;  // serial 0: no date
  DateTime finish_date;
  std::int32_t survey_cost = 0;
  std::int32_t production_cost = 0;
  std::int32_t production_rate = 0;
  // Contractor and transmitter
  std::string contractor;
  std::string operator_name;
  std::string job_number;
  std::int32_t production_days = 0;
  std::string generator_model;
  float powerline_filter = 50.0f;  // Hz
  std::string tx_model;
  std::string tx_serial;
  float duty_cycle = 0.0f;  // %
  float turn_on = 0.0f;     // ms
  float turn_off = 0.0f;    // ms
  // Receiver
  std::string rx_model;
  std::string rx_serial;
  std::string rx_array;
  float base_frequency = 0.0f;  // Hz
  // Channels (antennas)
  ChannelSlots channels;
  // Geographic
  std::string map_sheets;
  std::string projection;
  std::string hemisphere;
  std::string datum;
  std::string spheroid;
  std::int32_t zone = 0;
  float grid_azimuth = 0.0f;  // degrees clockwise from grid north
  double local_x_origin = 0.0;
  double local_y_origin = 0.0;
  double map_x_origin = 0.0;
  double map_y_origin = 0.0;
  // Thresholds: the set a new database receives (its failure counts are not part of the file)
  ThresholdSet thresholds;
  std::int32_t user_overrides = 0;  // "Number of user overrides" of the header file
  // Topography
  float survey_elevation = 0.0f;
  std::string topo_comment;
  std::vector<TopoPoint> elevations;
  // Free comments, lines separated by carriage return + line feed.
  std::string comments;

  friend bool operator==(const SurveyHeader&, const SurveyHeader&) = default;
};

// Module-level flags of the header.
struct HeaderFlags {
  bool ready = false;                 // a header was accepted for the database or loaded from it
  bool file_out_of_date = false;      // changed since last written to the header file
  bool database_out_of_date = false;  // to be written to the database when the form closes
};

// Every field emptied: texts blank, numbers 0, dates 0, units "V/A" in all 32 slots, powerline
// filter 50 Hz, thresholds not set, no elevations, no comments.
void reset_header(SurveyHeader& header);

// Trims every text and cuts it to its field width; blank channel units become "V/A" and free
// channel slots are emptied.
void normalise_header(SurveyHeader& header);

}  // namespace veldar::survey
