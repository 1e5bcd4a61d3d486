#pragma once
// What the shell needs from the database lifecycle, and what the lifecycle needs from the shell.
// The main window implements ShellView; the lifecycle implements DatabaseSession and is handed
// to the shell, which calls it from the File menu, the save prompt, Exit and Quit.
#include <string>

#include "app/core/program_state.hpp"
#include "common/interaction.hpp"

namespace veldar::app {

class DatabaseSession {
 public:
  virtual ~DatabaseSession() = default;
  // Closes the open database and clears state.database_open. False when it stays open (the
  // person must first apply or clear threshold edits, or closing failed).
  virtual bool close_database(ProgramState& state, Interaction& ui) = 0;
  // "&New Database ...", after the save prompt and the reset.
  virtual void start_new_database(ProgramState& state, Interaction& ui) = 0;
  // Opens `path`, or asks for one when it is empty; after the save prompt and the reset.
  virtual void open_database(ProgramState& state, Interaction& ui, const std::string& path) = 0;
  // Closes and reopens the file. True on success.
  virtual bool save_database(ProgramState& state, Interaction& ui) = 0;
  virtual void save_database_as(ProgramState& state, Interaction& ui) = 0;
  // The whole-database edits of the Delete menu and "Make Line Names Upper Case"; each asks what
  // it must, reports what it did and reloads. `delete_channel` with "MERGED" deletes all merged
  // data.
  virtual void clear_user_overrides(ProgramState& state, Interaction& ui) = 0;
  virtual void clear_data_skips(ProgramState& state, Interaction& ui) = 0;
  virtual void delete_interpolated_data(ProgramState& state, Interaction& ui) = 0;
  virtual void delete_channel(ProgramState& state, Interaction& ui, const std::string& name) = 0;
  virtual void upper_case_line_names(ProgramState& state, Interaction& ui) = 0;
};

class ShellView {
 public:
  virtual ~ShellView() = default;
  virtual void set_menus_enabled(bool on) = 0;
  virtual void set_file_menus_visible(bool on) = 0;
  virtual void set_open_menus_visible(bool on) = 0;
  // Switches the working panel; false when the thresholds panel refused to be left.
  virtual bool show_panel(int n) = 0;
  virtual void show_opening_panel(bool on) = 0;
  virtual void set_caption(const std::string& caption) = 0;
  // After every successful open or creation.
  virtual void update_recent_files(const std::string& path) = 0;
};

// A window that is not there (veldar-cli, tests): menu, panel and caption changes go nowhere.
class NoShellView : public ShellView {
 public:
  void set_menus_enabled(bool) override {}
  void set_file_menus_visible(bool) override {}
  void set_open_menus_visible(bool) override {}
  bool show_panel(int) override { return true; }
  void show_opening_panel(bool) override {}
  void set_caption(const std::string&) override {}
  void update_recent_files(const std::string&) override {}
};

}  // namespace veldar::app
