#pragma once
// The Zonge writer: for one station of a line, or every station, the input of a smooth-model
// TEM inversion and its averaged data:
//
//   <name>.std   a &STEMINV namelist block (loop, ramp, receiver area, smoothness, the data file's
//                own name) followed by one row per window: station, grid coordinates, elevation,
//                time, observed dB/dt and its uncertainty in percent
//   <name>.avg   beside it, the TEMAVG layout: one row per window with frequency, component,
//                current, the apparent resistivity of the window and its depth 28·√(ρ·t)
//
// A window outside the response limits is left out, a window whose relative deviation exceeds
// the maximum SEM ends its station. Every numeric field keeps at least one blank before it, so
// a text wider than its column never runs into the next column.
#include <string>
#include <string_view>

#include "common/interaction.hpp"
#include "database/engine.hpp"
#include "output/output_job.hpp"

namespace veldar::output {

// Writes the request's station(s) into the file chosen in request.folder and the .avg beside it.
// Checks come before any file is opened. `count` is the number of data rows of the .std file.
// Throws db::EngineError only from reading the survey before any file is opened.
OutputResult write_zonge(db::Database& db, Interaction& ui, const OutputRequest& request);

// The frequency column: the transmitter frequency with two decimals, ".00" or a final "0"
// dropped, at most 5 characters ("25", "2.5", "12.25").
std::string zonge_frequency_text(float frequency);
// The component column: a component that does not begin with H or h becomes "H" and the
// component in lower case ("Z" gives "Hz"; "Hz" stays).
std::string zonge_component_text(std::string_view component);

}  // namespace veldar::output
