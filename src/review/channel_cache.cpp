/*
 * Builds an in-memory copy of one channel's readings for review. load reads the station table's
 * distinct lines and stations, then every reading of the channel with one query. It packs identity
 * and texts into CachedReading and numbers into flat row-major float rows of columns() values
 * each. Rows are reordered by (line index, station index, ID) so each repeat set is contiguous,
 * and build_index records each set's first row and count. Row i of the readings, fields, flags and
 * errors always describes the same reading, and the accessors and cell_statistic all rely on that.
 */
#include "review/channel_cache.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

#include "common/numbers.hpp"
#include "common/text.hpp"
#include "database/data_binary.hpp"
#include "database/lifecycle.hpp"
#include "database/recordset.hpp"

namespace veldar::review {

namespace {

// Lines are keyed trimmed and upper-cased, so lookups by line ignore padding and case.
std::string line_key(std::string_view line) { return to_upper(trim(line)); }

// Null, non-numeric types and text that parse_number rejects all stay blank (kBlank) instead of
// being converted.
float field_value(const db::Value& v) {
  if (v.is_null() || !(v.is_number() || v.is_text())) return kBlank;
  if (v.is_text() && !parse_number(v.as_text())) return kBlank;
  return v.as_float();
}

// Null becomes 0. Other values are rounded half to even (2.5 gives 2, 3.5 gives 4), then narrowed
// to 32 bits.
std::int32_t whole(const db::Value& v) {
  if (v.is_null()) return 0;
  return static_cast<std::int32_t>(round_half_even(v.as_double()));
}

std::string text_or_empty(const db::Value& v) { return v.is_null() ? std::string() : v.as_text(); }

std::string mask_text(const db::Value& v) { return fit_width(text_or_empty(v), 4); }

// A numeric gain as a whole number of at least three digits ("1" -> "001"); other texts as they
// are stored.
std::string gain_text(const db::Value& v) {
  const std::string stored = text_or_empty(v);
  const auto number = parse_number(stored);
  if (!number) return stored;
  // Example: "-7.5" rounds half to even to -8 and gives "-008"; "1234" keeps all four digits; "12"
  // gives "012".
  const long long g = round_half_even(*number);
  std::string digits = std::to_string(g < 0 ? -g : g);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return g < 0 ? "-" + digits : digits;
}

}  // namespace

// Only the first three characters are read, so "RAWB" and "raw" accept, while "RA" and an empty
// mask do not.
bool mask_accepts(std::string_view mask) {
  return mask.size() >= 3 && equals_ignore_case(mask.substr(0, 3), "RAW");
}

ChannelCache ChannelCache::load(db::Database& db, std::string_view channel,
                                std::string_view coordinate, std::optional<int> windows) {
  ChannelCache c;
  c.channel_ = std::string(channel);
  c.coordinate_ = db::display_coordinate_column(coordinate);
  c.merged_ = contains_ignore_case(channel, "MERGED");
  // A negative window count, whether given or read from the database, is clamped to 0.
  c.windows_ = std::max(0, windows ? *windows : db::channel_window_count(db, channel));

  {
    db::Recordset rs = db.open_recordset(
        "SELECT DISTINCT SurveyLine FROM [Station Data Table] ORDER BY SurveyLine",
        db::RecordsetKind::Snapshot);
    for (; !rs.eof(); rs.move_next()) {
      std::string key = line_key(text_or_empty(rs.field("SurveyLine")));
      // emplace fails for a key already seen, so stored lines that differ only in case or padding
      // share one index and one entry in lines_.
      if (c.line_lookup_.emplace(key, static_cast<int>(c.lines_.size())).second) {
        c.lines_.push_back(std::move(key));
      }
    }
  }
  {
    db::Recordset rs = db.open_recordset(
        "SELECT DISTINCT Station FROM [Station Data Table] ORDER BY Station",
        db::RecordsetKind::Snapshot);
    for (; !rs.eof(); rs.move_next()) {
      const db::Value& v = rs.field("Station");
      if (!v.is_null()) c.stations_.push_back(v.as_float());
    }
    // station_index uses lower_bound, which needs ascending floats, so the list is sorted here and
    // repeated values are dropped.
    std::sort(c.stations_.begin(), c.stations_.end());
    c.stations_.erase(std::unique(c.stations_.begin(), c.stations_.end()), c.stations_.end());
  }

  const std::size_t cols = c.columns();
  const auto nwin = static_cast<std::size_t>(c.windows_);
  // The channel name is bound as a parameter. coordinate_, as mapped by display_coordinate_column,
  // is spliced into the ORDER BY text.
  db::Recordset rs = db.open_recordset(
      "SELECT ID, RawChannel, TxID, RxID, Station, ReadingDateTime, SurveyLine, NumberCycles, "
      "TransmitterCurrent, SelfPotential, ContactResistance, ReadingVoltage, BlockNumber, "
      "DataBinary, Attenuator, Gain, Filter, SoftwareVersion, InterpolatedFrom, FieldMask, "
      "Mask_A, Mask_B, Mask_U, Mask_UA, Mask_UB FROM [Readings Data Table] "
      "WHERE ReadingDataType = ? ORDER BY SurveyLine, " +
          c.coordinate_ + ", ID",
      db::RecordsetKind::Snapshot, {std::string(channel)});
  // Staging rows in query order: each reading appends columns() fields and flags, plus, for a
  // merged channel, its window errors. They are copied into sorted order below.
  std::vector<float> fields;
  std::vector<float> flags;
  std::vector<float> errors;
  // Fields by their place in the SELECT above: a quarter of a million rows are read here.
  enum Column : std::size_t {
    kId, kRawChannel, kTxId, kRxId, kStation, kDateTime, kLine, kCycles, kCurrent, kPotential,
    kResistance, kVoltage, kBlock, kData, kAttenuator, kGain, kFilter, kSoftware, kInterpolated,
    kFieldMask, kMaskA, kMaskB, kMaskU, kMaskUA, kMaskUB
  };
  // The position read for each reading comes from the same column the rows are ordered by: TxID,
  // RxID, or else Station.
  const std::size_t position = c.coordinate_ == "TxID" ? kTxId : c.coordinate_ == "RxID" ? kRxId : kStation;
  for (; !rs.eof(); rs.move_next()) {
    CachedReading r;
    r.id = whole(rs.field_at(kId));
    r.raw_channel = whole(rs.field_at(kRawChannel));
    r.tx_id = whole(rs.field_at(kTxId));
    r.rx_id = whole(rs.field_at(kRxId));
    r.position = rs.field_at(position).as_float();
    // A null or unparsable time leaves reading_time at its default.
    if (auto t = from_iso(text_or_empty(rs.field_at(kDateTime)))) r.reading_time = *t;
    r.survey_line = text_or_empty(rs.field_at(kLine));
    r.attenuator = text_or_empty(rs.field_at(kAttenuator));
    r.gain = gain_text(rs.field_at(kGain));
    r.filter = text_or_empty(rs.field_at(kFilter));
    r.software_version = text_or_empty(rs.field_at(kSoftware));
    r.interpolated_from = text_or_empty(rs.field_at(kInterpolated));
    r.field_mask = mask_text(rs.field_at(kFieldMask));
    r.mask_a = mask_text(rs.field_at(kMaskA));
    r.mask_b = mask_text(rs.field_at(kMaskB));
    r.mask_u = mask_text(rs.field_at(kMaskU));
    r.mask_ua = mask_text(rs.field_at(kMaskUA));
    r.mask_ub = mask_text(rs.field_at(kMaskUB));
    c.readings_.push_back(std::move(r));

    const std::size_t base = fields.size();
    fields.resize(base + cols, kBlank);
    flags.resize(base + cols, 0.0f);
    // Index 0 of each field vector is set to 0. The other non-window fields stay blank unless
    // their column holds a number.
    fields[base] = 0.0f;
    fields[base + kFieldCycles] = field_value(rs.field_at(kCycles));
    fields[base + kFieldCurrent] = field_value(rs.field_at(kCurrent));
    fields[base + kFieldSelfPotential] = field_value(rs.field_at(kPotential));
    fields[base + kFieldContactResistance] = field_value(rs.field_at(kResistance));
    fields[base + kFieldVoltage] = field_value(rs.field_at(kVoltage));
    fields[base + kFieldBlock] = field_value(rs.field_at(kBlock));
    // The decoded values fill the window fields from kFirstWindowField on. The second words go to
    // errors for a merged channel, or to the window flags otherwise, so a merged channel's flags
    // stay 0.
    const db::WindowData data = db::decode_data_binary(rs.field_at(kData).as_bytes(), nwin);
    std::copy(data.values.begin(), data.values.end(), fields.begin() + static_cast<std::ptrdiff_t>(base + kFirstWindowField));
    if (c.merged_) {
      errors.insert(errors.end(), data.second.begin(), data.second.end());
    } else {
      std::copy(data.second.begin(), data.second.end(), flags.begin() + static_cast<std::ptrdiff_t>(base + kFirstWindowField));
    }
  }

  // Each repeat set is made contiguous and in ID order: readings sorted by line and station
  // index, then ID. Query order alone does not guarantee it when positions between or beyond
  // the stations fall to the same station, or when a line is missing from the station table.
  const std::size_t n = c.readings_.size();
  // Each reading gets its line index (-1 when its line is not in the station table) and its
  // nearest station from station_index.
  for (auto& r : c.readings_) {
    auto it = c.line_lookup_.find(line_key(r.survey_line));
    r.line_index = it == c.line_lookup_.end() ? -1 : it->second;
    r.station_index = c.station_index(r.position);
  }
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  auto key = [&](std::size_t i) {
    const CachedReading& r = c.readings_[i];
    // Readings of unlisted lines go last.
    const unsigned line = r.line_index < 0 ? ~0u : static_cast<unsigned>(r.line_index);
    return std::tuple(line, r.station_index, r.id);
  };
  // Sorting a permutation of row numbers lets each wide field, flag and error row be copied only
  // once, into its sorted place in the loop below.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  std::vector<CachedReading> readings(n);
  c.fields_.resize(n * cols);
  c.flags_.resize(n * cols);
  if (c.merged_) c.errors_.resize(n * nwin);
  // Row k of every output takes row order[k] of the staging data, which keeps readings, fields,
  // flags and errors aligned.
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = order[k];
    readings[k] = std::move(c.readings_[i]);
    std::copy_n(fields.begin() + static_cast<std::ptrdiff_t>(i * cols), cols,
                c.fields_.begin() + static_cast<std::ptrdiff_t>(k * cols));
    std::copy_n(flags.begin() + static_cast<std::ptrdiff_t>(i * cols), cols,
                c.flags_.begin() + static_cast<std::ptrdiff_t>(k * cols));
    if (c.merged_) {
      std::copy_n(errors.begin() + static_cast<std::ptrdiff_t>(i * nwin), nwin,
                  c.errors_.begin() + static_cast<std::ptrdiff_t>(k * nwin));
    }
  }
  c.readings_ = std::move(readings);
  // The index is built after sorting because it records only each set's first row and count, which
  // assumes the rows of a set are contiguous.
  c.build_index();
  c.stale_ = false;
  return c;
}

