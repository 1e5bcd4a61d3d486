#pragma once
// What the database commands of veldar-cli share: a session without a window, opened on a file.
#include <memory>
#include <string>

#include "app/core/core_services.hpp"
#include "app/core/program_state.hpp"
#include "app/core/survey_session.hpp"
#include "cli/terminal_interaction.hpp"

namespace veldar::cli {

// A window that is not there: the session's menu and caption changes go nowhere.
class NoView : public app::ShellView {
 public:
  void set_menus_enabled(bool) override {}
  void set_file_menus_visible(bool) override {}
  void set_open_menus_visible(bool) override {}
  bool show_panel(int) override { return true; }
  void show_opening_panel(bool) override {}
  void set_caption(const std::string&) override {}
  void update_recent_files(const std::string&) override {}
};

struct CliSession {
  explicit CliSession(bool assume_yes, std::string display_coordinate = "Station")
      : ui(assume_yes), services(ui), session(view, services, display_coordinate) {
    services.set_display_coordinate(std::move(display_coordinate));
  }
  // Opens the database as the program does (backup copy, upgrade, clean-up). False on failure;
  // the reason has been printed.
  bool open(const std::string& path);

  TerminalInteraction ui;
  NoView view;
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
