/*
 * Writes and reads channel-definition files. A file is a banner block, then for each channel a
 * blank line and sixteen "label : value" lines. def_file_lines and write_def_file produce the
 * file. parse_def_file scans for each "Antenna Name" line and reads the fifteen keyed lines after
 * it. It rejects the whole file on the first bad field and renames names already in use.
 * store_definitions and read_definitions add the dialogs. read_definitions also chooses between
 * replacing the slots and appending to them.
 */
#include "survey/def_file.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/numbers.hpp"
#include "common/paths.hpp"
#include "common/text.hpp"
#include "survey/number_text.hpp"

namespace veldar::survey {
namespace {

constexpr const char* kFilter = "Channel Defintions Files (*.def)|*.def|All files (*.*)|*.*";
constexpr const char* kWriteTitle = "Enter Name of Channel Defintion File Write";
constexpr const char* kReadTitle = "Enter Name of Channel Defintion File Read";
constexpr const char* kBanner = "!----------------------------!";
constexpr const char* kBadFormat = "The file does not have the correct format";
constexpr const char* kReadError = "An error occurred while reading the channel defintions: ";
constexpr const char* kWriteError = "An error occurred while writing the channel defintions: ";

// Written labels, in file order; the first is the name.
constexpr std::array<const char*, 16> kLabels = {
    " Antenna Name               : ", " Antenna Device             : ",
    " Component Measured         : ", " Measurement units          : ",
    " Antenna side length (m)    : ", " Antenna Area (m^2)         : ",
    " Antenna Gain               : ", " Antenna X offset           : ",
    " Antenna Y offset           : ", " Antenna Delay (ms)         : ",
    " Anti-alias Delay (ms)      : ", " Transmitter Side X (m)     : ",
    " Transmitter Side Y (m)     : ", " Transmitter Turns          : ",
    " Transmitter Frequency      : ", " Transmitter Delay (ms)     : "};

// What each of the fifteen lines after the name must contain.
constexpr std::array<const char*, 15> kKeys = {
    "Antenna Device",     "Component Measured", "Measurement units",  "Antenna side length",
    "Antenna Area",       "Antenna Gain",       "Antenna X offset",   "Antenna Y offset",
    "Antenna Delay",      "Anti-alias Delay",   "Transmitter Side X", "Transmitter Side Y",
    "Transmitter Turns",  "Transmitter Frequency", "Transmitter Delay"};

// A line up to its line feed, keeping only the printable ASCII characters (so carriage
// returns, tabs and bytes of other encodings vanish). False at the end of the input.
bool read_printable_line(std::istream& in, std::string& line) {
  // A last line without a line feed is still returned. Only an input with nothing left gives
  // false.
  line.clear();
  char ch = 0;
  bool any = false;
  while (in.get(ch)) {
    any = true;
    if (ch == '\n') return true;
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 32 && c <= 126) line.push_back(ch);
  }
  return any;
}

// Only the first colon splits, so a value may itself contain colons. A line without a colon gives
// an empty value.
std::string value_of(const std::string& line) {
  const std::size_t colon = line.find(':');
  return colon == std::string::npos ? std::string() : trim(line.substr(colon + 1));
}

// The prefix of the k-th repeat: "A_" .. "Z_", then "AA_", "AB_", ...
std::string repeat_prefix(int k) {
  std::string letters;
  // Bijective base 26: k = 0 gives "A_", 25 gives "Z_", 26 gives "AA_", 27 gives "AB_".
  for (int n = k; n >= 0; n = n / 26 - 1) letters.insert(letters.begin(), char('A' + n % 26));
  return letters + "_";
}

bool name_taken(const std::string& name, const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    // Stored names are trimmed and compared without case; `name` is compared as given.
    if (equals_ignore_case(trim(n), name)) return true;
  }
  return false;
}

std::string unique_name(const std::string& name, const std::vector<std::string>& names) {
  if (!name_taken(name, names)) return name;
  for (int k = 0;; ++k) {
    // The prefixed name is cut back to the name width, so for a long name the prefix pushes
    // characters off its end. Example: "Loop1" taken gives "A_Loop1", then "B_Loop1", and so on.
    const std::string candidate = fit_text(repeat_prefix(k) + name, kChannelNameWidth);
    if (!name_taken(candidate, names)) return candidate;
  }
}

