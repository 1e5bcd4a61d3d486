/*
 * Answers --help and --version on standard output, and takes the first argument that does not
 * begin with a dash as the survey database to open. handle_command_line drops argv[0] and returns
 * a status only when it printed an answer.
 */
#include "app/command_line.hpp"

#include <cstdio>

#include "common/version.hpp"

namespace veldar::app {
namespace {

constexpr const char* kUsage =
    "usage: veldar [--help | --version] [FILE.mdb]\n"
    "\n"
    "Veldar, the desktop database program for time-domain EM survey data. Started without\n"
    "arguments it opens its main window; a survey database is created or opened from its File\n"
    "menu. Given a survey database FILE.mdb, the window opens with that survey open.\n"
    "\n"
    "  -h, --help   print this text and end\n"
    "  --version    print the version and end\n"
    "\n"
    "Qt's own options (-platform, -style, ...) are passed to Qt. veldar-cli is the command-line\n"
    "front end over the same survey databases (veldar-cli --help).\n";

}  // namespace

std::optional<CommandLineAnswer> answer_command_line(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    // The first of --help, -h or --version wins wherever it stands, so "veldar x.mdb --version"
    // prints the version and opens nothing.
    if (a == "--help" || a == "-h") return CommandLineAnswer{0, kUsage};
    if (a == "--version") return CommandLineAnswer{0, program_version_line("veldar") + "\n"};
  }
  return std::nullopt;
}

std::optional<std::string> database_to_open(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    // Empty arguments are skipped, and a lone "-" counts as an option.
    if (!a.empty() && a.front() != '-') return a;
  }
  return std::nullopt;
}

std::optional<int> handle_command_line(int argc, char** argv) {
  // An argc of 0 gives an empty list instead of skipping past the end.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const std::optional<CommandLineAnswer> answer = answer_command_line(args);
  if (!answer) return std::nullopt;
  std::fputs(answer->text.c_str(), stdout);
  return answer->status;
}

}  // namespace veldar::app
