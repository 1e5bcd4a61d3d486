#pragma once
// The readings a readings or edit command works on: --reading ID[,ID...] or the filters --line,
// --channel, --station and --file (the stored file's whole name, or its file name alone when
// only one stored file has it).
#include <optional>
#include <string>
#include <vector>

#include "database/engine.hpp"
#include "review/reading_browse.hpp"

namespace veldar::cli {

struct ReadingSelectionOptions {
  std::vector<long long> ids;
  std::optional<std::string> line, channel, station, file;
  bool any() const { return !ids.empty() || line || channel || station || file; }
};

// Takes a selection option at args[i] (and its value), moving i past the value. False when
// args[i] is not one; `error` is set when it is one but its value is wrong.
bool take_selection_option(const std::vector<std::string>& args, std::size_t& i,
                           ReadingSelectionOptions& o, std::string& error);

// The selected readings in browse order, or nullopt after printing why none can be chosen
// (an unknown or ambiguous file, a station that is not a number, an ID that is not stored).
std::optional<std::vector<review::ReadingRow>> select_readings(db::Database& db, const char* command,
                                                               const ReadingSelectionOptions& o);

}  // namespace veldar::cli
