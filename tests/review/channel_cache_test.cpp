/*
 * Checks ChannelCache, which loads one channel's readings from the fixture database, assigns each
 * reading to a line and its nearest station, and orders them so every line/station cell is one
 * contiguous run in ID order. The fixture puts readings below, between and beyond the stations, on
 * a line written in another case, on a line with no station rows and on another channel, so each
 * placement rule is exercised. Later tests read the per-reading fields, flags and masks, the
 * binary search over stations and the cell counts. They also run the reductions straight over the
 * cache's matrices, stepping a row at a time with a stride of columns().
 */
#include "review/channel_cache.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "review/review_fixture.hpp"

namespace veldar::review {
namespace {

using testing::FixtureReading;
using testing::ReviewDatabase;

// Short alias so that missing window values fit inside the fixture rows.
constexpr float B = kBlank;

class ChannelCacheTest : public ::testing::Test {
 protected:
  // Stations 100, 200 and 300 are on L1, with one more each on O'Brien and "l1". Of the eleven
  // readings, ten are on Ch1, so a Ch1 load holds ten.
  void SetUp() override {
    f.add_station(1, "L1", 100);
    f.add_station(2, "L1", 200);
    f.add_station(3, "L1", 300);
    f.add_station(4, "O'Brien", 100);
    f.add_station(5, "l1", 100);  // the same line in another case
    // The second vector of each reading holds per-window flags, where a 1 switches that window
    // off, as id 3 shows. For merged channels the same vector holds window errors instead.
    const std::vector<float> used(3, 0.0f);
    // Line L1: station 100 gathers 50 (below the first station) and 150 (half way, to the lower).
    f.add_reading({1, "L1", 100, "Ch1", {1, 2, 3}, used, "RAW", db::Value()});
    // Position 50 lies below station 100, so id 7 joins the 100 cell.
    f.add_reading({7, "L1", 50, "Ch1", {3, B, 5}, used});
    // "RAWB" still counts as accepted in the cell statistics.
    f.add_reading({11, "L1", 150, "Ch1", {5, 6, 7}, used, "RAWB"});
    // The flags {0, 1, 0} switch off window 2 of id 3 only.
    f.add_reading({3, "L1", 200, "Ch1", {10, 20, 30}, {0, 1, 0}});
    // Id 4 is masked "SKP", which the accepted count leaves out.
    f.add_reading({4, "L1", 200, "Ch1", {12, 22, 32}, used, "SKP"});
    f.add_reading({9, "L1", 320, "Ch1", {1, 1, 1}, used});  // beyond the last station
    // Lines are upper-cased, so "l1" folds into L1 and ids 9 and 10 share the 300 cell.
    f.add_reading({10, "l1", 300, "Ch1", {2, 2, 2}, used});
    f.add_reading({5, "O'Brien", 100, "Ch1", {4, 4, 4}, used});
    // "SKPA" is not counted as accepted.
    f.add_reading({2, "O'Brien", 100, "Ch1", {6, 6, 6}, used, "SKPA"});
    f.add_reading({6, "L9", 100, "Ch1", {9, 9, 9}, used});  // line without station rows
    f.add_reading({8, "L1", 100, "Ch2", {7, 7, 7}, used});  // another channel
  }

  // Maps a repeat set's index range to reading IDs, so that membership and order can be compared
  // as plain vectors.
  std::vector<int> ids(RepeatSetRange set) const {
    std::vector<int> out;
    for (int k = set.first; k < set.first + set.count; ++k) {
      out.push_back(cache.reading(static_cast<std::size_t>(k)).id);
    }
    return out;
  }

