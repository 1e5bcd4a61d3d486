// veldar-cli open FILE.mdb: opens a survey database as the program does and says what it did.
#include <cstdio>

#include "cli/commands.hpp"
#include "cli/session_support.hpp"
#include "database/lifecycle.hpp"

namespace veldar::cli {

const char* const kOpenHelp =
    "usage: veldar-cli open FILE.mdb [--display-coordinate=Station|TxID|RxID]\n"
    "\n"
    "Opens a survey database as the program does: takes the backup copy (FILE.bak), brings an\n"
    "older database up to date, cleans it up, and prints each step. A failed opening puts the\n"
    "file back from the backup copy and exits with status 1.\n";

int run_open(const std::vector<std::string>& args) {
  CommonOptions o = parse_common(args);
  if (o.rest.size() != 1) {
    std::fputs(kOpenHelp, stderr);
    return 2;
  }
  CliSession s(o.yes, o.display_coordinate);
  if (!s.open(o.rest[0])) return 1;
  std::printf("backup copy: %s\n", db::backup_path(o.rest[0]).c_str());
  for (const auto& line : s.session.open_report()) std::printf("%s\n", line.c_str());
  std::printf("tables: %zu, readings: %lld, stations: %lld, files: %lld\n",
              s.session.database().table_names().size(),
              s.session.database().scalar("SELECT COUNT(*) FROM [Readings Data Table]").as_int(),
              s.session.database().scalar("SELECT COUNT(*) FROM [Station Data Table]").as_int(),
              db::count_data_files(s.session.database()));
  s.state.thresholds_applied = true;
  s.session.close_database(s.state, s.ui);
  return 0;
}

}  // namespace veldar::cli
