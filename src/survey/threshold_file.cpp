/*
 * Reads and writes the four thresholds of a ThresholdSet as a small CRLF text file, and also takes
 * them from the "User Defined Thresholds" section of a survey header file. The unnamed helpers
 * clean lines and pick them apart for load_threshold_file. save_threshold_file writes the layout
 * that the first branch of load_threshold_file reads back. write_threshold_file and
 * read_threshold_file wrap both in Interaction dialogues. They report failures through ui.message,
 * return 0 or -1, and change the set passed in only on success.
 */
#include "survey/threshold_file.hpp"

#include <filesystem>
#include <fstream>
#include <vector>

#include "common/numbers.hpp"
#include "common/paths.hpp"
#include "common/text.hpp"

namespace veldar::survey {
namespace {

// The save dialogue offers only threshold files. The read filter below also lists header files,
// because load_threshold_file reads both.
const char* const kUdtFilter = "Threshold Files (*.udt)|*.udt|All files (*.*)|*.*";
const char* const kReadFilter =
    "Threshold Files (*.udt)|*.udt|Survey Header Files (*.emh)|*.emh|All files (*.*)|*.*";

// Only printable characters count; anything else in a line is dropped.
std::string printable(const std::string& line) {
  // Bytes 32 to 126 are kept, so tabs, carriage returns and bytes above 127 are removed, not
  // replaced by blanks.
  std::string out;
  for (char c : line) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u <= 126) out += c;
  }
  return out;
}

// Only the first token counts, so "2           ! Minimum Current" gives 2. A line with no token
// gives no value.
std::optional<float> leading_number(std::string line) {
  const std::string token = next_token(line);
  if (token.empty()) return std::nullopt;
  return parse_single(token);
}

// Takes the text after the first colon only. A line without a colon gives an empty string.
std::string after_colon(const std::string& line) {
  auto at = line.find(':');
  return at == std::string::npos ? std::string() : trim(line.substr(at + 1));
}

bool starts_with_label(const std::string& line, const char* label) {
  // rfind at position 0 is a prefix test on the trimmed line, so blanks before a label are
  // allowed.
  return trim(line).rfind(label, 0) == 0;
}

// A header file's section title: "! General Survey Information !" and the like, as opposed to
// the dashed lines around it.
bool is_section_title(const std::string& line) {
  const std::string t = trim(line);
  // A lone "!" is no title, and a line holding three dashes counts as a separator.
  return t.size() > 1 && t.front() == '!' && t.find("---") == std::string::npos;
}

}  // namespace

// For example, "Northern survey" is cut at its blank to "Northern.udt", and "Southwestern" is cut
// to "Southwes.udt".
std::string proposed_threshold_file_name(std::string_view description) {
  const std::string d = trim(std::string(description));
  if (d.empty()) return "*.udt";
  std::string root = root_name_part(file_name_part(d));
  auto blank = root.find(' ');
  if (blank != std::string::npos) root.resize(blank);
  if (root.size() > 8) root.resize(8);
  return root + ".udt";
}

bool has_threshold_file(const ThresholdSet& set) {
  const std::string name = trim(set.file_name);
  // The comparison is case-sensitive, so "null" or "Default" count as file names.
  return !name.empty() && name != "NULL" && name != "DEFAULT";
}

bool save_threshold_file(const std::string& path, const ThresholdSet& set) {
  // trunc replaces an existing file entirely, and binary keeps the "\r\n" endings exactly as
  // written.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << set.description << "\r\n";
  for (std::size_t i = 0; i < 4; ++i) {
    std::string value = format_general(set.values[i]);
    // Values shorter than 12 characters are padded with blanks so the labels line up. A longer
    // value is written in full, with the label right after it.
    if (value.size() < 12) value.resize(12, ' ');
    out << value << kThresholdFileLabels[i] << "\r\n";
  }
  out.flush();
  // The stream state after the flush shows whether any write failed.
  return static_cast<bool>(out);
}

