#include "review/station_edit.hpp"

#include "common/numbers.hpp"
#include "common/text.hpp"
#include "database/engine_error.hpp"
#include "database/identifiers.hpp"
#include "database/recordset.hpp"

namespace veldar::review {
namespace {

// Line names are stored padded to the column's width in the station and reading tables.
constexpr std::size_t kLineWidth = 32;

// Stations are SINGLE columns: positions are compared and written as singles.
db::Value single(double v) { return db::Value(static_cast<float>(v)); }

bool same_line(std::string_view a, std::string_view b) {
  return equals_ignore_case(trim(a), trim(b));
}

bool same_station(double a, double b) { return static_cast<float>(a) == static_cast<float>(b); }

std::string station_text(double station) { return format_general(static_cast<float>(station)); }

const char* const kAppendQuestion =
    "That station number already exists in the database, do you wish to append data to this "
    "station?";

db::Value station_row(db::Database& db, std::string_view line, double station) {
  return db.scalar("SELECT ID FROM [Station Data Table] WHERE SurveyLine = ? AND Station = ?",
                   {db::Value(trim(line)), single(station)});
}

// Moves the station at `from` and its readings (by the display coordinate's column `c`) to `to`,
// in the caller's transaction. A position that already has a row takes the moved readings in:
// the moved row's repeats are added to its own and the moved row goes, so that a position never
// has two rows. False (after the message) when `from` has no row.
bool move_station(db::Database& db, Interaction& ui, const std::string& c,
                  const StationPosition& from, const StationPosition& to) {
  const db::Value old_line(trim(from.line));
  const db::Value new_line(pad_right(trim(to.line), kLineWidth));
  if (station_row(db, from.line, from.station).is_null()) {
    ui.message("Station : " + station_text(from.station) + " could not be located in the database");
    return false;
  }
  const db::Value target = station_row(db, to.line, to.station);
  if (target.is_null()) {
    db.execute(
        "UPDATE [Station Data Table] SET Station = ?, SurveyLine = ? WHERE SurveyLine = ? "
        "AND Station = ?",
        {single(to.station), new_line, old_line, single(from.station)});
  } else {
    db.execute(
        "UPDATE [Station Data Table] SET NumberRepeats = COALESCE(NumberRepeats, 0) + "
        "(SELECT COALESCE(SUM(NumberRepeats), 0) FROM [Station Data Table] WHERE SurveyLine = ? "
        "AND Station = ?) WHERE ID = ?",
        {old_line, single(from.station), target});
    db.execute("DELETE FROM [Station Data Table] WHERE SurveyLine = ? AND Station = ?",
               {old_line, single(from.station)});
  }
  db.execute("UPDATE [Readings Data Table] SET " + c +
                 " = ?, SurveyLine = ? WHERE SurveyLine = ? AND " + c + " = ?",
             {single(to.station), new_line, old_line, single(from.station)});
  return true;
}

void show_engine_error(Interaction& ui, const db::EngineError& e) {
  ui.message("An error occurred while storing the station changes : " + e.description());
}

enum class IncrementKind { Empty, Invalid, Zero, Value };

struct Increment {
  IncrementKind kind = IncrementKind::Empty;
  double value = 0.0;
};

Increment read_increment(std::string_view text) {
  const std::string t = trim(text);
  if (t.empty()) return {};
  const auto v = parse_number(t);
  if (!v) return {IncrementKind::Invalid, 0.0};
  if (*v == 0.0) return {IncrementKind::Zero, 0.0};
  return {IncrementKind::Value, *v};
}

// The input checks shared by both increments. True when there is something to add.
bool accept_increment(Interaction& ui, const Increment& inc, StationEditResult& result) {
  switch (inc.kind) {
    case IncrementKind::Empty:
      result.beep = true;
      return false;
    case IncrementKind::Invalid:
      ui.message("The specified station increment is not valid");
      return false;
    case IncrementKind::Zero:
      return false;
    case IncrementKind::Value:
      return true;
  }
  return false;
}

// Adds the increment to a position column (bracketed) of every row of a table. Each new
// position is rounded to a single, as the columns hold positions: a sum left to SQL would be a
// double that no later search by a single position finds.
void shift_positions(db::Database& db, const std::string& table, const std::string& column,
                     double increment) {
  std::vector<double> positions;
  {
    // "+ 0" reads the stored value itself, not its single rounding.
    db::Recordset rs = db.open_recordset("SELECT DISTINCT " + column + " + 0 AS Old FROM " +
                                             table + " WHERE " + column + " IS NOT NULL",
                                         db::RecordsetKind::Snapshot);
    for (; !rs.eof(); rs.move_next()) positions.push_back(rs.field_at(0).as_double());
  }
  if (positions.empty()) return;
  db.execute("DROP TABLE IF EXISTS temp.station_shift");
  db.execute("CREATE TEMP TABLE station_shift (Old REAL, New REAL)");
  for (double old : positions) {
    db.execute("INSERT INTO temp.station_shift (Old, New) VALUES (?, ?)",
               {db::Value(old), single(old + increment)});
  }
  db.execute("UPDATE " + table + " SET " + column +
             " = (SELECT New FROM temp.station_shift AS S WHERE S.Old = " + table + "." + column +
             ") WHERE " + column + " IS NOT NULL");
  db.execute("DROP TABLE temp.station_shift");
}

}  // namespace

std::string station_column(std::string_view display_coordinate) {
  for (const char* known : {"Station", "TxID", "RxID"}) {
    if (equals_ignore_case(display_coordinate, known)) return db::bracketed(known);
  }
  throw db::EngineError(db::kInvalidName, "'" + std::string(display_coordinate) +
                                              "' is not a station coordinate column.");
}

std::vector<std::string> station_lines(db::Database& db) {
  std::vector<std::string> lines;
  db::Recordset rs =
      db.open_recordset("SELECT DISTINCT SurveyLine FROM [Station Data Table] ORDER BY SurveyLine",
                        db::RecordsetKind::Snapshot);
  for (; !rs.eof(); rs.move_next()) {
    const db::Value& v = rs.field_at(0);
    if (!v.is_null()) lines.push_back(trim(v.as_text()));
  }
  return lines;
}

std::vector<double> line_stations(db::Database& db, std::string_view line) {
  std::vector<double> stations;
  db::Recordset rs = db.open_recordset(
      "SELECT DISTINCT Station FROM [Station Data Table] WHERE SurveyLine = ? ORDER BY Station",
      db::RecordsetKind::Snapshot, {db::Value(trim(line))});
  for (; !rs.eof(); rs.move_next()) {
    const db::Value& v = rs.field_at(0);
    if (!v.is_null()) stations.push_back(v.as_double());
  }
  return stations;
}

std::string station_label(double station) { return format_fixed(station, 0); }

std::optional<StationTarget> check_station(db::Database& db, Interaction& ui,
                                           const StationPosition& current,
                                           std::string_view new_line,
                                           std::string_view new_station) {
  const std::string text = trim(new_station);
  if (text.empty()) {
    ui.message("You cannot use a blank station number");
    return std::nullopt;
  }
  const auto station = parse_single(text);
  if (!station) {
    ui.message("The station number must be numeric");
    return std::nullopt;
  }
  StationTarget target{{trim(new_line), *station}, false};
  if (target.position.line.empty()) {
    ui.message("You cannot use a blank line number");
    return std::nullopt;
  }
  // The unchanged position would find its own row.
  if (same_line(target.position.line, current.line) && same_station(*station, current.station)) {
    return target;
  }
  if (!station_row(db, target.position.line, *station).is_null()) {
    if (ui.ask_yes_no(kAppendQuestion) != Answer::Yes) return std::nullopt;
    target.append = true;
  }
  return target;
}

StationEditResult store_station_change(db::Database& db, Interaction& ui,
                                       std::string_view display_coordinate,
                                       const StationPosition& current,
                                       const StationTarget& target) {
  StationEditResult result;
  result.position = current;
  const StationPosition& to = target.position;
  if (trim(to.line) == trim(current.line) && same_station(to.station, current.station)) {
    return result;
  }
  try {
    const std::string c = station_column(display_coordinate);
    db::Transaction tx(db);
    if (!move_station(db, ui, c, current, to)) return result;
    tx.commit();
  } catch (const db::EngineError& e) {
    show_engine_error(ui, e);
    return result;
  }
  result.changed = true;
  result.position = {trim(to.line), static_cast<float>(to.station)};
  return result;
}

StationEditResult increment_station(db::Database& db, Interaction& ui,
                                    std::string_view display_coordinate,
                                    const StationPosition& current, std::string_view increment) {
  StationEditResult result;
  result.position = current;
  const Increment inc = read_increment(increment);
  if (!accept_increment(ui, inc, result)) return result;
  // The new position is the sum as the list writes it, a whole number.
  const double moved = *parse_number(format_fixed(current.station + inc.value, 0));
  if (same_station(moved, current.station)) return result;
  try {
    const std::string c = station_column(display_coordinate);
    // Landing on a station of the line merges the two: only with the person's consent.
    if (!station_row(db, current.line, moved).is_null() &&
        ui.ask_yes_no(kAppendQuestion) != Answer::Yes) {
      return result;
    }
    db::Transaction tx(db);
    if (!move_station(db, ui, c, current, {current.line, moved})) return result;
    tx.commit();
  } catch (const db::EngineError& e) {
    show_engine_error(ui, e);
    return result;
  }
  result.changed = true;
  result.position.station = static_cast<float>(moved);
  return result;
}

StationEditResult increment_all_stations(db::Database& db, Interaction& ui,
                                         std::string_view display_coordinate,
                                         const StationPosition& current,
                                         std::string_view increment) {
  StationEditResult result;
  result.position = current;
  const Increment inc = read_increment(increment);
  if (!accept_increment(ui, inc, result)) return result;
  try {
    // The station rows hold positions of the display coordinate: the readings' column of that
    // coordinate moves with them.
    const std::string c = station_column(display_coordinate);
    db::Transaction tx(db);
    shift_positions(db, "[Station Data Table]", "[Station]", inc.value);
    shift_positions(db, "[Readings Data Table]", c, inc.value);
    tx.commit();
  } catch (const db::EngineError& e) {
    show_engine_error(ui, e);
    return result;
  }
  result.changed = true;
  result.position.station = static_cast<float>(current.station + inc.value);
  return result;
}

}  // namespace veldar::review
