#pragma once
// The database-level half of a survey database's life: backup names, the table check, the
// upgrade of older databases, clean-up, the station table and the whole-database deletions.
// The dialogues around them (questions, messages, menus) belong to the caller.
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "database/engine.hpp"

namespace veldar::db {

// Step counter values named in the failure messages of opening.
inline constexpr int kStepOpenFile = 1000;
inline constexpr int kStepCheckTables = 1001;
inline constexpr int kStepFirstRecordset = 2000;

// The backup copy's path: the path up to and including the dot of ".mdb" (any case) followed by
// "bak" (survey.MDB -> survey.bak). A path without ".mdb" gets ".bak" appended.
std::string backup_path(std::string_view database_path);
// True when the extension is mdb in any case.
bool has_mdb_extension(std::string_view path);
// The header file beside a database: ".mdb" replaced by ".emh".
std::string header_path_for(std::string_view database_path);

// Counts the tables whose trimmed names are among the sixteen of a survey database and drops the
// temporary tables chanID and blockID left by an interrupted deletion.
int check_known_tables(Database& db);
// The count alone, changing nothing.
int count_known_tables(Database& db);
// A database with this many known tables or fewer does not have the required form.
inline constexpr int kTooFewTables = 10;

// Opens an existing survey database for writing and takes its backup copy, in an order that
// never changes a file that is not a survey and never copies a half-written one: the file is
// first read through a read-only connection (a crash's hot journal rolled back) and its tables
// counted; then it is opened for writing and its write lock taken, which tells whether another
// program is writing it; the backup copy is taken under that lock through the engine's online
// backup, checked, and renamed over `backup`. The lock is released before returning.
// Returns a closed Database when the file has too few survey tables (nothing was changed and
// no copy taken). Throws EngineError: is_in_use() when another program holds the file.
Database open_survey_with_backup(const std::string& path, const std::string& backup);

// Renames a database file (an old survey moved to its backup name before a new one takes its
// name), first letting the engine roll back a journal a crash left beside it.
void move_database(const std::string& from, const std::string& to, std::error_code& ec);

// A copy of the database file `from` as the file `to` (replaced only once the copy is complete),
// taken through the engine so that a file being written is copied at its last commit.
void copy_database(const std::string& from, const std::string& to);

// Puts the backup copy back over a survey whose opening failed after it was opened, through
// the engine (never by truncating the file): only from a copy that passes the integrity check
// and only when no other program has committed to the file since `data_version` was read on
// `db` after the copy was taken. `db` stays open. Throws EngineError when it cannot be done.
void restore_survey_backup(Database& db, const std::string& backup, long long data_version);

// The column naming a station's position along the line: "Station", "TxID" or "RxID"; anything
// else is taken as "Station".
std::string display_coordinate_column(std::string_view preference);

struct UpgradeOptions {
  bool new_database = false;
  std::string display_coordinate = "Station";
};

// Brings an older database to the current schema, each step only when its condition holds.
// Once a step has failed, the following steps still run and their errors are ignored. Returns a
// line per step taken (for logs and veldar-cli).
std::vector<std::string> upgrade_database(Database& db, const UpgradeOptions& options);

// Recounts the stations of every line from the readings: one row per distinct value of the
// display-coordinate column among the non-merged readings of a line, with the number of readings
// at that position. Throws EngineError.
void rebuild_station_table(Database& db, std::string_view display_coordinate);

// The work of clean-up that belongs to other subsystems, run at its end.
struct CleanUpHooks {
  std::function<void()> rerun_merges;        // when merge definitions exist
  std::function<void()> reapply_thresholds;  // always
};

// Removes readings and rows that lost what they depend on (interpolated readings without their
// origin or target, merged readings without their inputs, blocks, headers and files without
// readings), repeating while a pass drops window columns; then the hooks. Throws EngineError.
void clean_up_database(Database& db, const CleanUpHooks& hooks = {});

// The number of time windows of a channel: its window columns in [Receiver Delay Times] up to the
// first centre time or width not above -1e30; the older shared columns when the channel has
// none; 0 when neither exists.
int channel_window_count(Database& db, std::string_view channel);

// Deletions (rows only; the caller asks, closes record sets, reloads).
long long count_data_files(Database& db);
long long count_lines(Database& db);
void delete_data_file_rows(Database& db, std::string_view file_path);
void delete_line_rows(Database& db, std::string_view line);
// The channel's readings and definition, the readings of merges built from it, and its two
// window columns.
void delete_channel_rows(Database& db, std::string_view channel);
void delete_merged_rows(Database& db);
void delete_interpolated_rows(Database& db);
// Returns how many readings had overrides; clears them only when there were some.
long long clear_user_overrides_rows(Database& db);
// Sets every use flag of every non-merged reading to 0 (used).
void clear_data_skips_rows(Database& db);
void upper_case_line_rows(Database& db);

}  // namespace veldar::db
