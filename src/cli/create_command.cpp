// veldar-cli create FILE.mdb [--header SURVEY.emh]: a new survey database.
#include <cstdio>
#include <filesystem>

#include "cli/commands.hpp"
#include "cli/session_support.hpp"
#include "common/paths.hpp"
#include "database/schema.hpp"
#include "survey/header_file.hpp"

namespace veldar::cli {

const char* const kCreateHelp =
    "usage: veldar-cli create FILE.mdb [--header SURVEY.emh]\n"
    "\n"
    "Creates a survey database holding every table and index. With --header it reads the\n"
    "survey header file, creates and opens the database as the program does, stores the header\n"
    "and its threshold set in it and writes the header file FILE.emh beside it. An existing\n"
    "database file is never overwritten: the command refuses it and exits with status 1.\n";

// Returns 2 on a usage error, and 1 when the path already exists or creation fails. It returns 0
// once the database (and, with --header, the header file) is written.
int run_create(const std::vector<std::string>& args) {
  CommonOptions o = parse_common(args);
  std::string path;
  std::string header_file;
  // Accepts --header followed by a value, plus exactly one operand not starting with '-'. For
  // example, "create a.mdb b.mdb" fails at b.mdb because the path is already set. A trailing
  // --header with no value also falls to the help branch.
  for (std::size_t i = 0; i < o.rest.size(); ++i) {
    if (o.rest[i] == "--header" && i + 1 < o.rest.size()) {
      header_file = o.rest[++i];
    } else if (path.empty() && !o.rest[i].empty() && o.rest[i][0] != '-') {
      path = o.rest[i];
    } else {
      std::fputs(kCreateHelp, stderr);
      return 2;
    }
  }
  if (path.empty()) {
    std::fputs(kCreateHelp, stderr);
    return 2;
  }
  std::error_code ec;
  // symlink_status does not follow links, so even a dangling symbolic link at the path counts as
  // existing. Passing ec makes the check report errors through ec instead of throwing.
  if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
    std::fprintf(stderr, "veldar-cli: %s already exists; create never overwrites a file\n",
                 path.c_str());
    return 1;
  }
  // Without a header only the schema is created. No session is opened and no header file is
  // written.
  if (header_file.empty()) {
    TerminalInteraction ui;
    db::CreateResult result = db::create_database(path, ui);
    if (!result.ok) {
      // Reports which creation step stopped, with the error text and number from the result.
      std::fprintf(stderr, "veldar-cli: step %d failed: %s (%d)\n", result.failed_step,
                   result.error.c_str(), result.error_number);
      return 1;
    }
    std::printf("created %s\n", path.c_str());
    return 0;
  }

  CliSession s(o.yes, o.display_coordinate);
  std::string read_path;
  // The header file is read before any database file is made, so an unreadable header leaves
  // nothing behind.
  if (survey::read_header_file(header_file, s.services.header(), read_path, s.ui) != 0) return 1;
  std::string folder = folder_part(path);
  // A bare file name has an empty folder part; "." makes the database land in the current
  // directory.
  if (folder.empty()) folder = ".";
  // Both the call's result and database_open must hold. Either failure returns 1 without writing a
  // header file.
  if (!s.session.create_and_open(s.state, s.ui, file_name_part(path), folder) ||
      !s.state.database_open) {
    return 1;
  }
  // The header file path is taken from the state filled in by the opening, not built from the
  // command line.
  std::string header_path = s.state.header_path;
  survey::HeaderWriteRequest request;
  request.database_path = s.state.database_path;
  const int written = survey::write_header_file(s.services.header(), s.services.header_flags(),
                                                header_path, request, s.ui);
  // The database is closed before the write result is checked, so it is closed even when writing
  // the header file failed.
  s.session.close_database(s.state, s.ui);
  if (written != 0) return 1;
  std::printf("created %s\nheader file %s\n", s.state.database_path.c_str(), header_path.c_str());
  return 0;
}

}  // namespace veldar::cli
