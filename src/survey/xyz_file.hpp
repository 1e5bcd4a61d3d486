#pragma once
// Topography files (*.xyz): one point per line (local easting, local northing, elevation), or a
// line marker ("Line 1000": the word, then the line number).
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "common/interaction.hpp"
#include "survey/survey_header.hpp"

namespace veldar::survey {

struct XyzFileParse {
  bool ok = false;
  std::vector<TopoPoint> points;  // empty unless ok
  long line_number = 0;           // one-based line of the error
  std::string message;            // line number + "Error decoding ... on line "
};

// Parses topography file text. Lines holding only blanks are passed over. Never throws.
XyzFileParse parse_xyz_file(std::istream& in);

// "Select XYZ file": the dialog and the file. On success the points replace `points`; after an
// error the message is shown and `points` is emptied. nullopt when the dialog was cancelled
// (nothing changes), else whether the file was read.
std::optional<bool> read_topography_file(std::vector<TopoPoint>& points, Interaction& ui);

}  // namespace veldar::survey
