// A channel whose window list grew after readings were stored: the earlier readings keep their
// 3-window blobs beside the 5-window blobs of the later ones. Every reader of the window data
// must lay each blob out by its own length.
#include <gtest/gtest.h>

#include "common/null_values.hpp"
#include "database/data_binary.hpp"
#include "database/lifecycle.hpp"
#include "review/channel_cache.hpp"
#include "review/review_fixture.hpp"
#include "review/station_decay.hpp"
#include "review/statistics.hpp"
#include "survey/time_windows.hpp"

namespace veldar::review {
namespace {

using testing::ReviewDatabase;

// Checks that each reader of channel Z's window data lays out every stored blob by its own length
// after the channel's window list grew. SetUp stores three windows and two 3-window readings, then
// extends the list to five windows and stores two 5-window readings, all at L1 station 100. The
// statistics, the channel cache, the station mean decay and the clearing of skips are each checked
// against values traced through those four readings. In each reading's second array, 1 switches a
// window off and 0 leaves it on.
constexpr float B = kBlank;
constexpr float u = 1e-6f;  // values in V/A; the statistics page shows them x 1e6

class AppendedWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    store_windows({{0.1f, 0.05f}, {0.2f, 0.1f}, {0.4f, 0.2f}});
    f.add_station(1, "L1", 100);
    // Window 2 of reading 1 and window 5 of reading 3 are switched off.
    f.add_reading({1, "L1", 100, "Z", {1 * u, 2 * u, 3 * u}, {0, 1, 0}});
    f.add_reading({2, "L1", 100, "Z", {3 * u, 4 * u, 5 * u}, {0, 0, 0}});
    // A later file brings two more windows.
    store_windows({{0.1f, 0.05f}, {0.2f, 0.1f}, {0.4f, 0.2f}, {0.8f, 0.4f}, {1.6f, 0.8f}});
    f.add_reading({3, "L1", 100, "Z", {5 * u, 6 * u, 7 * u, 8 * u, 9 * u}, {0, 0, 0, 0, 1}});
    f.add_reading({4, "L1", 100, "Z", {7 * u, 8 * u, 9 * u, 10 * u, 11 * u}, {0, 0, 0, 0, 0}});
  }

  // Writes channel Z's window list through the survey code, asserting that the write succeeds. The
  // write flag and the pending flag are locals passed by reference.
  void store_windows(const survey::TimeWindows& windows) {
    bool write = true;
    bool pending = false;
    veldar::testing::ScriptedInteraction ui;
    ASSERT_TRUE(survey::store_windows(f.db, "Z", write, windows, pending, ui));
  }

  ReviewDatabase f;
};

TEST_F(AppendedWindows, StatisticsTakeEachReadingsOwnWindows) {
  ASSERT_EQ(db::channel_window_count(f.db, "Z"), 5);
  StatisticsRequest request;
  request.channel = "Z";
  request.included_lines = {"L1"};
  const Statistics s = compute_statistics(f.db, request);
  // Two leading rows, then one row for each of the 5 windows.
  ASSERT_EQ(s.grid.cells.size(), 7u);
  using Row = std::array<std::string, 6>;
  // Minimum, Maximum, Mean, Median, Std Err, Std Dev over the readings holding the window.
  EXPECT_EQ(s.grid.cells[2], (Row{"1.00", "7.00", "4.00", "4.00", "55.90", "2.24"}));
  // Reading 1's window 2 is off, which leaves 4, 6, 8: std sqrt(8 / 3) = 1.63, and 1.63 / 6 x 100
  // = 27.22.
  EXPECT_EQ(s.grid.cells[3], (Row{"4.00", "8.00", "6.00", "6.00", "27.22", "1.63"}));  // 2 off
  EXPECT_EQ(s.grid.cells[4], (Row{"3.00", "9.00", "6.00", "6.00", "37.27", "2.24"}));
  EXPECT_EQ(s.grid.cells[5], (Row{"8.00", "10.00", "9.00", "9.00", "11.11", "1.00"}));
  // Reading 3's window 5 is off, and the 3-window readings have no window 5, so only reading 4's
  // 11 remains.
  EXPECT_EQ(s.grid.cells[6], (Row{"11.00", "11.00", "11.00", "11.00", "0.00", "0.00"}));
}

