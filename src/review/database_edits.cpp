/*
 * Applies the database browser's edits to sets of readings identified by their IDs: deleting,
 * scaling, enabling, moving between channels, renaming channels, and changing line, station and
 * transmitter current. Each public edit first removes duplicate IDs, checks its input, and then
 * runs its writes through guarded_edit inside one transaction. The writes go through
 * execute_by_ids and select_by_ids, which send the IDs in fixed-size padded chunks. After a
 * successful edit, the flags in BrowserChanges are set and keep_cache either updates the loaded
 * channel cache in place or marks it stale. finish_browser_edits later reads those flags to run
 * the clean-up, the thresholds and the station-table rebuild.
 */
#include "review/database_edits.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_set>

#include "common/null_values.hpp"
#include "common/numbers.hpp"
#include "common/text.hpp"
#include "database/data_binary.hpp"
#include "database/engine_error.hpp"
#include "database/recordset.hpp"
#include "review/channel_rename.hpp"
#include "review/line_edit.hpp"
#include "review/reduction.hpp"
#include "survey/channel_definition.hpp"

namespace veldar::review {
namespace {

// IDs go to the engine in fixed-size lists, the last one padded with a repeated ID, so every
// chunk runs the same prepared statement.
constexpr std::size_t kChunk = 500;

// Sorts the IDs and removes duplicates, so a reading picked twice is written once and the row
// counts and cache checks see it once. An empty span gives an empty vector.
std::vector<long long> distinct(std::span<const long long> ids) {
  std::vector<long long> v(ids.begin(), ids.end());
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

// Builds the " ID IN (?,?,…)" tail once, with kChunk placeholders. The leading space lets it
// follow a head that ends in "WHERE".
const std::string& id_list_sql() {
  static const std::string list = [] {
    std::string s = " ID IN (?";
    for (std::size_t i = 1; i < kChunk; ++i) s += ",?";
    return s + ")";
  }();
  return list;
}

// Calls `run(params)` for each chunk of `ids`: `lead` values first, then the chunk's IDs for
// id_list_sql().
void for_chunks(std::span<const long long> ids, const std::vector<db::Value>& lead,
                const std::function<void(const std::vector<db::Value>&)>& run) {
  // With no IDs the loop body never runs, so no statement is sent and ids.size() - 1 is never
  // evaluated on an empty span.
  std::vector<db::Value> params;
  for (std::size_t at = 0; at < ids.size(); at += kChunk) {
    params = lead;
    for (std::size_t k = 0; k < kChunk; ++k) {
      // Pads a short last chunk with its final ID. For example, 1203 IDs give chunks starting at
      // 0, 500 and 1000; the third holds IDs 1000 to 1202, and its remaining 297 slots all repeat
      // ids[1202].
      params.emplace_back(ids[std::min(at + k, ids.size() - 1)]);
    }
    run(params);
  }
}

// Runs an UPDATE or DELETE whose text ends in "WHERE" over the IDs; the rows it changed.
long long execute_by_ids(db::Database& db, const std::string& head, std::span<const long long> ids,
                         const std::vector<db::Value>& lead = {}) {
  long long rows = 0;
  // A repeated ID in the list matches the same row again, so the padding never adds to
  // rows_affected.
  const std::string sql = head + id_list_sql();
  for_chunks(ids, lead, [&](const std::vector<db::Value>& p) {
    db.execute(sql, p);
    // Adds up the rows of every chunk, so the total is the number of distinct readings the
    // statement touched.
    rows += db.rows_affected();
  });
  return rows;
}

// Reads the rows of a SELECT whose text ends in "WHERE" over the IDs.
void select_by_ids(db::Database& db, const std::string& head, std::span<const long long> ids,
                   const std::function<void(const db::Recordset&)>& row) {
  const std::string sql = head + id_list_sql();
  // The padding repeats an ID of the same list, so each row comes once.
  for_chunks(ids, {}, [&](const std::vector<db::Value>& p) {
    db::Recordset rs = db.open_recordset(sql, db::RecordsetKind::Snapshot, p);
    for (; !rs.eof(); rs.move_next()) row(rs);
  });
}

// Counts the readings whose channel is a merged one. The edits that only apply to raw channels
// refuse the whole set when this is above zero.
long long count_merged(db::Database& db, std::span<const long long> ids) {
  long long n = 0;
  select_by_ids(db, "SELECT ID, ReadingDataType FROM [Readings Data Table] WHERE", ids,
                [&](const db::Recordset& rs) {
                  if (survey::is_merged_name(rs.field_at(1).as_text())) ++n;
                });
  return n;
}

// Runs an edit in one transaction and turns an engine error into its message.
template <typename F>
EditResult guarded_edit(EditContext& ctx, F&& edit) {
  try {
    // When the edit returns not done or throws, the transaction is never committed. So a refusal
    // found inside the edit, after some rows were read or written, leaves the database as it was.
    db::Transaction tx(ctx.db);
    EditResult r = edit();
    if (r.done) tx.commit();
    // database_changed is set only after a commit, which lets finish_browser_edits skip all
    // closing work when every edit was refused.
    if (r.done) ctx.changes.database_changed = true;
    return r;
  } catch (const db::EngineError& e) {
    ctx.ui.message("An error occurred while editing the database: " + e.description());
    // A failed edit returns the default EditResult (not done, 0 readings), the same as a refusal.
    return {};
  }
}

// Keeps the channel cache in step with edited readings: `in_place` changes cache reading i as
// the database was changed; without it the cache is marked stale when it holds any of them.
void keep_cache(EditContext& ctx, std::span<const long long> ids,
                const std::function<void(std::size_t)>& in_place = {}) {
  ChannelCache* cache = ctx.cache;
  // A missing cache, or one already stale, needs nothing more; it will be reloaded anyway.
  if (cache == nullptr || cache->stale()) return;
  const std::unordered_set<long long> edited(ids.begin(), ids.end());
  for (std::size_t i = 0; i < cache->size(); ++i) {
    if (!edited.contains(cache->reading(i).id)) continue;
    // Without an in-place update, a single edited reading in the cache is enough to mark it stale,
    // and the scan stops there.
    if (!in_place) {
      cache->mark_stale();
      return;
    }
    in_place(i);
  }
}

// Cuts the code to four characters and pads it with blanks, so "RAW" becomes "RAW " and "" becomes
// four blanks.
std::string four(std::string_view code) {
  std::string s(code.substr(0, 4));
  s.resize(4, ' ');
  return s;
}

// The completion messages of the pop-up actions 1 to 6.
const char* completion_message(NodeAction a) {
  switch (a) {
    case NodeAction::Delete: return "The specified data has been deleted";
    case NodeAction::Invert: return "The specified data has been inverted";
    case NodeAction::Scale: return "The specified data has been scaled";
    case NodeAction::ResetScale: return "The data scaling for the specified data has been reset";
    case NodeAction::TurnOn: return "The specified data has been enabled";
    case NodeAction::TurnOff: return "The specified data has been disabled";
    // Renaming has no completion message here, so it falls through to the empty string.
    case NodeAction::RenameChannel: break;
  }
  return "";
}

std::optional<std::string> checked_line(Interaction& ui, std::string_view text) {
  // The trimmed text is what gets stored, so " L10 " is saved as "L10".
  const std::string line = trim(text);
  if (line.empty()) {
    ui.message("The line number cannot be blank");
    return std::nullopt;
  }
  // The length is checked after trimming, so surrounding blanks don't count against the limit.
  if (line.size() > kMaxLineNumber) {
    ui.message("You cannot use a line number with more than 16 characters");
    return std::nullopt;
  }
  return line;
}

std::optional<double> checked_station(Interaction& ui, std::string_view text) {
  // Any number parse_number accepts is taken; unlike the current, the station has no range check.
  const auto v = parse_number(trim(text));
  if (!v) ui.message("The station number must be numeric");
  return v;
}

std::optional<double> checked_current(Interaction& ui, std::string_view text) {
  const auto v = parse_number(trim(text));
  if (!v) {
    ui.message("The Transmitter Current must be numeric");
    return std::nullopt;
  }
  // Zero is refused before the sign check so that it gets its own message.
  if (*v == 0.0) {
    ui.message("The Transmitter Current must be non-zero");
    return std::nullopt;
  }
  // Values are stored per ampere; a negative current would turn them over.
  if (*v < 0.0) {
    ui.message("The transmitter current must be positive");
    return std::nullopt;
  }
  return v;
}

// The distinct lines (trimmed) of the readings.
std::vector<std::string> lines_of(db::Database& db, std::span<const long long> ids) {
  std::vector<std::string> lines;
  select_by_ids(db, "SELECT ID, SurveyLine FROM [Readings Data Table] WHERE", ids,
                [&](const db::Recordset& rs) {
                  const std::string l = trim(rs.field_at(1).as_text());
                  // Compares without regard to case, so "L1" and "l1" count as one line and the
                  // first spelling read is kept.
                  if (std::none_of(lines.begin(), lines.end(),
                                   [&](const std::string& x) { return equals_ignore_case(x, l); }))
                    lines.push_back(l);
                });
  return lines;
}

// Lines left without readings lose their [Line List Table] row.
void drop_empty_lines(db::Database& db, const std::vector<std::string>& lines) {
  for (const std::string& l : lines) {
    // A null scalar means no reading is still on the line, so only then is its [Line List Table]
    // row removed.
    if (db.scalar("SELECT ID FROM [Readings Data Table] WHERE SurveyLine = ?", {l}).is_null()) {
      db.execute("DELETE * FROM [Line List Table] WHERE Line = ?", {l});
    }
  }
}

// Writes a checked line inside the edit's transaction. A new line takes the operator, job and
// EPROM of the readings' former line.
long long write_line(db::Database& db, std::span<const long long> ids, const std::string& line) {
  // The former lines have to be read before the UPDATE; afterwards every reading would report the
  // new line.
  const std::vector<std::string> former = lines_of(db, ids);
  const long long rows =
      execute_by_ids(db, "UPDATE [Readings Data Table] SET SurveyLine = ? WHERE", ids, {line});
  if (db.scalar("SELECT ID FROM [Line List Table] WHERE Line = ?", {line}).is_null()) {
    // Three nulls for the case where no former line or no row of it is found; the new row then has
    // empty MachineEPROM, Operator and JobNumber.
    std::vector<db::Value> from = {db::Value(), db::Value(), db::Value()};
    if (!former.empty()) {
      db::Recordset rs = db.open_recordset(
          "SELECT MachineEPROM, Operator, JobNumber FROM [Line List Table] WHERE Line = ?",
          db::RecordsetKind::Snapshot, {former.front()});
      if (!rs.eof()) from = {rs.field_at(0), rs.field_at(1), rs.field_at(2)};
    }
    // The new row's ID comes from db.next_id for that table, so the insert does not rely on the
    // engine to number it.
    db.execute("INSERT INTO [Line List Table] (ID, Line, MachineEPROM, Operator, JobNumber) "
               "VALUES (?, ?, ?, ?, ?)",
               {db.next_id("Line List Table"), line, from[0], from[1], from[2]});
  }
  // Runs after the update, so a former line that now has no readings loses its row. A former line
  // that equals the new one still has readings and is kept.
  drop_empty_lines(db, former);
  return rows;
}

// Example: with Station 100, RxID 100 and TxID 90, setting station 105 gives RxID 105, TxID 90 and
// Station 105. A receiver or transmitter ID that differed from the station is left as it was.
long long write_station(db::Database& db, std::span<const long long> ids, double station) {
  // SET reads the old Station in every expression.
  return execute_by_ids(db,
                        "UPDATE [Readings Data Table] SET RxID = CASE WHEN RxID = Station THEN ? "
                        "ELSE RxID END, TxID = CASE WHEN TxID = Station THEN ? ELSE TxID END, "
                        "Station = ? WHERE",
                        ids, {station, station, station});
}

}  // namespace

// The window values are multiplied by old / new current. With TransmitterCurrent 2 and a new
// current of 4, each present value is multiplied by 0.5. A stored current that is Null or not
// above zero gives factor 1, so the values keep their size.
long long write_current(db::Database& db, std::span<const long long> ids_in, double current) {
  const std::vector<long long> ids = distinct(ids_in);
  return execute_by_ids(
      db,
      "UPDATE [Readings Data Table] SET DataBinary = veldar_scale_windows(DataBinary, CASE WHEN "
      "TransmitterCurrent > 0 THEN TransmitterCurrent / ? ELSE 1 END, 1), TransmitterCurrent = ? "
      "WHERE",
      ids, {current, current});
}

// The three branches differ only in how DataMultiplier and the window errors of merged channels
// are treated. The third argument of veldar_scale_windows is the factor that the merged-channel
// branches give as the error factor.
long long write_scale(db::Database& db, std::span<const long long> ids_in, double scale) {
  const std::vector<long long> ids = distinct(ids_in);
  // Reset. With DataMultiplier 2, the values and a merged reading's errors are multiplied by 0.5
  // and DataMultiplier becomes 1. When DataMultiplier is Null or 0, the ABS test fails and the
  // factor is 1.
  if (scale == 0.0) {
    return execute_by_ids(
        db,
        "UPDATE [Readings Data Table] SET DataBinary = veldar_scale_windows(DataBinary, CASE "
        "WHEN ABS(DataMultiplier) > 0 THEN 1.0 / DataMultiplier ELSE 1 END, CASE WHEN "
        "ReadingDataType LIKE '*MERGED*' AND ABS(DataMultiplier) > 0 THEN 1.0 / "
        "ABS(DataMultiplier) ELSE 1 END), DataMultiplier = 1 WHERE",
        ids);
  }
  if (std::fabs(scale) == 1.0) {
    // Errors keep their size when the values are only turned over.
    return execute_by_ids(db,
                          "UPDATE [Readings Data Table] SET DataBinary = "
                          "veldar_scale_windows(DataBinary, ?, 1), DataMultiplier = "
                          "COALESCE(DataMultiplier * ?, ?) WHERE",
                          ids, {scale, scale, scale});
  }
  // A merged reading's errors are multiplied by |scale|. For example, with scale -3 the values are
  // multiplied by -3, the errors by 3, and DataMultiplier 2 becomes -6.
  return execute_by_ids(db,
                        "UPDATE [Readings Data Table] SET DataBinary = "
                        "veldar_scale_windows(DataBinary, ?, CASE WHEN ReadingDataType LIKE "
                        "'*MERGED*' THEN ? ELSE 1 END), DataMultiplier = "
                        "COALESCE(DataMultiplier * ?, ?) WHERE",
                        ids, {scale, std::fabs(scale), scale, scale});
}

EditResult delete_readings(EditContext& ctx, std::span<const long long> ids_in, bool ask) {
  const std::vector<long long> ids = distinct(ids_in);
  // An empty selection returns before any question is asked, so the person is never asked to
  // confirm deleting nothing.
  if (ids.empty()) return {};
  if (ask && ctx.ui.ask_yes_no("Confirm deletion of all data for the current node") != Answer::Yes) {
    ctx.ui.message("Deletion canceled");
    return {};
  }
  EditResult r = guarded_edit(ctx, [&] {
    // The lines are read before the DELETE, since the deleted rows can no longer tell which lines
    // they were on.
    const std::vector<std::string> lines = lines_of(ctx.db, ids);
    const long long n = execute_by_ids(ctx.db, "DELETE * FROM [Readings Data Table] WHERE", ids);
    drop_empty_lines(ctx.db, lines);
    // Done only when at least one row was removed, so IDs that no longer exist neither commit nor
    // set clean_up_due.
    return EditResult{n > 0, n};
  });
  if (r.done) {
    ctx.changes.clean_up_due = true;
    keep_cache(ctx, ids);
  }
  return r;
}

EditResult scale_readings(EditContext& ctx, std::span<const long long> ids_in, double scale) {
  const std::vector<long long> ids = distinct(ids_in);
  // A NaN or infinite scale is dropped silently, before any transaction starts; check_scale is
  // where the message is shown.
  if (ids.empty() || !std::isfinite(scale)) return {};
  EditResult r = guarded_edit(ctx, [&] {
    const long long n = write_scale(ctx.db, ids, scale);
    return EditResult{n > 0, n};
  });
  if (!r.done) return r;
  // A reset divides each reading by its own DataMultiplier, and a merged channel's errors are
  // scaled by |scale|, so in both cases the cached values can't simply be multiplied by one
  // factor.
  if (scale == 0.0 || (ctx.cache != nullptr && ctx.cache->merged())) {
    keep_cache(ctx, ids);  // the factors are the readings' own
  } else {
    keep_cache(ctx, ids, [&](std::size_t i) {
      auto fields = ctx.cache->fields(i);
      for (int w = 1; w <= ctx.cache->window_count(); ++w) {
        float& v = fields[static_cast<std::size_t>(window_field(w))];
        // Only present values are multiplied, so missing-value markers stay missing, which matches
        // the database side.
        if (is_present(v)) v = static_cast<float>(v * scale);
      }
    });
  }
  return r;
}

std::optional<double> check_scale(Interaction& ui, std::string_view text) {
  // A blank answer returns nullopt with no message, the same as a cancelled input box.
  if (trim(text).empty()) return std::nullopt;
  const auto v = parse_number(trim(text));
  if (!v || !std::isfinite(*v)) {
    ui.message("The scale value is invalid");
    return std::nullopt;
  }
  // The limit also means a typed 0 is refused. Scale 0, the reset, comes only from the ResetScale
  // action.
  if (std::fabs(*v) < 1e-8) {
    ui.message("The scale value is too small");
    return std::nullopt;
  }
  return v;
}

std::optional<double> ask_scale(Interaction& ui) {
  const auto typed = ui.input_box("Enter the scale value to use", "Scale Readings", "1");
  // No answer from the input box means the person gave none; nothing is checked or shown.
  if (!typed) return std::nullopt;
  return check_scale(ui, *typed);
}

EditResult set_readings_enabled(EditContext& ctx, std::span<const long long> ids_in, bool on) {
  const std::vector<long long> ids = distinct(ids_in);
  if (ids.empty()) return {};
  // Turning on writes "RAW " to both masks and blanks the override; turning off writes "SKP " to
  // all three.
  const std::string mask = four(on ? "RAW" : "SKP");
  const std::string user = four(on ? "" : "SKP");
  EditResult r = guarded_edit(ctx, [&] {
    const long long n = execute_by_ids(
        ctx.db, "UPDATE [Readings Data Table] SET Mask_A = ?, Mask_B = ?, Mask_UA = ? WHERE", ids,
        {mask, mask, user});
    return EditResult{n > 0, n};
  });
  if (!r.done) return r;
  // masks_edited is set only after a commit, so finish_browser_edits re-applies the thresholds
  // only after a real change.
  ctx.changes.masks_edited = true;
  keep_cache(ctx, ids, [&](std::size_t i) {
    CachedReading& c = ctx.cache->reading(i);
    c.mask_a = mask;
    c.mask_b = mask;
    c.mask_ua = user;
  });
  return r;
}

EditResult set_window_enabled(EditContext& ctx, std::span<const long long> ids_in, int window,
                              bool on) {
  const std::vector<long long> ids = distinct(ids_in);
  // Windows are counted from 1, so window 0 or a negative window returns not done without a
  // message.
  if (ids.empty() || window < 1) return {};
  EditResult r = guarded_edit(ctx, [&]() -> EditResult {
    // The merged-channel check runs inside the transaction, so it reads the same rows that the
    // edit then writes.
    if (count_merged(ctx.db, ids) > 0) {
      ctx.ui.message("You can only turn windows on or off for raw data channels");
      return {};
    }
    std::vector<std::pair<long long, db::Bytes>> changed;
    long long holding = 0;  // readings whose data reaches the window
    const float flag = on ? 0.0f : 1.0f;
    select_by_ids(ctx.db, "SELECT ID, DataBinary FROM [Readings Data Table] WHERE", ids,
                  [&](const db::Recordset& rs) {
                    db::Bytes blob = rs.field_at(1).as_bytes();
                    // The number of windows comes from the blob's size. A reading whose blob is
                    // too short for `window` is skipped and not counted in holding.
                    const std::size_t n = db::data_binary_windows(blob.size());
                    if (static_cast<std::size_t>(window) > n) return;
                    ++holding;
                    db::WindowData d = db::decode_data_binary(blob, n);
                    float& f = d.second[static_cast<std::size_t>(window - 1)];
                    // A window that already has the wanted flag is not rewritten, so changed holds
                    // only real changes and its size is the count returned.
                    if (f == flag) return;
                    f = flag;
                    changed.emplace_back(rs.field_at(0).as_int(), db::encode_data_binary(d));
                  });
    // The new blobs are written only after select_by_ids has finished, so no row is updated while
    // a chunk's recordset is still being read.
    for (auto& [id, blob] : changed) {
      ctx.db.execute("UPDATE [Readings Data Table] SET DataBinary = ? WHERE ID = ?",
                     {std::move(blob), id});
    }
    // Both refusals come after the loop, but in each case changed is empty, so nothing was
    // written; returning not done also leaves the transaction uncommitted.
    if (holding == 0) {
      ctx.ui.message("The readings have no time window " + std::to_string(window));
      return {};
    }
    if (changed.empty()) {
      ctx.ui.message("Time window " + std::to_string(window) + " of the readings is already " +
                     (on ? "on" : "off"));
      return {};
    }
    return {true, static_cast<long long>(changed.size())};
  });
  if (!r.done) return r;
  keep_cache(ctx, ids, [&](std::size_t i) {
    // A cache with fewer windows than `window` has no slot to update, so its entry is left as it
    // is.
    if (window <= ctx.cache->window_count()) {
      ctx.cache->flags(i)[static_cast<std::size_t>(window_field(window))] = on ? 0.0f : 1.0f;
    }
  });
  return r;
}

EditResult move_readings(EditContext& ctx, std::span<const long long> ids_in, std::string_view to_in) {
  const std::vector<long long> ids = distinct(ids_in);
  const std::string to = trim(to_in);
  if (ids.empty() || to.empty()) return {};
  // The name is matched without regard to case, and target then takes the database's own spelling,
  // so the stored ReadingDataType matches the other readings of that channel.
  const std::vector<std::string> channels = database_channel_names(ctx.db);
  const auto known = std::find_if(channels.begin(), channels.end(),
                                  [&](const std::string& c) { return equals_ignore_case(c, to); });
  if (known == channels.end()) {
    ctx.ui.message("The channel name was not located in the database");
    return {};
  }
  const std::string target = *known;
  EditResult r = guarded_edit(ctx, [&]() -> EditResult {
    std::vector<std::string> sources;
    long long already = 0;
    select_by_ids(ctx.db, "SELECT ID, ReadingDataType FROM [Readings Data Table] WHERE", ids,
                  [&](const db::Recordset& rs) {
                    const std::string c = trim(rs.field_at(1).as_text());
                    // Readings already on the target channel are counted but not treated as
                    // sources. So in a mixed selection they pass the checks and are only rewritten
                    // with the same name.
                    if (equals_ignore_case(c, target)) ++already;
                    else if (std::find(sources.begin(), sources.end(), c) == sources.end())
                      sources.push_back(c);
                  });
    if (sources.empty()) {
      if (already > 0) ctx.ui.message("The current reading already has that channel name");
      return {};
    }
    if (survey::is_merged_name(target) ||
        std::any_of(sources.begin(), sources.end(),
                    [](const std::string& c) { return survey::is_merged_name(c); })) {
      ctx.ui.message("You can only move readings of raw data channels");
      return {};
    }
    // Each source channel needs exactly as many windows as the target. The first one that differs
    // is named in the refusal, and nothing is written.
    const int target_windows = db::channel_window_count(ctx.db, target);
    for (const std::string& c : sources) {
      const int n = db::channel_window_count(ctx.db, c);
      if (n != target_windows) {
        ctx.ui.message("The channel " + target + " has " + std::to_string(target_windows) +
                       " time windows and the channel " + c + " has " + std::to_string(n) +
                       ": readings are only moved between channels with the same time windows");
        return {};
      }
    }
    const long long n = execute_by_ids(
        ctx.db, "UPDATE [Readings Data Table] SET ReadingDataType = ? WHERE", ids, {target});
    // The UPDATE touches every ID, so the readings already on the target are subtracted. With 10
    // IDs of which 3 were already there, n is 10 and 7 readings are reported.
    return {n > 0, n - already};
  });
  if (!r.done) return r;
  ctx.changes.clean_up_due = true;
  keep_cache(ctx, ids);
  // keep_cache only looks at readings the cache holds. A cache of the target channel also goes
  // stale, because it now lacks the readings that were moved in.
  if (ctx.cache != nullptr && equals_ignore_case(ctx.cache->channel(), target)) ctx.cache->mark_stale();
  return r;
}

std::optional<std::string> rename_channel_to(EditContext& ctx, std::string_view from_in,
                                             std::string_view to_in) {
  const std::string from = trim(from_in);
  const std::string to = trim(to_in);
  const std::vector<std::string> channels = database_channel_names(ctx.db);
  if (std::none_of(channels.begin(), channels.end(),
                   [&](const std::string& c) { return equals_ignore_case(c, from); })) {
    ctx.ui.message("The channel name was not located in the database");
    return std::nullopt;
  }
  // rename_data_channel reports its own refusals through ctx.ui. When it returns false, no change
  // flag is set here.
  if (!rename_data_channel(ctx.db, from, to, channels, ctx.ui)) return std::nullopt;
  // The rename runs outside guarded_edit, so database_changed has to be set here.
  ctx.changes.database_changed = true;
  if (ctx.cache != nullptr && equals_ignore_case(ctx.cache->channel(), from)) ctx.cache->mark_stale();
  return to;
}

std::optional<std::string> rename_channel_asking(EditContext& ctx, std::string_view from_in) {
  const std::string from = trim(from_in);
  // Merged channels are refused before the input box is shown, so the person is never asked for a
  // name that would be rejected.
  if (survey::is_merged_name(from)) {
    ctx.ui.message("You cannot change the name of a merged channel");
    return std::nullopt;
  }
  const auto typed =
      ctx.ui.input_box("Enter the new channel name", "Change the current channel name", from);
  if (!typed) return std::nullopt;
  return rename_channel_to(ctx, from, *typed);
}

namespace {

// Writes a checked new line or station of the readings: the station table is due for a rebuild.
template <typename Value, typename Write>
EditResult move_position(EditContext& ctx, std::span<const long long> ids_in,
                         const std::optional<Value>& value, Write write) {
  const std::vector<long long> ids = distinct(ids_in);
  // The value was already checked by the caller when its argument was evaluated, so a refusal
  // message can appear even when ids is empty.
  if (ids.empty() || !value) return {};
  EditResult r = guarded_edit(ctx, [&] {
    const long long n = write(ctx.db, ids, *value);
    return EditResult{n > 0, n};
  });
  if (!r.done) return r;
  // This flag makes finish_browser_edits rebuild the station table even when no clean-up is due.
  ctx.changes.line_or_station_edited = true;
  keep_cache(ctx, ids);
  return r;
}

}  // namespace

EditResult set_readings_line(EditContext& ctx, std::span<const long long> ids,
                             std::string_view text) {
  // write_line and write_station match the Write call shape, taking the database, the distinct IDs
  // and the checked value.
  return move_position(ctx, ids, checked_line(ctx.ui, text), write_line);
}

EditResult set_readings_station(EditContext& ctx, std::span<const long long> ids,
                                std::string_view text) {
  return move_position(ctx, ids, checked_station(ctx.ui, text), write_station);
}

EditResult set_readings_current(EditContext& ctx, std::span<const long long> ids_in,
                                std::string_view text) {
  const std::vector<long long> ids = distinct(ids_in);
  // The current is checked before the IDs, so its message is shown even for an empty selection.
  const auto current = checked_current(ctx.ui, text);
  if (ids.empty() || !current) return {};
  EditResult r = guarded_edit(ctx, [&]() -> EditResult {
    if (count_merged(ctx.db, ids) > 0) {
      ctx.ui.message("You can only edit the transmitter current for raw data channels");
      return {};
    }
    const long long n = write_current(ctx.db, ids, *current);
    return {n > 0, n};
  });
  // The cache is marked stale rather than updated, since each reading's factor depends on its own
  // stored current.
  if (r.done) keep_cache(ctx, ids);
  return r;
}

EditResult save_reading_header(EditContext& ctx, long long id, std::string_view line_text,
                               std::string_view station_text, std::string_view current_text) {
  // Each check stops at the first bad text, so only one message is shown, in the order line,
  // station, current.
  const auto line = checked_line(ctx.ui, line_text);
  if (!line) return {};
  const auto station = checked_station(ctx.ui, station_text);
  if (!station) return {};
  const auto current = checked_current(ctx.ui, current_text);
  if (!current) return {};
  const std::vector<long long> ids = {id};
  bool moved = false;
  EditResult r = guarded_edit(ctx, [&]() -> EditResult {
    db::Recordset rs = ctx.db.open_recordset(
        "SELECT SurveyLine, Station, TransmitterCurrent, ReadingDataType FROM [Readings Data "
        "Table] WHERE ID = ?",
        db::RecordsetKind::Snapshot, {id});
    if (rs.eof()) return {};
    const std::string old_line = trim(rs.field_at(0).as_text());
    const double old_station = rs.field_at(1).as_double();
    const db::Value old_current = rs.field_at(2);
    const bool merged = survey::is_merged_name(rs.field_at(3).as_text());
    // Station and current are compared as the SINGLE columns hold them.
    const bool new_line = *line != old_line;
    // Both sides are narrowed to float. A typed 100.0000001 then equals a stored 100 and causes no
    // write.
    const bool new_station = static_cast<float>(*station) != static_cast<float>(old_station);
    const bool new_current =
        old_current.is_null() || static_cast<float>(*current) != old_current.as_float();
    // The merged refusal applies only when the current would change. A merged reading can still
    // have its line or station saved.
    if (new_current && merged) {
      ctx.ui.message("You can only edit the transmitter current for raw data channels");
      return {};
    }
    if (new_line) write_line(ctx.db, ids, *line);
    if (new_station) write_station(ctx.db, ids, *station);
    if (new_current) write_current(ctx.db, ids, *current);
    // moved decides line_or_station_edited. A save that changes only the current does not cause a
    // station-table rebuild.
    moved = new_line || new_station;
    const bool any = new_line || new_station || new_current;
    return {any, any ? 1 : 0};
  });
  if (!r.done) return r;
  if (moved) ctx.changes.line_or_station_edited = true;
  keep_cache(ctx, ids);
  return r;
}

EditResult run_node_action(EditContext& ctx, const SelectedNode& node, NodeAction action) {
  // A root node is a group node whose path has exactly one value; a reading node is never a root.
  const bool root = !node.reading && node.path.values.size() == 1;
  const Grouping g = node.path.grouping;
  if (action == NodeAction::RenameChannel) {
    if (!root || g != Grouping::Channel) {
      ctx.ui.message("You need to select a channel name before you can rename it");
      return {};
    }
    const bool renamed = rename_channel_asking(ctx, node.path.values[0].as_text()).has_value();
    return {renamed, 0};
  }
  // A group node with an empty path names no readings, so the action does nothing and shows
  // nothing.
  if (!node.reading && node.path.values.empty()) return {};
  auto ask_delete = [&] {
    if (ctx.ui.ask_yes_no("Confirm deletion of all data for the current node") == Answer::Yes) {
      return true;
    }
    ctx.ui.message("Deletion canceled");
    return false;
  };
  // Whole-group routines of the root nodes. The "Station" grouping's roots are group nodes.
  const bool whole = root && (action == NodeAction::Delete || action == NodeAction::Invert) &&
                     g != Grouping::Station;
  if (whole) {
    const db::Value& value = node.path.values[0];
    EditResult r;
    if (g == Grouping::Channel) {
      const std::string channel = trim(value.as_text());
      const std::vector<std::string> channels = database_channel_names(ctx.db);
      if (std::none_of(channels.begin(), channels.end(),
                       [&](const std::string& c) { return equals_ignore_case(c, channel); })) {
        ctx.ui.message("The channel name was not located in the database");
        return {};
      }
      if (action == NodeAction::Invert && survey::is_merged_name(channel)) {
        ctx.ui.message("You can only invert raw data channels");
        return {};
      }
    }
    if (action == NodeAction::Invert) {
      // Inverting a whole group scales the readings below it by -1, the same as on any other node.
      const std::vector<long long> ids = reading_ids_below(ctx.db, node.path);
      r = scale_readings(ctx, ids, -1.0);
    } else {
      // count_lines at 1 or less means this is the last line, and it is kept.
      if (g == Grouping::Line && db::count_lines(ctx.db) <= 1) {
        ctx.ui.message("Cannot delete last line from database");
        return {};
      }
      std::string file;
      // Any grouping that is neither Line nor Channel is treated as a file grouping. The root's
      // value is an ID in [Survey Data Files], and its SurveyFile name is what gets deleted.
      if (g != Grouping::Line && g != Grouping::Channel) {
        if (db::count_data_files(ctx.db) <= 1) {
          ctx.ui.message("You are not permitted to delete the last file from the database");
          return {};
        }
        const db::Value stored =
            ctx.db.scalar("SELECT SurveyFile FROM [Survey Data Files] WHERE ID = ?", {value});
        if (stored.is_null()) return {};
        file = stored.as_text();
      }
      if (!ask_delete()) return {};
      // The IDs are collected before the rows are deleted, so the cache can still be checked
      // against them and the count reported afterwards.
      const std::vector<long long> ids = reading_ids_below(ctx.db, node.path);
      r = guarded_edit(ctx, [&] {
        if (g == Grouping::Line) db::delete_line_rows(ctx.db, value.as_text());
        else if (g == Grouping::Channel) db::delete_channel_rows(ctx.db, trim(value.as_text()));
        else db::delete_data_file_rows(ctx.db, file);
        // The count is the readings found below the node beforehand, not the rows the delete
        // helpers removed.
        return EditResult{true, static_cast<long long>(ids.size())};
      });
      if (r.done) {
        ctx.changes.clean_up_due = true;
        keep_cache(ctx, ids);
        // A cache of the deleted channel is marked stale even when keep_cache found none of its
        // readings.
        if (ctx.cache != nullptr && g == Grouping::Channel &&
            equals_ignore_case(ctx.cache->channel(), trim(value.as_text())))
          ctx.cache->mark_stale();
      }
    }
    if (r.done) ctx.ui.message(completion_message(action));
    return r;
  }

  std::optional<double> scale;
  if (action == NodeAction::Invert) scale = -1.0;
  else if (action == NodeAction::ResetScale) scale = 0.0;
  else if (action == NodeAction::Scale) {
    scale = ask_scale(ctx.ui);
    if (!scale) return {};
  }
  // Delete asks here, so delete_readings is then called with ask false and the question is not
  // asked twice.
  if (action == NodeAction::Delete && !ask_delete()) return {};
  const std::vector<long long> ids =
      node.reading ? std::vector<long long>{*node.reading} : reading_ids_below(ctx.db, node.path);
  EditResult r;
  switch (action) {
    case NodeAction::Delete: r = delete_readings(ctx, ids, false); break;
    case NodeAction::TurnOn: r = set_readings_enabled(ctx, ids, true); break;
    case NodeAction::TurnOff: r = set_readings_enabled(ctx, ids, false); break;
    // The default covers Invert, Scale and ResetScale. RenameChannel has already returned, so
    // scale always has a value here.
    default: r = scale_readings(ctx, ids, *scale); break;
  }
  // On a single reading, only a deletion shows its completion message; group nodes show it for
  // every action.
  if (r.done && (!node.reading || action == NodeAction::Delete)) {
    ctx.ui.message(completion_message(action));
  }
  return r;
}

FinishResult finish_browser_edits(db::Database& db, const BrowserChanges& changes,
                                  std::string_view display_coordinate,
                                  const db::CleanUpHooks& hooks,
                                  const StatisticsRequest* statistics) {
  FinishResult f;
  // When nothing was committed, the clean-up, thresholds, station rebuild and statistics are all
  // skipped.
  if (!changes.database_changed) return f;
  if (changes.clean_up_due) {
    db::clean_up_database(db, hooks);
    f.cleaned_up = true;
    // The clean-up applies the thresholds through its hooks, so thresholds_applied depends only on
    // whether the hook is set.
    f.thresholds_applied = static_cast<bool>(hooks.reapply_thresholds);
  } else if (changes.masks_edited && hooks.reapply_thresholds) {
    hooks.reapply_thresholds();
    f.thresholds_applied = true;
  }
  if (changes.clean_up_due || changes.line_or_station_edited) {
    db::rebuild_station_table(db, display_coordinate);
    f.stations_rebuilt = true;
  }
  // An empty channel name in the request means there is no statistics page to recompute.
  if (statistics != nullptr && !statistics->channel.empty()) {
    f.statistics = compute_statistics(db, *statistics);
  }
  return f;
}

}  // namespace veldar::review
