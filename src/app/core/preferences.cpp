/*
 * Reads and writes the user preferences as a text file of labelled lines: a heading, a blank line,
 * the recent-file lines, then one "label : value" line per setting. preference_lines builds the
 * lines in a fixed order and write_lines writes them over any old file. read_preferences resets
 * `prefs`, creates the file from default_preference_lines when it is missing, checks the heading,
 * fills the recent files until a blank line and passes every later line to read_setting. Settings
 * are found by label, not by position, so a line that is absent leaves its default. Numbers go
 * through preference_number, which gives 0 for text it cannot read.
 */
#include "app/core/preferences.hpp"

#include <array>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/numbers.hpp"
#include "common/text.hpp"

namespace veldar::app {
namespace {

constexpr const char* kFirstLine = "VELDAR user preferences";
constexpr std::array<const char*, 4> kOutputValues = {"Mean", "Median", "Minimum", "Maximum"};

const char* yes_no(bool on) { return on ? "yes" : "no"; }

// Rounds with round_half_even, so the form size is written with no fraction.
std::string whole(float twips) { return std::to_string(round_half_even(twips)); }

// The text after the first colon (the whole line when there is none), trimmed.
std::string after_colon(const std::string& line) {
  // Only the first colon splits the line, so "File 2: C:\data\a.vdb" keeps the drive colon and
  // gives "C:\data\a.vdb".
  const std::size_t colon = line.find(':');
  return trim(colon == std::string::npos ? std::string_view(line)
                                         : std::string_view(line).substr(colon + 1));
}

bool contains(const std::string& line, const char* key) {
  return line.find(key) != std::string::npos;
}

// Upper-cases the whole line, label included, and looks for "YES" anywhere in it. Any other value,
// an empty one included, reads as false.
bool is_yes(const std::string& line) { return contains(to_upper(line), "YES"); }

// An unknown name gives index 0, the index of "Mean", while output_value keeps the unknown text.
int output_value_index(const std::string& value) {
  for (std::size_t i = 0; i < kOutputValues.size(); ++i) {
    if (value == kOutputValues[i]) return static_cast<int>(i);
  }
  return 0;
}

bool write_lines(const std::string& path, const std::vector<std::string>& lines) {
  // Binary mode, so each line ends in a bare '\n'. The result is false when the file cannot be
  // opened or when any write or the flush fails.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  for (const std::string& line : lines) out << line << '\n';
  out.flush();
  return static_cast<bool>(out);
}

// One line after the recent files: the first key it contains decides what it sets.
void read_setting(const std::string& line, Preferences& prefs, bool coordinate_may_change,
                  ReceiverDefinitions& receivers, Interaction& ui) {
  // Labels are matched as substrings and the first match in this chain wins, so a line holding two
  // labels sets only the earlier one. A line with no known label is ignored.
  if (contains(line, "Opening picture")) {
    prefs.opening_picture = after_colon(line);
  } else if (contains(line, "Rx File")) {
    prefs.rx_file = after_colon(line);
    // The definitions are loaded as soon as this line is read, so their messages appear during the
    // read. An empty name gives the built-in definitions.
    receivers = load_receiver_definitions(prefs.rx_file, ui);
  } else if (contains(line, "Output Value")) {
    prefs.output_value = after_colon(line);
    prefs.output_value_index = output_value_index(prefs.output_value);
  } else if (contains(line, "Along Line Coordinate")) {
    // When the coordinate may not change, the value kept from before the reset stays. An unknown
    // name also leaves the current value.
    if (!coordinate_may_change) return;
    if (auto c = parse_display_coordinate(after_colon(line))) prefs.display_coordinate = *c;
  } else if (contains(line, "Use coloured lines")) {
    prefs.use_coloured_lines = is_yes(line);
  } else if (contains(line, "Use dashed lines")) {
    prefs.use_dashed_lines = is_yes(line);
  } else if (contains(line, "Use markers")) {
    prefs.use_markers = is_yes(line);
  } else if (contains(line, "Plot Skipped Records")) {
    prefs.plot_skipped_records = is_yes(line);
  } else if (contains(line, "Plot Using Excel")) {
    prefs.plot_using_excel = is_yes(line);
  } else if (contains(line, "Use last Rx ID Characters as Channel ID")) {
    // The number is read as a float and rounded to a whole count.
    prefs.rx_id_channel_chars = static_cast<int>(round_half_even(preference_number(line)));
  } else if (contains(line, "Form Width")) {
    prefs.form_width = preference_number(line);
  } else if (contains(line, "Form Height")) {
    prefs.form_height = preference_number(line);
  } else if (contains(line, "Auto-scale Response")) {
    prefs.auto_scale_response = is_yes(line);
  } else if (contains(line, "Min Response")) {
    prefs.min_response = preference_number(line);
  } else if (contains(line, "Max Response")) {
    prefs.max_response = preference_number(line);
  } else if (contains(line, "Linear cut-off")) {
    prefs.linear_cutoff = preference_number(line);
  } else if (contains(line, "Auto-scale Decay")) {
    prefs.auto_scale_decay = is_yes(line);
  } else if (contains(line, "Min Decay")) {
    prefs.min_decay = preference_number(line);
  } else if (contains(line, "Max Decay")) {
    prefs.max_decay = preference_number(line);
  }
}

}  // namespace

std::optional<DisplayCoordinate> parse_display_coordinate(std::string_view name) {
  // Trimmed and upper-cased first, so " rxid " gives RxID.
  const std::string upper = to_upper(trim(name));
  if (upper == "STATION") return DisplayCoordinate::Station;
  if (upper == "TXID") return DisplayCoordinate::TxID;
  if (upper == "RXID") return DisplayCoordinate::RxID;
  return std::nullopt;
}

DisplayCoordinate display_coordinate_from_name(std::string_view name) {
  return parse_display_coordinate(name).value_or(DisplayCoordinate::Station);
}

const char* display_coordinate_name(DisplayCoordinate c) {
  switch (c) {
    case DisplayCoordinate::TxID: return "TxID";
    case DisplayCoordinate::RxID: return "RxID";
    case DisplayCoordinate::Station: break;
  }
  // Station falls out of the switch to here, as does any value outside the three enumerators.
  return "Station";
}

float preference_number(const std::string& line) {
  // after_colon has already trimmed the text, so an empty value gives npos here and returns 0.
  std::string text = after_colon(line);
  std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return 0.0f;
  // A leading '+' is skipped because from_chars does not accept one.
  if (text[start] == '+') ++start;
  double value = 0.0;
  const char* first = text.data() + start;
  // from_chars stops at the first character that is not part of the number, so "12.5x" gives 12.5
  // and "abc" gives 0.
  const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
  if (ec != std::errc() || end == first) return 0.0f;
  return static_cast<float>(value);
}

std::vector<std::string> preference_lines(const Preferences& prefs) {
  // read_preferences skips the blank line under the heading by position, so it must stay second.
  std::vector<std::string> lines = {kFirstLine, ""};
  for (std::size_t i = 0; i < prefs.recent_files.size(); ++i) {
    lines.push_back("File " + std::to_string(i + 1) + ": " + prefs.recent_files[i]);
  }
  // This blank line ends the recent-files loop when fewer than six slots are read.
  lines.push_back("");
  lines.push_back("Opening picture: " + prefs.opening_picture);
  lines.push_back("Rx File: " + prefs.rx_file);
  lines.push_back("");
  lines.push_back("Output Value: " + prefs.output_value);
  lines.push_back(std::string("Along Line Coordinate: ") +
                  display_coordinate_name(prefs.display_coordinate));
  lines.push_back("");
  lines.push_back(std::string("Use coloured lines : ") + yes_no(prefs.use_coloured_lines));
  lines.push_back(std::string("Use dashed lines : ") + yes_no(prefs.use_dashed_lines));
  lines.push_back(std::string("Use markers : ") + yes_no(prefs.use_markers));
  lines.push_back(std::string("Plot Skipped Records : ") + yes_no(prefs.plot_skipped_records));
  lines.push_back(std::string("Plot Using Excel : ") + yes_no(prefs.plot_using_excel));
  lines.push_back("Use last Rx ID Characters as Channel ID : " +
                  std::to_string(prefs.rx_id_channel_chars));
  lines.push_back("Form Width : " + whole(prefs.form_width));
  lines.push_back("Form Height : " + whole(prefs.form_height));
  lines.push_back(std::string("Auto-scale Response : ") + yes_no(prefs.auto_scale_response));
  lines.push_back("Min Response : " + format_general(prefs.min_response));
  lines.push_back("Max Response : " + format_general(prefs.max_response));
  lines.push_back("Linear cut-off : " + format_general(prefs.linear_cutoff));
  lines.push_back(std::string("Auto-scale Decay : ") + yes_no(prefs.auto_scale_decay));
  lines.push_back("Min Decay : " + format_general(prefs.min_decay));
  lines.push_back("Max Decay : " + format_general(prefs.max_decay));
  return lines;
}

bool write_preferences(const std::string& path, const Preferences& prefs) {
  return write_lines(path, preference_lines(prefs));
}

// Has six empty recent-file slots and only some of the settings. Settings with no line here keep
// the defaults set by the reset in read_preferences.
std::vector<std::string> default_preference_lines() {
  return {kFirstLine,
          "",
          "File 1: ",
          "File 2: ",
          "File 3: ",
          "File 4: ",
          "File 5: ",
          "File 6: ",
          "",
          "Opening picture: ",
          "",
          "Output Value: Mean",
          "Along Line Coordinate: Station",
          "",
          "Use coloured lines : yes",
          "Use dashed lines : no",
          "Use markers : no",
          "Plot Skipped Records : yes",
          "Use last Rx ID Characters as Channel ID : 0"};
}

PreferencesRead read_preferences(const std::string& path, Preferences& prefs,
                                 bool coordinate_may_change, ReceiverDefinitions& receivers,
                                 Interaction& ui) {
  // A fresh Preferences supplies every default, and the fields that must survive are copied into
  // it before it replaces `prefs`.
  Preferences defaults;
  defaults.form_width = prefs.form_width;
  defaults.form_height = prefs.form_height;
  if (!coordinate_may_change) defaults.display_coordinate = prefs.display_coordinate;
  prefs = defaults;

  std::error_code ec;
  // Because an error_code is passed, the check does not throw. An error while checking counts as a
  // missing file, so the default file is written.
  if (!std::filesystem::exists(path, ec) && !write_lines(path, default_preference_lines())) {
    return PreferencesRead::Unreadable;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return PreferencesRead::Unreadable;

  std::string line;
  read_line(in, line);
  // Compared after trimming. On a wrong heading, `prefs` keeps the defaults it was reset to.
  if (trim(line) != kFirstLine) {
    ui.message("Preference file is invalid");
    return PreferencesRead::Invalid;
  }
  read_line(in, line);  // the empty line under the heading
  // Reads at most six lines. A blank line or the end of the file stops the loop early, and the
  // slots left over stay empty from the reset.
  for (std::size_t i = 0; i < prefs.recent_files.size(); ++i) {
    if (!read_line(in, line) || trim(line).empty()) break;
    prefs.recent_files[i] = after_colon(line);
  }
  while (read_line(in, line)) {
    read_setting(line, prefs, coordinate_may_change, receivers, ui);
  }
  return PreferencesRead::Read;
}

}  // namespace veldar::app
