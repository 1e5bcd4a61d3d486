/*
 * Checks that store_windows and load_windows keep a channel's list of time windows in a pair of
 * columns, <name>_WindowDelay and <name>_WindowWidth, of the Receiver Delay Times table, with one
 * window per ID row. A fixture builds a new database in a temporary directory for each test. It
 * sends every store through one helper that passes the fixture's write flag, pending-changes flag,
 * scripted interaction and hooks. The hooks count how often the standing record set is closed and
 * reopened, which shows whether the store had to add columns. The tests cover reloading,
 * shortening, emptying, channels sharing rows, non-increasing tails, unusual names, and failures
 * that must undo the whole store.
 */
#include "survey/time_windows.hpp"

#include <gtest/gtest.h>

#include "database/schema.hpp"
#include "support/scripted_interaction.hpp"
#include "support/temp_dir.hpp"

namespace veldar::survey {
namespace {

using veldar::testing::ScriptedInteraction;
using veldar::testing::TempDir;

// Builds n windows whose centres rise in steps of first: with n = 3 and first = 0.1 the centres
// are 0.1, 0.2 and 0.3 as float products, and each second value is first / 2 = 0.05. The same
// arguments always give equal lists, so a test can compare a load against a fresh call.
TimeWindows increasing(int n, float first = 0.1f) {
  TimeWindows w;
  for (int k = 0; k < n; ++k) w.push_back({first * static_cast<float>(k + 1), first / 2.0f});
  return w;
}

class Windows : public ::testing::Test {
 protected:
  // Each test gets its own new database, so its table starts with only one field; the refusal test
  // counts exactly that one.
  void SetUp() override {
    const std::string path = dir.file("survey.mdb");
    ASSERT_TRUE(db::create_database(path, ui).ok);
    db = db::Database::open(path);
  }
  // Works on a local copy of the write flag. A successful store must leave the flag cleared, and
  // this is checked after every store. A failed store returns false and the flag is not checked.
  bool store(std::string_view name, const TimeWindows& w, bool write = true) {
    bool flag = write;
    const bool ok = store_windows(db, name, flag, w, changes_pending, ui, hooks);
    if (ok) {
      EXPECT_FALSE(flag);
    }
    return ok;
  }
  TempDir dir;
  ScriptedInteraction ui;
  db::Database db;
  // Set by a store that writes; tests clear it by hand to see whether a later store writes.
  bool changes_pending = false;
  int closed = 0;
  int reopened = 0;
  // Count the close and reopen callbacks that store_windows makes. Equal counts after a failed
  // store show that the record set was reopened as often as it was closed.
  StandingRecordsetHooks hooks{[this] { ++closed; }, [this] { ++reopened; }};
};

TEST_F(Windows, StoredWindowsLoadBackAndAddTheirColumnsOnce) {
  const TimeWindows w = increasing(20);
  ASSERT_TRUE(store("Z_25Hz", w, false));  // new columns set the write flag themselves
  EXPECT_TRUE(changes_pending);
  EXPECT_TRUE(db.has_field("Receiver Delay Times", "Z_25Hz_WindowDelay"));
  EXPECT_TRUE(db.has_field("Receiver Delay Times", "Z_25Hz_WindowWidth"));
  // Adding the two new columns closed and reopened the standing record set once.
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(reopened, 1);
  EXPECT_EQ(load_windows(db, "Z_25Hz"), w);

  ASSERT_TRUE(store("Z_25Hz", w));
  EXPECT_EQ(closed, 1);  // the columns were there: the standing record set stays open
  EXPECT_EQ(reopened, 1);
  // Twenty windows fill rows 1..20, and storing the same list again adds no row.
  EXPECT_EQ(db.scalar("SELECT COUNT(ID) FROM [Receiver Delay Times]").as_int(), 20);
}

TEST_F(Windows, WithTheWriteFlagClearNothingIsWritten) {
  ASSERT_TRUE(store("A", increasing(3)));
  changes_pending = false;
  // With the write flag false, the stored list of 3 stays and changes_pending stays false.
  ASSERT_TRUE(store("A", increasing(5, 0.2f), false));
  EXPECT_FALSE(changes_pending);
  EXPECT_EQ(load_windows(db, "A"), increasing(3));
}

// Rows past the new end are kept and get an end marker instead of being deleted: delay -1e32 and
// width -1000.
TEST_F(Windows, AShortenedListEndsAfterItsLastWindow) {
  ASSERT_TRUE(store("Z", increasing(20)));
  ASSERT_TRUE(store("Z", increasing(12)));
  EXPECT_EQ(load_windows(db, "Z"), increasing(12));
  for (int k = 13; k <= 20; ++k) {
    EXPECT_FLOAT_EQ(
        db.scalar("SELECT Z_WindowDelay FROM [Receiver Delay Times] WHERE ID = ?", {k}).as_float(),
        -1e32f)
        << k;
    EXPECT_FLOAT_EQ(
        db.scalar("SELECT Z_WindowWidth FROM [Receiver Delay Times] WHERE ID = ?", {k}).as_float(),
        -1000.0f)
        << k;
  }
  // No rows are added beyond the existing ones to end the list.
  EXPECT_EQ(db.scalar("SELECT MAX(ID) FROM [Receiver Delay Times]").as_int(), 20);
}

TEST_F(Windows, StoringNoWindowsOverAListLeavesNone) {
  ASSERT_TRUE(store("Z", increasing(4)));
  ASSERT_TRUE(store("Z", {}));
  EXPECT_TRUE(load_windows(db, "Z").empty());
}

TEST_F(Windows, ChannelsShareTheRowsWithoutDisturbingEachOther) {
  ASSERT_TRUE(store("Early", increasing(8)));
  ASSERT_TRUE(store("Late", increasing(30, 1.0f)));
  // Shrinking Early from 8 to 6 must leave Late's columns in the shared rows as they were.
  ASSERT_TRUE(store("Early", increasing(6)));
  EXPECT_EQ(load_windows(db, "Late"), increasing(30, 1.0f));
  EXPECT_EQ(load_windows(db, "Early"), increasing(6));
  // Rows 9..30 were added for Late: Early's columns are Null there, which also ends its list.
  EXPECT_TRUE(
      db.scalar("SELECT Early_WindowDelay FROM [Receiver Delay Times] WHERE ID = 20").is_null());
}

// Windows 5 and 6 do not rise above window 4, so the list is cut after window 4. The first four
// windows are unchanged, so the stored list equals increasing(4).
TEST_F(Windows, TrailingWindowsThatDoNotIncreaseAreDropped) {
  TimeWindows w = increasing(6);
  w[4].centre = w[3].centre;         // equal to the one before
  w[5].centre = w[3].centre - 0.1f;  // below it
  ASSERT_TRUE(store("Z", w));
  EXPECT_EQ(load_windows(db, "Z"), increasing(4));
}

// Each name holds a character that has meaning in SQL text or in patterns, or a space, and every
// name must round-trip without any message being shown.
TEST_F(Windows, NamesWithCharactersOfTheSqlTextAreStoredIntact) {
  for (const char* name : {"Z?1", "Z*2", "Z%3", "Z-4 late", "Z;5",
                           "Z\xC3\xA9"
                           "6",
                           "Z 7  "}) {
    ASSERT_TRUE(store(name, increasing(3))) << name;
    EXPECT_EQ(load_windows(db, name), increasing(3)) << name;
  }
  // The trailing spaces of "Z 7  " are gone from the column name, yet loading by the full name
  // still finds the list.
  EXPECT_TRUE(db.has_field("Receiver Delay Times", "Z 7_WindowDelay"));
  EXPECT_TRUE(ui.messages().empty());
}

// A channel with no columns, or a name holding ] or ., loads as an empty list instead of failing.
TEST_F(Windows, MissingColumnsAndUnusableNamesLoadNothing) {
  EXPECT_TRUE(load_windows(db, "Nothing").empty());
  EXPECT_TRUE(load_windows(db, "a]b").empty());
  EXPECT_TRUE(load_windows(db, "x.y").empty());
}

TEST_F(Windows, ANameThatCannotBeAColumnIsRefusedWithTheEngineMessage) {
  bool flag = true;
  // This name cannot become a column, so the store returns false.
  EXPECT_FALSE(store_windows(db, "Z]; DROP TABLE [Antenna Data Table", flag, increasing(2),
                             changes_pending, ui, hooks));
  ASSERT_EQ(ui.messages().size(), 1u);
  // Exactly one message is shown; it begins with the fixed text, then the channel name and a
  // newline, and the engine's own text follows.
  EXPECT_EQ(ui.messages()[0].rfind("An error occurred while creating a delay time for the "
                                   "channel : Z]; DROP TABLE [Antenna Data Table\n",
                                   0),
            0u);
  // A refused store leaves the write flag set and changes_pending false. The other table still
  // exists, and the delay table keeps its single field.
  EXPECT_TRUE(flag);
  EXPECT_FALSE(changes_pending);
  EXPECT_TRUE(db.has_table("Antenna Data Table"));
  EXPECT_EQ(db.fields("Receiver Delay Times").size(), 1u);
}

TEST_F(Windows, AFailedStoreRollsBackTheNewColumns) {
  // A one-character text column already holds the delay name, so only Q_WindowWidth would be new.
  db.execute("ALTER TABLE [Receiver Delay Times] ADD COLUMN Q_WindowDelay TEXT(1)");
  bool flag = true;
  // The existing text column cannot take the centre value: the whole store is undone.
  EXPECT_FALSE(store_windows(db, "Q", flag, increasing(2), changes_pending, ui, hooks));
  // The failed write must remove the column it added, leave no rows behind, and reopen the record
  // set as many times as it closed it.
  EXPECT_FALSE(db.has_field("Receiver Delay Times", "Q_WindowWidth"));
  EXPECT_EQ(db.scalar("SELECT COUNT(ID) FROM [Receiver Delay Times]").as_int(), 0);
  EXPECT_EQ(closed, reopened);
}

}  // namespace
}  // namespace veldar::survey
