/*
 * Builds the SQL fragments and bound values that tie readings to station rows by line and
 * display-coordinate column, and loads the station rows in ID order. The placeholders of
 * station_match_condition take station_match_values in the same order, line then position.
 */
#include "review/station_match.hpp"

#include "database/lifecycle.hpp"
#include "database/recordset.hpp"

namespace veldar::review {
namespace {

std::string qualified(std::string_view alias, std::string_view column) {
  std::string out;
  // An empty alias leaves the column bare; alias "r" gives "r.SurveyLine".
  if (!alias.empty()) out = std::string(alias) + ".";
  return out + std::string(column);
}

}  // namespace

std::vector<StationRow> load_station_rows(db::Database& db) {
  std::vector<StationRow> rows;
  db::Recordset rs = db.open_recordset(
      "SELECT ID, SurveyLine, Station FROM [Station Data Table] ORDER BY ID",
      db::RecordsetKind::Snapshot);
  for (; !rs.eof(); rs.move_next()) {
    rows.push_back({rs.field("ID").as_int(), rs.field("SurveyLine").as_text(),
                    rs.field("Station").as_float()});
  }
  return rows;
}

std::string station_match_condition(std::string_view coordinate, std::string_view alias) {
  return qualified(alias, "SurveyLine") + " = ? AND " +
         qualified(alias, "[" + db::display_coordinate_column(coordinate) + "]") + " = ?";
}

std::vector<db::Value> station_match_values(std::string_view line, float position) {
  // The position is bound as a float value, not written as text, so fractional stations keep their
  // decimals.
  return {db::Value(std::string(line)), db::Value(position)};
}

std::string station_join_condition(std::string_view coordinate, std::string_view readings,
                                   std::string_view stations) {
  return qualified(readings, "SurveyLine") + " = " + qualified(stations, "SurveyLine") + " AND " +
         qualified(readings, "[" + db::display_coordinate_column(coordinate) + "]") + " = " +
         qualified(stations, "Station");
}

}  // namespace veldar::review
