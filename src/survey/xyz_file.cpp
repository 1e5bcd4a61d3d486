/*
 * Reads topography points from a text file the user picks. read_topography_file shows the
 * open-file dialog, checks that the path is a regular file, and passes the stream to
 * parse_xyz_file. parse_xyz_file turns each non-blank line into a TopoPoint of texts and stops at
 * the first line it cannot decode, returning a numbered message.
 */
#include "survey/xyz_file.hpp"

#include <filesystem>
#include <fstream>

#include "common/numbers.hpp"
#include "common/text.hpp"

namespace veldar::survey {
namespace {

constexpr const char* kFilter = "Topography XYZ Files (*.xyz)|*.xyz|All files (*.*)|*.*";
constexpr const char* kTitle = "Enter Name of Topography xyz File";

// The result is otherwise left at its defaults, so ok is false and points is empty.
XyzFileParse failure(long line_number, const char* text) {
  XyzFileParse result;
  result.line_number = line_number;
  result.message = std::to_string(line_number) + text;
  return result;
}

}  // namespace

XyzFileParse parse_xyz_file(std::istream& in) {
  XyzFileParse result;
  std::string line;
  long number = 0;
  while (read_line(in, line)) {
    ++number;
    // Blank lines still advance the count, so messages give the line's place in the file.
    if (trim(line).empty()) continue;
    std::string rest = line;
    TopoPoint p;
    if (contains_ignore_case(line, "LINE")) {
      p.easting = next_token(rest);
      if (trim(rest).empty() || !parse_number(rest)) {
        return failure(number, "Error decoding line number on line ");
      }
      p.northing = trim(rest);
    } else {
      p.easting = next_token(rest);
      if (!parse_number(p.easting)) return failure(number, "Error decoding local easting on line ");
      p.northing = next_token(rest);
      if (!parse_number(p.northing)) {
        return failure(number, "Error decoding local northing on line ");
      }
      p.elevation = next_token(rest);
      if (!parse_number(p.elevation)) return failure(number, "Error decoding elevation on line ");
    }
    result.points.push_back(std::move(p));
  }
  result.ok = true;
  return result;
}

std::optional<bool> read_topography_file(std::vector<TopoPoint>& points, Interaction& ui) {
  FileChoice choice;
  choice.filter = kFilter;
  choice.title = kTitle;
  choice.proposed_path = "*.xyz";
  const std::optional<std::string> chosen = ui.choose_open_file(choice);
  // A cancelled dialog or a blank name returns before anything is opened, so `points` is left
  // untouched.
  if (!chosen || trim(*chosen).empty()) return std::nullopt;
  std::error_code ec;
  std::ifstream in(*chosen, std::ios::binary);
  // Both tests must pass, so a directory that the stream manages to open is refused too. `ec`
  // absorbs filesystem errors, which count as not a regular file.
  if (!in || !std::filesystem::is_regular_file(*chosen, ec)) {
    ui.message("The specified file does not exist");
    return false;
  }
  XyzFileParse parsed = parse_xyz_file(in);
  if (!parsed.ok) {
    ui.message(parsed.message);
    points.clear();
    return false;
  }
  points = std::move(parsed.points);
  return true;
}

}  // namespace veldar::survey
