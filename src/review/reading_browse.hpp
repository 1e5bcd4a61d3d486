#pragma once
// The database browser's view of the readings: the seven groupings of the tree, the children of
// a tree node fetched on demand, and the rows of single readings. Every reading reachable here
// belongs to a block of a stored file (the files, blocks and readings joined); a reading is
// addressed by its ID, a group node by the values of its levels from the root down (its path).
//
// A lazy tree model asks child_nodes() for the children of a node when it is expanded; each
// child carries its reading count, so the model knows without a further query whether a node
// has children and how many readings an action below it would touch.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dates.hpp"
#include "database/data_binary.hpp"
#include "database/engine.hpp"

namespace veldar::review {

// The "Display Database by" entries; the value is the entry's index.
enum class Grouping {
  DataFile = 0,
  Channel = 1,
  Line = 2,
  Station = 3,
  BlockNumber = 4,
  AnalogueChannel = 5,
  Frequency = 6,
};
inline constexpr int kGroupingCount = 7;

// "Data File", "Channel", "Line", "Station", "Block Number", "Analogue Channel", "Frequency".
std::string_view grouping_name(Grouping g);
// The grouping of a list index; nullopt outside 0..6.
std::optional<Grouping> grouping_from_index(int index);

// One level of a grouping: its key prefix (F file, L line, S station, C channel, B block,
// A analogue channel, Q frequency).
struct GroupLevel {
  char prefix = 'R';
};
// The group levels of a grouping from the root down (2 to 4 of them); readings ('R') lie below
// the last.
std::vector<GroupLevel> grouping_levels(Grouping g);

// A group node: the values of its levels from the root down. The file level's value is the
// file's ID; the others are the readings' stored values (lines and channels compared as the
// database compares text: case and trailing blanks ignored).
struct NodePath {
  Grouping grouping = Grouping::Line;
  std::vector<db::Value> values;  // empty: the tree's root (above the root nodes)
};

struct BrowseNode {
  char prefix = 'R';
  std::string text;     // as the tree shows it
  db::Value value;      // the level's value (reading nodes: the reading's ID)
  long long readings = 0;  // readings below the node (1 for a reading node)
  // Stable key: prefix and value for a group, "R" and the ID (at least four digits) for a
  // reading. Unlike a position in the record set it survives edits of other rows.
  std::string key;
};

// The children of a node in tree order: group nodes with their reading counts while the path is
// shorter than the grouping's levels, then reading nodes ("Repeat n : bbbb/a   date", repeats
// counted from 1 under each deepest node, in date order). Throws db::EngineError.
std::vector<BrowseNode> child_nodes(db::Database& db, const NodePath& path);

// The path of the deepest group node above a reading in a grouping (to expand the tree down to
// it after the grouping changed); nullopt when the browser does not show the reading.
std::optional<NodePath> reading_path(db::Database& db, Grouping grouping, long long id);

// The IDs of every reading below a node (the whole browse set for the root), in tree order.
std::vector<long long> reading_ids_below(db::Database& db, const NodePath& path);

// Whether the database holds any reading the browser shows ("There is no data in the database"
// when not).
bool browse_is_empty(db::Database& db);

// One reading as the reading panel and veldar-cli show it.
struct ReadingRow {
  long long id = 0;
  long long file_id = 0;
  std::string file;  // the stored name
  std::string line;  // trimmed
  double station = 0.0;
  std::string channel;
  long long block = 0;
  long long raw_channel = 0;
  db::Value frequency;
  db::Value current;
  db::Value cycles, self_potential, contact_resistance, voltage, multiplier;
  double rx_id = 0.0, tx_id = 0.0;
  std::array<std::string, 6> masks;  // FieldMask, Mask_A, Mask_B, Mask_U, Mask_UA, Mask_UB
  DateTime date;
};

// The text of a file node: the stored name without its folder, trimmed, a trailing NUL dropped.
std::string file_node_text(std::string_view stored_name);
// "d-mmm-yyyy h:nn:ss AM/PM", the reading nodes' date.
std::string browse_date_text(DateTime d);

// The reading of an ID; nullopt when the browser does not show it. Throws db::EngineError.
std::optional<ReadingRow> load_reading_row(db::Database& db, long long id);

// The reading panel's decay: the window values and use flags (a merged channel's errors) of a
// reading, as many windows as its stored data holds; nullopt when there is no such reading.
std::optional<db::WindowData> reading_windows(db::Database& db, long long id);

// The channels a reading may be moved to ("Move to selected channel"): the channel definitions
// with the reading's frequency, in their order, except the reading's own channel.
std::vector<std::string> move_targets(db::Database& db, long long id);

// Readings chosen by what veldar-cli and the browser's search give: each filter that is set
// must match (line and channel as the database compares text, station exactly, the file by its
// ID, never by a part of its name).
struct ReadingFilter {
  std::optional<std::string> line;
  std::optional<std::string> channel;
  std::optional<double> station;
  std::optional<long long> file_id;
  std::vector<long long> ids;  // when not empty, only these
};
// Ordered by file, line, station, channel, date and ID.
std::vector<ReadingRow> list_readings(db::Database& db, const ReadingFilter& filter);

// The ID of the stored file named exactly `stored_name` (compared as the database compares
// text); nullopt when none.
std::optional<long long> data_file_id(db::Database& db, std::string_view stored_name);

}  // namespace veldar::review
