#pragma once
// The statistics page of one data channel: the survey's ranges of lines, stations and cycles,
// the receiver array and EPROM, and the spread of the transmitter current, the receiver voltage
// and every window value over the readings not skipped in the field.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "database/engine.hpp"

namespace veldar::review {

struct StatisticsHeader {
  std::string array_type = "N/A";  // "Array Type"
  std::string rx_eprom = "N/A";    // "Rx EPROM": the common value, "Various" or "N/A"
  std::string min_line, max_line;
  std::string min_station, max_station;
  std::string min_cycles = "N/A", max_cycles = "N/A";
};

// Grid_stats: a fixed header row and column, then one row per quantity.
struct StatisticsGrid {
  // The standard error is relative, in percent; its heading says so.
  static constexpr std::array<const char*, 6> kColumns = {"Minimum", "Maximum",     "Mean",
                                                          "Median",  "Std Err (%)", "Std Dev"};
  std::vector<std::string> rows;                  // " Tx Current (A)", " GDP Voltage (V)", " CH01"…
  std::vector<std::array<std::string, 6>> cells;  // "0.00" figures or "N/A"
};

struct Statistics {
  StatisticsHeader header;
  StatisticsGrid grid;
  long long readings = 0;  // readings of the channel that took part in the grid
};

struct StatisticsRequest {
  std::string channel;
  std::vector<std::string> included_lines;
  std::vector<std::string> excluded_lines;  // none: no line filter
  std::string display_coordinate = "Station";
  // Program log lines ("start stats", "program stats" with the elapsed seconds).
  std::function<void(const std::string&)> log;
  // Called after every grid row, so a window can repaint.
  std::function<void()> row_done;
};

// Computes the page. Throws db::EngineError only when the database cannot be read at all; a
// damaged field of a single reading is left out.
Statistics compute_statistics(db::Database& db, const StatisticsRequest& request);

// The page as a table of text, for veldar-cli: the header fields, then the grid.
std::string statistics_table(const Statistics& s);

}  // namespace veldar::review
