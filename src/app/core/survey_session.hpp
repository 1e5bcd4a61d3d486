#pragma once
// The life of the open survey database as the person sees it: new, open (with its backup copy,
// upgrade and clean-up), close, save, save as, and the deletions of the Delete menu, with their
// questions and messages. The database work itself is db::lifecycle; the header, thresholds and
// merges belong to their own subsystems and are reached through SurveyServices.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/database_session.hpp"
#include "database/engine.hpp"

namespace veldar::app {

// What opening, closing and cleaning up need from the other subsystems.
class SurveyServices {
 public:
  virtual ~SurveyServices() = default;
  // The survey design form for a new database; true when a header was accepted, with the header
  // file's path.
  virtual bool design_new_survey(std::string& header_path) { (void)header_path; return false; }
  // After a new database was created and opened: store the header and the threshold set.
  virtual void store_new_survey(db::Database& db) { (void)db; }
  // After every successful opening: header, line list, stored files, threshold set, channel
  // lists, merge definitions.
  virtual void load_survey(db::Database& db) { (void)db; }
  // While opening, before the upgrade: the display coordinate the survey is read with from now
  // on, its own stored one or, for a survey without one, `preferred`.
  virtual std::string choose_display_coordinate(db::Database& db, const std::string& preferred) {
    (void)db;
    return preferred;
  }
  // While opening: an empty [Mask Definition Table] gets the current threshold set and an empty
  // [Merge Technique Table] the default merge.
  virtual void fill_empty_definitions(db::Database& db) { (void)db; }
  // Clean-up's last steps.
  virtual void rerun_merges(db::Database& db) { (void)db; }
  virtual void reapply_thresholds(db::Database& db) { (void)db; }
  // Closing with an edited threshold set writes it to its file first.
  virtual void write_threshold_file() {}
  // After an opening, once the survey is loaded and the header path known: what an import that
  // was stopped after its commit left undone (survey dates, the header file) is done now.
  virtual void repair_after_open(db::Database& db, ProgramState& state, Interaction& ui) {
    (void)db;
    (void)state;
    (void)ui;
  }
  // After a deletion: statistics, overview and channel lists are out of date.
  virtual void data_changed() {}
};

class SurveySession : public DatabaseSession {
 public:
  SurveySession(ShellView& view, SurveyServices& services, std::string display_coordinate);

  bool close_database(ProgramState& state, Interaction& ui) override;
  void start_new_database(ProgramState& state, Interaction& ui) override;
  void open_database(ProgramState& state, Interaction& ui, const std::string& path) override;
  bool save_database(ProgramState& state, Interaction& ui) override;
  void save_database_as(ProgramState& state, Interaction& ui) override;

  // "Create Database" of the create-database frame. False when a check kept the frame open.
  bool create_and_open(ProgramState& state, Interaction& ui, const std::string& root_name,
                       const std::string& folder);

  // Opens a survey for work that only reads it: a read-only connection, no backup copy, no
  // clean-up, nothing written. A survey that needs writing first (an upgrade, a definition
  // table to fill) is opened as open_database opens it. database_open tells whether it opened.
  void open_for_reading(ProgramState& state, Interaction& ui, const std::string& path);

  // Opens state.database_path (or goes on with the file already open), upgrades and cleans it
  // up. 0 or -1; on failure the file is closed.
  int open_file(ProgramState& state, Interaction& ui);

  // Deletions of the Delete menu; each asks what it must and reloads.
  void delete_data_file(ProgramState& state, Interaction& ui, const std::string& path);
  void delete_line(ProgramState& state, Interaction& ui, const std::string& line);
  void delete_channel(ProgramState& state, Interaction& ui, const std::string& name) override;
  void delete_interpolated_data(ProgramState& state, Interaction& ui) override;
  void clear_user_overrides(ProgramState& state, Interaction& ui) override;
  void clear_data_skips(ProgramState& state, Interaction& ui) override;
  void upper_case_line_names(ProgramState& state, Interaction& ui) override;

  db::Database& database() { return db_; }
  void set_display_coordinate(std::string column) { display_coordinate_ = std::move(column); }
  // The next free row identities, read when the database is opened.
  long long next_header_id() const { return next_header_id_; }
  long long next_reading_id() const { return next_reading_id_; }
  long long next_station_id() const { return next_station_id_; }
  // Lines of what opening did (upgrade steps), for logs and veldar-cli.
  const std::vector<std::string>& open_report() const { return open_report_; }
  // The step counter of the last opening.
  int step() const { return step_; }

 private:
  // open_file without closing the file on failure (opening puts the backup copy back first).
  int open_file_steps(ProgramState& state, Interaction& ui);
  void close_after_failure(ProgramState& state);
  void report_failed_step(Interaction& ui, const std::string& description, int number);
  void after_open(ProgramState& state, Interaction& ui, bool opened);
  // The checks of a chosen file name shared by both ways of opening; false when a message said
  // why it cannot be opened.
  bool acceptable_survey_file(Interaction& ui, const std::string& path) const;
  void reload_after_deletion(ProgramState& state, Interaction& ui);
  void read_next_ids();
  void clean_up();
  bool refuse_unapplied(const ProgramState& state, Interaction& ui) const;

  ShellView& view_;
  SurveyServices& services_;
  std::string display_coordinate_;
  db::Database db_;
  long long next_header_id_ = 1;
  long long next_reading_id_ = 1;
  long long next_station_id_ = 1;
  int step_ = 0;
  bool opened_ = false;  // the last opening got past the table check
  bool in_use_ = false;  // the last opening failed because another program holds the file
  std::vector<std::string> open_report_;
};

}  // namespace veldar::app
