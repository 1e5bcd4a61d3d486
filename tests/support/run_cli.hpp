#pragma once
// Runs veldar-cli as a user does, through the shell, and returns its status and everything it
// printed (standard output and error together).
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace veldar::testing {

struct CliResult {
  int status = -1;
  std::string out;
};

// Any command line, through the shell.
inline CliResult run_command(const std::string& command) {
  const std::string cmd = command + " 2>&1";
  CliResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  std::array<char, 4096> buf{};
  while (std::fgets(buf.data(), static_cast<int>(buf.size()), p)) r.out += buf.data();
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

inline CliResult run_cli(const std::string& args) {
  return run_command(std::string(VELDAR_CLI) + " " + args);
}

// A path quoted for the shell.
inline std::string quoted(const std::string& s) { return "'" + s + "'"; }

}  // namespace veldar::testing
