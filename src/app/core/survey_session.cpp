/*
 * Runs the open survey database through new, open, close, save, save as and the Delete menu,
 * asking questions and showing messages through Interaction and setting menus, caption and panels
 * through ShellView. open_database picks and checks a file, offers a writable copy of a read-only
 * one, opens it with a backup copy and calls open_file_steps, which opens, checks the tables,
 * upgrades, cleans up and reads the next row ids; a failure after the table check puts the backup
 * back. after_open then loads the survey through SurveyServices or returns the window to its
 * opening panel. The ProgramState flags decide what closing and saving may do, and step_, opened_
 * and in_use_ carry the last opening's progress from open_file_steps to its callers.
 */
#include "app/core/survey_session.hpp"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "common/paths.hpp"
#include "common/text.hpp"
#include "database/lifecycle.hpp"
#include "database/schema.hpp"

namespace veldar::app {
namespace {

namespace fs = std::filesystem;

// Pairs of label and pattern separated by '|', shared by the open and the save dialogs.
const char* const kDatabaseFilter = "Database Files (*.mdb)|*.mdb|All files (*.*)|*.*";
const char* const kInUse = "The database is in use by another program";

// A write refused because the connection was opened read-only.
bool is_read_only_refusal(const db::EngineError& e) {
  // Only the low eight bits are compared, so any code whose low byte is 8 counts, but no number of
  // 3000 or more does; open_for_reading takes such a refusal as its cue to open the full way.
  return e.number() < 3000 && (e.number() & 0xff) == 8;  // SQLITE_READONLY
}
const char* const kUnapplied =
    "You must either apply new thresholds or clear changes before saving database";

// Tests the calling process's write permission on the file; a file that does not exist also gives
// false.
bool is_writable(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

void remove_if_exists(const std::string& path) {
  std::error_code ec;
  // The error_code overload is used so a missing file or a failed removal is passed over rather
  // than thrown.
  fs::remove(path, ec);
}

// When both files exist they are compared by filesystem identity, so two spellings of one file
// match; otherwise the trimmed names are compared without regard to case, e.g. " a.mdb" and
// "A.MDB" count as the same.
bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return to_upper(trim(a)) == to_upper(trim(b));
}

// Runs one whole-database edit; an engine error is the person's message, never the end of the
// program. False when it failed.
template <typename F>
bool guarded(Interaction& ui, F&& edit) {
  try {
    edit();
    return true;
  } catch (const db::EngineError& e) {
    // A file held by another program gets the fixed in-use text; any other engine error shows its
    // description and number.
    ui.message(db::is_in_use(e) ? std::string(kInUse)
                                : "Err.Description : " + e.description() + " " +
                                      std::to_string(e.number()));
    return false;
  }
}

}  // namespace

// display_coordinate is the preferred coordinate; opening a survey replaces it with the one that
// survey uses.
SurveySession::SurveySession(ShellView& view, SurveyServices& services,
                             std::string display_coordinate)
    : view_(view), services_(services), display_coordinate_(std::move(display_coordinate)) {}

// True, after the message, only when a database is open, its thresholds were changed but not
// applied, it is not a new database, and saving was not declined; every caller stops when this
// returns true.
bool SurveySession::refuse_unapplied(const ProgramState& state, Interaction& ui) const {
  if (state.save_state != kSaveStateDeclined && state.database_open && !state.thresholds_applied &&
      !state.new_database) {
    ui.message(kUnapplied);
    return true;
  }
  return false;
}

bool SurveySession::close_database(ProgramState& state, Interaction& ui) {
  if (refuse_unapplied(state, ui)) return false;
  // The threshold set is written to its file only for a database this session opened and only when
  // the set was edited.
  if (state.save_state == kSaveStateOpened && state.threshold_set_changed) {
    services_.write_threshold_file();
  }
  // Positive save states go back to none; any other value, such as a declined save, is kept.
  if (state.save_state > 0) state.save_state = kSaveStateNone;
  state.changes_pending = false;
  db_.close();
  state.database_open = false;
  view_.set_file_menus_visible(false);
  return true;
}

void SurveySession::read_next_ids() {
  // The three next free row identities, which the accessors report until the next opening.
  next_header_id_ = db_.next_id("Header Block Table");
  next_reading_id_ = db_.next_id("Readings Data Table");
  next_station_id_ = db_.next_id("Station Data Table");
}

void SurveySession::clean_up() {
  // Hands the database clean-up its last two steps, rerunning the merges and reapplying the
  // thresholds, as callbacks into SurveyServices.
  db::clean_up_database(db_, {[this] { services_.rerun_merges(db_); },
                              [this] { services_.reapply_thresholds(db_); }});
}

int SurveySession::open_file(ProgramState& state, Interaction& ui) {
  // The steps themselves leave the file open on failure; this wrapper closes it for callers that
  // have no backup to put back.
  const int result = open_file_steps(state, ui);
  if (result != 0) close_after_failure(state);
  return result;
}

void SurveySession::close_after_failure(ProgramState& state) {
  db_.close();
  state.database_open = false;
  view_.set_file_menus_visible(false);
}

// The report and both flags are reset first, so after the call they describe only this opening.
int SurveySession::open_file_steps(ProgramState& state, Interaction& ui) {
  BusyScope busy(ui);
  open_report_.clear();
  opened_ = false;
  in_use_ = false;
  try {
    step_ = db::kStepOpenFile;
    // A connection that is already open, as open_database leaves it after taking the backup, is
    // used as it is; otherwise state.database_path is opened.
    if (!db_.is_open()) db_ = db::Database::open(state.database_path);
    state.database_open = true;
    state.save_state = kSaveStateOpened;
    step_ = db::kStepCheckTables;
    // A table count at or below kTooFewTables means the file is not a survey database.
    if (db::check_known_tables(db_) <= db::kTooFewTables) {
      ui.message("This database does not have the required form");
      // Closed here already, and opened_ is still false, so a caller of open_file_steps finds the
      // file closed and puts no backup back.
      close_after_failure(state);
      return -1;
    }
  } catch (const db::EngineError& e) {
    in_use_ = db::is_in_use(e);
    ui.message(in_use_ ? kInUse : "An error occurred while opening the database: " + e.description());
    close_after_failure(state);
    return -1;
  }
  // From here on a failure may leave changes behind: the caller decides what to put back.
  opened_ = true;
  try {
    // The survey's own coordinate places its stations, whatever this machine prefers.
    display_coordinate_ = services_.choose_display_coordinate(db_, display_coordinate_);
    // The upgrade is told whether this is a new database and which coordinate places stations; the
    // lines it returns become the opening report.
    open_report_ = db::upgrade_database(db_, {state.new_database, display_coordinate_});
    // A new database skips the clean-up; any other one is cleaned up and the report says so.
    if (!state.new_database) {
      clean_up();
      open_report_.push_back("cleaned up");
    }
    // step_ advances from kStepOpenFile through kStepCheckTables to kStepFirstRecordset, so
    // report_failed_step can say how far opening got; an upgrade or clean-up failure is reported
    // with kStepCheckTables.
    step_ = db::kStepFirstRecordset;
    services_.fill_empty_definitions(db_);
    read_next_ids();
  } catch (const db::EngineError& e) {
    if (db::is_in_use(e)) {
      in_use_ = true;
      ui.message(kInUse);
    } else {
      report_failed_step(ui, e.description(), e.number());
    }
    // Returns without closing: open_file closes the file, while open_database first puts the
    // backup copy back.
    return -1;
  } catch (const std::exception& e) {
    // An error from outside the engine is reported with the number 0.
    report_failed_step(ui, e.what(), 0);
    return -1;
  }
  // Only a fully opened survey clears the pending changes and shows the file menus.
  state.changes_pending = false;
  view_.set_file_menus_visible(true);
  return 0;
}

void SurveySession::report_failed_step(Interaction& ui, const std::string& description,
                                       int number) {
  // A nonzero step is named before the description, e.g. the value of kStepFirstRecordset when
  // filling the definitions failed; with step 0 only the description is shown.
  if (step_ != 0) {
    ui.message("The program failed to open the specified database " + std::to_string(step_));
  }
  ui.message("Err.Description : " + description + " " + std::to_string(number));
}

void SurveySession::after_open(ProgramState& state, Interaction& ui, bool opened) {
  // No opening, or a connection that is not open, returns the window to its no-database look with
  // the opening panel.
  if (!opened || !db_.is_open()) {
    view_.set_menus_enabled(false);
    view_.set_caption("EM DATABASE");
    view_.show_opening_panel(true);
    return;
  }
  try {
    services_.load_survey(db_);
  } catch (const std::exception& e) {
    // A table or column the survey cannot do without: the database stays closed.
    const auto* engine = dynamic_cast<const db::EngineError*>(&e);
    // An engine error keeps its number; any other exception is reported with 0.
    report_failed_step(ui, e.what(), engine != nullptr ? engine->number() : 0);
    close_after_failure(state);
    // Called again with false only to reset the window; that call returns at once, so there is no
    // further recursion.
    after_open(state, ui, false);
    return;
  }
  view_.set_menus_enabled(true);
  view_.set_caption("EM DATABASE " + state.database_path);
  view_.show_opening_panel(false);
  // A freshly loaded survey counts as having its thresholds applied.
  state.thresholds_applied = true;
  view_.show_panel(3);
  // The header path is set before repair_after_open, which needs it.
  state.header_path = db::header_path_for(state.database_path);
  services_.repair_after_open(db_, state, ui);
  view_.update_recent_files(state.database_path);
}

bool SurveySession::acceptable_survey_file(Interaction& ui, const std::string& path) const {
  // The checks run in this order and stop at the first that fails, each with its own message.
  if (!db::has_mdb_extension(path)) {
    ui.message("Database file  name extension must be MDB");
    return false;
  }
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    ui.message("The specified database file does not exist");
    return false;
  }
  if (fs::is_directory(path, ec)) {
    ui.message("The selected file is a directory, please select another file");
    return false;
  }
  return true;
}

