// The plot-matrix core: scales, colours, the six plot kinds, multi-station ranges, profiles.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "common/null_values.hpp"
#include "display/core/decay_plot.hpp"
#include "display/core/multi_plot.hpp"
#include "display/core/nice_scale.hpp"
#include "display/core/palette.hpp"
#include "display/core/profile_plot.hpp"
#include "display/core/symlog.hpp"
#include "review/channel_cache.hpp"
#include "review/panel_states.hpp"
#include "review/review_fixture.hpp"

namespace veldar::display {
namespace {

using review::testing::FixtureReading;
using review::testing::ReviewDatabase;

// nice_scale is asked for at most 32 steps each time, and each case gives the step and the bounds
// it must choose.
TEST(NiceScale, StepsLowAndHigh) {
  struct Case {
    double min, max, step, low, high;
  };
  // In the last case the range is 0.0007: a step of 0.00005 needs 14 steps from 24 to 38
  // multiples, while 0.00002 would need 35, over the limit of 32.
  const Case cases[] = {
      {0, 10, 0.5, 0, 10},        // 20 steps; 0.2 would need 50
      {0, 100, 5, 0, 100},        // up from 1 through 2 to 5
      {-3.2, 47.1, 2, -4, 48},    // bounds on multiples of the step
      {3, 3, 0.1, 2, 4},          // a flat range is widened by 1 each way
      {10, 0, 0.5, 0, 10},        // reversed bounds
      {0.0012, 0.0019, 0.00005, 0.00010 * 12, 0.0019},
  };
  for (const auto& c : cases) {
    const NiceScale s = nice_scale(c.min, c.max, 32);
    // Tolerances scale with the step, so tiny and large ranges are held to the same relative
    // precision.
    EXPECT_NEAR(s.step, c.step, c.step * 1e-9) << c.min << " " << c.max;
    EXPECT_NEAR(s.low, c.low, c.step * 1e-6) << c.min << " " << c.max;
    EXPECT_NEAR(s.high, c.high, c.step * 1e-6) << c.min << " " << c.max;
    EXPECT_LE(s.steps(), 32);
  }
}

// Bounds near the double limit must still come out at 32 steps or fewer, and a NaN bound falls
// back to 0 .. 1 with a step of 1.
TEST(NiceScale, EndsOnExtremeAndNonFiniteBounds) {
  const NiceScale wide = nice_scale(-1e300, 1e300, 32);
  EXPECT_LE(wide.steps(), 32);
  const NiceScale nan = nice_scale(std::nan(""), 1.0, 32);
  EXPECT_EQ(nan.step, 1.0);
  EXPECT_EQ(nan.low, 0.0);
  EXPECT_EQ(nan.high, 1.0);
}

// The index is taken modulo 16 with negatives wrapping from the end: 16 gives entry 0, 33 entry 1,
// -1 entry 15.
TEST(Palette, EntriesWrapModulo16) {
  EXPECT_EQ(palette_colour(0), 0x007FFFu);
  EXPECT_EQ(palette_colour(1), 0xFF0000u);
  EXPECT_EQ(palette_colour(7), 0x33FFB2u);
  EXPECT_EQ(palette_colour(8), 0x808080u);
  EXPECT_EQ(palette_colour(15), 0xFF7F00u);
  EXPECT_EQ(palette_colour(16), palette_colour(0));
  EXPECT_EQ(palette_colour(33), palette_colour(1));
  EXPECT_EQ(palette_colour(-1), palette_colour(15));
}

// Each stored mask maps to a panel state and back; "RAW " returns as "RAW" and "SKP " as "SKP",
// which the blank-blind text comparison treats as equal.
TEST(PanelStates, StoredMasksAndBack) {
  struct Case {
    const char* stored;
    const char* panel;
    const char* back;
  };
  const Case cases[] = {
      {"RAW ", "PASS", "RAW"}, {"RAWA", "USEA", "RAWA"}, {"RAWB", "USEB", "RAWB"},
      {"SKP ", "SKIP", "SKP"}, {"SKPA", "SKPA", "SKPA"}, {"SKPF", "SKPF", "SKPF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(review::panel_state_from_mask(c.stored), c.panel) << c.stored;
    EXPECT_EQ(review::mask_from_panel_state(c.panel), c.back) << c.stored;
  }
}

// With y = 3 t^-2.5 the slope between neighbours in log-log is exactly -2.5; the last time has no
// next point, so it is blank.
TEST(RateOfDecay, PowerLawSlopeAndGaps) {
  std::vector<double> t{0.1, 0.2, 0.5, 1.0, 2.0};
  std::vector<double> y;
  for (double ti : t) y.push_back(3.0 * std::pow(ti, -2.5));
  const auto r = rate_of_decay(t, y);
  for (std::size_t j = 0; j + 1 < t.size(); ++j) EXPECT_NEAR(r[j], -2.5, 1e-12);
  EXPECT_EQ(r.back(), kBlank);

  // A zero or missing value, a time that is not positive, times that go back: gaps, not -inf.
  const std::vector<double> t2{-0.1, 0.1, 0.1, 0.2, 0.4, 0.5};
  const std::vector<double> y2{5, 4, 3, 0, 2, kBlank};
  // Pair by pair: -0.1 is not positive, 0.1 to 0.1 does not advance, 0.2 and 0.4 involve the zero
  // value, 0.5 is blank, and the last has no next point, so every entry is blank.
  for (double v : rate_of_decay(t2, y2)) EXPECT_EQ(v, kBlank);
}

// A repeat set built in memory: values and flags per repeat and window.
struct Repeats {
  // fields holds one row per repeat, with values at window_field(w) and kBlank elsewhere; flags
  // runs parallel to it with 0 by default, states holds one panel state per repeat, and times are
  // 0.1 times the window number.
  int windows;
  std::vector<float> fields;
  std::vector<float> flags;
  std::vector<std::string> states;
  std::vector<float> times;

  explicit Repeats(int nwin) : windows(nwin) {
    for (int w = 1; w <= nwin; ++w) times.push_back(0.1f * static_cast<float>(w));
  }
  // Each repeat row is windows + 7 floats wide.
  std::size_t columns() const { return static_cast<std::size_t>(windows) + 7; }
  void add(const std::vector<float>& values, std::string state,
           const std::vector<float>& use = {}) {
    // Flags stay 0 unless use is given; the USEB repeat below passes {0, 1} to set window 2.
    std::vector<float> f(columns(), kBlank), g(columns(), 0.0f);
    for (int w = 1; w <= windows; ++w) {
      f[review::window_field(w)] = values[static_cast<std::size_t>(w - 1)];
      if (!use.empty()) g[review::window_field(w)] = use[static_cast<std::size_t>(w - 1)];
    }
    fields.insert(fields.end(), f.begin(), f.end());
    flags.insert(flags.end(), g.begin(), g.end());
    states.push_back(std::move(state));
  }
  // The result points into fields' and flags' storage, so the Repeats object must outlive it and
  // must not have rows added while it is in use.
  StationDecay station(bool merged = false) const {
    StationDecay s;
    s.window_times = times;
    s.merged = merged;
    s.repeats.fields = {fields.data(), columns()};
    s.repeats.flags = {flags.data(), columns()};
    s.repeats.columns = columns();
    s.repeats.b_states = states;
    return s;
  }
};

TEST(StationPlotMatrix, ObservedResponseColumnsStylesAndRepeatMap) {
  Repeats r(2);
  // The matrix shows values times 1e6: 100e-6 is read back as 100.
  r.add({100e-6f, 10e-6f}, "PASS");
  r.add({300e-6f, kBlank}, "SKIP");
  r.add({200e-6f, 20e-6f}, "USEB", {0, 1});
  PlotDefaults d;
  PlotMatrix m = station_plot_matrix(r.station(), PlotKind::ObservedResponse, d);
  ASSERT_EQ(m.columns.size(), 3u);  // reduced + the two accepted repeats
  EXPECT_EQ(m.accepted, 2);
  EXPECT_NEAR(m.columns[0].y[0], 150.0, 1e-3);  // mean of 100 and 200
  EXPECT_NEAR(m.columns[0].y[1], 10.0, 1e-3);   // the switched-off window takes no part
  EXPECT_EQ(m.columns[0].style, (std::vector<int>{kPointHighlighted, kPointHighlighted}));
  EXPECT_EQ(m.columns[1].repeat, 1);
  EXPECT_EQ(m.columns[2].repeat, 3);
  EXPECT_EQ(m.columns[2].style, (std::vector<int>{kPointNormal, kPointHighlighted}));
  // The SKIP repeat is hidden, so its 300 does not count and the range runs from 10 to 200.
  EXPECT_NEAR(m.ymin, 10.0, 1e-3);
  EXPECT_NEAR(m.ymax, 200.0, 1e-3);

  // Showing skipped repeats adds repeat 2 as a column; its blank window stays kBlank and its 300
  // raises ymax.
  d.display_skipped = true;
  m = station_plot_matrix(r.station(), PlotKind::ObservedResponse, d);
  ASSERT_EQ(m.columns.size(), 4u);
  EXPECT_EQ(m.columns[2].repeat, 2);
  EXPECT_EQ(m.columns[2].y[1], kBlank);
  EXPECT_NEAR(m.ymax, 300.0, 1e-3);

  // With the range fixed, the given bounds are used as they are.
  d.auto_response = false;
  d.response_min = 1;
  d.response_max = 1000;
  m = station_plot_matrix(r.station(), PlotKind::ObservedResponse, d);
  EXPECT_EQ(m.ymin, 1.0);
  EXPECT_EQ(m.ymax, 1000.0);
}

// Percent variation divides each repeat's deviation from the mean by the larger of the mean and 1:
// window 1's mean of 100 gives -10 and +10, and window 2's mean of 0.5 divides by 1.
TEST(StationPlotMatrix, PercentAndResponseVariation) {
  Repeats r(2);
  r.add({90e-6f, 0.4e-6f}, "PASS");
  r.add({110e-6f, 0.6e-6f}, "PASS");
  const PlotDefaults d;
  PlotMatrix m = station_plot_matrix(r.station(), PlotKind::PercentVariation, d);
  ASSERT_EQ(m.columns.size(), 3u);
  EXPECT_EQ(m.columns[0].y, (std::vector<double>{0.0, 0.0}));
  EXPECT_NEAR(m.columns[2].y[0], 10.0, 1e-3);   // 110 against 100
  EXPECT_NEAR(m.columns[1].y[0], -10.0, 1e-3);
  EXPECT_NEAR(m.columns[2].y[1], 10.0, 1e-3);   // 0.6 against 0.5 divides by 1, not 0.5
  EXPECT_EQ(m.ymin, -100.0);
  EXPECT_EQ(m.ymax, 100.0);

  // Response variation is the plain difference, 110 - 100 = 10 and 0.6 - 0.5 = 0.1, and its range
  // follows the data.
  m = station_plot_matrix(r.station(), PlotKind::ResponseVariation, d);
  EXPECT_NEAR(m.columns[2].y[0], 10.0, 1e-3);
  EXPECT_NEAR(m.columns[2].y[1], 0.1, 1e-4);
  EXPECT_NEAR(m.ymin, -10.0, 1e-3);
  EXPECT_NEAR(m.ymax, 10.0, 1e-3);

  // No accepted repeat: every deviation is a gap, and the range falls back to -1 .. 1.
  Repeats none(1);
  none.add({5e-6f}, "SKIP");
  PlotDefaults skipped;
  skipped.display_skipped = true;
  m = station_plot_matrix(none.station(), PlotKind::ResponseVariation, skipped);
  ASSERT_EQ(m.columns.size(), 1u);
  EXPECT_EQ(m.columns[0].y[0], kBlank);
  EXPECT_EQ(m.ymin, -1.0);
  EXPECT_EQ(m.ymax, 1.0);
}

// A merged station has one repeat, and its errors become a second column: 4e-6 shows as 4.
TEST(StationPlotMatrix, MergedChannelValuesAndErrors) {
  Repeats r(2);
  r.add({200e-6f, 0.5e-6f}, "    ");
  const std::vector<float> errors{4e-6f, 0.2e-6f};
  StationDecay s = r.station(true);
  s.merged_errors = errors;
  PlotMatrix m = station_plot_matrix(s, PlotKind::ObservedResponse, PlotDefaults{});
  ASSERT_EQ(m.columns.size(), 2u);
  EXPECT_EQ(m.accepted, 1);
  EXPECT_EQ(m.columns[0].code, kSeriesMerged);
  EXPECT_NEAR(m.columns[1].y[0], 4.0, 1e-4);

  // In percent form the merged column shows each error against its value and the error column
  // drops to zero.
  m = station_plot_matrix(s, PlotKind::PercentVariation, PlotDefaults{});
  EXPECT_NEAR(m.columns[0].y[0], 2.0, 1e-4);   // 4 of 200
  EXPECT_NEAR(m.columns[0].y[1], 20.0, 1e-3);  // 0.2 of max(0.5, 1)
  EXPECT_EQ(m.columns[1].y, (std::vector<double>{0.0, 0.0}));

  // An error missing: the merged values alone, and no deviation to show.
  const std::vector<float> partial{4e-6f, kBlank};
  s.merged_errors = partial;
  m = station_plot_matrix(s, PlotKind::PercentVariation, PlotDefaults{});
  ASSERT_EQ(m.columns.size(), 1u);
  EXPECT_EQ(m.accepted, 0);
  EXPECT_EQ(m.columns[0].y, (std::vector<double>{kBlank, kBlank}));
}

// The window times 0.05, 0.5 and 2.0 lose the 0.01 antenna delay, giving 0.04 to 1.99 on a log
// time axis starting at 0.01.
TEST(StationPlotDescription, AxesTicksTitleAndColoursByKind) {
  Repeats r(3);
  r.times = {0.05f, 0.5f, 2.0f};
  r.add({100e-6f, 10e-6f, 1e-6f}, "PASS");
  r.add({120e-6f, 12e-6f, 1.2e-6f}, "PASS");
  PlotDefaults d;
  d.linear_cutoff = 0.5;
  StationDecay s = r.station();
  s.antenna_delay = 0.01f;

  struct Case {
    PlotKind kind;
    bool y_log;
    double tick;
  };
  // Only the linear percent plot keeps a linear y axis; its -100 .. 100 range takes ticks of 25.
  for (const Case c : {Case{PlotKind::ObservedResponse, true, 1.0},
                       Case{PlotKind::RateOfDecay, false, 1.0},
                       Case{PlotKind::PercentVariation, false, 25.0},
                       Case{PlotKind::LogPercentVariation, true, 1.0},
                       Case{PlotKind::LogResponseVariation, true, 1.0}}) {
    const PlotMatrix m = station_plot_matrix(s, c.kind, d);
    const PlotDescription p = station_plot_description(m, c.kind, d, "L10  ", 1250);
    // The line text keeps its blanks and the station is printed with one decimal.
    EXPECT_EQ(p.title, " Line : L10   Plot Point : 1250.0");
    EXPECT_TRUE(p.x.log);
    EXPECT_NEAR(p.x.min, 0.01, 1e-12);  // first time 0.04 ms
    EXPECT_NEAR(p.x.max, 1.99, 1e-6);
    EXPECT_EQ(p.y.log, c.y_log) << kPlotKindNames[static_cast<int>(c.kind)];
    EXPECT_EQ(p.y.tick_step, c.tick) << kPlotKindNames[static_cast<int>(c.kind)];
    EXPECT_EQ(p.y.linear_cutoff, 0.5);
    ASSERT_EQ(p.series.size(), 3u);
    // The reduced series is black and each repeat takes the palette entry of its repeat number.
    EXPECT_EQ(p.series[0].colour, kBlack);
    EXPECT_EQ(p.series[1].colour, palette_colour(1));
    EXPECT_EQ(p.series[2].colour, palette_colour(2));
    EXPECT_EQ(p.series[2].repeat, 2);
  }

  // Response variation -10 .. 10: the nice step is 1 (20 steps, 0.5 would need 40); more than 16
  // steps take every fourth.
  const PlotMatrix m = station_plot_matrix(s, PlotKind::ResponseVariation, d);
  const PlotDescription p = station_plot_description(m, PlotKind::ResponseVariation, d, "L", 1);
  EXPECT_NEAR(m.ymin, -10.0, 1e-3);
  EXPECT_NEAR(m.ymax, 10.0, 1e-3);
  // The nice step of 1 gives 20 steps; taking every fourth makes the tick step 4.
  EXPECT_EQ(p.y.tick_step, 4.0);
}

// The axis starts at the largest power of ten not above the smallest positive time: 0.04 gives
// 0.01, 0.003 gives 0.001, 5.0 gives 1, and no positive time gives 1.
TEST(DecayAxis, StartsAtAPowerOfTenAndEndsForTimesAtOrBelowZero) {
  EXPECT_EQ(decay_axis_start(std::vector<double>{5.0}), 1.0);
  EXPECT_NEAR(decay_axis_start(std::vector<double>{0.04, 1.0}), 0.01, 1e-15);
  EXPECT_NEAR(decay_axis_start(std::vector<double>{-0.2, 0.0, 0.003}), 0.001, 1e-15);
  EXPECT_EQ(decay_axis_start(std::vector<double>{-0.2, 0.0}), 1.0);
}

// 0.085 ms is shown as 85.00 us; values take four decimals and profile positions one.
TEST(Readouts, TimeIsShownInTheUnitItHas) {
  EXPECT_EQ(decay_readout_x(1.25), "1.25 ms");
  EXPECT_EQ(decay_readout_x(0.085), "85.00 us");
  EXPECT_EQ(readout_value(-2.5), "-2.5000");
  EXPECT_EQ(profile_readout_x(1250.04), "1250.0");
}

// With Both and count 2 the wanted span is current - 2 to current + 2: from station 1 that is -1
// .. 3, shifted to 1 .. 5, and from 10 it is 8 .. 12, shifted to 6 .. 10; count 40 would give 81
// stations and is cut to 64.
TEST(MultiStationSpan, SidesEndsAndTheLimit) {
  struct Case {
    int size, current;
    std::optional<int> count;
    MultiSide side;
    int first, last;
  };
  const Case cases[] = {
      {10, 1, 2, MultiSide::Before, 1, 1},  // at the first station only that station
      {10, 5, 2, MultiSide::Before, 3, 5},
      {10, 5, 2, MultiSide::Both, 3, 7},
      {10, 1, 2, MultiSide::Both, 1, 5},    // shifted inside from the start
      {10, 10, 2, MultiSide::Both, 6, 10},  // shifted back from the end
      {3, 2, 5, MultiSide::Both, 1, 3},     // larger than the list: clipped
      {10, 9, 3, MultiSide::After, 9, 10},
      {70, 35, std::nullopt, MultiSide::Both, 1, 64},  // "All": the first 64
      {70, 35, 40, MultiSide::Both, 1, 64},
  };
  for (const auto& c : cases) {
    const StationSpan s = multi_station_span(c.size, c.current, c.count, c.side);
    EXPECT_EQ(s.first, c.first) << c.size << " " << c.current;
    EXPECT_EQ(s.last, c.last) << c.size << " " << c.current;
  }
  // An empty station list gives an empty span.
  EXPECT_TRUE(multi_station_span(0, 1, 2, MultiSide::Both).empty());
}

// Three stations on two lines; Ch1 has three repeats at L1 station 100 (the first without an
// explicit mask, then RAWB and SKP), one reading at 200 and one on L2, and Ch2 has one reading at
// 100.
class PlotDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.add_station(1, "L1", 100);
    f.add_station(2, "L1", 200);
    f.add_station(3, "L2", 300);
    const std::vector<float> used(2, 0.0f);
    f.add_reading({1, "L1", 100, "Ch1", {10e-6f, 1e-6f}, used});
    f.add_reading({2, "L1", 100, "Ch1", {30e-6f, 3e-6f}, used, "RAWB"});
    f.add_reading({3, "L1", 100, "Ch1", {90e-6f, 9e-6f}, used, "SKP"});
    f.add_reading({4, "L1", 200, "Ch1", {5e-6f, 0.5e-6f}, used});
    f.add_reading({5, "L2", 300, "Ch1", {7e-6f, 0.7e-6f}, used});
    f.add_reading({6, "L1", 100, "Ch2", {2e-6f, 0.2e-6f}, used});
  }
  ReviewDatabase f;
};

TEST_F(PlotDatabaseTest, ProfileOfALine) {
  const review::ChannelCache cache = review::ChannelCache::load(f.db, "Ch1", "Station", 2);
  std::string error;
  const auto profile = line_profile(cache, "L1", error);
  ASSERT_TRUE(profile) << error;
  EXPECT_EQ(profile->positions, (std::vector<double>{100, 200}));
  // RAW and RAWB repeats take part, the SKP one does not.
  EXPECT_NEAR(profile->means[0][0], 20.0, 1e-4);
  // Station 200's second window comes from its one reading, 0.5e-6.
  EXPECT_NEAR(profile->means[1][1], 0.5, 1e-5);

  const PlotDescription p = profile_plot(*profile, "L1", "Ch1", true, "abc");
  EXPECT_EQ(p.title, "Line : L1  Channel : Ch1");
  ASSERT_EQ(p.series.size(), 2u);
  EXPECT_EQ(p.series[1].colour, palette_colour(2));
  EXPECT_TRUE(p.y.log);
  EXPECT_EQ(p.y.linear_cutoff, 1.0);  // not a number: 1
  // The y range runs from the smallest to the largest mean, 0.5 to 20.
  EXPECT_NEAR(p.y.min, 0.5, 1e-5);
  EXPECT_NEAR(p.y.max, 20.0, 1e-4);
  EXPECT_FALSE(p.x.log);
  EXPECT_EQ(p.x.min, 100.0);
  EXPECT_EQ(p.x.max, 200.0);
  // The x range of 100 takes a step of 5 (20 steps), since a step of 2 would need 50.
  EXPECT_EQ(p.x.tick_step, 5.0);

  const PlotDescription linear = profile_plot(*profile, "L1", "Ch1", false, "");
  EXPECT_FALSE(linear.y.log);
  EXPECT_EQ(linear.y.min, 0.0);
  EXPECT_EQ(linear.y.max, 20.0);
  // Linear y starts at 0 and reaches 20 in steps of 1.
  EXPECT_EQ(linear.y.tick_step, 1.0);
  EXPECT_EQ(profile_plot(*profile, "L1", "Ch1", true, "0.25").y.linear_cutoff, 0.25);
  // A cutoff that is not positive also falls back to 1.
  EXPECT_EQ(profile_plot(*profile, "L1", "Ch1", true, "-3").y.linear_cutoff, 1.0);
}

TEST_F(PlotDatabaseTest, ProfileRefusals) {
  const review::ChannelCache cache = review::ChannelCache::load(f.db, "Ch1", "Station", 2);
  std::string error;
  EXPECT_FALSE(line_profile(cache, "L9", error));
  EXPECT_EQ(error, "The selected line has no data");
  // L2 has data at only one station, which is too few for a profile.
  EXPECT_FALSE(line_profile(cache, "L2", error));  // data at a single station
  EXPECT_EQ(error, "Not enough points to plot profile");
}

TEST_F(PlotDatabaseTest, MultiStationListTakesTheDisplayCoordinate) {
  EXPECT_EQ(multi_station_list(f.db, review::testing::padded_line("L1"), "Ch1", "Station"),
            (std::vector<float>{100, 200}));
  // Positions come from the named coordinate column, so TxID gives the fixture's 100.5 and 200.5.
  EXPECT_EQ(multi_station_list(f.db, review::testing::padded_line("L1"), "Ch1", "TxID"),
            (std::vector<float>{100.5f, 200.5f}));
}

TEST_F(PlotDatabaseTest, MultiStationAndMultiChannelPlots) {
  DecayChannel ch1{"Ch1", {{0.1f, 0.2f}, 0.0f}, 100.0, false};
  DecayChannel ch2{"Ch2", {{0.1f, 0.2f}, 0.0f}, 50.0, false};
  const std::string line = review::testing::padded_line("L1");
  const auto stations = multi_station_list(f.db, line, "Ch1", "Station");
  // The span {1, 2} covers both L1 stations, with 200 as the current one.
  const PlotDescription p = multi_station_plot(f.db, ch1, line, stations, {1, 2}, 200.0f,
                                               "Station", PlotKind::ObservedResponse, {});
  ASSERT_EQ(p.series.size(), 2u);
  EXPECT_EQ(p.series[0].label, "100.0");
  EXPECT_EQ(p.series[0].colour, palette_colour(1));
  EXPECT_EQ(p.series[1].colour, kBlack);  // the current station
  // At station 100 the RAW and RAWB repeats, 10 and 30, average to 20; the SKP repeat's 90 is left
  // out.
  EXPECT_NEAR(p.series[0].y[0], 20.0, 1e-4);  // mean of the accepted repeats
  EXPECT_NEAR(p.y.max, 20.0, 1e-4);

  // Ch2 scaled by area(Ch1) / area(Ch2) = 2; a channel without data at the station is left out.
  DecayChannel ch3{"Ch3", {{0.1f}, 0.0f}, 0.0, false};
  const PlotDescription c = multi_channel_plot(f.db, ch1, {ch1, ch2, ch3}, line, 100.0f,
                                               "Station", PlotKind::ObservedResponse, {});
  ASSERT_EQ(c.series.size(), 2u);
  EXPECT_EQ(c.series[0].colour, kBlack);
  EXPECT_EQ(c.series[1].label, "Ch2");
  EXPECT_EQ(c.series[1].colour, palette_colour(1));
  // Ch2's 2e-6 at station 100 becomes 2, then doubles to 4 by the area ratio.
  EXPECT_NEAR(c.series[1].y[0], 4.0, 1e-4);
}

}  // namespace
}  // namespace veldar::display

