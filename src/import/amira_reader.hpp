#pragma once
// The AMIRA exchange-format reader (*.tem): a title, a line of header keywords and values, a line
// of column names and one data row per reading. Every value, in the header or in a row, goes
// through one keyword interpreter, so a row may change any setting for itself. The whole file is
// one header block; each row is a reading block with one channel. Window times come from a
// channel file, from a "\ TIMES" line, or from the SIROTEM window sets.
//
// Files this program writes are recognised by their title: written with reduced values, their
// raw readings stand in "\RAW" comment lines, which are read as the input channel "RAW".
#include <istream>
#include <string>

#include "import/gdp_reader.hpp"
#include "import/import_host.hpp"

namespace veldar::import {

// Reads the whole file in the state's pass mode, through `host`. `data_path` is the file's path:
// a channel file named without a folder is looked for beside it first.
ReaderOutcome import_amira_file(std::istream& in, ImportHost& host, const std::string& data_path);

// A token of an AMIRA line: as next_token, with ":" and "=" as further separators, so that
// "LINE=10", "LINE:10" and "LINE 10" give the same pair.
std::string next_amira_token(std::string& text);

}  // namespace veldar::import
