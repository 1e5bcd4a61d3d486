// The topography reader: no crash for any input; a refused file gives no points and a message
// that starts with its line number; every accepted point is a line marker or three numbers.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "common/numbers.hpp"
#include "common/text.hpp"
#include "survey/xyz_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veldar::survey;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const XyzFileParse parsed = parse_xyz_file(in);
  if (!parsed.ok) {
    if (!parsed.points.empty() || parsed.line_number < 1) std::abort();
    if (parsed.message.rfind(std::to_string(parsed.line_number), 0) != 0) std::abort();
    return 0;
  }
  for (const TopoPoint& p : parsed.points) {
    if (!veldar::parse_number(p.northing)) std::abort();
    if (p.elevation.empty()) continue;  // a line marker
    if (!veldar::parse_number(p.easting) || !veldar::parse_number(p.elevation)) std::abort();
  }
  return 0;
}
