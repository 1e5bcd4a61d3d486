/*
 * Maps values to and from symmetric-log axis units and lays out the ticks of such an axis; every
 * function first replaces a cut-off that is not a positive finite number by 1.
 */
#include "display/core/symlog.hpp"

#include <algorithm>
#include <cmath>

#include "common/numbers.hpp"

namespace veldar::display {
namespace {

double positive_cutoff(double c) { return (c > 0.0 && std::isfinite(c)) ? c : 1.0; }

}  // namespace

double symlog_forward(double v, double cutoff) {
  const double c = positive_cutoff(cutoff);
  const double a = std::fabs(v);
  // With c 10: 5 gives 0.5, 100 gives 2 and -1000 gives -3; both pieces give 1 at |v| = c, so the
  // scale has no jump there.
  if (a < c) return v / c;
  return std::copysign(1.0 + std::log10(a / c), v);
}

double symlog_inverse(double u, double cutoff) {
  const double c = positive_cutoff(cutoff);
  const double a = std::fabs(u);
  // Undoes symlog_forward: with c 10, u 2 gives 100 and u -0.5 gives -5.
  if (a < 1.0) return u * c;
  return std::copysign(c * std::pow(10.0, a - 1.0), u);
}

std::vector<AxisTick> symlog_ticks(double min, double max, double cutoff, double decades) {
  std::vector<AxisTick> ticks;
  if (!std::isfinite(min) || !std::isfinite(max)) return ticks;
  if (min > max) std::swap(min, max);
  const double c = positive_cutoff(cutoff);
  const int every = std::max(1, static_cast<int>(std::lround(decades)));
  auto add = [&](double v) { ticks.push_back({symlog_forward(v, c), format_general(v)}); };
  // Decades of c reached by the range on either side (k = 0 is c itself).
  const double top = std::max(std::fabs(min), std::fabs(max));
  // The 1e-9 keeps a top that is an exact decade, such as 1000 over c 1, from rounding down to the
  // decade below; -1 when the whole range lies within c, so no decade tick is made.
  const int kmax = top >= c ? static_cast<int>(std::floor(std::log10(top / c) + 1e-9)) : -1;
  // Negative ticks from the largest magnitude down, then 0, then positive ones upward, so
  // positions ascend; k stops at 300 to stay within double range. E.g. -50 .. 2000 with c 1 gives
  // -10, -1, 0, 1, 10, 100, 1000; with decades 2 only k 0, 2, … are kept.
  for (int k = std::min(kmax, 300); k >= 0; k -= 1)
    if (k % every == 0 && -c * std::pow(10.0, k) >= min && -c * std::pow(10.0, k) <= max)
      add(-c * std::pow(10.0, k));
  if (min <= 0.0 && max >= 0.0) add(0.0);
  for (int k = 0; k <= std::min(kmax, 300); ++k)
    if (k % every == 0 && c * std::pow(10.0, k) <= max && c * std::pow(10.0, k) >= min)
      add(c * std::pow(10.0, k));
  return ticks;
}

}  // namespace veldar::display