void ChannelCache::build_index() {
  index_.assign(lines_.size() * stations_.size(), RepeatSetRange{});
  for (std::size_t k = 0; k < readings_.size(); ++k) {
    const CachedReading& r = readings_[k];
    // Readings of unlisted lines are left out of the index. They sort after all listed lines, so
    // they cannot split a listed set.
    if (r.line_index < 0 || r.station_index < 0) continue;
    RepeatSetRange& set = index_[static_cast<std::size_t>(r.line_index) * stations_.size() +
                                 static_cast<std::size_t>(r.station_index)];
    // Rows are sorted, so the first row met for a slot is its lowest; count then grows by one for
    // each further reading of the set.
    if (set.first < 0) set.first = static_cast<int>(k);
    ++set.count;
  }
}

bool ChannelCache::needs_reload(std::string_view channel, std::string_view coordinate) const {
  // Channel names compare trimmed and without regard to case. The coordinate compares after the
  // same display_coordinate_column mapping that load applied.
  return stale_ || !equals_ignore_case(trim(channel), trim(channel_)) ||
         db::display_coordinate_column(coordinate) != coordinate_;
}

int ChannelCache::line_index(std::string_view line) const {
  auto it = line_lookup_.find(line_key(line));
  return it == line_lookup_.end() ? -1 : it->second;
}

