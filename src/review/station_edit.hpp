#pragma once
// Moving and renumbering stations (Form_station): the check of a new position, the move or
// merge of one station, and the increments of one station or of every station. Each operation
// that writes runs in one transaction and tells the caller what changed, so the windows can mark
// the channel and mask caches stale, reload the station lists and recompute the statistics.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/interaction.hpp"
#include "database/engine.hpp"

namespace veldar::review {

// A station position: the line (trimmed) and the value of the display coordinate.
struct StationPosition {
  std::string line;
  double station = 0.0;
};

// A checked new position; `append` when it already exists and the person agreed to merge.
struct StationTarget {
  StationPosition position;
  bool append = false;
};

// What an edit did, for the windows that show stations.
struct StationEditResult {
  // Readings and station rows changed: the channel and mask caches are stale, the station lists
  // and the statistics must be rebuilt.
  bool changed = false;
  // The increment text was empty: the form sounds a beep.
  bool beep = false;
  // The station to select afterwards (the edited one, where it is now).
  StationPosition position;
};

// The bracketed readings column of a display coordinate: "Station", "TxID" or "RxID" in any
// case. Anything else is an EngineError (kInvalidName): it never becomes SQL text.
std::string station_column(std::string_view display_coordinate);

// The lines of [Station Data Table], trimmed, in order.
std::vector<std::string> station_lines(db::Database& db);
// The distinct stations of one line, in order.
std::vector<double> line_stations(db::Database& db, std::string_view line);
// A station as the lists show it ("0" format).
std::string station_label(double station);

// The check before a store: "You cannot use a blank station number", "The station number must
// be numeric", and when the position changes to one already in [Station Data Table] the
// question "That station number already exists in the database, do you wish to append data to
// this station?" (No rejects). nullopt when rejected (the message or question was shown).
std::optional<StationTarget> check_station(db::Database& db, Interaction& ui,
                                           const StationPosition& current,
                                           std::string_view new_line, std::string_view new_station);

// Moves the station at `current` to the checked target: its station row is renamed, or, when the
// target already has a row, merged into it (its repeats added, the row deleted: one row per
// position); its readings take the new line and position in the display-coordinate column. A
// missing station row shows "Station : <n> could not be located in the database" and changes
// nothing. Nothing happens when the position is unchanged.
StationEditResult store_station_change(db::Database& db, Interaction& ui,
                                       std::string_view display_coordinate,
                                       const StationPosition& current, const StationTarget& target);

// "Increment Station": the current station and its readings move by the increment, the new
// position rounded to a whole number. A new position that already has a station asks the append
// question of check_station first (No changes nothing) and merges as store_station_change does.
// An empty increment beeps, one that is not a number shows "The specified station increment is
// not valid", 0 does nothing.
StationEditResult increment_station(db::Database& db, Interaction& ui,
                                    std::string_view display_coordinate,
                                    const StationPosition& current, std::string_view increment);

// "Increment All Stations": every station row, and the display coordinate's column of every
// reading, move by the increment; the current station moves with them. Same input checks as
// increment_station.
StationEditResult increment_all_stations(db::Database& db, Interaction& ui,
                                         std::string_view display_coordinate,
                                         const StationPosition& current,
                                         std::string_view increment);

}  // namespace veldar::review
