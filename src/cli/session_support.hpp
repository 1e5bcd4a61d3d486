#pragma once
// What the database commands of veldar-cli share: a session without a window, opened on a file.
#include <memory>
#include <string>

#include "app/core/core_services.hpp"
#include "app/core/program_state.hpp"
#include "app/core/survey_session.hpp"
#include "cli/terminal_interaction.hpp"

// The last sentence of the help of every command that only reads a survey.
#define VELDAR_READS_ONLY_HELP                                                                   \
  "Opens the survey read-only: no backup copy, no clean-up, nothing written to it (a survey\n" \
  "that needs an upgrade first is opened as the open command opens it).\n"

namespace veldar::cli {

struct CliSession {
  explicit CliSession(bool assume_yes, std::string display_coordinate = "Station")
      : ui(assume_yes), services(ui), session(view, services, display_coordinate) {
    services.set_display_coordinate(std::move(display_coordinate));
  }
  // Opens the database as the program does (backup copy, upgrade, clean-up). False on failure;
  // the reason has been printed.
  bool open(const std::string& path);
  // Opens the database for a command that only reads it: read-only, without the backup copy
  // and the clean-up (a survey that needs an upgrade first is opened as above). False on
  // failure; the reason has been printed.
  bool open_for_reading(const std::string& path);

  TerminalInteraction ui;
  app::NoShellView view;
  app::CoreServices services;
  app::ProgramState state;
  app::SurveySession session;
};

// Parses "--yes" and "--display-coordinate=X" out of args; the rest stay in order.
struct CommonOptions {
  bool yes = false;
  std::string display_coordinate = "Station";
  std::vector<std::string> rest;
};
CommonOptions parse_common(const std::vector<std::string>& args);

}  // namespace veldar::cli
