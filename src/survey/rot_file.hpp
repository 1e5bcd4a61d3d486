#pragma once
// The coordinate transform file (*.rot): the local grid and map projection of the survey design
// form's geographic tab, as eleven lines of text. An older layout starts with the projection and
// holds eight lines.
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "common/interaction.hpp"

namespace veldar::survey {

// The choice lists of the geographic tab.
const std::vector<std::string>& projection_entries();  // "UTM", "AMG"
const std::vector<std::string>& hemisphere_entries();  // "Southern", "Northern"
const std::vector<std::string>& datum_entries();       // "WGC84", "AGD66"
const std::vector<std::string>& spheroid_entries();    // "ANS"

// The geographic boxes and lists as texts.
struct CoordinateTransform {
  std::string azimuth;
  std::string local_x_origin;
  std::string local_y_origin;
  std::string map_x_origin;
  std::string map_y_origin;
  std::string zone;
  std::string map_sheets;
  std::string projection;
  std::string hemisphere;
  std::string datum;
  std::string spheroid;

  friend bool operator==(const CoordinateTransform&, const CoordinateTransform&) = default;
};

// The eleven lines in stored order.
std::vector<std::string> rot_file_lines(const CoordinateTransform& transform);

// Parses a transform file over `transform`: the numbers come back in their general form and each
// list takes the entry equal to the stored text, or its first entry. A file in the older layout
// leaves hemisphere, datum and spheroid as they were. False (and `transform` unchanged) when a
// line is missing or a number is not numeric.
bool parse_rot_file(std::istream& in, CoordinateTransform& transform);

// "Store in File": the dialog (".rot" added when the name has none), the overwrite question,
// the file ("Could not write transform from file" on failure). True when written.
bool store_transform(const CoordinateTransform& transform, Interaction& ui);
// "Read from File": the dialog and the file ("Could not read transform from file").
bool read_transform(CoordinateTransform& transform, Interaction& ui);

}  // namespace veldar::survey
