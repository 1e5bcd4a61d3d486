#include "app/core/core_services.hpp"

#include "app/core/import_completion.hpp"
#include "database/engine_error.hpp"
#include "database/lifecycle.hpp"
#include "survey/header_store.hpp"
#include "survey/threshold_file.hpp"

namespace veldar::app {

bool CoreServices::design_new_survey(std::string& header_path) {
  survey::reset_header(header_);
  header_flags_ = {};
  if (!design_survey) return false;
  return design_survey(header_path) && header_flags_.ready;
}

std::string CoreServices::choose_display_coordinate(db::Database& db,
                                                    const std::string& preferred) {
  display_coordinate_ = survey::stored_display_coordinate(db).value_or(preferred);
  return display_coordinate_;
}

bool CoreServices::change_display_coordinate(db::Database& db, const std::string& column,
                                             bool thresholds_applied) {
  const std::string chosen = survey::display_coordinate_name(column);
  try {
    // Both or neither: a survey never names one coordinate while its stations follow another.
    db::Transaction tx(db);
    survey::store_display_coordinate(db, chosen);
    db::rebuild_station_table(db, chosen);
    tx.commit();
  } catch (const db::EngineError& e) {
    ui_.message("An error occurred while setting up the station data: " + e.description());
    return false;
  }
  display_coordinate_ = chosen;
  if (thresholds_applied) reapply_thresholds(db);
  return true;
}

void CoreServices::store_new_survey(db::Database& db) {
  // A new database receives the header's threshold set.
  bool changes_pending = false;
  survey::store_header(db, header_, header_flags_, display_coordinate_, changes_pending);
  thresholds_ = header_.thresholds;
  survey::store_thresholds(db, thresholds_);
}

void CoreServices::load_survey(db::Database& db) {
  survey::load_header(db, header_, header_flags_);
  if (auto stored = survey::load_thresholds(db)) thresholds_ = *stored;
  // The database keeps the threshold set in its own table; the header shows that set.
  header_.thresholds = thresholds_;
  if (after_load) after_load();
}

void CoreServices::fill_empty_definitions(db::Database& db) {
  if (db.scalar("SELECT COUNT(*) FROM [Mask Definition Table]").as_int() == 0) {
    survey::store_thresholds(db, thresholds_);
  }
  // Every database holds at least one merge definition.
  processing::store_default_merge_if_empty(db);
}

void CoreServices::rerun_merges(db::Database& db) {
  last_merge_rerun_ = processing::rerun_merges(db, display_coordinate_, ui_);
  if (last_merge_rerun_.database_errors > 0) {
    ui_.log_line("Re-running " + std::to_string(last_merge_rerun_.merges) + " merges met " +
                 std::to_string(last_merge_rerun_.database_errors) + " database errors");
  }
}

void CoreServices::reapply_thresholds(db::Database& db) {
  // Clean-up runs before the standing set is loaded: apply the set the database holds.
  survey::ThresholdSet set = survey::load_thresholds(db).value_or(thresholds_);
  if (survey::apply_thresholds(db, set, display_coordinate_, ui_)) thresholds_ = set;
}

void CoreServices::repair_after_open(db::Database& db, ProgramState& state, Interaction& ui) {
  repair_import_bookkeeping(db, *this, state, ui);
}

void CoreServices::write_threshold_file() {
  // The built-in sets have no file of their own: ask for one.
  survey::write_threshold_file(thresholds_, !survey::has_threshold_file(thresholds_), ui_);
}

}  // namespace veldar::app