void SurveySession::open_for_reading(ProgramState& state, Interaction& ui,
                                     const std::string& path) {
  // An open database is closed first; when closing is refused because of unapplied thresholds,
  // nothing is opened.
  if (state.database_open && !close_database(state, ui)) return;
  if (!acceptable_survey_file(ui, path)) return;
  open_report_.clear();
  try {
    // A read-only connection: no backup copy is taken and nothing can be written.
    db_ = db::Database::open_read_only(path);
    if (db::check_known_tables(db_) <= db::kTooFewTables) {
      db_.close();
      ui.message("This database does not have the required form");
      return;
    }
    display_coordinate_ = services_.choose_display_coordinate(db_, display_coordinate_);
    // An upgrade step runs only when something is missing, and on this connection it cannot
    // write: such a survey is opened the full way. The station table is read as its last writer
    // left it, as for a new survey (rebuilding it is part of the clean-up).
    if (!db::upgrade_database(db_, {true, display_coordinate_}).empty()) {
      db_.close();
      open_database(state, ui, path);
      return;
    }
    // Writes only into an empty definition table; refused here, which opens the full way below.
    services_.fill_empty_definitions(db_);
    // The row identities and the survey are read just as the full opening reads them, so the same
    // accessors work after either way of opening.
    read_next_ids();
    services_.load_survey(db_);
  } catch (const db::EngineError& e) {
    db_.close();
    // A write refused because the connection is read-only, from filling the definitions or any
    // later step, means the survey needs the full opening; every other engine error leaves the
    // database closed with a message.
    if (is_read_only_refusal(e)) {
      open_database(state, ui, path);
      return;
    }
    ui.message(db::is_in_use(e) ? std::string(kInUse)
                                : "An error occurred while opening the database: " +
                                      e.description());
    return;
  }
  // The state changes only once the survey has loaded, so a failure above leaves it describing no
  // open database.
  state.database_path = path;
  state.database_open = true;
  state.new_database = false;
  state.save_state = kSaveStateNone;  // nothing to save or to ask about on leaving
  state.changes_pending = false;
  state.thresholds_applied = true;
  state.header_path = db::header_path_for(path);
}

