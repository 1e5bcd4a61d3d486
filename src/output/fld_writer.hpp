#pragma once
// The FLD writer: every station of a line in the fixed-column field-data layout headed
// "// SHRED v3.73:", one header line (block, date, operator, line, loop) and one data line
// (reading, current, station, every window of the channel in V/A) per station with repeats.
//
// The whole channel is written in stored units: the window range, units, multiplier, response
// limits, maximum SEM and uncertainty settings do not apply. The loop values are those of the
// output channel's own definition. A reading without a header or readings block row (merged and
// interpolated channels) takes what it carries itself: its own date and voltage, block 0 and a
// blank operator. Every numeric column keeps at least one blank before it.
#include "common/interaction.hpp"
#include "database/engine.hpp"
#include "output/output_job.hpp"

namespace veldar::output {

// Writes every station of request.line to the file chosen in request.folder. Checks come before
// any file is opened. `count` is the number of stations of the line. Throws db::EngineError only
// from reading the survey before any file is opened.
OutputResult write_fld(db::Database& db, Interaction& ui, const OutputRequest& request);

}  // namespace veldar::output
