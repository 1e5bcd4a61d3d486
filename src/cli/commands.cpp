#include "cli/commands.hpp"

namespace veldar::cli {


const std::vector<Command>& commands() {
  static const std::vector<Command> list = {
      {"create", "create an empty survey database", kCreateHelp, run_create},
      {"query", "run one SQL statement on a survey database", kQueryHelp, run_query},
  };
  return list;
}

}  // namespace veldar::cli