void SurveySession::open_database(ProgramState& state, Interaction& ui, const std::string& path) {
  if (state.database_open && !close_database(state, ui)) return;
  // step_ starts at 0 so a failure before the file is opened names no step.
  step_ = 0;
  std::string chosen = path;
  // An empty path means the person picks the file in a dialog.
  if (chosen.empty()) {
    auto picked = ui.choose_open_file({kDatabaseFilter, "Enter EM Database File", ".", ""});
    if (!picked || picked->empty()) {  // a cancelled dialog ends without change
      after_open(state, ui, false);
      return;
    }
    chosen = *picked;
  }
  if (!acceptable_survey_file(ui, chosen)) return;
  std::error_code ec;
  // A file this process cannot write is opened only through a writable copy; every refusal along
  // the way ends with a message, and the copy becomes the file that is opened.
  if (!is_writable(chosen)) {
    if (ui.ask_yes_no_cancel(
            "The selected file is a read-only, do you wish to create a non-readonly copy?") !=
        Answer::Yes) {
      ui.message("Please select another file");
      return;
    }
    auto target = ui.choose_save_file({kDatabaseFilter, "Enter Name and location of copy database",
                                       folder_part(chosen), "", true});
    if (!target || target->empty()) return;
    if (!db::has_mdb_extension(*target)) {
      ui.message("Database file  name extension must be MDB");
      return;
    }
    // The copy may not be written over the file it is copied from.
    if (same_file(*target, chosen)) {
      ui.message("The selected file name is identical to the original one, please select another "
                 "file");
      return;
    }
    if (fs::exists(*target, ec) &&
        ui.ask_yes_no_cancel("The selected file already exists, do you wish to overwrite?") !=
            Answer::Yes) {
      ui.message("Please selecte another file");
      return;
    }
    try {
      db::copy_database(chosen, *target);
    } catch (const db::EngineError& e) {
      ui.message("Err.Description : " + e.description() + " " + std::to_string(e.number()));
      after_open(state, ui, false);
      return;
    }
    chosen = *target;
  }
  state.database_path = chosen;
  // The backup copy's path is derived from the chosen file; open_survey_with_backup opens the file
  // together with that copy, and a connection that comes back closed means the file lacks the
  // required form.
  const std::string backup = db::backup_path(chosen);
  step_ = db::kStepOpenFile;
  try {
    db_ = db::open_survey_with_backup(chosen, backup);
  } catch (const db::EngineError& e) {
    db_.close();
    ui.message(db::is_in_use(e) ? kInUse
                                : "An error occurred while opening the database: " +
                                      e.description());
    after_open(state, ui, false);
    return;
  }
  if (!db_.is_open()) {
    ui.message("This database does not have the required form");
    after_open(state, ui, false);
    return;
  }
  // The data version is read before the opening steps change anything and is handed with the
  // backup to restore_survey_backup.
  long long version = 0;
  try {
    version = db_.data_version();
  } catch (const db::EngineError&) {
    version = -1;  // unknown: the copy will not be put back over the file
  }
  // Not new, so the opening steps upgrade and clean up the survey as an existing one.
  state.new_database = false;
  if (open_file_steps(state, ui) != 0) {
    // The backup is put back only when the failure came after the table check, was not caused by
    // another program holding the file, and the connection is still open.
    if (opened_ && !in_use_ && db_.is_open()) {
      // What the failed opening changed is put back from the copy taken before it.
      try {
        db::restore_survey_backup(db_, backup, version);
        open_report_.push_back("put back from the backup copy");
      } catch (const db::EngineError& e) {
        ui.message("The backup copy was not put back: " + e.description());
      }
    }
    // Closed whether or not putting the backup back succeeded.
    close_after_failure(state);
    after_open(state, ui, false);
    return;
  }
  after_open(state, ui, true);
}

