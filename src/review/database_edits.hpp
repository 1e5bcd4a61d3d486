#pragma once
// The database browser's edits: each works on a set of readings given by their IDs (one reading,
// or every reading below a tree node, see reading_ids_below) and runs in one transaction, so it
// is written whole or not at all. Refusals and questions go through Interaction with the
// browser's texts; an engine error is shown as "An error occurred while editing the database: "
// and the error text, and changes nothing.
//
// Every edit records what it did in BrowserChanges; finish_browser_edits does the closing work
// ("Done" or any other close of the browser) from them. A channel cache passed in is kept in
// step: readings it holds are changed in place or the cache is marked stale.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/interaction.hpp"
#include "database/engine.hpp"
#include "database/lifecycle.hpp"
#include "review/channel_cache.hpp"
#include "review/reading_browse.hpp"
#include "review/statistics.hpp"

namespace veldar::review {

// What the edits have done since the browser opened.
struct BrowserChanges {
  bool database_changed = false;
  // Readings, a line, a channel or a file deleted, or readings moved to another channel: the
  // orphan clean-up (with its re-merge and thresholds) is due.
  bool clean_up_due = false;
  // A reading's line or station changed: the station table is rebuilt.
  bool line_or_station_edited = false;
  // Readings turned on or off: the masks are evaluated again as applying thresholds does.
  bool masks_edited = false;
};

// What each edit needs: the database, the person, the change record, and the review panels'
// channel cache when one is loaded (may be null).
struct EditContext {
  db::Database& db;
  Interaction& ui;
  BrowserChanges& changes;
  ChannelCache* cache = nullptr;
};

// The outcome of an edit: done when the rows were written; readings is how many were changed.
// Not done: refused, cancelled or failed, with its message already shown.
struct EditResult {
  bool done = false;
  long long readings = 0;
};

// Deletes the readings; a line left without readings loses its [Line List Table] row (blocks
// and files without readings go at the closing clean-up). With `ask`, "Confirm deletion of all
// data for the current node" first (No: "Deletion canceled").
EditResult delete_readings(EditContext& ctx, std::span<const long long> ids, bool ask = true);

// Multiplies the present window values of the readings by `scale` (missing values stay
// missing); a merged channel's window errors by |scale|. DataMultiplier keeps the product of
// every scale since the last reset: scale where it was Null, else DataMultiplier × scale.
// Scale 0 is the reset: the values are divided by DataMultiplier (when it is not Null or 0) and
// DataMultiplier becomes 1. Invert is scale -1.
EditResult scale_readings(EditContext& ctx, std::span<const long long> ids, double scale);

// "Enter the scale value to use" (title "Scale Readings", default "1"): nullopt for an empty
// answer or a refused one ("The scale value is invalid", "The scale value is too small" below
// 1e-8 in magnitude).
std::optional<double> ask_scale(Interaction& ui);
// The same checks on a given text (veldar-cli).
std::optional<double> check_scale(Interaction& ui, std::string_view text);

// Turns the readings on (Mask_A, Mask_B "RAW ", the level-A override Mask_UA cleared to four
// blanks) or off (Mask_A, Mask_B and Mask_UA "SKP ").
EditResult set_readings_enabled(EditContext& ctx, std::span<const long long> ids, bool on);

// Switches window `window` (1-based) of every reading on (use flag 0) or off (1); readings whose
// stored data has fewer windows are left alone. Refused for merged channels, whose second words
// are window errors: "You can only turn windows on or off for raw data channels".
EditResult set_window_enabled(EditContext& ctx, std::span<const long long> ids, int window, bool on);

// Moves the readings to channel `to`. Refused when it is not a channel of the database ("The
// channel name was not located in the database"), when every reading already has it ("The
// current reading already has that channel name"), for merged channels, and unless every
// reading's channel has as many time windows as `to`.
EditResult move_readings(EditContext& ctx, std::span<const long long> ids, std::string_view to);

// Renames a channel everywhere in one transaction (see rename_data_channel): asks "Enter the
// new channel name" (title "Change the current channel name", default the old name). Returns the
// new name when renamed; the callers replace the old name in their lists.
std::optional<std::string> rename_channel_asking(EditContext& ctx, std::string_view from);
// The same with the new name given (veldar-cli).
std::optional<std::string> rename_channel_to(EditContext& ctx, std::string_view from,
                                             std::string_view to);

// The line, station and transmitter current of readings, from the texts a person typed.
// Line: not blank ("The line number cannot be blank"), at most 16 characters ("You cannot use a
// line number with more than 16 characters"); a line without a [Line List Table] row gets one
// (operator and job of the reading's former line), and a line left without readings loses its
// row. Station: numeric ("The station number must be numeric"); RxID and TxID that equalled the
// old station follow it. Current: numeric ("The Transmitter Current must be numeric"), not zero
// ("The Transmitter Current must be non-zero"), positive ("The transmitter current must be
// positive"); the stored values, which are per ampere, are multiplied by old / new current, and
// merged channels are refused ("You can only edit the transmitter current for raw data
// channels").
EditResult set_readings_line(EditContext& ctx, std::span<const long long> ids,
                             std::string_view line);
EditResult set_readings_station(EditContext& ctx, std::span<const long long> ids,
                                std::string_view station);
EditResult set_readings_current(EditContext& ctx, std::span<const long long> ids,
                                std::string_view current);

// "Save edit" of the reading panel: all three texts checked first (in the order line, station,
// current), then whatever differs from the stored reading written in one transaction.
EditResult save_reading_header(EditContext& ctx, long long id, std::string_view line,
                               std::string_view station, std::string_view current);

// The row writers under the edits, shared with the repeats panel: no transaction, no checks,
// nothing shown. write_scale multiplies as scale_readings describes; write_current sets the
// transmitter current and multiplies the present values by old / new current (readings without
// a positive stored current keep their values). Both return the rows written.
long long write_scale(db::Database& db, std::span<const long long> ids, double scale);
long long write_current(db::Database& db, std::span<const long long> ids, double current);

// The pop-up menu's actions (mnuAction index).
enum class NodeAction {
  RenameChannel = 0,
  Delete = 1,
  Invert = 2,
  Scale = 3,
  ResetScale = 4,
  TurnOn = 5,
  TurnOff = 6,
};

// A selected tree node: a reading (its ID) or a group node (its path).
struct SelectedNode {
  NodePath path;
  std::optional<long long> reading;
};

// The pop-up action on a node, with the browser's questions and completion messages. Root nodes
// of the "Line", "Channel" and file groupings delete or invert the whole line, channel or file
// (the last line or file is kept; a merged channel is not inverted); deleting asks first in
// every case. Every other node acts on the readings below it; on a reading node only a deletion
// shows its completion message. Renaming is for root nodes of the "Channel" grouping only.
EditResult run_node_action(EditContext& ctx, const SelectedNode& node, NodeAction action);

// The browser's closing work, for "Done" and for any other close: the orphan clean-up when it is
// due (its hooks re-run the merges and apply the thresholds), otherwise the thresholds alone
// when masks were edited; the station table rebuilt after deletions, moves and line or station
// edits; and, when `statistics` names a channel, its statistics page computed again. Nothing
// when nothing changed. Throws db::EngineError.
struct FinishResult {
  bool cleaned_up = false;
  bool thresholds_applied = false;
  bool stations_rebuilt = false;
  std::optional<Statistics> statistics;
};
FinishResult finish_browser_edits(db::Database& db, const BrowserChanges& changes,
                                  std::string_view display_coordinate,
                                  const db::CleanUpHooks& hooks,
                                  const StatisticsRequest* statistics = nullptr);

}  // namespace veldar::review