// Example with stations 10, 20, 30: 5 gives 0, 35 gives 2, 20 gives 1, 14 gives 0 (up 6, down 4),
// 15 gives 0 at the tie, and 16 gives 1.
int ChannelCache::station_index(float position) const {
  if (stations_.empty()) return -1;
  auto it = std::lower_bound(stations_.begin(), stations_.end(), position);
  if (it == stations_.begin()) return 0;
  if (it == stations_.end()) return static_cast<int>(stations_.size()) - 1;
  const auto above = static_cast<int>(it - stations_.begin());
  if (*it == position) return above;
  // Between two stations: the nearer one, the lower at a tie (NaN goes to the lower as well).
  const double up = static_cast<double>(*it) - position;
  const double down = static_cast<double>(position) - *(it - 1);
  return up < down ? above : above - 1;
}

RepeatSetRange ChannelCache::repeat_set(int line, int station) const {
  // Every index is checked before index_ is read, so a negative or too large index yields an empty
  // range.
  if (line < 0 || station < 0 || static_cast<std::size_t>(line) >= lines_.size() ||
      static_cast<std::size_t>(station) >= stations_.size()) {
    return {};
  }
  return index_[static_cast<std::size_t>(line) * stations_.size() +
                static_cast<std::size_t>(station)];
}