TEST_F(AppendedWindows, ChannelCacheHoldsValuesAndFlagsOfBoth) {
  const ChannelCache cache = ChannelCache::load(f.db, "Z", "Station");
  ASSERT_EQ(cache.window_count(), 5);
  ASSERT_EQ(cache.size(), 4u);
  // The 3-window readings are padded with blank values in windows 4 and 5, and their flags there
  // are 0.
  const std::vector<std::vector<float>> values = {{1 * u, 2 * u, 3 * u, B, B},
                                                  {3 * u, 4 * u, 5 * u, B, B},
                                                  {5 * u, 6 * u, 7 * u, 8 * u, 9 * u},
                                                  {7 * u, 8 * u, 9 * u, 10 * u, 11 * u}};
  const std::vector<std::vector<float>> flags = {
      {0, 1, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}};
  for (std::size_t i = 0; i < cache.size(); ++i) {
    ASSERT_EQ(cache.reading(i).id, static_cast<int>(i + 1));
    for (int w = 1; w <= 5; ++w) {
      // Fields and flags are indexed by window_field(w), not by w - 1.
      const auto k = static_cast<std::size_t>(window_field(w));
      const auto x = static_cast<std::size_t>(w - 1);
      EXPECT_EQ(cache.fields(i)[k], values[i][x]) << "reading " << i + 1 << " window " << w;
      EXPECT_EQ(cache.flags(i)[k], flags[i][x]) << "reading " << i + 1 << " window " << w;
    }
  }
}

TEST_F(AppendedWindows, StationDecayMeansEachWindowOverTheReadingsHoldingIt) {
  const DecayWindows windows{{0.1f, 0.2f, 0.4f, 0.8f, 1.6f}, 0.0f};
  const auto decay = station_mean_decay(f.db, false, "L1", 100, "Z", windows, "Station");
  ASSERT_EQ(decay.size(), 5u);
  // Switched-off windows and windows a blob lacks are both left out: window 2 is (4 + 6 + 8) / 3 =
  // 6, and window 5 is 11 alone.
  const float means[] = {4 * u, 6 * u, 6 * u, 9 * u, 11 * u};
  for (std::size_t w = 0; w < 5; ++w) EXPECT_FLOAT_EQ(decay[w].value, means[w]) << w;
}

TEST_F(AppendedWindows, ClearingDataSkipsClearsEachBlobsOwnFlags) {
  // Resets every reading's flags to 0 while leaving each blob at its own 3- or 5-window size.
  db::clear_data_skips_rows(f.db);
  const std::vector<std::vector<float>> values = {{1 * u, 2 * u, 3 * u},
                                                  {3 * u, 4 * u, 5 * u},
                                                  {5 * u, 6 * u, 7 * u, 8 * u, 9 * u},
                                                  {7 * u, 8 * u, 9 * u, 10 * u, 11 * u}};
  for (long long id = 1; id <= 4; ++id) {
    const db::Value blob =
        f.db.scalar("SELECT DataBinary FROM [Readings Data Table] WHERE ID = ?", {id});
    const auto& expected = values[static_cast<std::size_t>(id - 1)];
    ASSERT_EQ(blob.as_bytes().size(), 8 * expected.size()) << id;  // never grown or cut
    const db::WindowData d = db::decode_data_binary(blob.as_bytes(), expected.size());
    EXPECT_EQ(d.values, expected) << id;
    EXPECT_EQ(d.second, std::vector<float>(expected.size(), 0.0f)) << id;
  }
}

}  // namespace
}  // namespace veldar::review
