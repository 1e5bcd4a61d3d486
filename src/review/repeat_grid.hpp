#pragma once
// The texts of the repeats panel's grid and of the overview grid, as the panel shows them.
#include <string>
#include <vector>

#include "review/channel_cache.hpp"
#include "review/reading_edits.hpp"
#include "survey/threshold_set.hpp"
#include "survey/time_windows.hpp"

namespace veldar::review {

struct RepeatGrid {
  std::vector<std::string> headers;          // nwin + 18 column headers
  std::vector<std::vector<std::string>> rows;  // the repeats, an empty row, the six summary rows
  std::vector<bool> interpolated;             // per repeat: produced by interpolation
  int repeats = 0;
};

// Column of the first window and of the current, as the panel's clicks address them.
inline constexpr int kGridCurrentColumn = 11;
inline constexpr int kGridFirstWindowColumn = 12;

// The grid of a station's repeats: status, block, analogue channel, ids, date and time, gain,
// total gain, cycles, current, every window, the field columns; "N/A" for missing values and
// "*" after a value switched off or outside the current and cycles thresholds. Then the six
// summary rows of the accepted repeats (merged channel: only StdDev, from the stored errors).
RepeatGrid repeat_grid(const ChannelCache& cache, const StationRepeats& repeats,
                       const survey::TimeWindows& windows, float antenna_delay,
                       const survey::ThresholdSet& set);

// A window's header: "CH01 " and its time after the antenna delay, in ms ("0.500ms") or, below
// 0.1 ms, in µs ("85.000us").
std::string window_header(int window, float centre, float antenna_delay);

// The overview grid: cell (line, station) "accepted/total" padded to 8 characters ("0" when no
// repeat is accepted), 8 blanks where the station has no readings on that line.
std::vector<std::vector<std::string>> overview_cells(const ChannelCache& cache);

}  // namespace veldar::review