  ReviewDatabase f;
  ChannelCache cache;
};

TEST_F(ChannelCacheTest, ListsAndRepeatSetIndex) {
  // The channel is given as "ch1", and the load still finds Ch1, so channel names match regardless
  // of case.
  cache = ChannelCache::load(f.db, "ch1", "Station", 3);
  EXPECT_FALSE(cache.stale());
  EXPECT_FALSE(cache.merged());
  // This is ten Ch1 readings, because id 8 on Ch2 is not loaded.
  EXPECT_EQ(cache.size(), 10u);
  // L9 has no station rows, so it is not listed, and O'Brien comes back upper-cased.
  EXPECT_EQ(cache.lines(), (std::vector<std::string>{"L1", "O'BRIEN"}));
  EXPECT_EQ(cache.stations(), (std::vector<float>{100, 200, 300}));
  // Line lookup trims spaces and ignores case.
  EXPECT_EQ(cache.line_index(" o'brien  "), 1);
  EXPECT_EQ(cache.line_index("L9"), -1);

  // Each set contiguous and in ID order, whatever the positions of its readings.
  EXPECT_EQ(ids(cache.repeat_set(0, 0)), (std::vector<int>{1, 7, 11}));
  EXPECT_EQ(ids(cache.repeat_set(0, 1)), (std::vector<int>{3, 4}));
  EXPECT_EQ(ids(cache.repeat_set(0, 2)), (std::vector<int>{9, 10}));
  EXPECT_EQ(ids(cache.repeat_set(1, 0)), (std::vector<int>{2, 5}));
  // An empty cell reports first = -1 with a count of 0.
  const RepeatSetRange none = cache.repeat_set(1, 1);
  EXPECT_EQ(none.first, -1);
  EXPECT_EQ(none.count, 0);
  // A line index past the listed lines, or a negative station, gives an empty set rather than
  // failing.
  EXPECT_TRUE(cache.repeat_set(2, 0).empty());
  EXPECT_TRUE(cache.repeat_set(0, -1).empty());
  // The reading of an unlisted line is kept, last and outside every set.
  EXPECT_EQ(cache.reading(9).id, 6);
  EXPECT_EQ(cache.reading(9).line_index, -1);
}

TEST_F(ChannelCacheTest, ReadingFieldsFlagsTextsAndMasks) {
  cache = ChannelCache::load(f.db, "Ch1", "Station", 3);
  // The nine fields are six per-reading values plus three windows; the fields span below has one
  // more slot, index 0, which is unused.
  ASSERT_EQ(cache.field_count(), 9);
  const RepeatSetRange set = cache.repeat_set(0, 1);
  const auto i = static_cast<std::size_t>(set.first);
  const CachedReading& r = cache.reading(i);
  ASSERT_EQ(r.id, 3);
  EXPECT_EQ(r.raw_channel, 2);
  EXPECT_EQ(r.tx_id, 200);  // 200.5 to the even neighbour
  EXPECT_EQ(r.rx_id, 202);  // 201.5 likewise
  EXPECT_FLOAT_EQ(r.position, 200.0f);
  EXPECT_EQ(to_iso(r.reading_time), "2004-09-01 10:20:30");
  EXPECT_EQ(r.gain, "001");
  EXPECT_EQ(r.attenuator, "0");
  EXPECT_EQ(r.filter, " ");
  EXPECT_EQ(r.software_version, "V4.2");
  EXPECT_EQ(r.interpolated_from, "");
  // Masks are padded to four characters.
  EXPECT_EQ(r.field_mask, "RAW ");
  EXPECT_EQ(r.mask_b, "RAW ");
  EXPECT_EQ(r.mask_u, "    ");
  // The next index in the set is id 4, because sets are in ID order.
  EXPECT_EQ(cache.reading(i + 1).mask_b, "SKP ");

  const std::vector<float> fields(cache.fields(i).begin(), cache.fields(i).end());
  // 0 unused, cycles, current, self potential, contact resistance, voltage, block, 3 windows.
  EXPECT_EQ(fields, (std::vector<float>{0, 512, 10, -3.25f, 1.5f, 12.5f, 103, 10, 20, 30}));
  const std::vector<float> flags(cache.flags(i).begin(), cache.flags(i).end());
  // The 1 sits at index 8, which is window 2 and matches id 3's {0, 1, 0}; so window_field(2) is 8
  // and window_field(1) is 7.
  EXPECT_EQ(flags, (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
  // A raw channel carries no window errors.
  EXPECT_TRUE(cache.window_errors(i).empty());

  // A Null current is a missing value.
  EXPECT_EQ(cache.fields(static_cast<std::size_t>(cache.repeat_set(0, 0).first))[kFieldCurrent],
            B);
}

TEST_F(ChannelCacheTest, StationBinarySearchAtAndBeyondTheEnds) {
  cache = ChannelCache::load(f.db, "Ch1", "Station", 3);
  // The search picks the nearest station. 150 is equally far from 100 and 200, and 250 from 200
  // and 300, so both take the lower index. Positions outside the stations clamp to the first or
  // the last.
  const std::pair<float, int> cases[] = {
      {-1e30f, 0}, {99.9f, 0}, {100, 0},  {149.9f, 0}, {150, 0},  // a tie goes to the lower
      {150.1f, 1}, {200, 1},   {250, 1},  {299, 2},    {300, 2},  {1e9f, 2},
  };
  for (const auto& [position, index] : cases) {
    EXPECT_EQ(cache.station_index(position), index) << position;
  }
  // A default-constructed cache has no stations, so the search gives -1.
  EXPECT_EQ(ChannelCache().station_index(100), -1);  // no stations at all
}

TEST_F(ChannelCacheTest, CellStatisticCountsAcceptedAndTotal) {
  cache = ChannelCache::load(f.db, "Ch1", "Station", 3);
  struct Case {
    int code, station, line, field, n;
  };
  // Code 9 counts the accepted readings in a cell and -9 counts all of them. With a window field,
  // a reading whose window is flagged off is left out of both counts.
  const Case cases[] = {
      {9, 1, 0, 0, 1},                   // ids 3 (RAW) and 4 (SKP): one accepted
      {-9, 1, 0, 0, 2},                  // both in the total
      {-9, 1, 0, window_field(2), 1},    // id 3 has window 2 switched off
      {9, 1, 0, window_field(2), 0},
      {9, 0, 0, 0, 3},                   // RAW, RAW, RAWB
      {9, 0, 1, 0, 1},                   // SKPA and RAW
      {-9, 0, 1, 0, 2},
      {9, 1, 1, 0, 0},                   // empty cell
      {9, 7, 0, 0, 0},                   // outside the grid
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cell_statistic(cache, c.code, c.station, c.line, c.field), c.n)
        << c.code << " station " << c.station << " line " << c.line << " field " << c.field;
  }
}

TEST_F(ChannelCacheTest, RepeatSetsReduceStraightFromTheCache) {
  cache = ChannelCache::load(f.db, "Ch1", "Station", 3);
  const RepeatSetRange set = cache.repeat_set(0, 1);  // ids 3 and 4
  const auto first = static_cast<std::size_t>(set.first);
  const auto count = static_cast<std::size_t>(set.count);
  const auto w1 = static_cast<std::size_t>(window_field(1));
  const auto w2 = static_cast<std::size_t>(window_field(2));
  // The reduction walks count rows from the set's first row and reads one column, with a row
  // stride of columns(). It honours flags but not masks, so id 4's "SKP" still counts: window 1
  // gives (10 + 12) / 2 = 11.
  RepeatSummary s = reduce_window_statistics(cache.field_matrix().from(first),
                                             cache.flag_matrix().from(first), count, w1,
                                             cache.columns());
  EXPECT_EQ(s.n, 2);
  EXPECT_DOUBLE_EQ(s.mean, 11.0);
  // For window 2, id 3's flag drops its 20, which leaves only 22 from id 4.
  s = reduce_window_statistics(cache.field_matrix().from(first), cache.flag_matrix().from(first),
                               count, w2, cache.columns());
  EXPECT_EQ(s.n, 1);  // window 2 of id 3 is switched off
  EXPECT_DOUBLE_EQ(s.mean, 22.0);

  // The panel's view with its states: id 4 skipped.
  const std::vector<std::string> states = {"PASS", "SKIP"};
  // The view applies the states in set order, so "SKIP" drops id 4 and only id 3's value of 10
  // remains.
  s = reduce_repeat_field(cache.repeat_set_view(set, states), w1);
  EXPECT_EQ(s.n, 1);
  EXPECT_DOUBLE_EQ(s.mean, 10.0);
}

TEST_F(ChannelCacheTest, MergedChannelHasZeroFlagsAndKeepsItsErrors) {
  // For merged readings the second vector is kept as window errors, and their flags are all zero
  // even where an error is 1, as one of id 21's errors is.
  f.add_reading({20, "L1", 100, "Ch1_Merged", {1, 2, 3}, {0.1f, 0.2f, 0.3f}});
  f.add_reading({21, "L1", 100, "Ch1_Merged", {3, 4, 5}, {0.5f, 0, 1}});
  cache = ChannelCache::load(f.db, "Ch1_Merged", "Station", 3);
  ASSERT_TRUE(cache.merged());
  ASSERT_EQ(cache.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    for (float flag : cache.flags(i)) EXPECT_EQ(flag, 0.0f);
  }
  const std::vector<float> errors(cache.window_errors(0).begin(), cache.window_errors(0).end());
  EXPECT_EQ(errors, (std::vector<float>{0.1f, 0.2f, 0.3f}));
  // Both rows count, so the window 1 mean is (1 + 3) / 2 = 2.
  const RepeatSummary s = reduce_window_statistics(
      cache.field_matrix(), cache.flag_matrix(), 2, static_cast<std::size_t>(window_field(1)),
      cache.columns());
  EXPECT_EQ(s.n, 2);
  EXPECT_DOUBLE_EQ(s.mean, 2.0);
}

TEST_F(ChannelCacheTest, CoordinateChannelNamesAndStaleness) {
  f.add_reading({30, "L1", 200, "It's", {1, 2, 3}, std::vector<float>(3, 0.0f)});
  // With coordinate "TxID", the position is the reading's TxID of 200.5, which is nearest station
  // 200 at index 1.
  cache = ChannelCache::load(f.db, "It's", "TxID", 3);
  ASSERT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.coordinate(), "TxID");
  EXPECT_FLOAT_EQ(cache.reading(0).position, 200.5f);
  EXPECT_EQ(cache.reading(0).station_index, 1);
  // needs_reload ignores case and surrounding spaces in the channel name, but it requires the same
  // coordinate.
  EXPECT_FALSE(cache.needs_reload("IT'S ", "TxID"));
  EXPECT_TRUE(cache.needs_reload("It's", "Station"));
  EXPECT_TRUE(cache.needs_reload("Ch1", "TxID"));
  // After mark_stale, even a matching channel and coordinate need a reload.
  cache.mark_stale();
  EXPECT_TRUE(cache.needs_reload("It's", "TxID"));
  // A default cache starts stale.
  EXPECT_TRUE(ChannelCache().stale());
  // A channel without readings loads empty.
  EXPECT_EQ(ChannelCache::load(f.db, "None", "Station", 3).size(), 0u);
}

}  // namespace
}  // namespace veldar::review
