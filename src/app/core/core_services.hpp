#pragma once
// The services of the survey subsystems that opening, cleaning up and closing a database call:
// the one instance of the survey header and of the threshold set, stored, loaded and re-applied
// here. Shared by the
// desktop program and veldar-cli.
#include <functional>
#include <string>

#include "app/core/survey_session.hpp"
#include "common/interaction.hpp"
#include "processing/merge_channels.hpp"
#include "survey/survey_header.hpp"
#include "survey/threshold_set.hpp"

namespace veldar::app {

class CoreServices : public SurveyServices {
 public:
  explicit CoreServices(Interaction& ui) : ui_(ui) {}

  // The survey header and its state while a database is open (or being designed).
  survey::SurveyHeader& header() { return header_; }
  survey::HeaderFlags& header_flags() { return header_flags_; }
  // The current threshold set (the database's; a new database takes the header's).
  survey::ThresholdSet& thresholds() { return thresholds_; }
  const survey::ThresholdSet& thresholds() const { return thresholds_; }
  // The column placing readings at stations: the open survey's own, else the preference.
  void set_display_coordinate(std::string column) { display_coordinate_ = std::move(column); }
  const std::string& display_coordinate() const { return display_coordinate_; }

  // The along-line coordinate was changed in the preferences with a database open: the survey
  // takes it (stored in [Survey Header]) and its station table is rebuilt on that column; when
  // the masks were applied, the stored threshold set is applied again so that repeats are
  // counted at the new positions. False (after the message) when the stations could not be
  // rebuilt; the survey keeps its coordinate then.
  bool change_display_coordinate(db::Database& db, const std::string& column,
                                 bool thresholds_applied);

  // "&New Database ...": a fresh header, then the survey design form through `design_survey`.
  bool design_new_survey(std::string& header_path) override;
  std::string choose_display_coordinate(db::Database& db, const std::string& preferred) override;
  void store_new_survey(db::Database& db) override;
  void load_survey(db::Database& db) override;
  void fill_empty_definitions(db::Database& db) override;
  void rerun_merges(db::Database& db) override;
  void reapply_thresholds(db::Database& db) override;
  void write_threshold_file() override;
  void repair_after_open(db::Database& db, ProgramState& state, Interaction& ui) override;

  // What the last clean-up's re-run of the merges did (its database errors were logged).
  const processing::RerunReport& last_merge_rerun() const { return last_merge_rerun_; }

  void data_changed() override {
    if (on_data_changed) on_data_changed();
  }

  // Runs the survey design form for a new survey; true when a header was accepted, with the
  // header file's path. Unset (veldar-cli): no survey can be designed interactively.
  std::function<bool(std::string& header_path)> design_survey;
  // Called after a database's survey was loaded, for the windows that show it.
  std::function<void()> after_load;
  // Called when readings changed (statistics, overview and channel lists are stale).
  std::function<void()> on_data_changed;

 private:
  Interaction& ui_;
  survey::SurveyHeader header_;
  survey::HeaderFlags header_flags_;
  survey::ThresholdSet thresholds_ = survey::null_threshold_set();
  std::string display_coordinate_ = "Station";
  processing::RerunReport last_merge_rerun_;
};

}  // namespace veldar::app
