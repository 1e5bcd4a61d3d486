#include "review/line_edit.hpp"

#include "common/text.hpp"
#include "database/recordset.hpp"
#include "survey/channel_definition.hpp"

namespace veldar::review {
namespace {

constexpr std::size_t kColumnWidth = 32;  // Line, Operator and JobNumber of [Line List Table]

// A text column's value: trimmed, cut to the column's width, one blank when empty.
std::string column_text(std::string_view text) {
  return blank_to_space(survey::fit_text(text, kColumnWidth));
}

// The tables that carry a line, and whether they hold it padded to the column's width (as the
// import writes them).
struct LineTable {
  const char* sql_name;
  bool padded;
};
constexpr LineTable kLineTables[] = {{"[Header Block Table]", false},
                                     {"[Readings Block Table]", true},
                                     {"[Readings Data Table]", true},
                                     {"[Station Data Table]", true}};

// Appending one line to another brings stations of both to the same positions: each position
// keeps one row (its lowest ID) holding the repeats of all.
void merge_station_rows(db::Database& db, const std::string& line) {
  const db::Value l(line);
  db.execute(
      "UPDATE [Station Data Table] SET NumberRepeats = (SELECT SUM(COALESCE(S.NumberRepeats, 0)) "
      "FROM [Station Data Table] AS S WHERE S.SurveyLine = [Station Data Table].SurveyLine AND "
      "S.Station = [Station Data Table].Station) WHERE ID IN (SELECT MIN(ID) FROM "
      "[Station Data Table] WHERE SurveyLine = ? GROUP BY Station HAVING COUNT(ID) > 1)",
      {l});
  db.execute(
      "DELETE FROM [Station Data Table] WHERE SurveyLine = ? AND ID NOT IN (SELECT MIN(ID) FROM "
      "[Station Data Table] WHERE SurveyLine = ? GROUP BY Station)",
      {l, l});
}

}  // namespace

LineCheck check_line(db::Database& db, Interaction& ui, LineMode mode, std::string_view new_line,
                     std::string_view current_line) {
  LineCheck check;
  const std::string line = trim(new_line);
  if (line.empty()) {
    ui.message("You cannot use a blank line number");
    return check;
  }
  if (line.size() > kMaxLineNumber) {
    ui.message("You cannot use a line number with more than 16 characters");
    return check;
  }
  // Editing a line without changing its number would find the line's own row.
  if (mode == LineMode::Import || !equals_ignore_case(line, trim(current_line))) {
    const db::Value found =
        db.scalar("SELECT ID FROM [Line List Table] WHERE Line = ?", {db::Value(line)});
    if (!found.is_null()) {
      if (ui.ask_yes_no("That line number already exists in the database, do you wish to "
                        "append data to this line?") != Answer::Yes) {
        return check;
      }
      check.append = true;
    }
  }
  check.ok = true;
  return check;
}

std::vector<std::string> line_list(db::Database& db) {
  std::vector<std::string> lines;
  db::Recordset rs = db.open_recordset("SELECT Line FROM [Line List Table] ORDER BY Line",
                                       db::RecordsetKind::Snapshot);
  for (; !rs.eof(); rs.move_next()) {
    const db::Value& v = rs.field_at(0);
    if (!v.is_null()) lines.push_back(trim(v.as_text()));
  }
  return lines;
}

std::optional<LineHeader> load_line(db::Database& db, std::string_view line) {
  db::Recordset rs =
      db.open_recordset("SELECT Line, Operator, JobNumber FROM [Line List Table] WHERE Line = ?",
                        db::RecordsetKind::Snapshot, {db::Value(trim(line))});
  if (rs.eof()) return std::nullopt;
  auto text = [&](std::size_t i) {
    const db::Value& v = rs.field_at(i);
    return v.is_null() ? std::string() : trim(v.as_text());
  };
  return LineHeader{text(0), text(1), text(2)};
}

LineEditResult store_line(db::Database& db, Interaction& ui, std::string_view current_line,
                          const LineHeader& values, bool append) {
  LineEditResult result;
  const std::string old_line = trim(current_line);
  const std::string new_line = trim(values.line);
  result.line = old_line;
  try {
    db::Transaction tx(db);
    const db::Value row =
        db.scalar("SELECT ID FROM [Line List Table] WHERE Line = ?", {db::Value(old_line)});
    if (row.is_null()) {
      ui.message("Line : " + old_line + " could not be located in database");
      return result;
    }
    if (append) {
      db.execute("DELETE FROM [Line List Table] WHERE ID = ?", {row});
    } else {
      db.execute("UPDATE [Line List Table] SET Line = ?, Operator = ?, JobNumber = ? WHERE ID = ?",
                 {db::Value(column_text(new_line)), db::Value(column_text(values.operator_name)),
                  db::Value(column_text(values.job_number)), row});
    }
    // A change of case is a change too: the rows take the number as typed.
    const bool renamed = new_line != old_line;
    if (renamed) {
      for (const LineTable& t : kLineTables) {
        const std::string table = t.sql_name;
        if (db.scalar("SELECT COUNT(ID) AS Num FROM " + table).as_int() == 0) continue;
        const std::string stored =
            t.padded ? pad_right(new_line, kColumnWidth) : column_text(new_line);
        db.execute("UPDATE " + table + " SET SurveyLine = ? WHERE SurveyLine = ?",
                   {db::Value(stored), db::Value(old_line)});
      }
      merge_station_rows(db, new_line);
    }
    tx.commit();
    result.renamed = renamed;
  } catch (const db::EngineError& e) {
    ui.message("An error occurred while storing the line changes : " + e.description());
    return result;
  }
  result.stored = true;
  result.line = new_line;
  return result;
}

}  // namespace veldar::review
