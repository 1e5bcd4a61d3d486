// veldar-cli open FILE.mdb: opens a survey database as the program does and says what it did.
#include <cstdio>

#include "cli/commands.hpp"
#include "cli/session_support.hpp"
#include "database/lifecycle.hpp"

namespace veldar::cli {

const char* const kOpenHelp =
    "usage: veldar-cli open FILE.mdb [--display-coordinate=Station|TxID|RxID]\n"
    "\n"
    "Opens a survey database as the program does: checks that the file is a survey before\n"
    "changing anything, takes the backup copy (FILE.bak) through the database engine, brings an\n"
    "older database up to date, cleans it up, and prints each step. A file that another program\n"
    "is writing is refused (\"The database is in use by another program\") and left alone. When\n"
    "a later step fails, the file is put back from the backup copy; the exit status is 1.\n"
    "Stations are placed by the survey's own along-line coordinate; --display-coordinate\n"
    "gives one to a survey that has none stored (every command takes it the same way).\n";

int run_open(const std::vector<std::string>& args) {
  CommonOptions o = parse_common(args);
  // Exactly one argument must remain after the common options; anything else prints the usage text
  // with status 2.
  if (o.rest.size() != 1) {
    std::fputs(kOpenHelp, stderr);
    return 2;
  }
  CliSession s(o.yes, o.display_coordinate);
  // When opening fails, 1 is returned and nothing more is printed here.
  if (!s.open(o.rest[0])) return 1;
  std::printf("backup copy: %s\n", db::backup_path(o.rest[0]).c_str());
  for (const auto& line : s.session.open_report()) std::printf("%s\n", line.c_str());
  db::Database& db = s.session.database();
  std::printf("display coordinate: %s\n", s.services.display_coordinate().c_str());
  // The two counts come from direct SQL on the readings and station tables; each result is cast to
  // long long to match %lld.
  std::printf("tables: %zu, readings: %lld, stations: %lld, files: %lld\n", db.table_names().size(),
              static_cast<long long>(db.scalar("SELECT COUNT(*) FROM [Readings Data Table]").as_int()),
              static_cast<long long>(db.scalar("SELECT COUNT(*) FROM [Station Data Table]").as_int()),
              static_cast<long long>(db::count_data_files(db)));
  // Marked as applied before closing, whereas interpolate clears it after writing.
  s.state.thresholds_applied = true;
  s.session.close_database(s.state, s.ui);
  return 0;
}

}  // namespace veldar::cli