std::string invalid(std::size_t number, const char* label) {
  return "Channel definitons " + std::to_string(number) + " are invalid for " + label;
}

// Why a name read from the file cannot become a channel, or empty.
std::string name_refusal(const std::string& name, std::size_t number) {
  // The checks run in a fixed order: blank name, reserved "Merged", full stop or comma, then the
  // column-name characters.
  if (name.empty()) return invalid(number, "Antenna Name");
  if (is_merged_name(name)) return "The descriptive name Merged is a reserved name";
  if (name.find_first_of(".,") != std::string::npos) {
    return "The descriptive name cannot contain punctuation characters";
  }
  if (auto problem = channel_name_problem(name)) return *problem;
  return {};
}

FileChoice def_choice(const char* title) {
  FileChoice choice;
  choice.filter = kFilter;
  choice.title = title;
  choice.proposed_path = "*.def";
  return choice;
}

}  // namespace

std::vector<std::string> def_file_lines(const ChannelSlots& slots) {
  std::vector<std::string> lines = {kBanner, "!     Channel Definitons     !", kBanner, " "};
  for (const ChannelDefinition& c : slots) {
    // Writing stops at the first unused slot, so only the leading run of used slots is written.
    if (!c.defined()) break;
    // Values follow kLabels order, which puts turns before frequency, unlike the field order of
    // ChannelDefinition.
    const std::array<std::string, 16> values = {
        trim(c.name),             trim(c.device),           trim(c.component),
        trim(c.units),            format_general(c.side),   format_general(c.area),
        format_general(c.gain),   format_general(c.offset_x), format_general(c.offset_y),
        format_general(c.antenna_delay), format_general(c.alias_delay),
        format_general(c.tx_side_x), format_general(c.tx_side_y), std::to_string(c.tx_turns),
        format_general(c.tx_frequency), format_general(c.tx_delay)};
    lines.emplace_back(" ");
    for (std::size_t i = 0; i < kLabels.size(); ++i) lines.push_back(kLabels[i] + values[i]);
  }
  return lines;
}

std::optional<std::string> write_def_file(const std::string& path, const ChannelSlots& slots) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // nullopt means success; otherwise the text says why the open or write failed.
  if (!out) return std::string(std::strerror(errno));
  for (const std::string& line : def_file_lines(slots)) out << line << '\n';
  out.flush();
  if (!out) return std::string("the file could not be written");
  return std::nullopt;
}

DefFileParse parse_def_file(std::istream& in, const std::vector<std::string>& earlier, int room) {
  DefFileParse result;
  std::string line;
  // The first line, trimmed, must be the banner itself.
  if (!read_printable_line(in, line) || trim(line) != kBanner) {
    result.message = kBadFormat;
    return result;
  }
  std::vector<std::string> names = earlier;
  // Reading stops once `room` definitions are held, and any further definitions in the file are
  // ignored.
  while (static_cast<int>(result.definitions.size()) < room) {
    bool found = false;
    // Lines up to the next one mentioning "Antenna Name" are skipped. Reaching the end ends the
    // file with success.
    while (read_printable_line(in, line)) {
      if (line.find("Antenna Name") != std::string::npos) {
        found = true;
        break;
      }
    }
    if (!found) break;
    // The 1-based position counts earlier channels, so messages number the channel as it would sit
    // in the list.
    const std::size_t number = earlier.size() + result.definitions.size() + 1;
    const std::string name = fit_text(value_of(line), kChannelNameWidth);
    // Any refusal drops every definition read so far; the parse gives all or nothing.
    if (std::string refusal = name_refusal(name, number); !refusal.empty()) {
      result.message = refusal;
      result.definitions.clear();
      return result;
    }
    ChannelDefinition c;
    c.name = unique_name(name, names);
    std::array<std::string, 15> values;
    // The fifteen lines must follow at once and in kKeys order, each containing its key.
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
      if (!read_printable_line(in, line) || line.find(kKeys[i]) == std::string::npos) {
        result.message = invalid(number, kKeys[i]);
        result.definitions.clear();
        return result;
      }
      values[i] = value_of(line);
    }
    c.device = values[0];
    c.component = values[1];
    c.units = values[2];
    // values[3] to values[11] fill these nine fields in the same order as kKeys.
    float* const numbers[] = {&c.side,      &c.area,      &c.gain,        &c.offset_x,
                              &c.offset_y,  &c.antenna_delay, &c.alias_delay, &c.tx_side_x,
                              &c.tx_side_y};
    for (std::size_t i = 0; i < 9; ++i) {
      const std::optional<double> v = single_number(values[3 + i]);
      if (!v) {
        result.message = invalid(number, kKeys[3 + i]);
        result.definitions.clear();
        return result;
      }
      *numbers[i] = static_cast<float>(*v);
    }
    // Turns are read as a long number and rounded half to even, so 10.5 gives 10.
    const std::optional<double> turns = long_number(values[12]);
    if (!turns) {
      result.message = invalid(number, kKeys[12]);
      result.definitions.clear();
      return result;
    }
    c.tx_turns = static_cast<std::int32_t>(round_half_even(*turns));
    for (std::size_t i = 13; i < 15; ++i) {
      const std::optional<double> v = single_number(values[i]);
      if (!v) {
        result.message = invalid(number, kKeys[i]);
        result.definitions.clear();
        return result;
      }
      (i == 13 ? c.tx_frequency : c.tx_delay) = static_cast<float>(*v);
    }
    // This also turns blank units into "V/A"; the name was already fitted.
    normalise_channel(c);
    // Adding each accepted name lets a later duplicate in the same file be renamed too.
    names.push_back(c.name);
    result.definitions.push_back(std::move(c));
  }
  result.ok = true;
  return result;
}

