#include "app/core/core_services.hpp"

#include "survey/header_store.hpp"
#include "survey/threshold_file.hpp"

namespace veldar::app {

bool CoreServices::design_new_survey(std::string& header_path) {
  survey::reset_header(header_);
  header_flags_ = {};
  if (!design_survey) return false;
  return design_survey(header_path) && header_flags_.ready;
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
}

void CoreServices::reapply_thresholds(db::Database& db) {
  // Clean-up runs before the standing set is loaded: apply the set the database holds.
  survey::ThresholdSet set = survey::load_thresholds(db).value_or(thresholds_);
  if (survey::apply_thresholds(db, set, display_coordinate_, ui_)) thresholds_ = set;
}

void CoreServices::write_threshold_file() {
  // The built-in sets have no file of their own: ask for one.
  const std::string& name = thresholds_.file_name;
  const bool ask = name.empty() || name == "NULL" || name == "DEFAULT";
  survey::write_threshold_file(thresholds_, ask, ui_);
}

}  // namespace veldar::app
