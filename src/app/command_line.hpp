#pragma once
// The few arguments the desktop program answers on the terminal without opening its window:
// --help and --version, answered before the application object exists, so that they work where
// there is no display; and the survey database the window opens with. Every other argument is
// left to Qt (-platform, -style, ...).
#include <optional>
#include <string>
#include <vector>

namespace veldar::app {

struct CommandLineAnswer {
  int status = 0;
  std::string text;  // for standard output
};

// The answer to `args` (the arguments after the program's name), or nothing when the window is
// to open.
std::optional<CommandLineAnswer> answer_command_line(const std::vector<std::string>& args);

// The survey database named on the command line (the launcher's "veldar %f"): the first
// argument that is no option, from the arguments Qt left (its own options taken out).
std::optional<std::string> database_to_open(const std::vector<std::string>& args);

// Prints the answer for main's arguments and returns the exit status, or nothing when the
// window is to open.
std::optional<int> handle_command_line(int argc, char** argv);

}  // namespace veldar::app
