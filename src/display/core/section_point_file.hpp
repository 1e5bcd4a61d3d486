#pragma once
// The point file of a pseudo-section: the gridded points as records of four little-endian
// single-precision values: station, depth, apparent conductivity, apparent resistivity.
#include <string>
#include <vector>

#include "display/core/pseudo_section.hpp"

namespace veldar::display {

bool write_section_point_file(const std::string& path, const std::vector<SectionPoint>& points,
                              std::string& error);

}  // namespace veldar::display