bool SurveySession::create_and_open(ProgramState& state, Interaction& ui,
                                    const std::string& root_name, const std::string& folder) {
  const std::string root = trim(root_name);
  if (root.empty()) {
    ui.message("The file root name cannot be blank");
    return false;
  }
  if (trim(folder).empty()) {
    ui.message("No file location has been selected");
    return false;
  }
  std::string dir = folder;
  // A slash is added to the folder and ".mdb" to a root without it, e.g. root "line7" in "/data"
  // gives "/data/line7.mdb".
  if (dir.back() != '/') dir += '/';
  const std::string path = db::has_mdb_extension(root) ? dir + root : dir + root + ".mdb";
  std::error_code ec;
  if (fs::exists(path, ec)) {
    // An existing name must be a regular file this process can write before it is offered for
    // overwriting.
    if (fs::is_directory(path, ec) || !is_writable(path)) {
      ui.message("The file name specified is either a directory or is a read-only file, please "
                 "try again");
      return false;
    }
    if (ui.ask_yes_no("That file already exists, do you wish to overwrite?") != Answer::Yes) {
      return false;
    }
    // The existing file is moved to its backup path, replacing any earlier backup; a failed move
    // stops the creation.
    const std::string backup = db::backup_path(path);
    remove_if_exists(backup);
    db::move_database(path, backup, ec);
    if (ec) {
      ui.message("Err.Description : " + ec.message() + " " + std::to_string(ec.value()));
      return false;
    }
  }
  state.database_path = path;
  state.header_path = db::header_path_for(path);
  const db::CreateResult created = db::create_database(path, ui);
  step_ = created.failed_step;
  // With new_database set, the opening skips the clean-up and the upgrade treats the file as new.
  state.new_database = true;
  // True here too: the frame is not kept open, and the window shows no database.
  if (open_file(state, ui) != 0) {
    view_.set_menus_enabled(false);
    view_.set_caption("EM DATABASE");
    return true;
  }
  // The header and threshold set are stored only once the new database has opened.
  services_.store_new_survey(db_);
  view_.show_panel(0);
  view_.set_menus_enabled(true);
  view_.set_caption("EM DATABASE " + path);
  view_.show_opening_panel(false);
  view_.update_recent_files(path);
  return true;
}

