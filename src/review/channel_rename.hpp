#pragma once
// Renaming a data channel of the open database: the antenna row, the merge definitions that
// name it, its readings and the readings interpolated from it, and its two window columns.
// Shared by the database browser and by the survey design form when a stored channel's name
// was changed there.
#include <string>
#include <vector>

#include "common/interaction.hpp"
#include "database/engine.hpp"

namespace veldar::review {

// The refusals, in order, with the person's message for each; nullopt when `to` may replace
// `from`. `channels` are the database's channel names (the comparison ignores case and `from`
// itself).
std::optional<std::string> channel_rename_problem(const std::string& from, const std::string& to,
                                                  const std::vector<std::string>& channels);

// Checks and renames in one transaction; a refusal or an engine error shows its message and
// changes nothing. True when renamed; `to` is trimmed first.
bool rename_data_channel(db::Database& db, const std::string& from, const std::string& to,
                         const std::vector<std::string>& channels, Interaction& ui);

// The distinct channel names of the antenna definitions and of the readings.
std::vector<std::string> database_channel_names(db::Database& db);

}  // namespace veldar::review
