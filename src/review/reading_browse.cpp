/*
 * Builds the browser's SQL from a grouping's levels. Each level prefix maps to one column of the
 * joined files, blocks and readings, and a node path becomes one IS condition per level. The same
 * pieces produce the child query, the reading order and the path back up from a reading.
 * child_nodes groups by the next level's column while the path is shorter than the levels, and
 * lists repeats once the path reaches the deepest group. Values are always bound as parameters;
 * only column names and fixed clauses are joined into the text.
 */
#include "review/reading_browse.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "common/numbers.hpp"
#include "common/text.hpp"
#include "database/recordset.hpp"

namespace veldar::review {
namespace {

// The browse set: readings of blocks of stored files.
constexpr const char* kBrowseFrom =
    " FROM ([Survey Data Files] AS f INNER JOIN [Header Block Table] AS h ON f.ID = h.FileID) "
    "INNER JOIN [Readings Data Table] AS r ON h.ID = r.HeaderID";

// The reading columns of a row, in the order read_row takes them.
constexpr const char* kRowColumns =
    "SELECT r.ID, f.ID, f.SurveyFile, r.SurveyLine, r.Station, r.ReadingDataType, r.BlockNumber, "
    "r.RawChannel, r.ReadingFrequency, r.TransmitterCurrent, r.NumberCycles, r.SelfPotential, "
    "r.ContactResistance, r.ReadingVoltage, r.DataMultiplier, r.RxID, r.TxID, r.FieldMask, "
    "r.Mask_A, r.Mask_B, r.Mask_U, r.Mask_UA, r.Mask_UB, r.ReadingDateTime";

struct LevelSql {
  char prefix;
  const char* column;
};

// Any prefix not listed here, 'R' included, maps to the reading's ID column.
const char* level_column(char prefix) {
  switch (prefix) {
    case 'F': return "f.ID";
    case 'L': return "r.SurveyLine";
    case 'S': return "r.Station";
    case 'C': return "r.ReadingDataType";
    case 'B': return "r.BlockNumber";
    case 'A': return "r.RawChannel";
    case 'Q': return "r.ReadingFrequency";
    default: return "r.ID";
  }
}

// WHERE clause and values of a node's path ("IS" so that a Null level value matches its group).
std::string path_condition(const NodePath& path, std::vector<db::Value>& params) {
  const std::vector<GroupLevel> levels = grouping_levels(path.grouping);
  std::string where;
  // The loop stops at the shorter of the path and the levels, so extra path values are ignored. An
  // empty path gives an empty clause and adds no parameters.
  for (std::size_t i = 0; i < path.values.size() && i < levels.size(); ++i) {
    where += where.empty() ? " WHERE " : " AND ";
    where += std::string(level_column(levels[i].prefix)) + " IS ?";
    // Values are pushed in placeholder order, which is why callers must not add parameters of
    // their own before these.
    params.push_back(path.values[i]);
  }
  return where;
}

std::string reading_order(Grouping g) {
  std::string order;
  for (const GroupLevel& l : grouping_levels(g)) {
    order += order.empty() ? " ORDER BY " : ", ";
    order += level_column(l.prefix);
  }
  // Within the deepest group, readings follow date and then ID; the ID settles ties between equal
  // times, so the order stays stable.
  return order + ", r.ReadingDateTime, r.ID";
}

std::string value_text(char prefix, const db::Value& v) {
  if (v.is_null()) return "";
  switch (prefix) {
    // Block numbers show as four digits with leading zeros: 7 → "0007".
    case 'B': return fmt::format("{:04d}", v.as_int());
    case 'S':
    // Stations and frequencies are formatted from their single-precision value.
    case 'Q': return format_general(v.as_float());
    default: return trim(v.as_text());
  }
}

// Fields are taken in sequence through a running index, so this must match kRowColumns column for
// column. A new column has to go in at the same position in both.
ReadingRow read_row(const db::Recordset& rs) {
  ReadingRow r;
  std::size_t i = 0;
  auto next = [&]() -> const db::Value& { return rs.field_at(i++); };
  r.id = next().as_int();
  r.file_id = next().as_int();
  r.file = next().as_text();
  r.line = trim(next().as_text());
  r.station = next().as_double();
  r.channel = trim(next().as_text());
  r.block = next().as_int();
  r.raw_channel = next().as_int();
  // These fields stay db::Value, so a Null remains distinct from zero.
  r.frequency = next();
  r.current = next();
  r.cycles = next();
  r.self_potential = next();
  r.contact_resistance = next();
  r.voltage = next();
  r.multiplier = next();
  r.rx_id = next().as_double();
  r.tx_id = next().as_double();
  // The six masks take the six fields from FieldMask to Mask_UB, in array order.
  for (std::string& m : r.masks) m = next().as_text();
  // A date that does not parse becomes a default DateTime instead of failing the row.
  r.date = from_iso(next().as_text()).value_or(DateTime{});
  return r;
}

std::vector<ReadingRow> read_rows(db::Database& db, const std::string& sql,
                                  const std::vector<db::Value>& params) {
  std::vector<ReadingRow> rows;
  db::Recordset rs = db.open_recordset(sql, db::RecordsetKind::Snapshot, params);
  for (; !rs.eof(); rs.move_next()) rows.push_back(read_row(rs));
  return rows;
}

}  // namespace

// Indexed by the enumerator's value, which the enum fixes at 0..6 in this same order.
std::string_view grouping_name(Grouping g) {
  static constexpr std::array<std::string_view, kGroupingCount> kNames = {
      "Data File", "Channel", "Line", "Station", "Block Number", "Analogue Channel", "Frequency"};
  return kNames[static_cast<std::size_t>(g)];
}

std::optional<Grouping> grouping_from_index(int index) {
  // Out-of-range indexes are rejected before the cast, because a cast value would have neither a
  // name nor any levels.
  if (index < 0 || index >= kGroupingCount) return std::nullopt;
  return static_cast<Grouping>(index);
}

// BlockNumber, AnalogueChannel and Frequency start from the file, so their blocks are grouped
// within one file rather than across files.
std::vector<GroupLevel> grouping_levels(Grouping g) {
  switch (g) {
    case Grouping::DataFile: return {{'F'}, {'L'}, {'S'}, {'C'}};
    case Grouping::Channel: return {{'C'}, {'L'}, {'S'}};
    case Grouping::Line: return {{'L'}, {'S'}, {'C'}};
    case Grouping::Station: return {{'S'}, {'L'}, {'C'}};
    case Grouping::BlockNumber: return {{'F'}, {'B'}};
    case Grouping::AnalogueChannel: return {{'F'}, {'A'}, {'B'}};
    case Grouping::Frequency: return {{'F'}, {'Q'}, {'B'}};
  }
  return {};
}

// Trailing NULs are dropped first, then only the part after the last backslash or slash is kept:
// "data\L10.dat" → "L10.dat".
std::string file_node_text(std::string_view stored_name) {
  std::string s(stored_name);
  while (!s.empty() && s.back() == '\0') s.pop_back();
  const auto slash = s.find_last_of("\\/");
  if (slash != std::string::npos) s = s.substr(slash + 1);
  return trim(s);
}

// Hours run from 1 to 12: hour 0 shows as 12 AM and hour 13 as 1 PM. The day and hour have no
// leading zero; minutes and seconds always have two digits.
std::string browse_date_text(DateTime d) {
  static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int h = d.hour();
  return fmt::format("{}-{}-{} {}:{:02d}:{:02d} {}", d.day(),
                     kMonths[static_cast<std::size_t>(d.month() - 1)], d.year(),
                     h % 12 == 0 ? 12 : h % 12, d.minute(), d.second(), h < 12 ? "AM" : "PM");
}

std::vector<BrowseNode> child_nodes(db::Database& db, const NodePath& path) {
  const std::vector<GroupLevel> levels = grouping_levels(path.grouping);
  std::vector<db::Value> params;
  const std::string where = path_condition(path, params);
  std::vector<BrowseNode> nodes;
  // A path shorter than the levels asks for the next level's groups; a path as long as the levels
  // asks for its readings.
  if (path.values.size() < levels.size()) {
    const char prefix = levels[path.values.size()].prefix;
    const std::string column = level_column(prefix);
    // MIN(f.SurveyFile) supplies one file name per group, which only file nodes use because their
    // value is the file ID. Readings with a Null in this column form one group, and
    // path_condition's IS finds them again.
    db::Recordset rs = db.open_recordset(
        "SELECT " + column + ", COUNT(*), MIN(f.SurveyFile)" + kBrowseFrom + where +
            " GROUP BY " + column + " ORDER BY " + column,
        db::RecordsetKind::Snapshot, params);
    for (; !rs.eof(); rs.move_next()) {
      BrowseNode n;
      n.prefix = prefix;
      n.value = rs.field_at(0);
      n.readings = rs.field_at(1).as_int();
      n.text = prefix == 'F' ? file_node_text(rs.field_at(2).as_text()) : value_text(prefix, n.value);
      n.key = std::string(1, prefix) + n.value.as_text();
      nodes.push_back(std::move(n));
    }
    return nodes;
  }
  db::Recordset rs = db.open_recordset(
      "SELECT r.ID, r.BlockNumber, r.RawChannel, r.ReadingDateTime" + std::string(kBrowseFrom) +
          where + " ORDER BY r.ReadingDateTime, r.ID",
      db::RecordsetKind::Snapshot, params);
  // Repeats are numbered from 1 under this node, in the query's date order.
  int repeat = 0;
  for (; !rs.eof(); rs.move_next()) {
    BrowseNode n;
    n.prefix = 'R';
    n.value = rs.field_at(0);
    n.readings = 1;
    const DateTime date = from_iso(rs.field_at(3).as_text()).value_or(DateTime{});
    // Gives, for example, "Repeat 2 : 0007/3" followed by the date text, built from the block
    // number and the analogue channel.
    n.text = fmt::format("Repeat {} : {:04d}/{}   {}", ++repeat, rs.field_at(1).as_int(),
                         rs.field_at(2).as_int(), browse_date_text(date));
    // The ID is padded to at least four digits: 42 → "R0042", while 12345 stays "R12345".
    n.key = fmt::format("R{:04d}", n.value.as_int());
    nodes.push_back(std::move(n));
  }
  return nodes;
}

std::optional<NodePath> reading_path(db::Database& db, Grouping grouping, long long id) {
  std::string columns;
  for (const GroupLevel& l : grouping_levels(grouping)) {
    columns += columns.empty() ? "SELECT " : ", ";
    columns += level_column(l.prefix);
  }
  // Selects the grouping's level columns for the one reading, so the values return in level order
  // and form the path of its deepest group.
  db::Recordset rs = db.open_recordset(columns + kBrowseFrom + " WHERE r.ID = ?",
                                       db::RecordsetKind::Snapshot, {id});
  if (rs.eof()) return std::nullopt;
  NodePath path{grouping, {}};
  // grouping_levels is called again here, giving the same count as the selected columns.
  for (std::size_t i = 0; i < grouping_levels(grouping).size(); ++i) {
    path.values.push_back(rs.field_at(i));
  }
  return path;
}

std::vector<long long> reading_ids_below(db::Database& db, const NodePath& path) {
  std::vector<db::Value> params;
  const std::string where = path_condition(path, params);
  std::vector<long long> ids;
  // Uses the same path condition as child_nodes and the full grouping order, so the IDs follow the
  // tree from the node downwards.
  db::Recordset rs = db.open_recordset("SELECT r.ID" + std::string(kBrowseFrom) + where +
                                           reading_order(path.grouping),
                                       db::RecordsetKind::Snapshot, params);
  for (; !rs.eof(); rs.move_next()) ids.push_back(rs.field_at(0).as_int());
  return ids;
}

bool browse_is_empty(db::Database& db) {
  // LIMIT 1 stops at the first joined reading; a Null scalar means no row came back.
  return db.scalar("SELECT r.ID" + std::string(kBrowseFrom) + " LIMIT 1").is_null();
}

std::optional<ReadingRow> load_reading_row(db::Database& db, long long id) {
  std::vector<ReadingRow> rows =
      read_rows(db, std::string(kRowColumns) + kBrowseFrom + " WHERE r.ID = ?", {id});
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

std::vector<ReadingRow> list_readings(db::Database& db, const ReadingFilter& filter) {
  std::vector<db::Value> params;
  std::string where;
  auto add = [&](const char* condition, db::Value v) {
    where += where.empty() ? " WHERE " : " AND ";
    where += condition;
    params.push_back(std::move(v));
  };
  // The line and channel are trimmed before the comparison.
  if (filter.line) add("r.SurveyLine = ?", trim(*filter.line));
  if (filter.channel) add("r.ReadingDataType = ?", trim(*filter.channel));
  // Stations are stored single precision: 100.1 is found as the single it was stored as.
  if (filter.station) add("r.Station = ?", static_cast<double>(static_cast<float>(*filter.station)));
  if (filter.file_id) add("f.ID = ?", *filter.file_id);
  std::vector<ReadingRow> rows =
      read_rows(db,
                std::string(kRowColumns) + kBrowseFrom + where +
                    " ORDER BY f.ID, r.SurveyLine, r.Station, r.ReadingDataType, "
                    "r.ReadingDateTime, r.ID",
                params);
  // The ID list is applied after the query, in memory, so the database still returns every row the
  // other filters match. erase_if keeps the remaining rows in their query order.
  if (!filter.ids.empty()) {
    const std::unordered_set<long long> wanted(filter.ids.begin(), filter.ids.end());
    std::erase_if(rows, [&](const ReadingRow& r) { return !wanted.contains(r.id); });
  }
  return rows;
}

std::optional<db::WindowData> reading_windows(db::Database& db, long long id) {
  // Reads DataBinary without the browse join. The number of windows is derived from the blob's
  // size.
  db::Recordset rs = db.open_recordset("SELECT DataBinary FROM [Readings Data Table] WHERE ID = ?",
                                       db::RecordsetKind::Snapshot, {id});
  if (rs.eof()) return std::nullopt;
  const db::Bytes& blob = rs.field_at(0).as_bytes();
  return db::decode_data_binary(blob, db::data_binary_windows(blob.size()));
}

std::vector<std::string> move_targets(db::Database& db, long long id) {
  std::vector<std::string> names;
  // Antenna definitions are matched on frequency, leaving out the one named as the reading's
  // channel.
  db::Recordset rs = db.open_recordset(
      "SELECT a.SurveyAntName FROM [Antenna Data Table] AS a INNER JOIN [Readings Data Table] AS "
      "r ON a.SurveyAntTxFreq = r.ReadingFrequency WHERE r.ID = ? AND a.SurveyAntName <> "
      "r.ReadingDataType ORDER BY a.ID",
      db::RecordsetKind::Snapshot, {id});
  for (; !rs.eof(); rs.move_next()) names.push_back(trim(rs.field_at(0).as_text()));
  return names;
}

std::optional<long long> data_file_id(db::Database& db, std::string_view stored_name) {
  // ORDER BY ID makes the lowest ID the first row when several files share the name.
  const db::Value id = db.scalar("SELECT ID FROM [Survey Data Files] WHERE SurveyFile = ? "
                                 "ORDER BY ID",
                                 {std::string(stored_name)});
  if (id.is_null()) return std::nullopt;
  return id.as_int();
}

}  // namespace veldar::review
