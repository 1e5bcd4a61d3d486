/*
 * Reads and writes time-channel files. chn_file_lines builds the text that write_chn_file writes
 * out. parse_chn_file reads windows back from any stream. read_chn_file opens a path and reports
 * problems through the Interaction. save_channel_file and read_channel_file put the file dialog in
 * front of these, and a cancelled dialog returns without a message.
 */
#include "survey/chn_file.hpp"

#include <filesystem>
#include <fstream>

#include "common/numbers.hpp"
#include "common/text.hpp"
#include "survey/number_text.hpp"

namespace veldar::survey {

namespace {

constexpr const char* kChnFilter = "Time Channel Files (*.chn)|*.chn|All files (*.*)|*.*";
constexpr const char* kChnTitle = "Enter Name of Time Channel File";
constexpr const char* kBadFormat = "The file does not have the correct format";

// A value that single_number rejects gives nullopt, and an accepted one is narrowed to float.
std::optional<float> single_value(std::string_view text) {
  const std::optional<double> v = single_number(text);
  if (!v) return std::nullopt;
  return static_cast<float>(*v);
}

FileChoice chn_choice() {
  FileChoice choice;
  choice.filter = kChnFilter;
  choice.title = kChnTitle;
  choice.proposed_path = "*.chn";
  return choice;
}

}  // namespace

std::vector<std::string> chn_file_lines(const TimeWindows& windows, float antenna_delay) {
  std::vector<std::string> lines;
  lines.reserve(windows.size() + 2);
  lines.push_back("NUMTIMES=" + std::to_string(windows.size()));
  lines.push_back("DELAY  WIDTH");
  for (const TimeWindow& w : windows) {
    // Example: centre 1.25, width 0.1 and antenna delay 0.05 give "1.2000 0.1000".
    lines.push_back(format_fixed(w.centre - antenna_delay, 4) + " " + format_fixed(w.width, 4));
  }
  return lines;
}

bool write_chn_file(const std::string& path, const TimeWindows& windows, float antenna_delay) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  for (const std::string& line : chn_file_lines(windows, antenna_delay)) out << line << '\n';
  out.flush();
  return static_cast<bool>(out);
}

std::optional<TimeWindows> parse_chn_file(std::istream& in) {
  std::string line;
  if (!read_line(in, line)) return std::nullopt;
  line = trim(line);
  const std::size_t equals = line.find('=');
  // rfind with position 0 only matches "NUMTIMES" at the very start of the trimmed line, and an
  // '=' must also be present.
  if (equals == std::string::npos || line.rfind("NUMTIMES", 0) != 0) return std::nullopt;
  const std::optional<double> count_value = parse_number(std::string_view(line).substr(equals + 1));
  if (!count_value) return std::nullopt;
  // The count is rounded half to even, so "2.5" announces 2 windows.
  const long long count = round_half_even(*count_value);

  TimeWindows windows;
  // A count of zero or less gives an empty window list without reading the heading line.
  if (count <= 0) return windows;
  // The heading line's content is not checked.
  if (!read_line(in, line)) return std::nullopt;  // the "DELAY  WIDTH" line
  for (long long k = 0; k < count; ++k) {
    if (!read_line(in, line)) return std::nullopt;  // fewer windows than announced
    std::string rest = line;
    // Only the first two tokens are used; further tokens, and lines after the counted windows, are
    // ignored.
    const std::string centre_text = next_token(rest);
    const std::string width_text = next_token(rest);
    const std::optional<float> centre = single_value(centre_text);
    const std::optional<float> width = single_value(width_text);
    if (!centre || !width) return std::nullopt;
    windows.push_back({*centre, *width});
  }
  return windows;
}

std::optional<TimeWindows> read_chn_file(const std::string& path, Interaction& ui) {
  std::error_code ec;
  std::ifstream in(path, std::ios::binary);
  // Both the open and the regular-file check must pass, so a directory is refused as missing.
  if (!in || !std::filesystem::is_regular_file(path, ec)) {
    ui.message("The specified file does not exist");
    return std::nullopt;
  }
  std::optional<TimeWindows> windows = parse_chn_file(in);
  // A stream read error is reported with the same format message as bad content.
  if (!windows || in.bad()) {
    ui.message(kBadFormat);
    return std::nullopt;
  }
  return windows;
}

bool save_channel_file(const TimeWindows& windows, float antenna_delay, Interaction& ui) {
  const std::optional<std::string> path = ui.choose_save_file(chn_choice());
  if (!path || path->empty()) return false;
  if (!write_chn_file(*path, windows, antenna_delay)) {
    ui.message("Failed to write time channel data to file");
    return false;
  }
  return true;
}

std::optional<TimeWindows> read_channel_file(Interaction& ui) {
  const std::optional<std::string> path = ui.choose_open_file(chn_choice());
  if (!path || path->empty()) return std::nullopt;
  return read_chn_file(*path, ui);
}

}  // namespace veldar::survey
