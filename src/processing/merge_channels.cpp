/*
 * Builds a merged channel from an early-time and a late-time channel, with one merged reading per
 * station. run_channel_merge checks the merge's name, then prepare reads both channels' windows
 * and antenna rows into a MergePlan. It then loads every reading of both channels grouped by
 * station row and finds the merged readings already filed under the name. In one transaction,
 * run_walk reduces each station's accepted repeats window by window, joins the two reductions with
 * merge_reduced, and overwrites or inserts the merged reading. merge_station does this for one
 * station, and rerun_merges replays stored definitions silently, writing readings only.
 */
#include "processing/merge_channels.hpp"

#include <cmath>
#include <unordered_map>

#include "common/dates.hpp"
#include "common/null_values.hpp"
#include "common/numbers.hpp"
#include "common/text.hpp"
#include "database/data_binary.hpp"
#include "database/lifecycle.hpp"
#include "database/recordset.hpp"
#include "review/channel_cache.hpp"
#include "review/reduction.hpp"
#include "review/station_match.hpp"

namespace veldar::processing {
namespace {

// Used both when a channel has no windows and when a switch time is not bracketed by windows of
// both channels.
const char* const kNoWindows = "The time delays are not correctly defined";
const char* const kReadingError = "An error occurred while storing the merged data record: ";

// The general number form with the leading blank of a non-negative number.
std::string general_number(double v) {
  // Example: 2.5 gives " 2.5" and -2.5 gives "-2.5". The value is formatted in single precision,
  // so it matches the stored singles.
  return (v >= 0 ? " " : "") + format_general(static_cast<float>(v));
}

// Window w (1-based) of a vector, -1e32 outside it.
float at(const std::vector<float>& v, int w) {
  // Example: with three values, at(v, 0) and at(v, 4) both give the blank, so a switch window one
  // past the end reads as blank rather than out of range.
  return w >= 1 && w <= static_cast<int>(v.size()) ? v[static_cast<std::size_t>(w - 1)] : kBlank;
}

// The readings of one source channel, grouped by station: the rows of station s are
// first[s] .. first[s] + count[s] - 1.
struct SourceReadings {
  // The number of windows each decoded reading must yield. values and flags are sliced in steps of
  // this count, so a decode that gives a different count shifts every later reading.
  int windows = 0;
  // Merged readings are written with their errors as second words (see store_merged_reading), so
  // those words are replaced by zero flags here.
  bool merged_source = false;  // a merged channel's second words are errors, not flags
  struct Reading {
    float tx = 0.0f;
    float rx = 0.0f;
    double current = 0.0;
    double gain = 1.0;
    bool accepted = false;
  };
  // Every reading of the channel, accepted or not. Acceptance is only applied in reduce_station.
  std::vector<Reading> readings;
  // Row-major: reading r occupies entries r·windows to (r+1)·windows - 1.
  std::vector<float> values;  // readings × windows
  std::vector<float> flags;   // readings × windows
  // Index into readings of a station's first row. It only has meaning when count is above 0.
  std::vector<int> first;
  std::vector<int> count;

