/*
 * Reads and writes coordinate transform files as plain lines of text. parse_rot_file decides the
 * layout from the first line, checks the six numbers through number_text and matches list texts
 * against the fixed choice lists. It changes the caller's transform only when every check passes.
 * store_transform and read_transform wrap the write and the parse in Interaction dialogs and
 * report failures through ui.message.
 */
#include "survey/rot_file.hpp"

#include <filesystem>
#include <fstream>

#include "common/numbers.hpp"
#include "common/paths.hpp"
#include "common/text.hpp"
#include "survey/number_text.hpp"

namespace veldar::survey {
namespace {

constexpr const char* kFilter = "Transform Files (*.rot)|*.rot|All files (*.*)|*.*";
constexpr const char* kTitle = "Enter Name Coordinate Transform File";
constexpr const char* kReadFailure = "Could not read transform from file";
constexpr const char* kWriteFailure = "Could not write transform from file";

FileChoice rot_choice() {
  FileChoice choice;
  choice.filter = kFilter;
  choice.title = kTitle;
  choice.proposed_path = "*.rot";
  return choice;
}

// The list entry equal to the stored text, else the list's first entry.
std::string list_entry(const std::vector<std::string>& entries, const std::string& stored) {
  const std::string wanted = trim(stored);
  for (const std::string& e : entries) {
    if (e == wanted) return e;
  }
  return entries.front();
}

enum class Kind { Single, Double, Long };

// Single values go through float before formatting, so the text shows what a single holds. Long
// values format the parsed double, not the rounded integer, so "12.4" stays "12.4".
std::optional<std::string> number_text(const std::string& text, Kind kind) {
  switch (kind) {
    case Kind::Single:
      if (auto v = single_number(text)) return format_general(static_cast<float>(*v));
      return std::nullopt;
    case Kind::Double:
      if (auto v = parse_number(text)) return format_general(*v);
      return std::nullopt;
    case Kind::Long:
      if (auto v = long_number(text)) return format_general(*v);
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

const std::vector<std::string>& projection_entries() {
  static const std::vector<std::string> entries = {"UTM", "AMG"};
  return entries;
}
const std::vector<std::string>& hemisphere_entries() {
  static const std::vector<std::string> entries = {"Southern", "Northern"};
  return entries;
}
const std::vector<std::string>& datum_entries() {
  static const std::vector<std::string> entries = {"WGC84", "AGD66"};
  return entries;
}
const std::vector<std::string>& spheroid_entries() {
  static const std::vector<std::string> entries = {"ANS"};
  return entries;
}

// The order here matches the newer layout parse_rot_file expects: six numbers, then sheets,
// projection, hemisphere, datum and spheroid.
std::vector<std::string> rot_file_lines(const CoordinateTransform& t) {
  return {t.azimuth, t.local_x_origin, t.local_y_origin, t.map_x_origin, t.map_y_origin, t.zone,
          t.map_sheets, t.projection, t.hemisphere, t.datum, t.spheroid};
}

bool parse_rot_file(std::istream& in, CoordinateTransform& transform) {
  std::vector<std::string> lines;
  std::string line;
  if (!read_line(in, line)) return false;
  lines.push_back(line);
  // A blank or non-numeric first line marks the older layout, whose first line is the projection.
  // For example, "UTM" needs 8 lines and "12.5" needs 11.
  const bool older = trim(line).empty() || !parse_number(line);
  const std::size_t wanted = older ? 8 : 11;
  while (lines.size() < wanted && read_line(in, line)) lines.push_back(line);
  // A short file fails here, before anything in `transform` is touched.
  if (lines.size() < wanted) return false;

  // Fields the file does not supply keep their current values; in the older layout these are
  // hemisphere, datum and spheroid.
  CoordinateTransform t = transform;
  // Numbers in the order azimuth, local easting, local northing, map easting, map northing, zone.
  const std::size_t first_number = older ? 1 : 0;
  const Kind kinds[] = {Kind::Single, Kind::Double, Kind::Double, Kind::Double, Kind::Double,
                        Kind::Long};
  std::string* const targets[] = {&t.azimuth,      &t.local_x_origin, &t.local_y_origin,
                                  &t.map_x_origin, &t.map_y_origin,   &t.zone};
  for (std::size_t i = 0; i < 6; ++i) {
    std::optional<std::string> text = number_text(lines[first_number + i], kinds[i]);
    if (!text) return false;
    *targets[i] = *text;
  }
  // Carriage returns left at the end (a line ending CR CR LF) are line ends, not map sheet text:
  // kept, they would be stored with the sheets and lost again by the next read of a written file.
  const std::string& sheets = lines[first_number + 6];
  // Trailing blanks and carriage returns are found together; a line of only those gives empty
  // sheets.
  const std::size_t last = sheets.find_last_not_of(" \r");
  t.map_sheets = last == std::string::npos ? std::string() : trim(sheets.substr(0, last + 1));
  t.projection = list_entry(projection_entries(), older ? lines[0] : lines[7]);
  if (!older) {
    t.hemisphere = list_entry(hemisphere_entries(), lines[8]);
    t.datum = list_entry(datum_entries(), lines[9]);
    t.spheroid = list_entry(spheroid_entries(), lines[10]);
  }
  transform = t;
  return true;
}

bool store_transform(const CoordinateTransform& transform, Interaction& ui) {
  FileChoice choice = rot_choice();
  // The existence check has to run on the final path, after ".rot" may have been appended, so the
  // caller asks the overwrite question itself.
  choice.caller_confirms_overwrite = true;
  const std::optional<std::string> chosen = ui.choose_save_file(choice);
  if (!chosen || trim(*chosen).empty()) return false;
  std::string path = *chosen;
  if (extension_part(path).empty()) path += ".rot";
  std::error_code ec;
  // If the existence check itself fails, `ec` is set and false is returned, so writing goes ahead
  // without asking.
  if (std::filesystem::exists(path, ec) &&
      ui.ask_yes_no("The specified file already exists, overwrite?") != Answer::Yes) {
    return false;
  }
  // Binary mode with '\n' gives LF line ends, and trunc replaces any old content.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) {
    for (const std::string& line : rot_file_lines(transform)) out << line << '\n';
    out.flush();
  }
  // This one test covers a failed open as well as failed writes or a failed flush.
  if (!out) {
    ui.message(kWriteFailure);
    return false;
  }
  return true;
}

bool read_transform(CoordinateTransform& transform, Interaction& ui) {
  const std::optional<std::string> chosen = ui.choose_open_file(rot_choice());
  if (!chosen || trim(*chosen).empty()) return false;
  std::ifstream in(*chosen, std::ios::binary);
  std::error_code ec;
  // The stream is opened first, and directories and other non-regular paths are rejected before
  // parsing.
  if (!in || !std::filesystem::is_regular_file(*chosen, ec) || !parse_rot_file(in, transform)) {
    ui.message(kReadFailure);
    return false;
  }
  return true;
}

}  // namespace veldar::survey
