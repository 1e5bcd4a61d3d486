/*
 * Applies the edits made while reviewing readings to the database and keeps the channel cache in
 * step with them. StationRepeats takes one station's repeat states from the cached masks in load.
 * toggle_repeat changes a user override and then runs reevaluate, which rebuilds the A and B
 * states from field masks, thresholds and a count of usable readings. write_masks stores those
 * states in one transaction and only then copies them into the cache. toggle_window,
 * correct_current and invert_reading write at once, each in its own transaction, and next_cell
 * walks the line-by-station grid to the next cell that holds readings.
 */
#include "review/reading_edits.hpp"

#include <algorithm>
#include <cmath>

#include "common/null_values.hpp"
#include "common/numbers.hpp"
#include "common/text.hpp"
#include "database/data_binary.hpp"
#include "review/database_edits.hpp"
#include "review/panel_states.hpp"
#include "review/station_match.hpp"

namespace veldar::review {
namespace {

// Mask columns hold four characters.
std::string four(std::string_view code) {
  // Clipped to four characters, then padded with spaces: "RAW" becomes "RAW " and "RAWAX" becomes
  // "RAWA".
  std::string s(code.substr(0, 4));
  s.resize(4, ' ');
  return s;
}

// Prefix tests, so "RAW" matches RAW, RAWA and RAWB, and "SKP" matches SKP, SKPA, SKPB and SKPF.
bool starts_raw(std::string_view code) { return code.starts_with("RAW"); }
bool starts_skp(std::string_view code) { return code.starts_with("SKP"); }

// The current and cycles thresholds a reading fails, as applying thresholds tests them.
bool fails_thresholds(std::span<const float> fields, const survey::ThresholdSet& set) {
  // Blank currents (kBlank) are never tested. Cycles are tested only when positive, against the
  // minimum after round_half_even.
  const float current = fields[kFieldCurrent];
  const float cycles = fields[kFieldCycles];
  if (set.is_set(survey::kMinCurrent) && current > kBlank &&
      current < set.values[survey::kMinCurrent])
    return true;
  if (set.is_set(survey::kMaxCurrent) && current > kBlank &&
      current > set.values[survey::kMaxCurrent])
    return true;
  if (set.is_set(survey::kMinCycles) && cycles > 0.0f &&
      static_cast<double>(cycles) <
          static_cast<double>(round_half_even(set.values[survey::kMinCycles])))
    return true;
  return false;
}

// Rewrites a reading's DataBinary from the cache: its window values and use flags.
void write_blob(db::Database& db, const ChannelCache& cache, std::size_t reading) {
  // Window w sits at field index window_field(w), so window 1 (field 7) goes to values[0]. Both
  // lists hold nwin entries.
  const int nwin = cache.window_count();
  const auto fields = cache.fields(reading);
  const auto flags = cache.flags(reading);
  std::vector<float> values(static_cast<std::size_t>(nwin)), second(static_cast<std::size_t>(nwin));
  for (int w = 1; w <= nwin; ++w) {
    values[static_cast<std::size_t>(w - 1)] = fields[static_cast<std::size_t>(window_field(w))];
    second[static_cast<std::size_t>(w - 1)] = flags[static_cast<std::size_t>(window_field(w))];
  }
  // The blob is built from the cache, so callers must change the cache before calling, as
  // toggle_window does.
  db.execute("UPDATE [Readings Data Table] SET DataBinary = ? WHERE ID = ?",
             {db::encode_data_binary(values, second),
              static_cast<long long>(cache.reading(reading).id)});
}

}  // namespace

// The database is not read. An empty repeat set gives an empty object. The readings are the
// consecutive cache positions range.first .. range.first + count - 1, and the line is taken from
// the first of them.
StationRepeats StationRepeats::load(db::Database&, const ChannelCache& cache, int line_index,
                                    int station_index) {
  StationRepeats s;
  const RepeatSetRange range = cache.repeat_set(line_index, station_index);
  if (range.empty()) return s;
  s.merged_ = cache.merged();
  s.position_ = cache.stations()[static_cast<std::size_t>(station_index)];
  s.line_ = cache.reading(static_cast<std::size_t>(range.first)).survey_line;
  for (int k = range.first; k < range.first + range.count; ++k) {
    const CachedReading& r = cache.reading(static_cast<std::size_t>(k));
    s.readings_.push_back(static_cast<std::size_t>(k));
    s.a_.push_back(panel_state_from_mask(r.mask_a));
    s.b_.push_back(panel_state_from_mask(r.mask_b));
    // The overrides are trimmed so that they compare equal to "RAWA", "SKP" and so on, even though
    // they are stored padded to four characters.
    s.ua_.push_back(rtrim(r.mask_ua));
    s.ub_.push_back(rtrim(r.mask_ub));
  }
  return s;
}

int StationRepeats::accepted() const {
  return static_cast<int>(std::count_if(b_.begin(), b_.end(),
                                        [](const std::string& b) { return panel_state_accepts(b); }));
}

RepeatSetView StationRepeats::view(const ChannelCache& cache) const {
  if (readings_.empty()) return {};
  // This relies on the readings being consecutive from the front, as load builds them.
  return cache.repeat_set_view({static_cast<int>(readings_.front()), size()}, b_);
}

bool StationRepeats::toggle_repeat(int r, db::Database& db, const ChannelCache& cache,
                                   const survey::ThresholdSet& set) {
  if (merged_ || r < 0 || r >= size()) return false;
  const std::string& b = b_[static_cast<std::size_t>(r)];
  std::string& ua = ua_[static_cast<std::size_t>(r)];
  std::string& ub = ub_[static_cast<std::size_t>(r)];
  // The override follows the B state. PASS gets UA "SKP", which reevaluate turns from RAW into
  // SKP. SKPA gets "RAWA" and SKPB gets UB "RAWB", which force the reading back in. Clearing an
  // override lets the computed code stand. Any other state returns without reevaluating or marking
  // a change.
  if (b == "PASS") ua = "SKP";
  else if (b == "SKIP" || b == "USEA") ua.clear();
  else if (b == "SKPA") ua = "RAWA";
  else if (b == "SKPB") ub = "RAWB";
  else if (b == "USEB") ub.clear();
  else return false;
  reevaluate(db, cache, set);
  changed_ = true;
  return true;
}

void StationRepeats::reevaluate(db::Database& db, const ChannelCache& cache,
                                const survey::ThresholdSet& set) {
  if (readings_.empty()) return;
  // Queried once per object and kept. It counts the station's rows with RAW A masks that are not
  // merged and belong to a different ReadingDataType than this channel; the channel is appended
  // last to match the final placeholder.
  if (!other_usable_a_) {
    std::vector<db::Value> params = station_match_values(line_, position_);
    params.emplace_back(cache.channel());
    other_usable_a_ =
        db.scalar("SELECT COUNT(ID) AS Num FROM [Readings Data Table] WHERE " +
                      station_match_condition(cache.coordinate()) +
                      " AND Mask_A LIKE 'RAW*' AND NOT ReadingDataType LIKE '*MERGED*' AND "
                      "ReadingDataType <> ?",
                  params)
            .as_int();
  }
  std::vector<std::string> a(readings_.size());
  // The count starts from the other channels and adds this station's RAW-prefixed A codes.
  // Example: 2 others plus A codes RAW, SKPA and RAWA give 4, so a minimum of 5 repeats makes
  // too_few true.
  long long usable = *other_usable_a_;
  for (std::size_t i = 0; i < readings_.size(); ++i) {
    const CachedReading& r = cache.reading(readings_[i]);
    const std::string user = rtrim(r.mask_u);
    // A user mask of RAW or SKP wins; otherwise a field mask of SKPF; otherwise RAW.
    std::string code = user == "RAW"   ? "RAW"
                       : user == "SKP" ? "SKP"
                       : rtrim(r.field_mask) == "SKPF" ? "SKPF"
                                                       : "RAW";
    // Thresholds only demote a plain RAW code, so a user SKP or field SKPF is never relabelled
    // SKPA.
    if (code == "RAW" && fails_thresholds(cache.fields(readings_[i]), set)) code = "SKPA";
    // The RAWA override undoes any skip. The SKP override only turns a plain RAW into SKP.
    if (ua_[i] == "RAWA" && (code == "SKP" || code == "SKPF" || code == "SKPA")) code = "RAWA";
    else if (ua_[i] == "SKP" && code == "RAW") code = "SKP";
    if (starts_raw(code) && !merged_) ++usable;
    a[i] = code;
  }
  const bool too_few = !merged_ && set.is_set(survey::kMinRepeats) &&
                       set.values[survey::kMinRepeats] > 0.0f &&
                       static_cast<float>(usable) < set.values[survey::kMinRepeats];
  for (std::size_t i = 0; i < readings_.size(); ++i) {
    // Level B copies A, except that too few repeats turn every RAW-prefixed code into SKPB. The
    // RAWB override then restores any SKP-prefixed B code, including SKPA and SKPF.
    std::string b = (too_few && starts_raw(a[i])) ? "SKPB" : a[i];
    if (ub_[i] == "RAWB" && starts_skp(b)) b = "RAWB";
    a_[i] = panel_state_from_mask(a[i]);
    b_[i] = panel_state_from_mask(b);
  }
}

void StationRepeats::write_masks(db::Database& db, ChannelCache& cache,
                                 std::string_view coordinate,
                                 const std::function<void(db::Database&)>& merge_station) {
  if (readings_.empty()) return;
  {
    // The cache is changed only after commit, so an exception leaves the cache as it was.
    db::Transaction tx(db);
    for (std::size_t i = 0; i < readings_.size(); ++i) {
      const CachedReading& r = cache.reading(readings_[i]);
      db.execute(
          "UPDATE [Readings Data Table] SET Mask_A = ?, Mask_B = ?, Mask_U = ?, Mask_UA = ?, "
          "Mask_UB = ? WHERE ID = ?",
          {four(mask_from_panel_state(a_[i])), four(mask_from_panel_state(b_[i])),
           four(r.mask_u), four(ua_[i]), four(ub_[i]), static_cast<long long>(r.id)});
    }
    // Merging runs inside the transaction before the count, so the count sees the rows the merge
    // writes.
    if (merge_station) merge_station(db);
    // The station's usable repeats over every channel, as applying thresholds counts them.
    std::vector<db::Value> params = station_match_values(line_, position_);
    const long long count =
        db.scalar("SELECT COUNT(ID) AS Num FROM [Readings Data Table] WHERE " +
                      station_match_condition(coordinate) + " AND Mask_B LIKE 'RAW*'",
                  params)
            .as_int();
    // The position is passed as a double to match the Station column.
    db.execute(
        "UPDATE [Station Data Table] SET NumberRepeats = ? WHERE SurveyLine = ? AND Station = ?",
        {count, line_, static_cast<double>(position_)});
    tx.commit();
  }
  for (std::size_t i = 0; i < readings_.size(); ++i) {
    CachedReading& r = cache.reading(readings_[i]);
    r.mask_a = four(mask_from_panel_state(a_[i]));
    r.mask_b = four(mask_from_panel_state(b_[i]));
    r.mask_ua = four(ua_[i]);
    r.mask_ub = four(ub_[i]);
  }
  // Cleared only after the write and the cache update have both succeeded.
  changed_ = false;
}

bool toggle_window(db::Database& db, ChannelCache& cache, std::size_t reading, int window) {
  if (cache.merged() || window < 1 || window > cache.window_count()) return false;
  float& flag = cache.flags(reading)[static_cast<std::size_t>(window_field(window))];
  const float before = flag;
  // Any nonzero flag becomes 0, so 0.5 becomes 0.
  flag = before == 0.0f ? 1.0f : 0.0f;
  try {
    db::Transaction tx(db);
    write_blob(db, cache, reading);
    tx.commit();
  } catch (...) {
    // The flag is restored before rethrowing, so the cache matches the row that was left
    // unchanged.
    flag = before;
    throw;
  }
  return true;
}

std::optional<double> ask_current(Interaction& ui, const ChannelCache& cache, std::size_t reading) {
  const float present = cache.fields(reading)[kFieldCurrent];
  const auto typed = ui.input_box("Enter new transmitter current for this reading", "",
                                  is_present(present) ? format_general(present) : "");
  // Cancel or blank text returns nullopt without a message.
  if (!typed || trim(*typed).empty()) return std::nullopt;
  const auto value = parse_number(*typed);
  if (!value) {
    ui.message("The transmitter current must be numeric");
    return std::nullopt;
  }
  if (*value <= 0.0) {
    ui.message("The transmitter current must be positive");
    return std::nullopt;
  }
  // A change under 0.01 is ignored: with a present current of 2.5, typing 2.505 gives nullopt.
  if (is_present(present) && std::fabs(*value - present) < 0.01) return std::nullopt;
  return value;
}

bool correct_current(db::Database& db, ChannelCache& cache, std::size_t reading,
                     double new_current, Interaction& ui) {
  if (cache.merged()) {
    ui.message("You can only edit the transmitter current for raw data channels");
    return false;
  }
  // Written as a negation so that NaN is rejected as well.
  if (!(new_current > 0.0)) return false;
  const long long id = cache.reading(reading).id;
  {
    db::Transaction tx(db);
    write_current(db, std::span<const long long>(&id, 1), new_current);
    tx.commit();
  }
  // The cache as the row now is: values per ampere, so a current that was too high left them
  // too small.
  const auto fields = cache.fields(reading);
  // The old current is read before it is overwritten at the end. Example: old 4, new 2 gives ratio
  // 2, so a value of 5 becomes 10. With no positive old current the values are left as they are
  // and only the current changes.
  const float old_current = fields[kFieldCurrent];
  if (is_present(old_current) && old_current > 0.0f) {
    const double ratio = static_cast<double>(old_current) / new_current;
    for (int w = 1; w <= cache.window_count(); ++w) {
      float& v = fields[static_cast<std::size_t>(window_field(w))];
      if (is_present(v)) v = static_cast<float>(v * ratio);
    }
  }
  fields[kFieldCurrent] = static_cast<float>(new_current);
  return true;
}

bool invert_reading(db::Database& db, ChannelCache& cache, std::size_t reading) {
  if (cache.merged()) return false;
  const long long id = cache.reading(reading).id;
  {
    db::Transaction tx(db);
    // The database scale is applied first and the cache is then negated to match. Blank values
    // stay blank.
    write_scale(db, std::span<const long long>(&id, 1), -1.0);
    tx.commit();
  }
  const auto fields = cache.fields(reading);
  for (int w = 1; w <= cache.window_count(); ++w) {
    float& v = fields[static_cast<std::size_t>(window_field(w))];
    if (is_present(v)) v = -v;
  }
  return true;
}

std::optional<GridCell> next_cell(const ChannelCache& cache, GridCell from, int row_step,
                                  int column_step) {
  const int rows = static_cast<int>(cache.lines().size());
  const int cols = static_cast<int>(cache.stations().size());
  if (rows == 0 || cols == 0) return std::nullopt;
  auto filled = [&](GridCell c) { return !cache.repeat_set(c.line, c.station).empty(); };
  // An out-of-range start is clamped into the grid before stepping.
  GridCell c{std::clamp(from.line, 0, rows - 1), std::clamp(from.station, 0, cols - 1)};
  if (row_step == 0 && column_step == 0) {
    if (filled(c)) return c;
    column_step = 1;  // the cell emptied: the next one along the line
  }
  // Every cell is visited at most once, so a grid without readings ends the search.
  for (long long n = 0; n < static_cast<long long>(rows) * cols; ++n) {
    if (row_step == 0) {
      c.station += column_step;
      if (c.station >= cols) {
        c.station = 0;
        c.line = (c.line + 1) % rows;
      } else if (c.station < 0) {
        c.station = cols - 1;
        c.line = (c.line - 1 + rows) % rows;
      }
    } else if (column_step == 0) {
      c.line += row_step;
      if (c.line >= rows) {
        c.line = 0;
        c.station = (c.station + 1) % cols;
      } else if (c.line < 0) {
        c.line = rows - 1;
        c.station = (c.station - 1 + cols) % cols;
      }
    } else {
      // On a diagonal each axis wraps on its own, without moving to the next line.
      c.line = (c.line + row_step + rows) % rows;
      c.station = (c.station + column_step + cols) % cols;
    }
    if (filled(c)) return c;
  }
  return std::nullopt;
}

}  // namespace veldar::review