void SurveySession::start_new_database(ProgramState& state, Interaction& ui) {
  std::string header_path;
  // A cancelled design form returns the window to its opening panel; an accepted one only records
  // the header path here.
  if (!services_.design_new_survey(header_path)) {
    view_.show_opening_panel(true);
    return;
  }
  // The create-database frame proposes the header file's root name and folder; the window
  // shows it and calls create_and_open.
  state.header_path = header_path;
  (void)ui;
}

bool SurveySession::save_database(ProgramState& state, Interaction& ui) {
  // Saving closes and reopens the file: closing writes an edited threshold set and resets the save
  // state, reopening upgrades and cleans up again; a refused close saves nothing.
  if (!close_database(state, ui)) return false;
  if (open_file(state, ui) != 0) return false;
  view_.set_menus_enabled(true);
  return true;
}

void SurveySession::save_database_as(ProgramState& state, Interaction& ui) {
  // The same unapplied-threshold check as refuse_unapplied, except that a declined save state does
  // not lift it.
  if (state.database_open && !state.thresholds_applied && !state.new_database) {
    ui.message(kUnapplied);
    return;
  }
  std::string target;
  // A name that is the current database, or an existing file the person will not overwrite, asks
  // again; a cancelled dialog ends without change.
  for (;;) {
    auto picked = ui.choose_save_file({kDatabaseFilter, "Enter Name of em Database File",
                                       folder_part(state.database_path), "", true});
    if (!picked || picked->empty()) return;
    target = *picked;
    // ".mdb" is appended when missing, e.g. "survey" becomes "survey.mdb".
    if (!db::has_mdb_extension(target)) target += ".mdb";
    std::error_code ec;
    if (fs::exists(target, ec)) {
      if (same_file(target, state.database_path)) {
        ui.message("You must specify a name different from current database name");
        continue;
      }
      if (ui.ask_yes_no("That file already exists, do you wish to overwrite?") != Answer::Yes) {
        continue;
      }
      const std::string backup = db::backup_path(target);
      remove_if_exists(backup);
      // An existing target is moved aside to its backup path before the copy is written there.
      db::move_database(target, backup, ec);
    }
    break;
  }
  // The copy is taken from the closed file, so closing, with its threshold write, comes before it.
  const std::string from = state.database_path;
  if (!close_database(state, ui)) return;
  try {
    db::copy_database(from, target);
  } catch (const db::EngineError& e) {
    ui.message("Err.Description : " + e.description() + " " + std::to_string(e.number()));
    return;
  }
  state.database_path = target;
  // When the copy fails to open, open_file has closed it, though state.database_path already names
  // the copy.
  if (open_file(state, ui) == 0) {
    view_.set_caption("em DATABASE " + target);
    view_.set_menus_enabled(true);
    state.header_path = db::header_path_for(target);
    view_.update_recent_files(target);
  }
}

void SurveySession::reload_after_deletion(ProgramState& state, Interaction& ui) {
  try {
    // A failed station rebuild is only reported; the survey is still reloaded.
    db::rebuild_station_table(db_, display_coordinate_);
  } catch (const db::EngineError& e) {
    ui.message("An error occurred while setting up the station data: " + e.description());
  }
  // A failed reload leaves the pending-change and threshold flags as they were.
  if (!guarded(ui, [&] {
        read_next_ids();
        services_.load_survey(db_);
      })) {
    return;
  }
  state.changes_pending = false;
  services_.data_changed();
  state.thresholds_applied = true;
  view_.show_panel(3);
  state.header_path = db::header_path_for(state.database_path);
}

