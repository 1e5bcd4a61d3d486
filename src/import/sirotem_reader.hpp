#pragma once
// The SIROTEM file reader: records between square brackets, a header record (number 0) for each
// reading at a station followed by one record per receiver channel (1, 2, ...) holding the
// channel's decay as compressed numbers. Odd channels carry values, even channels their errors.
// The time windows come from built-in window sets, and the base frequency from the window set
// and the number of windows; the AMIRA reader uses both for files a SIROTEM recorded.
#include <istream>
#include <optional>
#include <string>

#include "import/gdp_reader.hpp"
#include "import/import_host.hpp"
#include "survey/time_windows.hpp"

namespace veldar::import {

// Reads the whole file in the state's pass mode, through `host`.
ReaderOutcome import_sirotem_file(std::istream& in, ImportHost& host);

// The windows (centre times and widths, ms) of window set 1, 2 or 3; empty for any other code.
// Windows come in groups of equal width, the width doubling from group to group, each window
// starting where the previous one ends.
survey::TimeWindows sirotem_window_table(int code);

// The base frequency (Hz) of a window set recorded with `windows` windows; 0 when unknown.
float sirotem_frequency(int code, int windows);

// One compressed value: a signed mantissa of four digits (five characters with a minus sign)
// and a two-digit exponent, worth mantissa * 10^(exponent - 3). nullopt when it cannot be read.
std::optional<double> decode_sirotem_value(const std::string& item);

}  // namespace veldar::import
