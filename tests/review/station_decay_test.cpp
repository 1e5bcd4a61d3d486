/*
 * Checks that station_mean_decay turns one channel's readings at a single line and position into
 * one point per window. The tests cover which readings and values count, when results come back
 * blank or empty, and that a merged channel is not averaged.
 */
#include "review/station_decay.hpp"

#include <gtest/gtest.h>

#include "common/null_values.hpp"
#include "review/review_fixture.hpp"

namespace veldar::review {
namespace {

using testing::ReviewDatabase;

constexpr float B = kBlank;

class StationDecay : public ::testing::Test {
 protected:
  ReviewDatabase f;
  // The expected times below are each window value less 0.05: 0.1 gives 0.05, 0.2 gives 0.15 and
  // 0.4 gives 0.35.
  const DecayWindows windows{{0.1f, 0.2f, 0.4f}, 0.05f};
};

TEST_F(StationDecay, MeanOfAcceptedPresentUsedValuesPerWindow) {
  // A position with three decimals and a line with a quote.
  const float station = 100.125f;
  f.add_reading({1, "O'Brien", station, "Ch1", {1, B, 5}, {0, 0, 0}, "RAW"});
  f.add_reading({2, "O'Brien", station, "Ch1", {3, 7, 100}, {0, 0, 1}, "RAWB"});
  f.add_reading({3, "O'Brien", station, "Ch1", {50, 50, 50}, {0, 0, 0}, "SKP"});
  f.add_reading({4, "O'Brien", station, "Ch1", {B, B, B}, {0, 0, 0}, "RAWA"});
  f.add_reading({5, "O'Brien", 200, "Ch1", {60, 60, 60}, {0, 0, 0}, "RAW"});
  f.add_reading({6, "Other", station, "Ch1", {70, 70, 70}, {0, 0, 0}, "RAW"});

  // Reading 3 (SKP mask), reading 5 (other station) and reading 6 (other line) drop out. Blanks
  // are skipped and a use flag of 1 removes the 100. So window 0 averages 1 and 3 to 2, window 1
  // has only 7, and window 2 only 5. The line and channel match despite their case.
  const auto decay = station_mean_decay(f.db, false, "o'brien", station, "CH1", windows, "Station");
  ASSERT_EQ(decay.size(), 3u);
  const float times[] = {0.05f, 0.15f, 0.35f};
  const float means[] = {2.0f, 7.0f, 5.0f};
  for (std::size_t w = 0; w < 3; ++w) {
    EXPECT_FLOAT_EQ(decay[w].time, times[w]) << w;
    EXPECT_FLOAT_EQ(decay[w].value, means[w]) << w;
  }
}

TEST_F(StationDecay, WindowWithoutValueIsBlankAndNoMatchIsEmpty) {
  f.add_reading({1, "L1", 100, "Ch1", {1, B, 2}, {0, 0, 1}});
  const auto decay = station_mean_decay(f.db, false, "L1", 100, "Ch1", windows, "Station");
  ASSERT_EQ(decay.size(), 3u);
  // Window 1 holds only a blank and window 2 only a flagged value, so both are kept as the blank
  // marker rather than dropped.
  EXPECT_EQ(decay[1].value, B);
  EXPECT_EQ(decay[2].value, B);
  EXPECT_TRUE(station_mean_decay(f.db, false, "L1", 101, "Ch1", windows, "Station").empty());
  EXPECT_TRUE(station_mean_decay(f.db, false, "L1", 100, "Ch1", {}, "Station").empty());
  // Positions by another display coordinate: TxID is station + 0.5 in the fixture.
  EXPECT_EQ(station_mean_decay(f.db, false, "L1", 100.5f, "Ch1", windows, "TxID").size(), 3u);
}

TEST_F(StationDecay, MergedChannelGivesTheLastReadingUnchanged) {
  f.add_reading({1, "L1", 100, "Ch1_Merged", {1, 2, 3}, {0.1f, 0.1f, 0.1f}});
  f.add_reading({2, "L1", 100, "Ch1_Merged", {4, B, 6}, {0.2f, 0.2f, 0.2f}});
  const auto decay = station_mean_decay(f.db, true, "L1", 100, "Ch1_Merged", windows, "Station");
  ASSERT_EQ(decay.size(), 3u);
  // The second reading comes back as stored, blank included.
  EXPECT_EQ(decay[0].value, 4.0f);
  EXPECT_EQ(decay[1].value, B);
  EXPECT_EQ(decay[2].value, 6.0f);
}

}  // namespace
}  // namespace veldar::review
