#pragma once
// How readings are matched to the rows of [Station Data Table]. The station table is built by
// grouping the readings on their line and their display-coordinate column, so a reading belongs
// to a station row when its SurveyLine equals the row's (text order: case and trailing blanks
// do not count) and its display-coordinate column equals the row's Station as the single both
// are stored as. Writing the position as text ("no decimals", "0.00") loses fractional
// stations; every lookup of readings at a station goes through here instead, with the line and
// the position bound as values.
#include <string>
#include <string_view>
#include <vector>

#include "database/engine.hpp"

namespace veldar::review {

// One row of [Station Data Table].
struct StationRow {
  long long id = 0;
  std::string line;  // as stored (padded)
  float position = 0.0f;
};

// The rows in the order of the standing station record set (by ID). Throws db::EngineError.
std::vector<StationRow> load_station_rows(db::Database& db);

// "SurveyLine = ? AND [<column>] = ?" for readings of [Readings Data Table] (optionally
// qualified by `alias`); bind station_match_values after it. `coordinate` is the display
// coordinate preference ("Station", "TxID" or "RxID"; anything else is "Station").
std::string station_match_condition(std::string_view coordinate, std::string_view alias = {});
std::vector<db::Value> station_match_values(std::string_view line, float position);

// The join condition of the readings (alias `readings`) with the station rows (alias
// `stations`), the same match as station_match_condition for every row at once.
std::string station_join_condition(std::string_view coordinate, std::string_view readings,
                                   std::string_view stations);

}  // namespace veldar::review