void SurveySession::delete_data_file(ProgramState& state, Interaction& ui,
                                     const std::string& path) {
  // The last data file can never be deleted.
  if (db::count_data_files(db_) <= 1) {
    ui.message("You are not permitted to delete the last file from the database");
    return;
  }
  if (ui.ask_yes_no("Confirm deletion of all data for the data file " + file_name_part(path)) !=
      Answer::Yes) {
    ui.message("Deletion canceled");
    return;
  }
  BusyScope busy(ui);
  try {
    // The rows and the clean-up share one try; after an error the survey is still reloaded so the
    // window shows what remains.
    db::delete_data_file_rows(db_, path);
    clean_up();
  } catch (const db::EngineError& e) {
    ui.message(db::is_in_use(e) ? std::string(kInUse)
                                : "Err.Description : " + e.description() + " " +
                                      std::to_string(e.number()));
  }
  reload_after_deletion(state, ui);
}

void SurveySession::delete_line(ProgramState& state, Interaction& ui, const std::string& line) {
  if (db::count_lines(db_) <= 1) {
    ui.message("Cannot delete last line from database");
    return;
  }
  // A blank line name does nothing, and is checked only after the last-line rule.
  if (trim(line).empty()) return;
  BusyScope busy(ui);
  // Deleting a line does not reload the survey; it marks changes as pending instead.
  if (!guarded(ui, [&] { db::delete_line_rows(db_, line); })) return;
  state.changes_pending = true;
  services_.data_changed();
  view_.show_panel(3);
}

void SurveySession::delete_channel(ProgramState& state, Interaction& ui, const std::string& name) {
  // "MERGED", in any case and with surrounding spaces, picks the merged rows rather than a channel
  // of that name.
  const bool merged = to_upper(trim(name)) == "MERGED";
  const std::string question = merged ? "Confirm deletion of all merged data"
                                      : "Confirm deletion of all data for " + name;
  if (ui.ask_yes_no(question) != Answer::Yes) {
    ui.message("Deletion cancelled");
    return;
  }
  BusyScope busy(ui);
  if (!guarded(ui, [&] {
        if (merged) {
          db::delete_merged_rows(db_);
        } else {
          db::delete_channel_rows(db_, name);
        }
      })) {
    return;
  }
  reload_after_deletion(state, ui);
  if (merged) ui.message("Merged data has been deleted");
}

void SurveySession::delete_interpolated_data(ProgramState& state, Interaction& ui) {
  BusyScope busy(ui);
  if (!guarded(ui, [&] {
        db::delete_interpolated_rows(db_);
        // These flags are set inside the edit, once the interpolated rows are deleted, whatever
        // the station rebuild that follows does.
        state.changes_pending = true;
        state.thresholds_applied = false;
        db::rebuild_station_table(db_, display_coordinate_);
      })) {
    return;
  }
  services_.data_changed();
  ui.message("Interpolated data has been deleted");
}

void SurveySession::clear_user_overrides(ProgramState& state, Interaction& ui) {
  // Without an open database nothing is edited, yet the thresholds are still marked unapplied and
  // data_changed is called; changes count as pending only when some row was cleared.
  if (state.database_open &&
      !guarded(ui, [&] {
        if (db::clear_user_overrides_rows(db_) > 0) state.changes_pending = true;
      })) {
    return;
  }
  state.thresholds_applied = false;
  services_.data_changed();
}

void SurveySession::clear_data_skips(ProgramState& state, Interaction& ui) {
  BusyScope busy(ui);
  // Clearing the skips leaves changes pending and the thresholds to be applied again.
  if (!guarded(ui, [&] { db::clear_data_skips_rows(db_); })) return;
  state.changes_pending = true;
  state.thresholds_applied = false;
  services_.data_changed();
}

void SurveySession::upper_case_line_names(ProgramState& state, Interaction& ui) {
  {
    // The braces end this BusyScope before save_database, whose opening holds its own.
    BusyScope busy(ui);
    if (!guarded(ui, [&] { db::upper_case_line_rows(db_); })) return;
    state.changes_pending = true;
  }
  // Saving closes and reopens the file, so the renamed lines go through the clean-up before the
  // survey is loaded again.
  save_database(state, ui);
  services_.load_survey(db_);
  state.thresholds_applied = true;
  services_.data_changed();
  view_.show_panel(3);
}

}  // namespace veldar::app