bool store_definitions(const ChannelSlots& slots, Interaction& ui) {
  FileChoice choice = def_choice(kWriteTitle);
  // This function asks about overwriting itself, after the extension is added, so the question
  // concerns the path actually written.
  choice.caller_confirms_overwrite = true;
  const std::optional<std::string> chosen = ui.choose_save_file(choice);
  if (!chosen || trim(*chosen).empty()) return false;
  std::string path = *chosen;
  // ".def" is added only when the chosen name has no extension.
  if (extension_part(path).empty()) path += ".def";
  std::error_code ec;
  if (std::filesystem::exists(path, ec) &&
      ui.ask_yes_no("The specified file already exists, overwrite?") != Answer::Yes) {
    return false;
  }
  if (const std::optional<std::string> failure = write_def_file(path, slots)) {
    ui.message(kWriteError + *failure);
    return false;
  }
  ui.message("The Channel defintions have been saved");
  return true;
}

bool read_definitions(ChannelSlots& slots, Interaction& ui) {
  const std::optional<std::string> chosen = ui.choose_open_file(def_choice(kReadTitle));
  if (!chosen || trim(*chosen).empty()) return false;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(*chosen, ec)) {
    ui.message("The specified file does not exist");
    return false;
  }
  std::ifstream in(*chosen, std::ios::binary);
  if (!in) {
    ui.message(kReadError + std::string(std::strerror(errno)));
    return false;
  }
  // The whole file is read first and its banner checked before the append question, so a file in
  // the wrong format never prompts.
  std::ostringstream text;
  text << in.rdbuf();
  {
    std::istringstream first(text.str());
    std::string line;
    if (!read_printable_line(first, line) || trim(line) != kBanner) {
      ui.message(kBadFormat);
      return false;
    }
  }
  // Work happens on a compacted copy, and `slots` changes only after a successful parse.
  ChannelSlots working = slots;
  compact_channels(working);
  const int held = defined_channel_count(working);
  bool append = false;
  // The question is asked only when channels exist; otherwise the file replaces the list.
  if (held > 0) {
    append = ui.ask_yes_no("Do you want to append the new definitions to the current list?") ==
             Answer::Yes;
  }
  std::vector<std::string> earlier;
  if (append) {
    for (int i = 0; i < held; ++i) earlier.push_back(working[static_cast<std::size_t>(i)].name);
  }
  std::istringstream body(text.str());
  const DefFileParse parsed =
      parse_def_file(body, earlier, kMaxChannels - static_cast<int>(earlier.size()));
  if (!parsed.ok) {
    ui.message(parsed.message);
    return false;
  }
  std::size_t slot = earlier.size();
  // When replacing, `slot` is 0 and every slot is cleared. When appending, only the slots after
  // the kept channels are cleared.
  for (std::size_t i = slot; i < working.size(); ++i) working[i] = ChannelDefinition{};
  for (const ChannelDefinition& c : parsed.definitions) working[slot++] = c;
  slots = working;
  return true;
}

}  // namespace veldar::survey
