/*
 * Tests the helpers of ProgramState. update_recent_files keeps a six-slot list with the newest
 * entry first. recent_menu_captions numbers those entries as menu captions and counts them.
 * reset_program_state puts the working settings back, and time_channel_menu_entries filters
 * channel names for a menu.
 */
#include "app/core/program_state.hpp"

#include <gtest/gtest.h>

namespace veldar::app {
namespace {

RecentFiles six() { return {"/a.mdb", "/b.mdb", "/c.mdb", "/d.mdb", "/e.mdb", "/f.mdb"}; }

// The entry is taken from slot 4 and put on top. The three entries above it move down one place,
// and those below keep their places.
TEST(RecentFiles, PathAtPositionFourMovesToTop) {
  RecentFiles files = six();
  update_recent_files(files, "/d.mdb");
  EXPECT_EQ(files, (RecentFiles{"/d.mdb", "/a.mdb", "/b.mdb", "/c.mdb", "/e.mdb", "/f.mdb"}));
}

// A new path goes on top and pushes every entry down, so /f.mdb falls off the end.
TEST(RecentFiles, SeventhPathDropsTheOldest) {
  RecentFiles files = six();
  update_recent_files(files, "/g.mdb");
  EXPECT_EQ(files, (RecentFiles{"/g.mdb", "/a.mdb", "/b.mdb", "/c.mdb", "/d.mdb", "/e.mdb"}));
}

TEST(RecentFiles, ComparisonIgnoresCaseAndSurroundingBlanks) {
  RecentFiles files = six();
  update_recent_files(files, "  /C.MDB ");
  // The entry moves up and takes the path as given; no second copy appears.
  EXPECT_EQ(files, (RecentFiles{"  /C.MDB ", "/a.mdb", "/b.mdb", "/d.mdb", "/e.mdb", "/f.mdb"}));
}

TEST(RecentFiles, NewestEntryStaysWhereItIs) {
  RecentFiles files = six();
  update_recent_files(files, "/a.mdb");
  EXPECT_EQ(files, six());
}

// On an empty list each new path enters at the top, so the later path is caption "&1". Counting
// stops at the first empty slot, so /y.mdb after the gap is not counted.
TEST(RecentFiles, ShortListGrowsAndCaptionsStopAtTheFirstEmptyEntry) {
  RecentFiles files{};
  update_recent_files(files, "/one.mdb");
  update_recent_files(files, "/two.mdb");
  int count = -1;
  const auto captions = recent_menu_captions(files, &count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(captions[0], "&1 /two.mdb");
  EXPECT_EQ(captions[1], "&2 /one.mdb");

  RecentFiles gap{"/x.mdb", "", "/y.mdb"};
  recent_menu_captions(gap, &count);
  EXPECT_EQ(count, 1);
  recent_menu_captions(RecentFiles{}, &count);
  EXPECT_EQ(count, 0);
}

// Every field is set away from its reset value first, so each check shows that the reset itself
// changed it.
TEST(ProgramStateReset, ForgetsPathsAndPutsWorkingSettingsBack) {
  ProgramState s;
  s.database_open = true;
  s.save_state = kSaveStateOpened;
  s.changes_pending = true;
  s.thresholds_applied = true;
  s.threshold_set_changed = true;
  s.new_database = false;
  s.database_path = "/x.mdb";
  s.header_path = "/x.emh";
  s.receiver_model = "GDP";
  s.merge_name = "M2";
  s.merge_technique = 3;
  s.powerline_frequency = 50;
  s.response_min = 1;
  s.smoothing = 9;
  s.last_window = 12;
  s.print_graphs = false;
  s.save_spreadsheets = true;
  reset_program_state(s);
  EXPECT_TRUE(s.database_path.empty());
  EXPECT_TRUE(s.header_path.empty());
  EXPECT_TRUE(s.receiver_model.empty());
  EXPECT_EQ(s.merge_name, "Merged");
  EXPECT_EQ(s.merge_technique, 2);
  EXPECT_EQ(s.powerline_frequency, 0.0f);
  EXPECT_EQ(s.response_min, -1e32f);
  EXPECT_EQ(s.smoothing, 5);
  EXPECT_EQ(s.last_window, 0);
  EXPECT_TRUE(s.print_graphs);
  EXPECT_FALSE(s.save_spreadsheets);
  EXPECT_FALSE(s.thresholds_applied);
  EXPECT_FALSE(s.threshold_set_changed);
  EXPECT_FALSE(s.changes_pending);
  EXPECT_TRUE(s.new_database);
  // Opening and closing own these.
  EXPECT_TRUE(s.database_open);
  EXPECT_EQ(s.save_state, kSaveStateOpened);
}

// Names are trimmed, and a name that is the same as an earlier one after trimming is dropped,
// keeping the first. Names containing "merged" in any case are dropped, as are blank names. A list
// holding only a merged channel gives no entries.
TEST(TimeChannelMenu, TrimmedDistinctNamesWithoutMergedChannels) {
  EXPECT_EQ(time_channel_menu_entries({" Hz ", "Hx", "Hz", "early_merged", "MERGED", "  ", "Hy"}),
            (std::vector<std::string>{"Hz", "Hx", "Hy"}));
  EXPECT_TRUE(time_channel_menu_entries({"Merged"}).empty());
}

}  // namespace
}  // namespace veldar::app
