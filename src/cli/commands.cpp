#include "cli/commands.hpp"

namespace veldar::cli {

const std::vector<Command>& commands() {
  static const std::vector<Command> list = {};
  return list;
}

}  // namespace veldar::cli
