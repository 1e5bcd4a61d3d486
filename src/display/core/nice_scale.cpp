#include "display/core/nice_scale.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace veldar::display {
namespace {

// Step number k of the sequence ..., 0.5, 1, 2, 5, 10, ...: 1 at k = 0.
double step_at(int k) {
  static constexpr double kMantissa[3] = {1.0, 2.0, 5.0};
  const int decade = (k >= 0) ? k / 3 : -((-k + 2) / 3);
  const int index = k - decade * 3;
  return kMantissa[index] * std::pow(10.0, decade);
}

}  // namespace

int NiceScale::steps() const { return static_cast<int>(std::lround((high - low) / step)); }

NiceScale nice_scale(double min, double max, int max_ticks) {
  if (!std::isfinite(min) || !std::isfinite(max)) return {0.0, 1.0, 1.0};
  if (min > max) std::swap(min, max);
  if (min == max) {
    min -= 1.0;
    max += 1.0;
  }
  max_ticks = std::max(max_ticks, 1);
  const double range = max - min;
  // 3 steps per decade over the whole double range: never more than about 1,900 steps.
  constexpr int kLowest = -930;
  constexpr int kHighest = 930;
  int k = 0;
  while (k < kHighest && range / step_at(k) > max_ticks) ++k;
  while (k > kLowest && range / step_at(k - 1) <= max_ticks) --k;
  NiceScale s;
  s.step = step_at(k);
  // A bound that is a multiple of the step up to rounding stays where it is.
  constexpr double kSlack = 1e-9;
  s.low = std::floor(min / s.step + kSlack) * s.step;
  s.high = std::ceil(max / s.step - kSlack) * s.step;
  return s;
}

}  // namespace veldar::display
