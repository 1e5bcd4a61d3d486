/*
 * Builds the plot of one reading's decay. Each window becomes a point at its time, with its value
 * converted from V/A to µV/A and its flag deciding the highlight. The y range is then widened
 * outwards to powers of ten from the smallest and largest present values.
 */
#include "display/core/reading_decay.hpp"

#include <algorithm>
#include <cmath>

#include "common/null_values.hpp"
#include "display/core/decay_plot.hpp"

namespace veldar::display {

// Trace for v = 350: p climbs to 1000 and stays there, because 100 is below 350. For v = -350: p
// goes -1, -10, -100 and stops, since -1000 is below v. So the top never lies below v.
double decay_range_top(double v) {
  if (v > 0.0) {
    double p = 1.0;
    while (p < v) p *= 10.0;
    while (p / 10.0 >= v && p > 1.0) p /= 10.0;
    return p;
  }
  if (v >= -1.0) return 0.0;
  double p = -1.0;
  while (p * 10.0 > v) p *= 10.0;
  return p;
}

// Trace: v = 350 gives 100 and v = -350 gives -1000, so the bottom never lies above v.
double decay_range_bottom(double v) {
  if (v <= 0.0) {
    double p = -1.0;
    while (p > v) p *= 10.0;
    return p;
  }
  if (v <= 1.0) return 0.0;
  double p = 1.0;
  while (p * 10.0 < v) p *= 10.0;
  return p;
}

PlotDescription reading_decay_description(std::span<const float> times,
                                          std::span<const float> values,
                                          std::span<const float> flags) {
  PlotDescription p;
  p.null_value = -1e30;
  p.x.log = true;
  p.y.log = true;
  p.x.linear_cutoff = 1.0;
  p.y.linear_cutoff = 1.0;
  p.x.tick_step = 1.0;
  p.y.tick_step = 1.0;
  // Windows beyond the shortest of the three spans are dropped.
  const std::size_t n = std::min({times.size(), values.size(), flags.size()});
  PlotSeries s;
  s.colour = 0x0000ff;
  double lo = 0.0;
  double hi = 0.0;
  bool any = false;
  for (std::size_t w = 0; w < n; ++w) {
    s.x.push_back(times[w]);
    // Absent values stay in the series as kBlank, so point and style indices keep matching the
    // window order. Only present values widen the range.
    const double v = is_present(values[w]) ? static_cast<double>(values[w]) * 1e6 : kBlank;
    s.y.push_back(v);
    s.style.push_back(flags[w] != 0.0f ? kPointHighlighted : kPointNormal);
    if (!is_present(values[w])) continue;
    lo = any ? std::min(lo, v) : v;
    hi = any ? std::max(hi, v) : v;
    any = true;
  }
  if (any) {
    p.y.min = decay_range_bottom(lo);
    p.y.max = decay_range_top(hi);
    if (p.y.min == p.y.max) p.y.max = p.y.min + 1.0;
  }
  p.x.min = decay_axis_start(s.x);
  if (!s.x.empty()) p.x.max = s.x.back();
  p.series.push_back(std::move(s));
  return p;
}

}  // namespace veldar::display
