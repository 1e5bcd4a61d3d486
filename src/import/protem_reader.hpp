#pragma once
// The Geonics dump reader (PROTEM, EM37, EM42, EM58): fixed-column records of two physical lines
// each; "HDR" records set up a station, "OPR" records hold one decay of one component at one
// frequency. Gate times come from the receivers' built-in window series, frequencies from a code
// letter read against the survey's power-line frequency, and the year from the person.
#include <istream>
#include <optional>
#include <string>

#include "import/gdp_reader.hpp"  // ReaderOutcome
#include "import/import_host.hpp"
#include "survey/time_windows.hpp"

namespace veldar::import {

// Reads the whole file in the state's pass mode, through `host`. Fatal errors end the reading
// with their message and line number; errors thrown by the host pass through to the caller.
ReaderOutcome import_protem_file(std::istream& in, ImportHost& host);

// The frequency of a code letter as its text ("62.5"): U, V, H, M, L, K, J; U and V in either
// case. A survey with a 50 Hz power-line filter takes the first column, any other the second.
// nullopt for any other letter.
std::optional<std::string> protem_frequency(char code, float powerline_hz);

// The receiver's 20 window centre times and widths (ms) for an instrument ("EM37" has its own
// series) at a frequency; nullopt for a frequency without a window series.
std::optional<survey::TimeWindows> protem_gate_times(const std::string& instrument,
                                                     float frequency);

}  // namespace veldar::import
