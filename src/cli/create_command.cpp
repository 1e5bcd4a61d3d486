// veldar-cli create FILE.mdb: a new, empty survey database.
#include <cstdio>
#include <filesystem>

#include "cli/commands.hpp"
#include "cli/terminal_interaction.hpp"
#include "database/schema.hpp"

namespace veldar::cli {

const char* const kCreateHelp =
    "usage: veldar-cli create FILE.mdb\n"
    "\n"
    "Creates an empty survey database holding every table and index. An existing file is\n"
    "never overwritten: the command refuses it and exits with status 1.\n";

int run_create(const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
    std::fputs(kCreateHelp, stderr);
    return 2;
  }
  const std::string& path = args[0];
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
    std::fprintf(stderr, "veldar-cli: %s already exists; create never overwrites a file\n",
                 path.c_str());
    return 1;
  }
  TerminalInteraction ui;
  db::CreateResult result = db::create_database(path, ui);
  if (!result.ok) {
    std::fprintf(stderr, "veldar-cli: step %d failed: %s (%d)\n", result.failed_step,
                 result.error.c_str(), result.error_number);
    return 1;
  }
  std::printf("created %s\n", path.c_str());
  return 0;
}

}  // namespace veldar::cli
