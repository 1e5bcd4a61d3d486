#pragma once
#include <string>
#include <vector>

namespace veldar::cli {

struct Command {
  const char* name;
  const char* summary;
  const char* help;
  int (*run)(const std::vector<std::string>& args);
};

// Every command of veldar-cli, in the order --help lists them.
const std::vector<Command>& commands();

extern const char* const kCreateHelp;
extern const char* const kQueryHelp;

int run_create(const std::vector<std::string>& args);
int run_query(const std::vector<std::string>& args);

}  // namespace veldar::cli
