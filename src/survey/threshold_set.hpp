#pragma once
// The threshold set: which readings quality control keeps (minimum and maximum transmitter
// current, minimum cycles, minimum repeats per station), its description and file, the failure
// counts of its last application, its checks, its row in [Mask Definition Table], and applying it
// to the mask columns of every reading.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "common/interaction.hpp"
#include "common/null_values.hpp"
#include "database/engine.hpp"

namespace veldar::survey {

enum ThresholdIndex { kMinCurrent = 0, kMaxCurrent = 1, kMinCycles = 2, kMinRepeats = 3 };

inline constexpr std::array<const char*, 4> kThresholdPanelLabels = {
    "Min Tx current (A)", "Max Tx current (A)", "Minimum Cycles", "Minimum Repeats"};
inline constexpr std::array<const char*, 4> kThresholdFileLabels = {
    "! Minimum Current", "! Maximum Current", "! Minimum Cycles", "! Minimum Number of Repeats"};

struct ThresholdSet {
  std::array<float, 4> values{kThresholdNull, kThresholdNull, kThresholdNull, kThresholdNull};
  std::string description;
  std::string file_name;  // a .udt path, or "NULL" / "DEFAULT" for the built-in sets
  std::array<long long, 4> failed{0, 0, 0, 0};

  bool is_set(int i) const { return is_threshold_set(values[static_cast<std::size_t>(i)]); }
  bool any_set() const { return is_set(0) || is_set(1) || is_set(2) || is_set(3); }
  bool operator==(const ThresholdSet&) const = default;
};

// "NULL": nothing is applied.
ThresholdSet null_threshold_set();
// "DEFAULT": 2 A to 28 A, at least 8 cycles and 1 repeat.
ThresholdSet default_threshold_set();

// Reads the four boxes (empty means not set) and the description into the set. A box that is
// not a number, or a combination that makes no sense, is refused with its message; the set is
// unchanged then. 0 or -1.
int check_thresholds(const std::array<std::string, 4>& boxes, const std::string& description,
                     ThresholdSet& set, Interaction& ui);

// The text a box shows for a value: empty when not set.
std::string threshold_box_text(float value);

// Recomputes Mask_A and Mask_B of every reading from the field masks, the user overrides and the
// set, recounts the usable repeats of every station and stores the four failure counts in the set
// and in [Mask Definition Table]. One transaction. False (after the message) on an engine error;
// the masks are then as they were.
bool apply_thresholds(db::Database& db, ThresholdSet& set, std::string_view display_coordinate,
                      Interaction& ui);

// The first [Mask Definition Table] row.
void store_thresholds(db::Database& db, const ThresholdSet& set);
std::optional<ThresholdSet> load_thresholds(db::Database& db);

}  // namespace veldar::survey
