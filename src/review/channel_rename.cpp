/*
 * Checks and applies a channel rename. channel_rename_problem returns the first refusal message,
 * or nullopt. rename_data_channel trims both names, runs that check, then rewrites each stored
 * reference to the old name inside one transaction and reports the outcome through `ui`.
 * database_channel_names gathers the names the check compares against, taking antenna rows first
 * and then readings.
 */
#include "review/channel_rename.hpp"

#include <algorithm>
#include <optional>

#include "common/text.hpp"
#include "database/engine_error.hpp"
#include "database/recordset.hpp"
#include "survey/channel_definition.hpp"

namespace veldar::review {

std::optional<std::string> channel_rename_problem(const std::string& from, const std::string& to,
                                                  const std::vector<std::string>& channels) {
  if (survey::is_merged_name(from)) return "You cannot change the name of a merged channel";
  if (to.size() > 32) return "The channel name must be no more than 32 characters long";
  if (survey::is_merged_name(to)) return "You cannot use a channel name with the merged keyword";
  for (const std::string& c : channels) {
    // Entries equal to the old name are skipped, so changing only the case of a name is not a
    // clash with itself.
    if (equals_ignore_case(trim(c), from)) continue;
    if (equals_ignore_case(trim(c), to)) return "The new channel name is not unique";
  }
  // The name becomes part of two column names.
  if (std::optional<std::string> problem = survey::channel_name_problem(to)) return problem;
  return std::nullopt;
}

bool rename_data_channel(db::Database& db, const std::string& from_name,
                         const std::string& to_name, const std::vector<std::string>& channels,
                         Interaction& ui) {
  const std::string from = trim(from_name);
  const std::string to = trim(to_name);
  // An empty or identical new name returns false without a message. A change of case alone passes
  // this test because the comparison is exact.
  if (to.empty() || to == from) return false;
  if (std::optional<std::string> problem = channel_rename_problem(from, to, channels)) {
    ui.message(*problem);
    return false;
  }
  // Every update matches the old name exactly. commit is reached only after all statements and
  // field renames succeeded.
  try {
    db::Transaction transaction(db);
    db.execute("UPDATE [Antenna Data Table] SET SurveyAntName = ? WHERE SurveyAntName = ?",
               {to, from});
    db.execute("UPDATE [Merge Technique Table] SET MergeInfo1 = ? WHERE MergeInfo1 = ?",
               {to, from});
    db.execute("UPDATE [Merge Technique Table] SET MergeInfo2 = ? WHERE MergeInfo2 = ?",
               {to, from});
    db.execute("UPDATE [Readings Data Table] SET ReadingDataType = ? WHERE ReadingDataType = ?",
               {to, from});
    db.execute("UPDATE [Readings Data Table] SET InterpolatedFrom = ? WHERE InterpolatedFrom = ?",
               {to, from});
    // The window columns are renamed only when the old one exists, so a channel without delay-time
    // columns is still renamed.
    for (const char* suffix : {"_WindowDelay", "_WindowWidth"}) {
      if (db.has_field("Receiver Delay Times", from + suffix)) {
        db.rename_field("Receiver Delay Times", from + suffix, to + suffix);
      }
    }
    transaction.commit();
  } catch (const db::EngineError& e) {
    ui.message("An error occurred while renaming the channel: " + e.description());
    return false;
  }
  ui.message("Rename operation complete");
  return true;
}

std::vector<std::string> database_channel_names(db::Database& db) {
  std::vector<std::string> names;
  auto add = [&](const char* sql) {
    db::Recordset rs = db.open_recordset(sql, db::RecordsetKind::Snapshot);
    for (; !rs.eof(); rs.move_next()) {
      std::string n = trim(rs.field_at(0).as_text());
      if (n.empty()) continue;
      // Duplicates are dropped without regard to case and the first spelling met is kept, so an
      // antenna's spelling wins over a reading's.
      if (std::none_of(names.begin(), names.end(),
                       [&](const std::string& x) { return equals_ignore_case(x, n); })) {
        names.push_back(std::move(n));
      }
    }
  };
  add("SELECT SurveyAntName FROM [Antenna Data Table] ORDER BY ID");
  add("SELECT DISTINCT ReadingDataType FROM [Readings Data Table]");
  return names;
}

}  // namespace veldar::review
