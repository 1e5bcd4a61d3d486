// veldar-cli header FILE.mdb: the stored survey header, in header-file form.
#include <cstdio>

#include "cli/commands.hpp"
#include "cli/session_support.hpp"
#include "common/dates.hpp"
#include "survey/header_file.hpp"
#include "survey/header_store.hpp"

namespace veldar::cli {

const char* const kHeaderHelp =
    "usage: veldar-cli header FILE.mdb\n"
    "\n"
    "Prints the stored survey header as a header file (.emh) would hold it.\n"
    VELDAR_READS_ONLY_HELP;

// Returns 2 unless exactly one operand (the database) remains, 1 when the database cannot be
// opened, and 0 after printing.
int run_header(const std::vector<std::string>& args) {
  CommonOptions o = parse_common(args);
  if (o.rest.size() != 1) {
    std::fputs(kHeaderHelp, stderr);
    return 2;
  }
  CliSession s(o.yes, o.display_coordinate);
  // Opened with open_for_reading, which the help's reads-only note goes with, unlike the editing
  // commands.
  if (!s.open_for_reading(o.rest[0])) return 1;
  survey::HeaderFileContext context;
  context.database_path = s.state.database_path;
  // Besides the header held by the services, the lines also draw on the per-line headers loaded
  // from the database.
  context.line_headers = survey::load_line_headers(s.session.database());
  context.today = now_local();
  for (const auto& line : survey::header_file_lines(s.services.header(), context)) {
    std::printf("%s\n", line.c_str());
  }
  s.session.close_database(s.state, s.ui);
  return 0;
}

}  // namespace veldar::cli
