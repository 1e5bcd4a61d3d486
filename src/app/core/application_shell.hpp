#pragma once
// The Qt-free half of the application shell: program state, preferences, receiver definitions,
// the program log, the save prompt, Exit and Quit. The main window owns one and shows its state.
#include <string>

#include "app/core/database_session.hpp"
#include "app/core/preferences.hpp"
#include "app/core/print_selections.hpp"
#include "app/core/program_log.hpp"
#include "app/core/program_state.hpp"
#include "app/core/receiver_definitions.hpp"
#include "common/dates.hpp"
#include "common/interaction.hpp"

namespace veldar::app {

// What leaves the current database; decides what the save prompt asks.
enum class LeaveAction { NewDatabase, OpenDatabase, RecentFile, Exit, CloseWindow };

class ApplicationShell {
 public:
  ApplicationShell(Interaction& ui, std::string preferences_path, std::string log_path);

  ProgramState& state() { return state_; }
  const ProgramState& state() const { return state_; }
  Preferences& preferences() { return prefs_; }
  const Preferences& preferences() const { return prefs_; }
  ReceiverDefinitions& receivers() { return receivers_; }
  // The Print Options lists, kept for the rest of the run.
  PrintSelections& print_selections() { return print_selections_; }
  const PrintSelections& print_selections() const { return print_selections_; }
  ProgramLog& log() { return log_; }
  Interaction& ui() { return ui_; }
  const std::string& preferences_path() const { return preferences_path_; }

  void set_session(DatabaseSession* session) { session_ = session; }
  DatabaseSession* session() const { return session_; }

  // Start-up after the first layout: opens the log (replacing an old one) and reads the
  // preferences. `form_width`/`form_height` are the working form's size in twips.
  PreferencesRead start(float form_width, float form_height, DateTime now);
  // True when the preferences hold a saved form size, both positive and different from the
  // reference size, that the main window should be resized to.
  bool saved_size_applies(float reference_width, float reference_height) const;

  // Writes the preferences file; a failure goes to the program log.
  bool write_preferences();

  // The save prompt and close before leaving the current database. True when the action may go
  // on (no database is open any more).
  bool leave_database(LeaveAction action);

  // Exit and closing the window: the save prompt, closing the database, writing the preferences
  // and closing the log. False when the person cancelled or the database could not be closed;
  // nothing has been written then.
  bool confirm_exit(LeaveAction action = LeaveAction::Exit);

  // Quit: closes an open database without asking and closes the log. The preferences file is
  // left as written last.
  void quit();

  // After every successful open or creation.
  void update_recent_files(const std::string& path) {
    app::update_recent_files(prefs_.recent_files, path);
  }

 private:
  Interaction& ui_;
  std::string preferences_path_;
  std::string log_path_;
  DatabaseSession* session_ = nullptr;
  ProgramState state_;
  PrintSelections print_selections_;
  Preferences prefs_;
  ReceiverDefinitions receivers_;
  ProgramLog log_;
};

}  // namespace veldar::app