  // Appends one row's identities and its decoded windows. The shared work buffer is overwritten by
  // each decode, so its contents are copied out before the next call.
  void add(const db::Recordset& rs, db::WindowData& work) {
    Reading r;
    r.tx = rs.field("TxID").as_float();
    r.rx = rs.field("RxID").as_float();
    r.current = rs.field("TransmitterCurrent").as_double();
    // The Gain text is turned into a factor by gain_factor, for example "012" gives 8.
    r.gain = gain_factor(rs.field("Gain").as_text());
    r.accepted = review::mask_accepts(rs.field("Mask_B").as_text());
    readings.push_back(r);
    db::decode_data_binary(rs.field("DataBinary").as_bytes(), static_cast<std::size_t>(windows),
                           work);
    values.insert(values.end(), work.values.begin(), work.values.end());
    if (merged_source) {
      flags.insert(flags.end(), static_cast<std::size_t>(windows), 0.0f);
    } else {
      flags.insert(flags.end(), work.second.begin(), work.second.end());
    }
  }
};

// Columns of the single-station query. Their names match the fields that add reads.
const char* const kReadingColumns =
    "ID, TxID, RxID, TransmitterCurrent, Gain, Mask_B, DataBinary";

// Every reading of `channel` at every station row, in one pass.
SourceReadings load_all(db::Database& db, std::string_view channel, int windows,
                        std::string_view coordinate,
                        const std::unordered_map<long long, int>& station_index,
                        std::size_t stations) {
  // Rows arrive ordered by station row ID and then reading ID, so a station's readings are
  // contiguous and first/count describe one unbroken run of rows.
  SourceReadings src;
  src.windows = windows;
  src.merged_source = survey::is_merged_name(channel);
  src.first.assign(stations, 0);
  src.count.assign(stations, 0);
  // The join ties each reading to station rows through the coordinate's condition. The channel
  // name is the only bound parameter.
  db::Recordset rs = db.open_recordset(
      "SELECT s.ID AS StationRow, r.ID, r.TxID, r.RxID, r.TransmitterCurrent, r.Gain, r.Mask_B, "
      "r.DataBinary FROM [Station Data Table] AS s INNER JOIN [Readings Data Table] AS r ON " +
          review::station_join_condition(coordinate, "r", "s") +
          " WHERE r.ReadingDataType = ? ORDER BY s.ID, r.ID",
      db::RecordsetKind::Snapshot, {std::string(channel)});
  db::WindowData work;
  for (; !rs.eof(); rs.move_next()) {
    const auto it = station_index.find(rs.field("StationRow").as_int());
    // Readings whose station row is not among the walked stations are dropped and never reduced.
    if (it == station_index.end()) continue;
    const auto s = static_cast<std::size_t>(it->second);
    // The first row seen for a station fixes its start. Later rows only extend its count.
    if (src.count[s] == 0) src.first[s] = static_cast<int>(src.readings.size());
    ++src.count[s];
    src.add(rs, work);
  }
  return src;
}

// The readings of `channel` at one station.
SourceReadings load_station(db::Database& db, std::string_view channel, int windows,
                            std::string_view coordinate, std::string_view line, float station) {
  // The same layout as load_all with a single station at index 0.
  SourceReadings src;
  src.windows = windows;
  src.merged_source = survey::is_merged_name(channel);
  // The station's match values come first and the channel name last, in the order of the
  // placeholders: the match condition, then ReadingDataType.
  std::vector<db::Value> params = review::station_match_values(line, station);
  params.emplace_back(std::string(channel));
  db::Recordset rs = db.open_recordset(std::string("SELECT ") + kReadingColumns +
                                           " FROM [Readings Data Table] WHERE " +
                                           review::station_match_condition(coordinate) +
                                           " AND ReadingDataType = ? ORDER BY ID",
                                       db::RecordsetKind::Snapshot, params);
  db::WindowData work;
  for (; !rs.eof(); rs.move_next()) src.add(rs, work);
  // The whole result is station 0, so reduce_station and first_reading can be called with index 0.
  src.first = {0};
  src.count = {static_cast<int>(src.readings.size())};
  return src;
}

// Work buffers of the reduction, reused from station to station.
struct ReduceWork {
  std::vector<float> values;
  std::vector<float> flags;
  review::ReductionWork list;
};

// Reduces one station's readings to one value and one spread per window. method 2 gives the
// median, 3 the minimum, 4 the maximum, and any other the mean; the spread is always the standard
// deviation. With no readings, or none accepted, out keeps blank windows and current 0.
void reduce_station(const SourceReadings& src, std::size_t station, int method,
                    ReduceWork& work, ReducedChannel& out) {
  const auto n = static_cast<std::size_t>(src.windows);
  // Every field of out is reset first because out and work are reused from station to station.
  out.values.assign(n, kBlank);
  out.errors.assign(n, kBlank);
  out.readings = src.count[station];
  out.accepted = 0;
  out.current = 0.0;
  out.gain_factor = 1.0;
  if (out.readings == 0) return;
  const auto first = static_cast<std::size_t>(src.first[station]);
  const auto last = first + static_cast<std::size_t>(out.readings);
  // The gain factor comes from the station's last reading, whether or not that reading is
  // accepted.
  out.gain_factor = src.readings[last - 1].gain;
  work.values.clear();
  work.flags.clear();
  double current = 0.0;
  // Only accepted readings are copied into the work matrix and counted. Example: three readings
  // with two accepted at currents 10 and 12 give accepted 2 and current 11.
  for (std::size_t r = first; r < last; ++r) {
    if (!src.readings[r].accepted) continue;
    ++out.accepted;
    current += src.readings[r].current;
    work.values.insert(work.values.end(), src.values.begin() + static_cast<long>(r * n),
                       src.values.begin() + static_cast<long>((r + 1) * n));
    work.flags.insert(work.flags.end(), src.flags.begin() + static_cast<long>(r * n),
                      src.flags.begin() + static_cast<long>((r + 1) * n));
  }
  if (out.accepted == 0) return;
  out.current = current / out.accepted;
  const review::ReadingMatrix values{work.values.data(), n};
  const review::ReadingMatrix flags{work.flags.data(), n};
  for (std::size_t w = 0; w < n; ++w) {
    const review::RepeatSummary s = review::reduce_window_statistics(
        values, flags, static_cast<std::size_t>(out.accepted), w, n, work.list);
    // An unlisted method code falls back to the mean.
    const double figure = method == 2 ? s.median : method == 3 ? s.min : method == 4 ? s.max : s.mean;
    out.values[w] = static_cast<float>(figure);
    out.errors[w] = static_cast<float>(s.stddev);
  }
}

// The first reading of a station's readings, for its TxID and RxID.
const SourceReadings::Reading* first_reading(const SourceReadings& src, std::size_t station) {
  // The first reading is taken in stored order, even when it is not accepted. Null means the
  // station has no reading of this channel.
  if (src.count[station] == 0) return nullptr;
  return &src.readings[static_cast<std::size_t>(src.first[station])];
}

// What prepare reads about both channels. early_row becomes the merged channel's antenna row with
// the merge's name.
struct Channels {
  survey::TimeWindows early_windows;
  survey::TimeWindows late_windows;
  survey::ChannelDefinition early_row;
  float late_area = 0.0f;
};

// The first row by ID with this exact name; std::nullopt when there is none. Text fields are
// trimmed.
std::optional<survey::ChannelDefinition> antenna_row(db::Database& db, std::string_view name) {
  db::Recordset rs = db.open_recordset(
      "SELECT * FROM [Antenna Data Table] WHERE SurveyAntName = ? ORDER BY ID",
      db::RecordsetKind::Snapshot, {std::string(name)});
  if (rs.eof()) return std::nullopt;
  survey::ChannelDefinition c;
  c.name = trim(rs.field("SurveyAntName").as_text());
  c.device = trim(rs.field("SurveyAntDevice").as_text());
  c.component = trim(rs.field("SurveyAntComponent").as_text());
  c.units = trim(rs.field("SurveyAntUnits").as_text());
  c.side = rs.field("SurveyAntSide").as_float();
  c.area = rs.field("SurveyAntArea").as_float();
  c.gain = rs.field("SurveyAntGain").as_float();
  c.offset_x = rs.field("SurveyAntOffsetX").as_float();
  c.offset_y = rs.field("SurveyAntOffsetY").as_float();
  c.antenna_delay = rs.field("SurveyAntDelay").as_float();
  c.alias_delay = rs.field("SurveyAntAliasDelay").as_float();
  c.tx_frequency = rs.field("SurveyAntTxFreq").as_float();
  c.tx_side_x = rs.field("SurveyAntTxSideX").as_float();
  c.tx_side_y = rs.field("SurveyAntTxSideY").as_float();
  c.tx_turns = static_cast<std::int32_t>(rs.field("SurveyAntTxTurns").as_int());
  c.tx_delay = rs.field("SurveyAntTxDelay").as_float();
  return c;
}

long long readings_of(db::Database& db, std::string_view channel) {
  // A blank name counts as no data without a query.
  if (trim(channel).empty()) return 0;
  return db.scalar("SELECT COUNT(ID) AS Num FROM [Readings Data Table] WHERE ReadingDataType = ?",
                   {std::string(channel)})
      .as_int();
}

// Steps before anything is written: data, windows and antenna rows of both channels, and the
// plan. The refusal's message, or empty.
std::string prepare(db::Database& db, const MergeDefinition& d, std::string_view early,
                    std::string_view late, Channels& ch, MergePlan& plan) {
  // The checks run in this order and the first refusal wins: data of each channel, windows of
  // both, switch-time bracketing, then the antenna rows. Nothing is written here.
  if (readings_of(db, early) == 0) return "There is no data for the specified Original Channel";
  if (readings_of(db, late) == 0) return "There is no data for the specified Target Channel";
  ch.early_windows = survey::load_windows(db, trim(early));
  ch.late_windows = survey::load_windows(db, trim(late));
  if (ch.early_windows.empty() || ch.late_windows.empty()) return kNoWindows;
  plan.technique = d.technique;
  plan.method = merge_method_code(d.method());
  // The data ratio is used only when the scale text parses as exactly 1. Text that does not parse
  // counts as 0, so the area ratio is used.
  plan.data_ratio = parse_number(d.scale()).value_or(0.0) == 1.0;
  plan.early_windows = static_cast<int>(ch.early_windows.size());
  plan.late_windows = static_cast<int>(ch.late_windows.size());
  const double parameter = parse_number(d.parameter()).value_or(0.0);
  if (d.technique == kMergeAtTime) {
    // Window times are singles: a window at the switch time is the time as a single holds it.
    const float switch_time = static_cast<float>(parameter);
    const int ne = plan.early_windows;
    const int nl = plan.late_windows;
    // ke ends at the first early window with a centre past the switch time. kl ends at the highest
    // late window with a centre before it; the ++ after the loop makes it the first late window at
    // or after it. Example: early centres 0.1, 0.2, 0.3 and late 0.15, 0.25, 0.35, 0.45 with
    // switch 0.2 give ke 3 and kl 2, so there are 2 + 3 = 5 merged windows.
    int ke = 1;
    while (ke <= ne && !(ch.early_windows[static_cast<std::size_t>(ke - 1)].centre > switch_time)) ++ke;
    int kl = nl;
    while (kl >= 1 && !(ch.late_windows[static_cast<std::size_t>(kl - 1)].centre < switch_time)) --kl;
    ++kl;  // one more than the highest late window before the switch time
    // Windows on both sides of the switch time in both channels.
    if (ke == 1 || ke > ne || kl == 1 || kl > nl) return kNoWindows;
    plan.time_early = ke;
    plan.time_late = kl;
    plan.merged_windows = (ke - 1) + (nl - kl + 1);
  } else {
    plan.merged_windows = plan.late_windows;
    plan.threshold = parameter;
    // The switch window is rounded half to even and clamped to 1 through late windows + 1.
    // Example: "2.5" gives 2, "0" gives 1, and 99 with 20 late windows gives 21, which makes the
    // whole merged channel early windows and blanks.
    const long long k = round_half_even(parse_number(d.switch_window()).value_or(0.0));
    plan.switch_window = static_cast<int>(std::max(1LL, std::min<long long>(k, plan.late_windows + 1)));
  }
  const std::optional<survey::ChannelDefinition> late_row = antenna_row(db, trim(late));
  if (!late_row) return "Could not find the late time channel in the database";
  const std::optional<survey::ChannelDefinition> early_row = antenna_row(db, trim(early));
  if (!early_row) return "Could not find the early time channel in the database";
  ch.early_row = *early_row;
  ch.late_area = late_row->area;
  // Example: areas 100 and 50 give 2. A zero or negative area on either side gives 1.
  plan.area_ratio = ch.early_row.area > 0 && ch.late_area > 0
                        ? static_cast<double>(ch.early_row.area) / ch.late_area
                        : 1.0;
  return {};
}

// The merged channel's antenna row: the early channel's with the merge's name.
void store_antenna_row(db::Database& db, const survey::ChannelDefinition& c) {
  // Blank units take the survey default. Other blank texts are stored as one space.
  const std::string units = trim(c.units).empty() ? std::string(survey::kDefaultUnits) : c.units;
  auto text = [](const std::string& s) { return trim(s).empty() ? std::string(" ") : s; };
  std::vector<db::Value> values{
      db::Value(c.name),          db::Value(text(c.device)),   db::Value(text(c.component)),
      db::Value(text(units)),     db::Value(c.side),           db::Value(c.area),
      db::Value(c.gain),          db::Value(c.offset_x),       db::Value(c.offset_y),
      db::Value(c.antenna_delay), db::Value(c.alias_delay),    db::Value(c.tx_frequency),
      db::Value(c.tx_side_x),     db::Value(c.tx_side_y),      db::Value(static_cast<long long>(c.tx_turns)),
      db::Value(c.tx_delay)};
  // The first row with the merged name is overwritten. Otherwise a new row takes MAX(ID) + 1.
  const db::Value existing = db.scalar(
      "SELECT ID FROM [Antenna Data Table] WHERE SurveyAntName = ? ORDER BY ID", {c.name});
  if (existing.is_null()) {
    // ID is bound last in both statements, matching the last placeholder of the INSERT and the
    // WHERE of the UPDATE.
    values.emplace_back(db.scalar("SELECT MAX(ID) AS Max FROM [Antenna Data Table]").as_int() + 1);
  } else {
    values.push_back(existing);
  }
  db.execute(existing.is_null()
                 ? "INSERT INTO [Antenna Data Table] (SurveyAntName, SurveyAntDevice, "
                   "SurveyAntComponent, SurveyAntUnits, SurveyAntSide, SurveyAntArea, "
                   "SurveyAntGain, SurveyAntOffsetX, SurveyAntOffsetY, SurveyAntDelay, "
                   "SurveyAntAliasDelay, SurveyAntTxFreq, SurveyAntTxSideX, SurveyAntTxSideY, "
                   "SurveyAntTxTurns, SurveyAntTxDelay, ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
                   "?, ?, ?, ?, ?, ?, ?, ?)"
                 : "UPDATE [Antenna Data Table] SET SurveyAntName = ?, SurveyAntDevice = ?, "
                   "SurveyAntComponent = ?, SurveyAntUnits = ?, SurveyAntSide = ?, "
                   "SurveyAntArea = ?, SurveyAntGain = ?, SurveyAntOffsetX = ?, "
                   "SurveyAntOffsetY = ?, SurveyAntDelay = ?, SurveyAntAliasDelay = ?, "
                   "SurveyAntTxFreq = ?, SurveyAntTxSideX = ?, SurveyAntTxSideY = ?, "
                   "SurveyAntTxTurns = ?, SurveyAntTxDelay = ? WHERE ID = ?",
             values);
}

// Writes one merged reading: over `existing` (a reading ID) when there is one, else as a new
// row with `next_id`.
void store_merged_reading(db::Database& db, std::string_view name, const review::StationRow& st,
                          float tx, float rx, const MergedStation& m, const std::string& now,
                          const db::Value& existing, long long& next_id) {
  // The bound values are the same, in the same order, for the INSERT and the UPDATE. Gain '000'
  // reads back as factor 1, and the errors go into the second words.
  const db::Value id = existing.is_null() ? db::Value(next_id) : existing;
  db.execute(existing.is_null()
                 ? "INSERT INTO [Readings Data Table] (HeaderID, ReadingID, BlockNumber, "
                   "RawChannel, FieldMask, Mask_A, Mask_B, Mask_U, Mask_UA, Mask_UB, "
                   "ReadingDateTime, SurveyLine, Station, TxID, RxID, TransmitterCurrent, "
                   "NumberCycles, ReadingVoltage, ReadingFrequency, SelfPotential, "
                   "ContactResistance, ReadingDataType, Gain, Attenuator, Filter, "
                   "SoftwareVersion, DataMultiplier, DataBinary, ID) VALUES (0, 0, 0, 0, 'RAW', "
                   "'RAW', 'RAW', '    ', '    ', '    ', ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, ?, "
                   "'000', ' ', ' ', ' ', 1, ?, ?)"
                 : "UPDATE [Readings Data Table] SET HeaderID = 0, ReadingID = 0, BlockNumber = "
                   "0, RawChannel = 0, FieldMask = 'RAW', Mask_A = 'RAW', Mask_B = 'RAW', Mask_U "
                   "= '    ', Mask_UA = '    ', Mask_UB = '    ', ReadingDateTime = ?, "
                   "SurveyLine = ?, Station = ?, TxID = ?, RxID = ?, TransmitterCurrent = ?, "
                   "NumberCycles = 0, ReadingVoltage = 0, ReadingFrequency = 0, SelfPotential = "
                   "0, ContactResistance = 0, ReadingDataType = ?, Gain = '000', Attenuator = "
                   "' ', Filter = ' ', SoftwareVersion = ' ', DataMultiplier = 1, DataBinary = "
                   "? WHERE ID = ?",
             {db::Value(now), db::Value(st.line), db::Value(st.position), db::Value(tx),
              db::Value(rx), db::Value(m.current), db::Value(std::string(name)),
              db::Value(db::encode_data_binary(m.values, m.errors)), id});
  // next_id advances only after an insert succeeds, so a failed insert does not use up an ID.
  if (existing.is_null()) ++next_id;
}

// The merged channel's windows: technique 3 the early windows before the switch time and the
// late ones from it; techniques 1 and 2 the early windows before the switch window and the late
// ones from it. A window the early channel does not have takes the late window of its number.
survey::TimeWindows merged_windows(const MergePlan& plan, const Channels& ch, int k) {
  // k is the switch window of techniques 1 and 2. The threshold technique passes the averaged
  // crossing.
  survey::TimeWindows out;
  if (plan.technique == kMergeAtTime) {
    out.assign(ch.early_windows.begin(), ch.early_windows.begin() + (plan.time_early - 1));
    out.insert(out.end(), ch.late_windows.begin() + (plan.time_late - 1), ch.late_windows.end());
    return out;
  }
  for (int j = 1; j <= plan.merged_windows; ++j) {
    // Example: k 3 with 5 early and 8 late windows gives early windows 1 and 2 and late windows 3
    // to 8. The count always equals the late windows.
    const bool early = j < k && j <= plan.early_windows;
    out.push_back(early ? ch.early_windows[static_cast<std::size_t>(j - 1)]
                        : ch.late_windows[static_cast<std::size_t>(j - 1)]);
  }
  return out;
}

// One database error of a run: shown in interactive mode, kept in the result. False when the
// engine has rolled the run's transaction back, which ends the run.
bool note_error(db::Database& db, MergeMode mode, Interaction& ui, MergeRunResult& result,
                const std::string& prefix, const db::EngineError& e) {
  // The error is always recorded, but only shown in interactive mode. Callers continue only while
  // the transaction is still open.
  result.database_errors.push_back(prefix + e.description());
  if (mode == MergeMode::Interactive) ui.message(prefix + e.description());
  return db.in_transaction();
}

// The stations a run walks and what it writes at each.
struct Walk {
  std::vector<review::StationRow> stations;
  SourceReadings early;
  SourceReadings late;
  // One entry per station, in the order of stations.
  std::vector<db::Value> existing;  // merged reading to overwrite per station, Null when none
  // Duplicate merged readings beyond the first of a station. They are deleted before the walk
  // writes.
  std::vector<long long> extra;     // further merged readings of a station, removed
};

MergeRunResult run_walk(db::Database& db, const MergeDefinition& d, MergeMode mode,
                        std::string_view late_name, const MergePlan& plan, Walk& w,
                        Interaction& ui) {
  MergeRunResult result;
  const bool log = mode == MergeMode::Interactive;
  // IDs for new readings start here and are shared by every insert of the run. All readings of a
  // run carry the same timestamp.
  long long next_id = db.next_id("Readings Data Table");
  const std::string now = to_iso(now_local());
  ReduceWork work;
  ReducedChannel early;
  ReducedChannel late;
  long long tally_sum = 0;
  std::string previous_line;
  for (const long long id : w.extra) {
    // A failed delete is recorded. The run goes on while the transaction stays open.
    try {
      db.execute("DELETE * FROM [Readings Data Table] WHERE ID = ?", {id});
    } catch (const db::EngineError& e) {
      if (!note_error(db, mode, ui, result, kReadingError, e)) {
        result.problem = kReadingError + e.description();
        return result;
      }
    }
  }
  for (std::size_t s = 0; s < w.stations.size(); ++s) {
    const review::StationRow& st = w.stations[s];
    if (log) {
      // A line header is logged for the first station and whenever the line changes, ignoring case
      // and trailing blanks.
      if (s == 0 || !equals_ignore_case(rtrim(st.line), rtrim(previous_line))) {
        ui.log_line("Processing line : " + trim(st.line));
      }
      ui.log_line("Processing station : " + general_number(st.position));
    }
    previous_line = st.line;
    // Both reductions share one set of work buffers. This relies on reduce_station clearing them
    // on each call.
    reduce_station(w.early, s, plan.method, work, early);
    reduce_station(w.late, s, plan.method, work, late);
    const MergedStation m = merge_reduced(plan, early, late);
    // Only the threshold technique sets a crossing, so only it adds to the tally.
    if (m.crossing > 0) {
      ++result.tallied;
      tally_sum += m.crossing;
    }
    if (log && m.merged) {
      ui.log_line("Merged at : " + general_number(m.switch_early) + " Ratio : " +
                  general_number(m.ratio));
    }
    // The reading is filed under this station whichever channel gives its identities.
    float tx = st.position;
    float rx = st.position;
    if (const auto* r = first_reading(w.early, s)) {
      tx = r->tx;
      rx = r->rx;
    } else if (const auto* r2 = first_reading(w.late, s)) {
      tx = r2->tx;
      rx = r2->rx;
    }
    try {
      store_merged_reading(db, d.name, st, tx, rx, m, now, w.existing[s], next_id);
      // written counts only stores that succeeded. stations counts every station walked.
      ++result.written;
    } catch (const db::EngineError& e) {
      if (!note_error(db, mode, ui, result, kReadingError, e)) {
        result.problem = kReadingError + e.description();
        return result;
      }
    }
    if (log) {
      const std::string where = trim(st.line) + " at station " + format_fixed(st.position, 0) +
                                " for channel " + std::string(late_name);
      // These notes are about the late channel only. A missing early channel is not logged.
      if (late.readings == 0) {
        ui.log_line("No data on line " + where);
      } else if (late.accepted == 0) {
        ui.log_line("No valid repeats on line " + where);
      }
    }
    ++result.stations;
  }
  if (plan.technique == kMergeAtWindow) {
    result.switch_window = plan.switch_window;
  } else if (plan.technique == kMergeAtThreshold) {
    // The reported switch window is the truncated mean of the crossings. Example: crossings 4, 5
    // and 5 give 14 / 3 = 4. With no crossing the plan's window is reported.
    result.switch_window = result.tallied > 0 ? static_cast<int>(tally_sum / result.tallied)
                                              : plan.switch_window;
  }
  result.completed = true;
  return result;
}

// A run replaces every reading filed under the merge's name: a name that is not a merged
// channel's, or that names one of its own inputs, would overwrite measured data. Stored
// definitions are checked as the panel checks new ones.
std::string stored_name_problem(const std::string& name, const std::string& early,
                                const std::string& late) {
  // Example: "Merged A" passes the prefix check. "Merge" or "XMerged" fails, and a name shorter
  // than six characters is compared as it is.
  const std::string n = trim(name);
  if (n.empty()) return "No name for the merged channel has been defined";
  if (to_upper(n.substr(0, 6)) != "MERGED") {
    return "The name for the merged channel must start with the keyword \"Merged\" ";
  }
  if (std::optional<std::string> problem = merge_name_problem(n)) return *problem;
  // Compared ignoring case with the already trimmed channel names.
  if (equals_ignore_case(n, early) || equals_ignore_case(n, late)) {
    return "The name for the merged channel must differ from the early and late time channels";
  }
  return {};
}

// The merged readings already stored under the merge's name, per station.
void find_existing(db::Database& db, std::string_view name, std::string_view coordinate,
                   const std::unordered_map<long long, int>& station_index, Walk& w) {
  // Every station starts with Null, meaning a new row will be inserted.
  w.existing.assign(w.stations.size(), db::Value());
  db::Recordset rs = db.open_recordset(
      "SELECT s.ID AS StationRow, r.ID FROM [Station Data Table] AS s INNER JOIN [Readings Data "
      "Table] AS r ON " + review::station_join_condition(coordinate, "r", "s") +
          " WHERE r.ReadingDataType = ? ORDER BY s.ID, r.ID",
      db::RecordsetKind::Snapshot, {std::string(name)});
  // With rows ordered by station row ID and then reading ID, the lowest reading ID of a station is
  // the one overwritten.
  for (; !rs.eof(); rs.move_next()) {
    const auto it = station_index.find(rs.field("StationRow").as_int());
    if (it == station_index.end()) continue;
    db::Value& slot = w.existing[static_cast<std::size_t>(it->second)];
    if (slot.is_null()) {
      slot = db::Value(rs.field("ID").as_int());
    } else {
      w.extra.push_back(rs.field("ID").as_int());
    }
  }
}

}  // namespace

// Each digit d from 1 to 9 multiplies by 2^d. '0' and any non-digit contribute 1. Example: "012"
// gives 2 · 4 = 8, and "000" gives 1.
double gain_factor(std::string_view gain) {
  double f = 1.0;
  for (const char c : gain) {
    if (c == '0') continue;
    const int d = c >= '1' && c <= '9' ? c - '0' : 0;
    f *= std::ldexp(1.0, d);
  }
  return f;
}

// Joins two reduced channels into merged_windows values. The early channel supplies windows before
// the switch and the scaled late channel supplies the rest. When either channel has no accepted
// data, every window is blank and merged stays false, though current is still set from the side
// that has data.
MergedStation merge_reduced(const MergePlan& plan, const ReducedChannel& early,
                            const ReducedChannel& late) {
  MergedStation m;
  const auto n = static_cast<std::size_t>(plan.merged_windows);
  m.values.assign(n, kBlank);
  m.errors.assign(n, kBlank);
  if (early.has_data() && late.has_data()) {
    // The current is the mean of the two when both have data. Otherwise it is the current of the
    // one that has data.
    m.current = (early.current + late.current) / 2.0;
  } else if (early.has_data()) {
    m.current = early.current;
  } else if (late.has_data()) {
    m.current = late.current;
  }
  if (!early.has_data() || !late.has_data()) return m;
  m.merged = true;

  int ke = 1;
  int kl = 1;
  bool area_only = false;
  if (plan.technique == kMergeAtTime) {
    ke = plan.time_early;
    kl = plan.time_late;
  } else if (plan.technique == kMergeAtWindow) {
    ke = kl = plan.switch_window;
  } else {
    // Scans the late channel from its last window down, looking for the last window whose |value ·
    // gain factor · merged current| exceeds the threshold. Example: values 10, 5, 1, 0.2 with
    // factor 1, current 2 and threshold 1.5 fail at window 4 (0.4) and pass at window 3 (2), so
    // the late data starts at window 4.
    int crossing = 0;
    for (int w = static_cast<int>(late.values.size()); w >= 1; --w) {
      const float v = late.values[static_cast<std::size_t>(w - 1)];
      if (is_present(v) && std::fabs(v * late.gain_factor * m.current) > plan.threshold) {
        crossing = w;
        break;
      }
    }
    if (crossing > 0) {
      ke = kl = crossing + 1;
      m.crossing = ke;
    } else {
      // No window reaches the threshold: the whole late channel, scaled by the areas.
      ke = kl = 1;
      area_only = true;
    }
  }
  // A zero switch_early marks a merge made from the area ratio alone.
  m.switch_early = area_only ? 0 : ke;

  m.ratio = plan.area_ratio;
  const float e = at(early.values, ke);
  const float l = at(late.values, kl);
  // Blank values (-1e32) are never positive, so a blank at either switch window keeps the area
  // ratio. Example: early 4 and late 2 give a ratio of 2.
  if (plan.data_ratio && !area_only && e > 0 && l > 0) m.ratio = std::fabs(e / l);

  // Merged window i below ke takes early window i. From ke on it takes late window i + kl - ke.
  // Example: ke 3 and kl 2 map merged window 3 to late window 2. Blanks are not scaled.
  for (int i = 1; i <= plan.merged_windows; ++i) {
    const auto slot = static_cast<std::size_t>(i - 1);
    if (i < ke) {
      m.values[slot] = at(early.values, i);
      m.errors[slot] = at(early.errors, i);
    } else {
      const int j = i + kl - ke;
      const float v = at(late.values, j);
      const float s = at(late.errors, j);
      m.values[slot] = is_present(v) ? static_cast<float>(v * m.ratio) : kBlank;
      m.errors[slot] = is_present(s) ? static_cast<float>(s * m.ratio) : kBlank;
    }
  }
  return m;
}

MergeRunResult run_channel_merge(db::Database& db, MergeDefinition& current, MergeMode mode,
                                 std::string_view early_name, std::string_view late_name,
                                 std::string_view coordinate, Interaction& ui) {
  const bool interactive = mode == MergeMode::Interactive;
  MergeRunResult result;
  if (interactive) ui.log_line("Starting merge");
  const std::string early = trim(early_name);
  const std::string late = trim(late_name);
  Channels ch;
  MergePlan plan;
  // Sets the problem, shows it in interactive mode, and returns a copy of the result so far.
  auto refuse = [&](std::string text) {
    result.problem = std::move(text);
    if (interactive) ui.message(result.problem);
    return result;
  };
  // Nothing is written under a name that cannot be a channel, nor with nothing to reduce by.
  if (std::string why = stored_name_problem(current.name, early, late); !why.empty()) {
    return refuse(why);
  }
  if (std::string why = prepare(db, current, early, late, ch, plan); !why.empty()) {
    return refuse(why);
  }
  // Method code 0 means no reduction was chosen, and the run is refused.
  if (plan.method == 0) return refuse("No data reduction method has been selected");

  Walk w;
  std::unordered_map<long long, int> station_index;
  // Load failures happen before the transaction and end the run as a refusal.
  try {
    w.stations = review::load_station_rows(db);
    for (std::size_t s = 0; s < w.stations.size(); ++s) {
      station_index.emplace(w.stations[s].id, static_cast<int>(s));
    }
    w.early = load_all(db, early, plan.early_windows, coordinate, station_index, w.stations.size());
    w.late = load_all(db, late, plan.late_windows, coordinate, station_index, w.stations.size());
    find_existing(db, current.name, coordinate, station_index, w);
  } catch (const db::EngineError& e) {
    result.database_errors.push_back("An error occurred while reading the data to merge: " +
                                     e.description());
    return refuse(result.database_errors.back());
  }

  // The definition, antenna row, readings and windows are written in one transaction. Only
  // interactive runs store the definition, the antenna row and the windows; silent runs write
  // readings only.
  try {
    db::Transaction tx(db);
    if (interactive) {
      try {
        store_merge_definition(db, current);
      } catch (const db::EngineError& e) {
        if (!note_error(db, mode, ui, result, "An error occurred while storing the Merge defintions: ", e)) {
          result.problem = result.database_errors.back();
          return result;
        }
      }
      survey::ChannelDefinition merged = ch.early_row;
      merged.name = current.name;
      try {
        store_antenna_row(db, merged);
        result.merged_channel = merged;
      } catch (const db::EngineError& e) {
        if (!note_error(db, mode, ui, result,
                        "An error occurred while storing the channel defintions for the merged "
                        "data: ",
                        e)) {
          result.problem = result.database_errors.back();
          return result;
        }
      }
    }
    // The walk's result replaces result. Errors recorded before the walk are put in front of the
    // walk's errors, and the stored antenna row is carried over.
    MergeRunResult walked = run_walk(db, current, mode, late, plan, w, ui);
    walked.database_errors.insert(walked.database_errors.begin(), result.database_errors.begin(),
                                  result.database_errors.end());
    walked.merged_channel = result.merged_channel;
    result = std::move(walked);
    // An incomplete walk returns without committing.
    if (!result.completed) return result;
    if (interactive) {
      if (plan.technique == kMergeAtThreshold && result.tallied > 0) {
        // Only a threshold merge that found crossings writes its averaged switch window back into
        // current.info[3].
        current.info[3] = std::to_string(result.switch_window);
      }
      result.windows = merged_windows(plan, ch, result.switch_window);
      bool write = true;
      bool changes_pending = false;
      // A failed window store is recorded. The run ends without committing only when the
      // transaction has closed.
      if (!survey::store_windows(db, current.name, write, result.windows, changes_pending, ui)) {
        result.database_errors.push_back("An error occurred while creating a delay time for the "
                                         "channel : " + current.name);
        if (!db.in_transaction()) {
          result.completed = false;
          result.problem = result.database_errors.back();
          return result;
        }
      }
    }
    tx.commit();
  } catch (const db::EngineError& e) {
    // Any engine error thrown outside the inner handlers marks the whole run as not completed.
    result.completed = false;
    result.problem = kReadingError + e.description();
    result.database_errors.push_back(result.problem);
    if (interactive) ui.message(result.problem);
  }
  return result;
}

MergeRunResult merge_station(db::Database& db, const MergeDefinition& d, MergeMode mode,
                             std::string_view line, float station, std::string_view coordinate,
                             Interaction& ui) {
  MergeRunResult result;
  const std::string early = trim(d.early());
  const std::string late = trim(d.late());
  Channels ch;
  MergePlan plan;
  // The same checks as run_channel_merge, but refusals are returned without a message.
  if (std::string why = stored_name_problem(d.name, early, late); !why.empty()) {
    result.problem = why;
    return result;
  }
  if (std::string why = prepare(db, d, early, late, ch, plan); !why.empty()) {
    result.problem = why;
    return result;
  }
  if (plan.method == 0) {
    result.problem = "No data reduction method has been selected";
    return result;
  }
  try {
    // The station row of this position, so that the reading is filed as the run files it.
    Walk w;
    std::vector<db::Value> params{db::Value(std::string(line)), db::Value(station)};
    db::Recordset rs = db.open_recordset(
        "SELECT ID, SurveyLine, Station FROM [Station Data Table] WHERE SurveyLine = ? AND "
        "Station = ? ORDER BY ID",
        db::RecordsetKind::Snapshot, params);
    // When no station row matches, the reading is still filed under the given line and position,
    // with station row ID 0.
    review::StationRow row{0, std::string(line), station};
    if (!rs.eof()) {
      row = {rs.field("ID").as_int(), rs.field("SurveyLine").as_text(),
             rs.field("Station").as_float()};
    }
    w.stations = {row};
    // Readings are matched by the coordinate's station condition rather than by the station-row
    // join of a full run.
    w.early = load_station(db, early, plan.early_windows, coordinate, row.line, row.position);
    w.late = load_station(db, late, plan.late_windows, coordinate, row.line, row.position);
    std::vector<db::Value> match = review::station_match_values(row.line, row.position);
    match.emplace_back(d.name);
    db::Recordset existing = db.open_recordset(
        "SELECT ID FROM [Readings Data Table] WHERE " + review::station_match_condition(coordinate) +
            " AND ReadingDataType = ? ORDER BY ID",
        db::RecordsetKind::Snapshot, match);
    // As in find_existing: the first merged reading by ID is overwritten and any others are
    // deleted.
    w.existing = {db::Value()};
    for (; !existing.eof(); existing.move_next()) {
      if (w.existing[0].is_null()) {
        w.existing[0] = db::Value(existing.field("ID").as_int());
      } else {
        w.extra.push_back(existing.field("ID").as_int());
      }
    }
    db::Transaction tx(db);
    result = run_walk(db, d, mode, late, plan, w, ui);
    // The transaction is committed only when the walk completes.
    if (result.completed) tx.commit();
  } catch (const db::EngineError& e) {
    result.completed = false;
    result.problem = kReadingError + e.description();
    result.database_errors.push_back(result.problem);
    if (mode == MergeMode::Interactive) ui.message(result.problem);
  }
  return result;
}

RerunReport rerun_merges(db::Database& db, std::string_view coordinate, Interaction& log) {
  RerunReport report;
  std::vector<StoredMerge> stored;
  try {
    // When the definitions cannot be loaded, nothing is run and one database error is counted.
    stored = load_merge_definitions(db);
  } catch (const db::EngineError& e) {
    log.log_line("The merges could not be re-run: " + e.description());
    ++report.database_errors;
    return report;
  }
  for (StoredMerge& m : stored) {
    // Stored definitions not marked runnable are skipped and not counted.
    if (!m.runnable) continue;
    ++report.merges;
    MergeDefinition d = m.definition;
    // Each merge runs silently with its own channel names, on a copy of the stored definition.
    const MergeRunResult r =
        run_channel_merge(db, d, MergeMode::Silent, d.early(), d.late(), coordinate, log);
    for (const std::string& e : r.database_errors) {
      log.log_line("Merge " + d.name + ": " + e);
    }
    report.database_errors += static_cast<int>(r.database_errors.size());
    // A run that stopped without any database error was stopped by a check, and is counted as
    // refused.
    if (!r.completed && r.database_errors.empty()) {
      ++report.refused;
    }
  }
  return report;
}

}  // namespace veldar::processing
