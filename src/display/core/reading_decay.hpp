#pragma once
// The decay of one reading as the database browser draws it: window times against the window
// values in uV/A, switched-off windows highlighted, both axes logarithmic with the y range widened
// to powers of ten.
#include <span>

#include "display/core/plot_description.hpp"

namespace veldar::display {

// `times` the channel's window times (ms), `values` the stored values (V/A, -1e32 where none)
// and `flags` their use flags (non-zero: switched off), one per window.
PlotDescription reading_decay_description(std::span<const float> times,
                                          std::span<const float> values,
                                          std::span<const float> flags);

// The y range's ends: the maximum widened up to a power of ten (0 for -1 <= v <= 0, else the
// first of -1, -10, … whose tenfold is at or below v), the minimum down to one (for v <= 0 the
// first of -1, -10, … at or below v; 0 for 0 < v <= 1; above 1 the power p with p < v <= 10p).
double decay_range_top(double v);
double decay_range_bottom(double v);

}  // namespace veldar::display