bool load_threshold_file(const std::string& path, ThresholdSet& set) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<std::string> lines;
  std::string line;
  // A bounded read: a threshold file is a handful of short lines, a header file a few hundred.
  while (lines.size() < 100000 && read_line(in, line)) lines.push_back(printable(line));
  // An empty file is refused in both layouts.
  if (lines.empty()) return false;
  // Working on a copy keeps set unchanged whenever one of the returns of false below is taken.
  ThresholdSet read = set;
  // A header file is recognised by the dashed run in its first line. Anything else is read as a
  // threshold file.
  if (lines[0].find("--------------------------") == std::string::npos) {
    // The layout is a description line plus four value lines; lines after these are ignored.
    if (lines.size() < 5) return false;
    read.description = trim(lines[0]);
    for (std::size_t i = 0; i < 4; ++i) {
      auto v = leading_number(lines[i + 1]);
      if (!v) return false;
      read.values[i] = *v;
    }
    // The path, as given, becomes the set's file name.
    read.file_name = path;
  } else {
    std::size_t i = 0;
    while (i < lines.size() && lines[i].find("User Defined Thresholds") == std::string::npos) ++i;
    // A file with no "User Defined Thresholds" line has no threshold section.
    if (i == lines.size()) return false;
    const char* labels[] = {"Minimum Current", "Maximum Current", "Minimum Cycles",
                            "Minimum Number of Repeats"};
    // Thresholds missing from the section end up not set, instead of keeping the values set had
    // before.
    read.values = {kThresholdNull, kThresholdNull, kThresholdNull, kThresholdNull};
    read.description.clear();
    bool found = false;
    // The scan starts one line past the section heading.
    for (++i; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      // The section title stands between two dashed lines: those belong to the markers, and
      // the section ends at the next section's title.
      if (is_section_title(l)) break;
      if (starts_with_label(l, "Mask Description")) {
        read.description = after_colon(l);
        found = true;
        continue;
      }
      // Every label is tried on every line, so a later line with the same label overwrites an
      // earlier value.
      for (std::size_t k = 0; k < 4; ++k) {
        if (starts_with_label(l, labels[k])) {
          auto v = parse_single(after_colon(l));
          // One unreadable value rejects the whole file.
          if (!v) return false;
          read.values[k] = *v;
          found = true;
        }
      }
    }
    // A section without any of its lines is no threshold set.
    if (!found) return false;
    // The header file is no threshold file of its own, so has_threshold_file becomes false for the
    // loaded set.
    read.file_name.clear();
  }
  set = read;
  return true;
}

int write_threshold_file(ThresholdSet& set, bool ask, Interaction& ui) {
  // Without ask, the set is written back to its current file name.
  std::string path = set.file_name;
  if (ask) {
    FileChoice choice{kUdtFilter, "Enter Name of Threshold File to Write",
                      folder_part(set.file_name), proposed_threshold_file_name(set.description)};
    // The dialogue is told not to confirm overwriting, because the check below runs after ".udt"
    // may have been appended and so covers the name actually written.
    choice.caller_confirms_overwrite = true;
    auto chosen = ui.choose_save_file(choice);
    if (!chosen || trim(*chosen).empty()) return -1;
    path = *chosen;
    if (extension_part(path).empty()) path += ".udt";
    std::error_code ec;
    // An error from exists counts as the file not existing, and then no question is asked.
    if (std::filesystem::exists(path, ec) &&
        ui.ask_yes_no("The specified file already exists, overwrite?") != Answer::Yes) {
      return -1;
    }
  }
  // A blank current file name (no ask) gets the failure message without any attempt to write.
  if (trim(path).empty() || !save_threshold_file(path, set)) {
    ui.message("Failed to write threshold data to file");
    return -1;
  }
  // The name is recorded only after the file has been written.
  set.file_name = path;
  return 0;
}

int read_threshold_file(ThresholdSet& set, Interaction& ui) {
  auto chosen = ui.choose_open_file(
      {kReadFilter, "Enter Name of Threshold File to Read", folder_part(set.file_name), "*.udt"});
  if (!chosen || trim(*chosen).empty()) return -1;
  std::error_code ec;
  // Directories, and paths whose status cannot be read, get the same "does not exist" message.
  if (!std::filesystem::is_regular_file(*chosen, ec)) {
    ui.message("The specified file does not exist");
    return -1;
  }
  // On failure, load_threshold_file leaves set untouched.
  if (!load_threshold_file(*chosen, set)) {
    ui.message("Could not read threshold data from file");
    return -1;
  }
  return 0;
}

}  // namespace veldar::survey
