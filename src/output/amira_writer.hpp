#pragma once
// The AMIRA writer: one channel along one line as an AMIRA TEM data file (.tem) with its channel
// file (.chn) beside it. The data file carries a title, a line of keyword pairs, the column
// names, the window times and job lines, then per station its readings (the accepted repeats as
// data, everything else as "\" comment lines) and, for a reduced output, the station's reduced
// line; a merged channel adds a "\SD" line of standard deviations per station.
#include "common/interaction.hpp"
#include "database/engine.hpp"
#include "output/output_job.hpp"

namespace veldar::output {

// Writes the request's channel and line. Its checks (data of the channel, enough windows, the
// base name, a transmitter frequency, the unit factor) come before the file choice; nothing is
// written when one fails, the person cancels, or the data file would be its own channel file.
// Throws db::EngineError.
OutputResult write_amira(db::Database& db, Interaction& ui, const OutputRequest& request);

// A text fit to be one value of an AMIRA keyword pair: every separator of the format (blank, tab,
// ",", "'", ";", ":", "=") becomes "_", so that the pairs after it keep their places.
std::string amira_value_text(std::string_view text);

}  // namespace veldar::output
