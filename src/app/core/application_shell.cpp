/*
 * Links the shell's state, the log, the preferences file and the DatabaseSession given through
 * set_session. start opens the log before it reads the preferences, so a failed read can be
 * logged. leave_database runs the save prompt and asks the session to close. confirm_exit and quit
 * are built on it, and both close the log last.
 */
#include "app/core/application_shell.hpp"

#include <utility>

#include "app/core/user_folders.hpp"

namespace veldar::app {

ApplicationShell::ApplicationShell(Interaction& ui, std::string preferences_path,
                                   std::string log_path)
    : ui_(ui),
      preferences_path_(std::move(preferences_path)),
      log_path_(std::move(log_path)),
      receivers_(built_in_receiver_definitions()) {}

PreferencesRead ApplicationShell::start(float form_width, float form_height, DateTime now) {
  make_parent_folder(log_path_);
  log_.open(log_path_, now);
  prefs_.form_width = form_width;
  prefs_.form_height = form_height;
  make_parent_folder(preferences_path_);
  // The preferences may change the along-line coordinate only when no database is open or the open
  // one is new.
  const bool coordinate_may_change = !state_.database_open || state_.new_database;
  const PreferencesRead result =
      read_preferences(preferences_path_, prefs_, coordinate_may_change, receivers_, ui_);
  if (result == PreferencesRead::Unreadable) {
    log_.line("The preferences file " + preferences_path_ + " could not be read or created");
  }
  return result;
}

bool ApplicationShell::saved_size_applies(float reference_width, float reference_height) const {
  return prefs_.form_width > 0 && prefs_.form_height > 0 &&
         (prefs_.form_width != reference_width || prefs_.form_height != reference_height);
}

bool ApplicationShell::write_preferences() {
  if (app::write_preferences(preferences_path_, prefs_)) return true;
  log_.line("The preferences file " + preferences_path_ + " could not be written");
  return false;
}

bool ApplicationShell::leave_database(LeaveAction action) {
  const bool ending = action == LeaveAction::Exit || action == LeaveAction::CloseWindow;
  // The prompt appears only for an opened save state with pending changes. On Exit or window close
  // it also needs an open database, so exiting with nothing open asks nothing.
  if (state_.save_state == kSaveStateOpened && state_.changes_pending &&
      (!ending || state_.database_open)) {
    switch (ui_.ask_yes_no_cancel("Save changes to current database?")) {
      case Answer::Cancel:
        return false;
      case Answer::No:
        // The refusal is kept in save_state, and the pending threshold-set change is dropped.
        state_.save_state = kSaveStateDeclined;
        state_.threshold_set_changed = false;
        break;
      case Answer::Yes:
        // Yes is refused only when another database is about to be opened with thresholds
        // unapplied; on exit the check is skipped.
        if (!ending && !state_.thresholds_applied) {
          ui_.message("You must apply thresholds before opening new database");
          return false;
        }
        break;
    }
  }
  if (!state_.database_open) return true;
  // Succeeds only when the session closed the database and cleared the flag; without a session, an
  // open database blocks the action.
  return session_ != nullptr && session_->close_database(state_, ui_) && !state_.database_open;
}

bool ApplicationShell::confirm_exit(LeaveAction action) {
  if (!leave_database(action)) return false;
  // A failed write is only logged; the exit still goes ahead.
  write_preferences();
  log_.close();
  return true;
}

void ApplicationShell::quit() {
  if (state_.database_open && session_ != nullptr) {
    // The save is marked declined before closing, the same state a No answer leaves.
    state_.save_state = kSaveStateDeclined;
    session_->close_database(state_, ui_);
  }
  log_.close();
}

}  // namespace veldar::app
