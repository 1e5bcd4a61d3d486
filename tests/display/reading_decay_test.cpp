/*
 * Checks how decay readings become a plot description. Range ends snap to bracketing powers of
 * ten, with zero as the end for values inside one unit of it. Values are plotted in micro-units,
 * blanks are dropped and flagged windows are highlighted.
 */
#include "display/core/reading_decay.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "common/null_values.hpp"

namespace veldar::display {
namespace {

// An exact power stays its own top: 10 gives [1, 10], -1 gives [0, -1]. 0.5 gives bottom 0, not
// 0.1, and 0 falls into [-1, 0].
TEST(ReadingDecay, RangeEndsArePowersOfTen) {
  const struct {
    double v, top, bottom;
  } cases[] = {{0.5, 1, 0},      {1, 1, 0},       {5, 10, 1},         {10, 10, 1},
               {11, 100, 10},    {0, 0, -1},      {-0.5, 0, -1},      {-1, 0, -1},
               {-5, -1, -10},    {-10, -1, -10},  {-11, -10, -100},   {1234, 10000, 1000}};
  for (const auto& c : cases) {
    EXPECT_EQ(decay_range_top(c.v), c.top) << c.v;
    EXPECT_EQ(decay_range_bottom(c.v), c.bottom) << c.v;
  }
}

// 2e-3 times 1e6 is 2000. The y axis spans bottom(5) = 1 to top(2000) = 10000. The x maximum is
// the last time itself, not rounded up.
TEST(ReadingDecay, ValuesInMicroVoltsWithSwitchedOffWindowsHighlighted) {
  const std::vector<float> times{0.09f, 0.5f, 2.0f};
  const std::vector<float> values{2e-3f, kBlank, 5e-6f};
  const std::vector<float> flags{0.0f, 0.0f, 1.0f};
  const PlotDescription p = reading_decay_description(times, values, flags);
  ASSERT_EQ(p.series.size(), 1u);
  EXPECT_NEAR(p.series[0].y[0], 2000.0, 1e-3);
  EXPECT_FALSE(is_point(p, p.series[0].y[1]));
  EXPECT_EQ(p.series[0].style, (std::vector<int>{kPointNormal, kPointNormal, kPointHighlighted}));
  EXPECT_EQ(p.y.min, 1.0);     // 5 uV/A
  EXPECT_EQ(p.y.max, 10000.0);  // 2000 uV/A
  EXPECT_NEAR(p.x.min, 0.01, 1e-12);
  EXPECT_NEAR(p.x.max, 2.0, 1e-6);
  EXPECT_TRUE(p.x.log && p.y.log);
}

}  // namespace
}  // namespace veldar::display
