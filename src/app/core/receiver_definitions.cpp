/*
 * Supplies receiver definitions, each a name, an area and a delay, either from a built-in table or
 * from a text file named in the preferences. load_receiver_definitions checks that the file exists
 * and that its heading starts with NAME, then read_entries reads each non-blank line. Each failure
 * shows one message and returns the built-in table, so the caller gets a non-empty list in every
 * case.
 */
#include "app/core/receiver_definitions.hpp"

#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "common/numbers.hpp"
#include "common/text.hpp"

namespace veldar::app {

ReceiverDefinitions built_in_receiver_definitions() {
  return {
      {"RVR1E", 10000.0f, 0.011f},     {"RVR3C_Z", 10000.0f, 0.01f},
      {"RVR3C_X", 10000.0f, 0.005f},   {"RVR3C_X", 10000.0f, 0.005f},
      {"RVR3C_Y", 10000.0f, 0.005f},   {"RVR3X_Z", 10000.0f, 0.019f},
      {"RVR3X_X", 10000.0f, 0.013f},   {"RVR3X_Y", 10000.0f, 0.013f},
      {"TEM3", 10000.0f, 0.015f},      {"RUSS92", 200000.0f, 0.07f},
      {"DVOE93", 200000.0f, 0.118f},   {"DVOE94_A", 250000.0f, 0.135f},
      {"DVOE94_B", 2500.0f, 0.135f},   {"DVOE94_C", 250000.0f, 0.075f},
      {"DVOE94_D", 2500.0f, 0.075f},   {"DVOE95_A", 759000.0f, 0.105f},
      {"DVOE95_B", 155100.0f, 0.105f}, {"DVOE95_C", 150.0f, 0.135f},
      {"DVOE95_D", 15.0f, 0.275f},     {"DVOE95_E", 759000.0f, 0.031f},
      {"DVOE95_F", 155100.0f, 0.031f}, {"DVOE95_G", 150.0f, 0.016f},
      {"DVOE95_H", 15.0f, 0.025f},     {"C_DH_Z", 6500.0f, 0.0f},
      {"C_DH_XY", 2800.0f, 0.0f},
  };
}

namespace {

// Reads the definitions of the file; nullopt with `error` set when a line cannot be read.
std::optional<ReceiverDefinitions> read_entries(std::istream& in, std::string& error) {
  ReceiverDefinitions entries;
  std::string line;
  // Blank lines are counted too, so the number in the message is the line's place in the file.
  int number = 1;  // the heading line was line 1
  while (read_line(in, line)) {
    ++number;
    if (trim(line).empty()) continue;
    std::string rest = line;
    ReceiverDefinition entry;
    // Only the first three tokens are used, and anything after the delay is ignored. A line with
    // too few tokens fails the number parse.
    entry.name = next_token(rest);
    const std::string area = next_token(rest);
    const std::string delay = next_token(rest);
    const std::optional<double> a = parse_number(area);
    const std::optional<double> d = parse_number(delay);
    if (!a || !d) {
      error = "line " + std::to_string(number) + " does not give a name, an area and a delay";
      return std::nullopt;
    }
    entry.area = static_cast<float>(*a);
    entry.delay = static_cast<float>(*d);
    entries.push_back(entry);
  }
  // bad() separates a failed read from an ordinary end of file.
  if (in.bad()) {
    error = "the file could not be read";
    return std::nullopt;
  }
  return entries;
}

}  // namespace

ReceiverDefinitions load_receiver_definitions(const std::string& path, Interaction& ui) {
  ReceiverDefinitions builtin = built_in_receiver_definitions();
  // With no file named, the built-in table is returned without a message.
  if (trim(path).empty()) return builtin;

  const std::string named = "The Rx defintion file: " + path;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    ui.message(named + " could not be located");
    return builtin;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ui.message("An error occurred while reading the Rx definitions: the file could not be opened");
    return builtin;
  }
  std::string heading;
  read_line(in, heading);
  // The heading is trimmed and upper-cased and must begin with NAME, as in "Name Area Delay".
  if (to_upper(trim(heading)).rfind("NAME", 0) != 0) {
    ui.message(named + " does not have the correct format");
    return builtin;
  }
  std::string error;
  std::optional<ReceiverDefinitions> entries = read_entries(in, error);
  if (!entries) {
    ui.message("An error occurred while reading the Rx definitions: " + error);
    return builtin;
  }
  // A file with only the heading gives no definitions, so the built-in table is used instead.
  if (entries->empty()) {
    ui.message(named + " does not have any defintions");
    return builtin;
  }
  return *entries;
}

}  // namespace veldar::app
