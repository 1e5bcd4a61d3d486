#pragma once
// The Zonge GDP raw file reader: numbered blocks of which TEM and NANO-TEM blocks are imported
// (header "OPER" blocks set the operator, line, loop and receivers; data blocks hold one decay per
// receiver channel); every other block type is recognised, logged and passed over.
#include <array>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "import/import_host.hpp"

namespace veldar::import {

// How a reader's pass over a file ended.
struct ReaderOutcome {
  long lines_read = 0;
  bool fatal = false;
  std::string fatal_text;
};

// Reads the whole file in the state's pass mode, through `host`. Fatal errors end the reading
// with their message and line number; errors thrown by the host (database errors, a question the
// person could not answer) pass through to the caller.
ReaderOutcome import_gdp_file(std::istream& in, ImportHost& host);

// The unit letter of a GDP value: "U" 1e-6, "M" 1e-3, "K" 1e3 (either case), the letter then
// blanked so that the rest reads as a number; any other last character gives 1 and no change.
double unit_multiplier(std::string& text);

// Window widths (ms) by the GDP width rule for `count` windows at a base frequency.
std::vector<float> gdp_window_widths(float frequency, int count);

// A block line: right-trimmed length 4 and numeric.
bool is_gdp_block_line(const std::string& line);

}  // namespace veldar::import
