#pragma once
// The readings of the output channel along a line, grouped by station, and the reduction of a
// station's repeats to one value per window that every writer outputs: the readings whose Mask_B
// begins with "RAW" reduced by reduce_window_statistics, or for a merged channel its first
// reading, whose second half holds the standard deviations.
//
// A line is read with one query and grouped in memory, stations matched as the station table
// keys them (the display-coordinate column equal to the station's single), so fractional
// stations find their readings and a writer of every station costs one SELECT.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/dates.hpp"
#include "database/data_binary.hpp"
#include "database/engine.hpp"
#include "review/output_values.hpp"
#include "review/reduction.hpp"

namespace veldar::output {

// What the writers need of one reading.
struct StationReading {
  std::int64_t id = 0;
  std::int64_t header_id = 0;
  std::int64_t reading_id = 0;  // its [Readings Block Table] row
  std::int64_t block = 0;
  DateTime date;
  float current = 0.0f;
  float voltage = 0.0f;
  float frequency = 0.0f;
  std::int64_t cycles = 0;
  std::string gain;
  std::string attenuator;
  std::string software_version;
  std::string mask_b;
  db::WindowData data;  // the channel's window count of values and flags (errors if merged)

  bool raw() const { return mask_b.starts_with("RAW"); }
};

// The channel's readings along a line, by station position, each station's in ID order.
class LineReadings {
 public:
  // Throws db::EngineError.
  static LineReadings load(db::Database& db, std::string_view line, std::string_view channel,
                           std::string_view coordinate, int windows);

  // The readings at a station (empty when it has none).
  const std::vector<StationReading>& at(float position) const;
  bool empty() const { return stations_.empty(); }

 private:
  std::map<float, std::vector<StationReading>> stations_;
};

// The statistic a value list entry names: "Mean", "Median", "Minimum", "Maximum"; "RAW" and
// anything else give Mean (the reduced line of a RAW output is never written).
review::OutputValue statistic_of(std::string_view value_text);

// A station reduced over its repeats.
struct StationValues {
  int repeats = 0;  // RAW repeats, or 1 for a merged channel with a reading
  std::vector<review::RepeatSummary> windows;  // windows[w - 1]
  review::RepeatSummary current;               // TransmitterCurrent over the same repeats
  const StationReading* first = nullptr;       // the station's first reading (ID order)
  const StationReading* merged = nullptr;      // the merged reading, for a merged channel

  // The chosen figure of window w (1-based); kBlank when none.
  double value(int w, review::OutputValue v) const;
  double stddev(int w) const { return windows[static_cast<std::size_t>(w - 1)].stddev; }
  double relerr(int w) const { return windows[static_cast<std::size_t>(w - 1)].relerr; }
  double current_value(review::OutputValue v) const;
};

// Reduces `readings` (a station's, ID order) over `windows` windows.
StationValues reduce_station(const std::vector<StationReading>& readings, bool merged,
                             int windows);

}  // namespace veldar::output
