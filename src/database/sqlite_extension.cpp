// A loadable SQLite extension with the survey database's text collation and functions, so the
// sqlite3 shell can work on a survey database: sqlite3 survey.mdb -cmd ".load libveldar_sqlite"
#include <sqlite3ext.h>

#include "database/sqlite_functions.hpp"

SQLITE_EXTENSION_INIT1

extern "C" __attribute__((visibility("default"))) int sqlite3_veldarsqlite_init(
    sqlite3* db, char** error, const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  (void)error;
  return veldar::db::register_dialect_functions(db);
}
