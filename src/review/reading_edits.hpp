#pragma once
// The edits a person makes to readings while reviewing them (repeats panel, database browser):
// accepting or rejecting a repeat, switching a window off or on, correcting a transmitter
// current, inverting a repeat. Mask decisions are kept with the station's repeats until they are
// written; window flags, currents and inversions are written at once. Every write is one
// transaction and keeps the channel cache in step.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/interaction.hpp"
#include "database/engine.hpp"
#include "review/channel_cache.hpp"
#include "survey/threshold_set.hpp"

namespace veldar::review {

// One station's repeats as the panel holds them: the positions of its readings in the channel
// cache, their panel states (PASS, SKIP, USEA, SKPA, …) and their overrides.
class StationRepeats {
 public:
  StationRepeats() = default;

  // The repeat set of (line index, station index) of the cache, states derived from the stored
  // masks (no thresholds evaluated, nothing read from the database).
  static StationRepeats load(db::Database& db, const ChannelCache& cache, int line_index,
                             int station_index);

  bool empty() const { return readings_.empty(); }
  int size() const { return static_cast<int>(readings_.size()); }
  bool merged() const { return merged_; }
  const std::string& line() const { return line_; }
  float position() const { return position_; }
  // Cache position of repeat r (0-based).
  std::size_t reading(int r) const { return readings_[static_cast<std::size_t>(r)]; }
  const std::string& a_state(int r) const { return a_[static_cast<std::size_t>(r)]; }
  const std::string& b_state(int r) const { return b_[static_cast<std::size_t>(r)]; }
  std::span<const std::string> b_states() const { return b_; }
  const std::string& user_a(int r) const { return ua_[static_cast<std::size_t>(r)]; }
  const std::string& user_b(int r) const { return ub_[static_cast<std::size_t>(r)]; }
  // Accepted repeats: B state "PASS" or beginning with "USE".
  int accepted() const;
  // A mask decision not yet written.
  bool changed() const { return changed_; }

  // The reduction's view of the set.
  RepeatSetView view(const ChannelCache& cache) const;

  // Turns repeat r over: PASS↔SKIP (user override SKP), SKPA↔USEA (RAWA), SKPB↔USEB (RAWB);
  // other states and merged channels stay as they are (false). Then the masks are evaluated
  // again with `set` as applying thresholds evaluates them.
  // `db` gives the usable readings of other channels at the station, which the minimum of
  // repeats counts too (read at the first evaluation). Throws db::EngineError.
  bool toggle_repeat(int r, db::Database& db, const ChannelCache& cache,
                     const survey::ThresholdSet& set);

  // The masks from the stored field masks, user overrides and `set`, in the steps of applying
  // thresholds: field mask and its override, current and cycles thresholds, level-A overrides;
  // level B a copy, the minimum of repeats over every channel's usable readings at the station,
  // level-B overrides.
  void reevaluate(db::Database& db, const ChannelCache& cache, const survey::ThresholdSet& set);

  // Writes the masks and overrides of every repeat, recomputes the merged channels built on this
  // one through `merge_station` (may be empty) and sets the station's repeat count, in one
  // transaction; the cache takes the written masks. Throws db::EngineError (nothing is written).
  void write_masks(db::Database& db, ChannelCache& cache, std::string_view coordinate,
                   const std::function<void(db::Database&)>& merge_station);

 private:
  std::vector<std::size_t> readings_;
  std::vector<std::string> a_, b_, ua_, ub_;
  std::string line_;
  float position_ = 0.0f;
  bool merged_ = false;
  bool changed_ = false;
  // Usable readings of other channels at the station; read when first needed.
  std::optional<long long> other_usable_a_;
};

// Switches window `window` (1-based) of cache reading `reading` off or on (flag := 1 − flag)
// and rewrites its DataBinary. Not for merged channels (false). Throws db::EngineError.
bool toggle_window(db::Database& db, ChannelCache& cache, std::size_t reading, int window);

// Asks for the corrected transmitter current of a reading ("Enter new transmitter current for
// this reading", the present current proposed) and checks it. nullopt when the person gave
// nothing, the text was refused (with its message) or the change is below 0.01 A.
std::optional<double> ask_current(Interaction& ui, const ChannelCache& cache, std::size_t reading);

// Sets the transmitter current of a reading. Stored values are already divided by the current,
// so a wrong current is corrected by multiplying them by old / new current. Writes
// TransmitterCurrent and DataBinary. Not for merged channels (false: "You can only edit the
// transmitter current for raw data channels" through `ui`). Throws db::EngineError.
bool correct_current(db::Database& db, ChannelCache& cache, std::size_t reading,
                     double new_current, Interaction& ui);

// Negates every present window value of a reading and its DataMultiplier (Null becomes -1).
// Not for merged channels (false). Throws db::EngineError.
bool invert_reading(db::Database& db, ChannelCache& cache, std::size_t reading);

// A cell of the overview grid: line index and station index of the channel cache.
struct GridCell {
  int line = 0;
  int station = 0;
  bool operator==(const GridCell&) const = default;
};

// The next non-empty cell from `from` by (row step, column step), each −1, 0 or +1: along a line
// past its end to the next line (after the last back to the first), the same down a station's
// column, diagonals wrapping at the corners. A step of 0, 0 gives the cell itself when it is not
// empty. nullopt when no cell holds readings.
std::optional<GridCell> next_cell(const ChannelCache& cache, GridCell from, int row_step,
                                  int column_step);

}  // namespace veldar::review