namespace veldar::display {
namespace {

// Within plus or minus c the mapping is linear; beyond it the value is sign times 1 + log10(|v| /
// c): 100 gives 3, -1000 gives -4, 20 with c = 2 gives 2, and c = -1 behaves as 1, so 3 gives 1 +
// log10(3).
TEST(Symlog, ForwardInverseAndTicks) {
  struct Case {
    double v, c, u;
  };
  const Case cases[] = {{0, 1, 0},       {0.5, 1, 0.5},  {-0.5, 1, -0.5}, {1, 1, 1},
                        {100, 1, 3},     {-1000, 1, -4}, {20, 2, 2},      {3, -1, 1 + std::log10(3.0)}};
  for (const auto& k : cases) {
    EXPECT_NEAR(symlog_forward(k.v, k.c), k.u, 1e-12) << k.v;
    EXPECT_NEAR(symlog_inverse(k.u, k.c), k.v, 1e-9 * std::max(1.0, std::fabs(k.v))) << k.v;
  }
  std::vector<std::string> labels;
  for (const auto& t : symlog_ticks(-15, 250, 1)) labels.push_back(t.label);
  // Ticks fall at 0, plus or minus 1, and the powers of ten inside -15 .. 250.
  EXPECT_EQ(labels, (std::vector<std::string>{"-10", "-1", "0", "1", "10", "100"}));
  labels.clear();
  for (const auto& t : symlog_ticks(2, 5e4, 1, 2)) labels.push_back(t.label);
  // The extra argument 2 keeps 100 and 10000 of the decades from 10 to 10000.
  EXPECT_EQ(labels, (std::vector<std::string>{"100", "10000"}));
}

}  // namespace
}  // namespace veldar::display

