// The coordinate transform reader: no crash for any input, a refused file changes nothing, an
// accepted one leaves every list on one of its entries and writes back to a file that reads the
// same.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "survey/rot_file.hpp"

namespace {
bool in_list(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veldar::survey;
  const CoordinateTransform start = {"0", "0", "0", "0", "0", "0", "", "AMG", "Southern", "AGD66",
                                     "ANS"};
  CoordinateTransform t = start;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  if (!parse_rot_file(in, t)) {
    if (!(t == start)) std::abort();
    return 0;
  }
  if (!in_list(projection_entries(), t.projection) || !in_list(hemisphere_entries(), t.hemisphere) ||
      !in_list(datum_entries(), t.datum) || !in_list(spheroid_entries(), t.spheroid)) {
    std::abort();
  }
  if (t.map_sheets.find('\n') != std::string::npos) std::abort();
  std::string text;
  for (const std::string& line : rot_file_lines(t)) text += line + "\n";
  std::istringstream again(text);
  CoordinateTransform back = start;
  if (!parse_rot_file(again, back) || !(back == t)) std::abort();
  return 0;
}
