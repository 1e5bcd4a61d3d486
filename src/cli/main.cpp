// veldar-cli: the command-line front end over the core. One file per command; this file only
// dispatches.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.hpp"
#include "cli/terminal_interaction.hpp"
#include "common/version.hpp"

namespace {

void print_usage(std::FILE* out) {
  std::fprintf(out, "usage: veldar-cli COMMAND [ARGS...]\n       veldar-cli --help | --version\n\n"
                   "commands:\n");
  for (const auto& c : veldar::cli::commands()) {
    std::fprintf(out, "  %-12s %s\n", c.name, c.summary);
  }
  std::fprintf(out, "\n'veldar-cli COMMAND --help' describes one command.\n");
}

// Runs one command. An error no command caught is reported with the command's name and fails
// it; the process never ends on an uncaught exception.
int run_command(const veldar::cli::Command& c, const std::vector<std::string>& args) {
  const auto report = [&](const std::string& what) {
    std::fprintf(stderr, "veldar-cli: %s: %s\n", c.name, veldar::cli::terminal_text(what).c_str());
    return 1;
  };
  try {
    return c.run(args);
  } catch (const std::exception& e) {  // engine errors among them
    return report(e.what());
  } catch (...) {
    return report("unexpected error");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    print_usage(stderr);
    return 2;
  }
  std::string_view name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    print_usage(stdout);
    return 0;
  }
  if (name == "--version") {
    std::printf("%s\n", veldar::program_version_line("veldar-cli").c_str());
    return 0;
  }
  for (const auto& c : veldar::cli::commands()) {
    if (name == c.name) {
      std::vector<std::string> args(argv + 2, argv + argc);
      for (const auto& a : args) {
        if (a == "--help" || a == "-h") {
          std::fputs(c.help, stdout);
          return 0;
        }
      }
      return run_command(c, args);
    }
  }
  std::fprintf(stderr, "veldar-cli: unknown command '%s'\n", argv[1]);
  print_usage(stderr);
  return 2;
}
