#pragma once
// The null markers shared by readings, reductions, thresholds and outputs.

namespace veldar {

// A missing single value (a window value, a current, a result that cannot be computed).
inline constexpr float kBlank = -1e32f;

// A value counts as present only above -1e30, so that -1e32 read back through a text file or a
// double conversion is still recognised as missing.
constexpr bool is_present(float v) { return v > -1e30f; }
constexpr bool is_present(double v) { return v > -1e30; }

// A threshold that is not set.
inline constexpr float kThresholdNull = -99999.0f;

constexpr bool is_threshold_set(float v) { return v != kThresholdNull; }

}  // namespace veldar