// i must be below size(), since no bounds check is made. Each span covers one row of columns()
// floats.
std::span<const float> ChannelCache::fields(std::size_t i) const {
  return {fields_.data() + i * columns(), columns()};
}
std::span<float> ChannelCache::fields(std::size_t i) {
  return {fields_.data() + i * columns(), columns()};
}
std::span<const float> ChannelCache::flags(std::size_t i) const {
  return {flags_.data() + i * columns(), columns()};
}
std::span<float> ChannelCache::flags(std::size_t i) {
  return {flags_.data() + i * columns(), columns()};
}
std::span<const float> ChannelCache::window_errors(std::size_t i) const {
  // For a channel that is not merged, errors_ stays empty, so an empty span is returned instead of
  // an offset into it.
  if (!merged_) return {};
  const auto nwin = static_cast<std::size_t>(windows_);
  return {errors_.data() + i * nwin, nwin};
}

RepeatSetView ChannelCache::repeat_set_view(RepeatSetRange range,
                                            std::span<const std::string> b_states) const {
  RepeatSetView v;
  v.columns = columns();
  // An empty range gives matrices over all readings, starting at row 0, and no B states.
  if (range.empty()) {
    v.fields = field_matrix();
    v.flags = flag_matrix();
    return v;
  }
  const auto first = static_cast<std::size_t>(range.first);
  v.fields = field_matrix().from(first);
  v.flags = flag_matrix().from(first);
  // The matrices start at the set's first row. The B states are cut to the set's count, and a
  // shorter list from the caller is kept whole.
  v.b_states = b_states.first(std::min(b_states.size(), static_cast<std::size_t>(range.count)));
  return v;
}

int cell_statistic(const ChannelCache& cache, int code, int station_index, int line_index,
                   int field) {
  const RepeatSetRange set = cache.repeat_set(line_index, station_index);
  if (set.empty()) return 0;
  // field may equal field_count(), since each row holds field_count() + 1 values. Any field
  // outside 0 .. field_count() counts nothing.
  if (field < 0 || field > cache.field_count()) return 0;
  int n = 0;
  for (int k = set.first; k < set.first + set.count; ++k) {
    const auto i = static_cast<std::size_t>(k);
    // Example: a set of three with flags 0, 0, 1 and masks RAW, FAIL, RAW gives 2 for code -9 and
    // 1 for code 9.
    if (cache.flags(i)[static_cast<std::size_t>(field)] != 0.0f) continue;
    if (code >= 0 && !mask_accepts(cache.reading(i).mask_b)) continue;
    ++n;
  }
  return n;
}

}  // namespace veldar::review
