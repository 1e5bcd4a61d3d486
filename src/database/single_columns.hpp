#pragma once
// Internal to the adapter: SINGLE columns hold single-precision values whatever statement writes
// them. SQLite has no 32-bit float, so each table with SINGLE columns carries two triggers, one
// after inserts and one after updates of those columns, that round what was written through
// veldar_single() (sqlite_functions.hpp); a row already rounded is left untouched. Record sets
// round before writing, so their rows never fire the rewrite.
//
// A table with SINGLE columns but without the triggers is a table of a database made before
// writes were rounded: it may hold unrounded values, and the upgrade at opening rounds them and
// adds the triggers (Database::round_single_columns). Schema changes keep that distinction: the
// engine moves the triggers along with CREATE TABLE and ALTER TABLE, and never adds them to such
// a table on its own.
#include <string>
#include <string_view>

struct sqlite3;

namespace veldar::db {

// True when the table has SINGLE columns.
bool has_single_columns(sqlite3* db, std::string_view table);
// True when the table carries the rounding triggers.
bool has_single_rounding(sqlite3* db, std::string_view table);
// (Re)creates the rounding triggers of the table for its current SINGLE columns; drops them when
// it has none left.
void install_single_rounding(sqlite3* db, std::string_view table);
// Drops the table's rounding triggers.
void drop_single_rounding(sqlite3* db, std::string_view table);
// Rounds the values stored in the table's SINGLE columns; the number of rows changed.
long long round_stored_singles(sqlite3* db, std::string_view table);

}  // namespace veldar::db
