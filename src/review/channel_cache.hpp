#pragma once
// The channel cache: every reading of one data channel held in memory while the user reviews it,
// with the survey's lines and station positions and an index from (line, station) to the
// reading's repeat set. Loaded with one query; the reductions, the overview grid and the repeats
// panel then read it without touching the database. Whoever changes readings of the channel
// marks it stale, and it is loaded again when next needed.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/dates.hpp"
#include "database/engine.hpp"
#include "review/reduction.hpp"

namespace veldar::review {

// One reading's identity, texts and masks. Field values and flags live in the cache's matrices.
struct CachedReading {
  std::int32_t id = 0;
  std::int32_t raw_channel = 0;
  std::int32_t tx_id = 0;  // rounded to whole numbers, halves to even
  std::int32_t rx_id = 0;
  DateTime reading_time;
  std::string survey_line;  // as stored (padded)
  float position = 0.0f;    // the display-coordinate column's value
  int line_index = -1;      // in lines(); -1 when the line has no station rows
  int station_index = -1;   // in stations(); -1 when there are no stations
  std::string attenuator;
  std::string gain;  // "000" for a numeric gain, else as stored
  std::string filter;
  std::string software_version;
  std::string interpolated_from;  // empty for measured readings
  // Four characters each; "    " when not set.
  std::string field_mask;
  std::string mask_a;
  std::string mask_b;
  std::string mask_u;
  std::string mask_ua;
  std::string mask_ub;
};

// The readings of one (line, station): positions first .. first + count - 1 of the cache
// (0-based), in ID order. first is -1 and count 0 where there is none.
struct RepeatSetRange {
  int first = -1;
  int count = 0;
  bool empty() const { return count == 0; }
};

class ChannelCache {
 public:
  ChannelCache() = default;  // empty and stale

  // Loads the readings of `channel` ordered by line, display coordinate and ID, the lines and
  // station positions of the station table, and builds the index. `coordinate` is the display
  // coordinate preference ("Station", "TxID" or "RxID"; anything else is "Station").
  // `windows` is the channel's window count; by default it is read from the window columns.
  // Throws db::EngineError.
  static ChannelCache load(db::Database& db, std::string_view channel, std::string_view coordinate,
                           std::optional<int> windows = std::nullopt);

  const std::string& channel() const { return channel_; }
  const std::string& coordinate() const { return coordinate_; }
  // A channel whose name contains "MERGED" in any case: its second words are window errors.
  bool merged() const { return merged_; }
  int window_count() const { return windows_; }
  // The highest field index, nwin + 6; field vectors hold indices 0 .. field_count().
  int field_count() const { return windows_ + 6; }
  std::size_t columns() const { return static_cast<std::size_t>(windows_) + 7; }
  std::size_t size() const { return readings_.size(); }

  // Stale after mark_stale() and before the first load; needs_reload also when another channel
  // or coordinate is wanted.
  void mark_stale() { stale_ = true; }
  bool stale() const { return stale_; }
  bool needs_reload(std::string_view channel, std::string_view coordinate) const;

  // Survey lines (trimmed, upper case) and station positions (ascending) of the station table.
  const std::vector<std::string>& lines() const { return lines_; }
  const std::vector<float>& stations() const { return stations_; }
  // Index of a line compared trimmed and without regard to case; -1 when it is not listed.
  int line_index(std::string_view line) const;
  // Index of the station a position belongs to, by binary search: the equal station, else the
  // nearer neighbour (the lower one at a tie); a position below the first or above the last
  // station goes to the first or last station. -1 when there are no stations.
  int station_index(float position) const;

  // The repeat set of (line index, station index); empty for indices out of range.
  RepeatSetRange repeat_set(int line_index, int station_index) const;

  const CachedReading& reading(std::size_t i) const { return readings_[i]; }
  CachedReading& reading(std::size_t i) { return readings_[i]; }

  // Field vector of reading i, indices 0 .. nwin + 6 (see reduction.hpp; index 0 is unused).
  // A missing column value is -1e32.
  std::span<const float> fields(std::size_t i) const;
  std::span<float> fields(std::size_t i);
  // Use flags with the same indexing: 0 for the non-window fields; for a window the stored flag
  // (0 used, otherwise switched off), always 0 for a merged channel.
  std::span<const float> flags(std::size_t i) const;
  std::span<float> flags(std::size_t i);
  // A merged channel's stored window errors (nwin of them); empty for other channels.
  std::span<const float> window_errors(std::size_t i) const;

  // Matrices over every reading (row i is reading i), for the reductions.
  ReadingMatrix field_matrix() const { return {fields_.data(), columns()}; }
  ReadingMatrix flag_matrix() const { return {flags_.data(), columns()}; }

  // The repeats panel's view of a repeat set, with the caller's B states (one per reading).
  RepeatSetView repeat_set_view(RepeatSetRange range, std::span<const std::string> b_states) const;

 private:
  void build_index();

  std::string channel_;
  std::string coordinate_ = "Station";
  bool merged_ = false;
  bool stale_ = true;
  int windows_ = 0;
  std::vector<std::string> lines_;
  std::unordered_map<std::string, int> line_lookup_;
  std::vector<float> stations_;
  std::vector<CachedReading> readings_;
  std::vector<float> fields_;  // readings × columns()
  std::vector<float> flags_;   // readings × columns()
  std::vector<float> errors_;  // readings × nwin, merged channels only
  std::vector<RepeatSetRange> index_;  // lines × stations
};

// The number of readings of the repeat set at (station index, line index) whose use flag for
// `field` is 0 and, for a code >= 0, whose Mask_B begins with "RAW" (accepted by the thresholds
// or forced on by the user); a negative code counts every reading whatever its mask. The
// overview grid passes field 0 and the codes 9 (accepted) and -9 (total).
int cell_statistic(const ChannelCache& cache, int code, int station_index, int line_index,
                   int field);

// A mask that begins with "RAW" in any case: RAW, RAWA, RAWB.
bool mask_accepts(std::string_view mask);

}  // namespace veldar::review
