#pragma once
// What the commands of veldar-cli look up before they act: the lines, channels and data files
// a user names, and whether there is anything for a clearing command to clear. A name that is
// not in the survey, or an action with nothing to act on, fails the command with the reason
// instead of reporting success. Names compare in the program's text order (case and trailing
// blanks do not matter), as the deletions themselves compare them.
#include <string>
#include <vector>

#include "database/engine.hpp"

namespace veldar::cli {

// Prints "veldar-cli: COMMAND: reason" to standard error and returns 1.
int refuse(const char* command, const std::string& reason);

// "'a', 'b', 'c'" (printable), or "none" for an empty list.
std::string name_list(const std::vector<std::string>& names);

// The stored names of [Survey Data Files] that `name` designates: the one stored under that
// name, or else, when `name` is a bare file name (no folder), every stored file of that file
// name. A name with a folder is never matched by its file name alone: it could be another file.
struct DataFileMatch {
  std::vector<std::string> stored;
  bool by_file_name = false;
};
DataFileMatch find_data_file(db::Database& db, const std::string& name);
std::vector<std::string> stored_data_files(db::Database& db);
bool data_file_stored(db::Database& db, const std::string& stored_name);

// A line with a block, a reading, a station or a line header of that name.
bool line_exists(db::Database& db, const std::string& line);

// A channel defined in [Antenna Data Table] or holding readings.
bool channel_exists(db::Database& db, const std::string& channel);
bool channel_has_readings(db::Database& db, const std::string& channel);
// The channels the statistics page offers: those with readings.
std::vector<std::string> channels_with_readings(db::Database& db);
// Readings or definitions of merged channels.
bool has_merged_data(db::Database& db);

// Readings carrying a user override, counted as "Delete User Overrides" counts them.
long long readings_with_overrides(db::Database& db);
// A time window of a measured (not merged) reading switched off.
bool has_switched_off_windows(db::Database& db);
// A line name with a lower-case letter in any table that holds line names.
bool has_lower_case_line_names(db::Database& db);

}  // namespace veldar::cli
