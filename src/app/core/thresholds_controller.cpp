/*
 * Keeps the thresholds panel's view values in step with a shared threshold set and the shared
 * program state. Box and description edits mark the set changed and disable results. "Apply
 * Thresholds" checks the boxes, writes a file when the set changed, stores and applies the masks
 * in the database, and then recounts the totals. Actions that replace the set go through
 * offer_to_save first. `applied_before_edit_` records whether masks were applied before the first
 * edit, so that Cancel Changes can restore that flag.
 */
#include "app/core/thresholds_controller.hpp"

#include "common/paths.hpp"
#include "survey/threshold_file.hpp"

namespace veldar::app {

// Four scalar counts. A reading counts as failed when its Mask_B matches 'SKP*', and a station
// when its NumberRepeats is zero or below.
ThresholdTotals count_threshold_results(db::Database& db) {
  ThresholdTotals t;
  t.readings = db.scalar("SELECT COUNT(ID) AS Num FROM [Readings Data Table]").as_int();
  t.readings_failed =
      db.scalar("SELECT COUNT(ID) AS Num FROM [Readings Data Table] WHERE Mask_B LIKE 'SKP*'")
          .as_int();
  t.stations = db.scalar("SELECT COUNT(ID) AS Num FROM [Station Data Table]").as_int();
  t.stations_failed =
      db.scalar("SELECT Count(ID) AS Num FROM [Station Data Table] WHERE NumberRepeats <= 0")
          .as_int();
  return t;
}

namespace {

// Zero gives an empty label and any other count its digits, so 0 gives "" and 12 gives "12".
std::string count_text(long long n) { return n == 0 ? std::string() : std::to_string(n); }

// The built-in set names are shown as they stand; any other name is passed through file_name_part.
std::string mask_label(const std::string& file_name) {
  if (file_name == "NULL" || file_name == "DEFAULT") return file_name;
  return file_name_part(file_name);
}

}  // namespace

// Copies the four per-threshold failure counts held in set_ into the labels.
void ThresholdsController::show_counts() {
  for (std::size_t i = 0; i < 4; ++i) view_.count_labels[i] = count_text(set_.failed[i]);
}

// Redraws everything from set_: boxes via threshold_box_text, the description, the mask label, and
// lastly the counts.
void ThresholdsController::show_set() {
  for (std::size_t i = 0; i < 4; ++i) view_.boxes[i] = survey::threshold_box_text(set_.values[i]);
  view_.description = set_.description;
  view_.current_mask = mask_label(set_.file_name);
  show_counts();
}

// Empties the totals and marks them stale, so the panel must recount before they are shown again.
void ThresholdsController::clear_results() {
  view_.totals = {};
  counts_current_ = false;
  view_.display_results_enabled = false;
}

// Only the first edit since the set was last settled records whether masks were applied; later
// edits keep that record. `i` must lie in 0..3.
void ThresholdsController::edit_box(int i, const std::string& text) {
  if (!state_.threshold_set_changed) applied_before_edit_ = state_.thresholds_applied;
  view_.boxes[static_cast<std::size_t>(i)] = text;
  view_.count_labels[static_cast<std::size_t>(i)].clear();
  clear_results();
  state_.thresholds_applied = false;
  state_.threshold_set_changed = true;
  // An edited set no longer is the built-in NULL or DEFAULT set, so that label goes; a file name
  // stays shown.
  if (view_.current_mask == "NULL" || view_.current_mask == "DEFAULT") view_.current_mask.clear();
  view_.cancel_enabled = true;
}

// Unlike a box edit, a description edit leaves the counts, totals and applied flag as they are.
void ThresholdsController::edit_description(const std::string& text) {
  view_.description = text;
  if (!state_.threshold_set_changed) applied_before_edit_ = state_.thresholds_applied;
  state_.threshold_set_changed = true;
  view_.cancel_enabled = true;
}

// Counts and totals are emptied first, so a stop at any later step leaves nothing stale on view.
bool ThresholdsController::apply(db::Database& db, const std::string& display_coordinate) {
  view_.display_results_enabled = false;
  view_.count_labels = {};
  view_.totals = {};
  // A nonzero check result stops before any file or database work.
  if (survey::check_thresholds(view_.boxes, view_.description, set_, ui_) != 0) return false;
  if (state_.threshold_set_changed) {
    // The file is written only for a changed set; after a failed write the set stays marked
    // changed.
    if (survey::write_threshold_file(set_, true, ui_) != 0) return false;
    state_.threshold_set_changed = false;
    view_.current_mask = mask_label(set_.file_name);
  }
  // The busy scope lasts until return and covers storing, applying and recounting.
  BusyScope busy(ui_);
  survey::store_thresholds(db, set_);
  if (!survey::apply_thresholds(db, set_, display_coordinate, ui_)) return false;
  state_.thresholds_applied = true;
  state_.changes_pending = true;
  // Shows the failure counts that set_ holds once the masks have been applied.
  show_counts();
  recount(db);
  view_.output_enabled = true;
  view_.display_results_enabled = true;
  view_.cancel_enabled = false;
  return true;
}

// Asks nothing when the set is unchanged. "No" proceeds and leaves the changed flag for the caller
// to reset. "Cancel" or a failed check or write stops the action.
bool ThresholdsController::offer_to_save() {
  if (!state_.threshold_set_changed) return true;
  switch (ui_.ask_yes_no_cancel("Save current thresholds first?")) {
    case Answer::Cancel:
      return false;
    case Answer::Yes:
      if (survey::check_thresholds(view_.boxes, view_.description, set_, ui_) != 0 ||
          survey::write_threshold_file(set_, !survey::has_threshold_file(set_), ui_) != 0) {
        return false;
      }
      state_.threshold_set_changed = false;
      view_.current_mask = mask_label(set_.file_name);
      view_.cancel_enabled = false;
      return true;
    case Answer::No:
      return true;
  }
  // Any answer not listed proceeds as "No" does.
  return true;
}

void ThresholdsController::clear() {
  if (!offer_to_save()) return;
  // Emptying a box is an edit of it: the masks no longer follow the set shown.
  for (int i = 0; i < 4; ++i) {
    // Boxes that are already empty are skipped, so clearing an empty panel changes no flags.
    if (!view_.boxes[static_cast<std::size_t>(i)].empty()) edit_box(i, "");
  }
  // The values are set directly, after the edits, because edit_box changes only the view.
  set_.values = {kThresholdNull, kThresholdNull, kThresholdNull, kThresholdNull};
}

// Asks nothing and leaves the program-state flags alone; the whole view, including the Output menu
// flag, returns to its defaults.
void ThresholdsController::reset() {
  set_ = survey::null_threshold_set();
  view_ = {};
  show_set();
  counts_current_ = false;
  applied_before_edit_ = false;
}

void ThresholdsController::built_in(const survey::ThresholdSet& set) {
  if (!offer_to_save()) return;
  // The failure counts of the old set are carried over into the replacement.
  const auto failed = set_.failed;
  set_ = set;
  set_.failed = failed;
  show_set();
  state_.thresholds_applied = false;
  // The totals are marked stale rather than emptied, so the next showing recounts.
  counts_current_ = false;
  state_.threshold_set_changed = false;
  view_.cancel_enabled = false;
}

void ThresholdsController::set_null() { built_in(survey::null_threshold_set()); }
void ThresholdsController::set_default() { built_in(survey::default_threshold_set()); }

void ThresholdsController::read_from_file() {
  if (!offer_to_save()) return;
  // A failed read leaves the view and flags as they were, but Cancel Changes is disabled in either
  // case.
  if (survey::read_threshold_file(set_, ui_) == 0) {
    show_set();
    state_.thresholds_applied = false;
    state_.threshold_set_changed = false;
    clear_results();
  }
  view_.cancel_enabled = false;
}

// Nothing is replaced here, so there is no offer to save. A failed write keeps Cancel enabled.
void ThresholdsController::write_to_file() {
  if (survey::check_thresholds(view_.boxes, view_.description, set_, ui_) != 0) return;
  if (survey::write_threshold_file(set_, true, ui_) == 0) {
    view_.cancel_enabled = false;
    state_.threshold_set_changed = false;
    view_.current_mask = mask_label(set_.file_name);
  }
}

void ThresholdsController::cancel_changes(db::Database& db) {
  // When the database holds no stored set, set_ stays; show_set still redraws the boxes from it,
  // discarding the typed texts.
  if (auto stored = survey::load_thresholds(db)) set_ = *stored;
  show_set();
  state_.threshold_set_changed = false;
  state_.thresholds_applied = applied_before_edit_;
  view_.cancel_enabled = false;
  // Totals are recounted only when the restored state has masks applied.
  if (state_.thresholds_applied) recount(db);
}

void ThresholdsController::recount(db::Database& db) {
  const ThresholdTotals t = count_threshold_results(db);
  // Passed is total minus failed; for example, 500 readings with 20 failed give "500", "20",
  // "480".
  view_.totals = {std::to_string(t.readings),
                  std::to_string(t.readings_failed),
                  std::to_string(t.readings - t.readings_failed),
                  std::to_string(t.stations),
                  std::to_string(t.stations_failed),
                  std::to_string(t.stations - t.stations_failed)};
  counts_current_ = true;
  // Display Results follows the applied flag, so counting alone does not enable it.
  view_.display_results_enabled = state_.thresholds_applied;
}

}  // namespace veldar::app
