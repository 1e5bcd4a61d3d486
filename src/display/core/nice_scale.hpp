#pragma once
// Tick steps of 1, 2 or 5 × 10^k that cover a range in at most a given number of steps.

namespace veldar::display {

struct NiceScale {
  double low = 0.0;   // the largest multiple of step not above the minimum
  double high = 0.0;  // the smallest multiple of step not below the maximum
  double step = 1.0;

  // The number of steps between low and high.
  int steps() const;
};

// The scale of [min, max] with at most max_ticks steps. A flat range (min == max) is widened to
// min - 1 .. max + 1 and reversed bounds are swapped, so the search always ends; a bound that is
// not finite gives 0 .. 1 with step 1.
NiceScale nice_scale(double min, double max, int max_ticks = 32);

}  // namespace veldar::display
