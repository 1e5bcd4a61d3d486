#pragma once
// The time-channel file (*.chn): "NUMTIMES=" + count, a "DELAY  WIDTH" line, then one line per
// window with its delay (centre less the antenna delay) and width in "0.0000" format.
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "common/interaction.hpp"
#include "survey/time_windows.hpp"

namespace veldar::survey {

// The lines of the file for `windows`, each centre less `antenna_delay`.
std::vector<std::string> chn_file_lines(const TimeWindows& windows, float antenna_delay);

// Writes the file; false when it cannot be written.
bool write_chn_file(const std::string& path, const TimeWindows& windows, float antenna_delay);

// Parses a time-channel file. nullopt when the first line is not "NUMTIMES=<count>", a value
// is not a number, or the file holds fewer windows than its count. The values are taken as
// they stand (the antenna delay is not added back); the file's count is the number of windows.
std::optional<TimeWindows> parse_chn_file(std::istream& in);

// Reads a time-channel file; "The file does not have the correct format" when it cannot be read
// as one.
std::optional<TimeWindows> read_chn_file(const std::string& path, Interaction& ui);

// "Save Channel File": the file dialog, then the file. False when cancelled or failed.
bool save_channel_file(const TimeWindows& windows, float antenna_delay, Interaction& ui);
// "Read Channel File": the file dialog, then the file. nullopt when cancelled or refused.
std::optional<TimeWindows> read_channel_file(Interaction& ui);

}  // namespace veldar::survey
