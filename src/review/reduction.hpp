#pragma once
// Reduction of the repeat readings of one station and one data channel to one figure per field or
// window and its spread. Two routines:
//   reduce_window_statistics — the general reduction used by statistics, merge and output: the
//     caller picks the readings; values are taken when present and their flag is 0; sums in
//     double precision; relative deviation floored at |mean| = 0.000001.
//   reduce_repeat_field — the repeats panel's reduction: a reading also needs its panel B state
//     to be "PASS" or "USE…"; running sums in single precision, as the panel has always shown
//     them; relative deviation floored at |mean| = 0.001; a single value has spread 0.
// Both are hot paths (once per window for every station during output and merge): they read
// only memory and allocate nothing beyond their work list, which the caller passes in (or a
// thread-local one is used) and which only grows (to twice the largest repeat set seen).
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/null_values.hpp"

namespace veldar::review {

// Indices of a reading's field vector (1 .. nwin + 6). Index 0 is not a field; its flag is
// always 0, which lets callers count readings regardless of any window.
inline constexpr int kFieldCycles = 1;
inline constexpr int kFieldCurrent = 2;
inline constexpr int kFieldSelfPotential = 3;
inline constexpr int kFieldContactResistance = 4;
inline constexpr int kFieldVoltage = 5;
inline constexpr int kFieldBlock = 6;
inline constexpr int kFirstWindowField = 7;
// The field index of window w (1-based).
constexpr int window_field(int window) { return window + kFirstWindowField - 1; }

// The six summary rows of a repeat set, numbered as the panel and the plots number them.
enum class SummaryRow { Min = 1, Max = 2, Mean = 3, Med = 4, StdDev = 5, StdErr = 6 };

// The figures of one field of a repeat set. When nothing took part, n is 0 and every figure is
// the blank -1e32. relerr ("StdErr") is the relative deviation in percent, not the standard
// error of the mean.
struct RepeatSummary {
  int n = 0;
  double min = kBlank;
  double max = kBlank;
  double mean = kBlank;
  double median = kBlank;
  double stddev = kBlank;
  double relerr = kBlank;

  double row(SummaryRow r) const;
};

// A matrix of single values, one row of `stride` numbers per reading, readings one after the
// other: element (reading r, column c) is data[r * stride + c]. A stride of 0 makes every reading
// share one row (all-zero flags of a merged channel need no matrix of their own).
struct ReadingMatrix {
  const float* data = nullptr;
  std::size_t stride = 0;

  float at(std::size_t reading, std::size_t column) const { return data[reading * stride + column]; }
  // The rows of readings first, first + 1, ...
  ReadingMatrix from(std::size_t first) const { return {data + first * stride, stride}; }
};

// The reusable work list of the reductions.
using ReductionWork = std::vector<float>;

// General reduction of column `column` over readings 0 .. count - 1 of `values`: a value takes
// part when it is present (> -1e30) and the same element of `flags` equals 0. `columns` is the
// number of columns each matrix holds per reading (for a bounds check; column < columns).
RepeatSummary reduce_window_statistics(ReadingMatrix values, ReadingMatrix flags,
                                       std::size_t count, std::size_t column, std::size_t columns,
                                       ReductionWork& work);
// The same with a work list kept per thread.
RepeatSummary reduce_window_statistics(ReadingMatrix values, ReadingMatrix flags,
                                       std::size_t count, std::size_t column, std::size_t columns);

// Whether a panel B state lets its reading take part: "PASS" or anything beginning with "USE".
bool panel_state_accepts(std::string_view state);

// The repeat set as the repeats panel holds it: field vectors and use flags (same indexing,
// `columns` numbers per reading) and the panel's B state of each reading ("PASS", "USEA",
// "USEB", "SKIP", "SKPA", "SKPB", "SKPF", ...). The number of readings is b_states.size().
struct RepeatSetView {
  ReadingMatrix fields;
  ReadingMatrix flags;
  std::size_t columns = 0;
  std::span<const std::string> b_states;
};

// The panel's reduction of one field (2 .. nwin + 6). Every accepted repeat takes part however
// many there are: the work list grows as needed instead of stopping at a fixed size, so a
// station read more than 64 times is reduced over all its accepted repeats.
RepeatSummary reduce_repeat_field(const RepeatSetView& set, std::size_t field, ReductionWork& work);
RepeatSummary reduce_repeat_field(const RepeatSetView& set, std::size_t field);

}  // namespace veldar::review