#include "display/core/plot_defaults_check.hpp"

namespace veldar::display {
namespace {

// check_plot_defaults reports only the first problem in the form's order; response boxes are
// ignored while auto_response stays at its default, and an empty or unparsable box is not valid.
TEST(PlotDefaultsCheck, ProblemsInTheFormsOrder) {
  struct Case {
    PlotDefaultsTexts texts;
    std::string problem;
  };
  // Builds valid texts, then applies one change per case, so each case differs from a passing form
  // in just the fields it sets.
  auto with = [](auto change) {
    PlotDefaultsTexts t;
    t.min_response = "1";
    t.max_response = "1000";
    t.min_decay = "-5";
    t.max_decay = "0";
    change(t);
    return t;
  };
  const Case cases[] = {
      {with([](auto&) {}), ""},
      {with([](auto& t) { t.auto_response = false; t.min_response = "x"; }), "The minimum response is not valid"},
      {with([](auto& t) { t.auto_response = false; t.max_response = ""; }), "The maximum response is not valid"},
      {with([](auto& t) { t.auto_response = false; t.max_response = "1"; }), "The minimum response must be less than the maximum"},
      {with([](auto& t) { t.min_response = "x"; }), ""},  // auto: the box is not used
      {with([](auto& t) { t.linear_cutoff = "one"; }), "The linear cutoff is not valid"},
      {with([](auto& t) { t.linear_cutoff = "0"; }), "The linear cutoff must be positive"},
      {with([](auto& t) { t.auto_decay = false; t.max_decay = "-6"; }), "The minimum decay must be less than the maximum"},
      {with([](auto& t) { t.auto_decay = false; t.min_decay = "1e99"; }), "The minimum decay is not valid"},
      {with([](auto& t) { t.auto_response = false; t.min_response = "x"; t.linear_cutoff = "0"; }),
       "The minimum response is not valid"},  // the first in the form's order
  };
  for (const auto& c : cases) {
    const PlotDefaultsCheck r = check_plot_defaults(c.texts);
    EXPECT_EQ(r.problem, c.problem);
    // Parsed defaults are returned exactly when there is no problem.
    EXPECT_EQ(r.defaults.has_value(), c.problem.empty()) << c.problem;
  }
  PlotDefaultsTexts fixed = with([](auto& t) {
    t.auto_response = false;
    t.linear_cutoff = "0.25";
  });
  // The fixed response bounds are parsed from the baseline texts, 1 and 1000.
  const auto d = check_plot_defaults(fixed).defaults;
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->auto_response);
  EXPECT_EQ(d->response_min, 1.0);
  EXPECT_EQ(d->response_max, 1000.0);
  EXPECT_EQ(d->linear_cutoff, 0.25);
}

}  // namespace
}  // namespace veldar::display
