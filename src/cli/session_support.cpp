/*
 * Opens surveys for the CLI commands and strips the options they all share. open and
 * open_for_reading report success from state.database_open set by the session. parse_common
 * removes --yes and --display-coordinate= before each command's own parsing.
 */
#include "cli/session_support.hpp"

namespace veldar::cli {

bool CliSession::open(const std::string& path) {
  session.open_database(state, ui, path);
  return state.database_open;
}

bool CliSession::open_for_reading(const std::string& path) {
  session.open_for_reading(state, ui, path);
  return state.database_open;
}

CommonOptions parse_common(const std::vector<std::string>& args) {
  CommonOptions o;
  const std::string coordinate = "--display-coordinate=";
  for (const auto& a : args) {
    if (a == "--yes") {
      o.yes = true;
    } else if (a.rfind(coordinate, 0) == 0) {
      o.display_coordinate = a.substr(coordinate.size());
    } else {
      o.rest.push_back(a);
    }
  }
  return o;
}

}  // namespace veldar::cli
