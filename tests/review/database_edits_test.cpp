// The database browser: its groupings over the files, blocks and readings, and every edit's
// effect on the stored rows.
#include "review/database_edits.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/null_values.hpp"
#include "database/data_binary.hpp"
#include "database/recordset.hpp"
#include "review/reading_browse.hpp"
#include "review/review_fixture.hpp"

namespace veldar::review {
namespace {

using testing::FixtureReading;
using testing::ReviewDatabase;
using veldar::testing::ScriptedInteraction;

class DatabaseEditsTest : public ::testing::Test {
 protected:
  // File 2's name "one.raw" is the tail of file 1's name, which tests whole-name matching. Reading
  // 4 is moved under header 2, so it belongs to file 2 and line L2.
  void SetUp() override {
    db::Database& d = f.db;
    d.execute("INSERT INTO [Survey Data Files] (ID, SurveyFile) VALUES (1, 'C:\\data\\line_one.raw')");
    d.execute("INSERT INTO [Survey Data Files] (ID, SurveyFile) VALUES (2, 'C:\\data\\one.raw')");
    d.execute("INSERT INTO [Header Block Table] (ID, FileID, SurveyLine) VALUES (1, 1, 'L1')");
    d.execute("INSERT INTO [Header Block Table] (ID, FileID, SurveyLine) VALUES (2, 2, 'L2')");
    d.execute("INSERT INTO [Line List Table] (ID, Line, Operator, JobNumber) VALUES (1, 'L1', 'AB', 'J7')");
    d.execute("INSERT INTO [Line List Table] (ID, Line) VALUES (2, 'L2')");
    for (const char* c : {"Ch1", "Ch2", "Ch3", "Z_MERGED"})
      d.execute("INSERT INTO [Antenna Data Table] (ID, SurveyAntName) VALUES (?, ?)",
                {static_cast<long long>(c[2]), std::string(c)});
    // Ch1, Ch2 and Z_MERGED get two windows and Ch3 gets three; the move checks compare these
    // counts.
    windows("Ch1", 2);
    windows("Ch2", 2);
    windows("Ch3", 3);
    windows("Z_MERGED", 2);
    f.add_station(1, "L1", 100);
    f.add_station(2, "L1", 200);
    f.add_station(3, "L2", 100);
    const std::vector<float> used(2, 0.0f);
    // Reading 1's second window value is missing, so scaling must leave it missing.
    f.add_reading({1, "L1", 100, "Ch1", {10, kBlank}, used});
    f.add_reading({2, "L1", 100, "Ch1", {12, 1.5f}, used});
    f.add_reading({3, "L1", 200, "Ch1", {5, 5}, used});
    f.add_reading({4, "L2", 100, "Ch1", {7, 7}, used});
    f.add_reading({5, "L1", 100, "Ch2", {1, 1}, used});
    // Z_MERGED's second vector holds the errors 0.5 and 0.25.
    f.add_reading({6, "L1", 100, "Z_MERGED", {3, 4}, {0.5f, 0.25f}});
    f.add_reading({7, "L1", 100, "Ch3", {1, 2, 3}, {0, 0, 0}});
    d.execute("UPDATE [Readings Data Table] SET HeaderID = 2 WHERE ID = 4");
    // A time later than the fixture's default puts reading 1 after reading 2 in date order.
    d.execute("UPDATE [Readings Data Table] SET ReadingDateTime = '2004-09-01 14:05:09' WHERE ID = 1");
  }

  // Adds a channel's delay and width columns and fills rows 1 to 3. Windows above n get -1e32, so
  // the channel is seen with n windows: n = 2 gives 0.1 and 0.2, then -1e32 for window 3.
  void windows(const std::string& channel, int n) {
    f.db.execute("ALTER TABLE [Receiver Delay Times] ADD COLUMN [" + channel + "_WindowDelay] SINGLE");
    f.db.execute("ALTER TABLE [Receiver Delay Times] ADD COLUMN [" + channel + "_WindowWidth] SINGLE");
    for (long long w = 1; w <= 3; ++w) {
      // Each row is created once; later channels update the same three rows.
      if (f.db.scalar("SELECT ID FROM [Receiver Delay Times] WHERE ID = ?", {w}).is_null())
        f.db.execute("INSERT INTO [Receiver Delay Times] (ID) VALUES (?)", {w});
      const double v = w <= n ? 0.1 * static_cast<double>(w) : -1e32;
      f.db.execute("UPDATE [Receiver Delay Times] SET [" + channel + "_WindowDelay] = ?, [" + channel +
                       "_WindowWidth] = ? WHERE ID = ?",
                   {v, v, w});
    }
  }

  db::WindowData data(long long id) {
    const db::Value blob = f.db.scalar("SELECT DataBinary FROM [Readings Data Table] WHERE ID = ?", {id});
    // The window count passed to the decoder is worked out from the blob's byte size.
    return db::decode_data_binary(blob.as_bytes(), db::data_binary_windows(blob.as_bytes().size()));
  }
  db::Value column(const std::string& name, long long id) {
    return f.db.scalar("SELECT " + name + " FROM [Readings Data Table] WHERE ID = ?", {id});
  }
  long long count(const std::string& sql) { return f.db.scalar(sql).as_int(); }
  // Every stored reading row, for "nothing changed" checks.
  std::string snapshot() {
    std::string s;
    auto rs = f.db.open_recordset("SELECT * FROM [Readings Data Table] ORDER BY ID",
                                  db::RecordsetKind::Snapshot);
    for (; !rs.eof(); rs.move_next()) {
      // Covers the first 30 columns of each row. Blobs appear as their size followed by their raw
      // bytes, so a change to any byte shows.
      for (std::size_t i = 0; i < 30; ++i) {
        const db::Value& v = rs.field_at(i);
        s += v.is_bytes() ? std::to_string(v.as_bytes().size()) + "b" : v.as_text();
        s += v.is_bytes() ? std::string(v.as_bytes().begin(), v.as_bytes().end()) : "";
        s += '|';
      }
      s += '\n';
    }
    return s;
  }

  ReviewDatabase f;
  ScriptedInteraction ui;
  BrowserChanges changes;
  EditContext ctx{f.db, ui, changes, nullptr};
};

TEST_F(DatabaseEditsTest, GroupingsGiveTheTreeLevelByLevel) {
  auto texts = [](const std::vector<BrowseNode>& nodes) {
    std::vector<std::string> t;
    // Renders each node as text#readings, for compact comparison.
    for (const auto& n : nodes) t.push_back(n.text + "#" + std::to_string(n.readings));
    return t;
  };
  // L1 holds readings 1, 2, 3, 5, 6 and 7, and L2 holds only reading 4.
  EXPECT_EQ(texts(child_nodes(f.db, {Grouping::Line, {}})), (std::vector<std::string>{"L1#6", "L2#1"}));
  // Files are shown by their base names.
  EXPECT_EQ(texts(child_nodes(f.db, {Grouping::DataFile, {}})),
            (std::vector<std::string>{"line_one.raw#6", "one.raw#1"}));
  EXPECT_EQ(texts(child_nodes(f.db, {Grouping::Channel, {}})),
            (std::vector<std::string>{"Ch1#4", "Ch2#1", "Ch3#1", "Z_MERGED#1"}));
  // Station 100 counts six readings across both lines and every channel.
  EXPECT_EQ(texts(child_nodes(f.db, {Grouping::Station, {}})), (std::vector<std::string>{"100#6", "200#1"}));
  EXPECT_EQ(texts(child_nodes(f.db, {Grouping::BlockNumber, {1LL}})).front(), "0101#1");
  EXPECT_EQ(texts(child_nodes(f.db, {Grouping::Line, {"L1"}})), (std::vector<std::string>{"100#5", "200#1"}));
  // Readings: repeats counted under their node in date order, addressed by ID.
  const auto readings = child_nodes(f.db, {Grouping::Line, {"L1", 100.0, "Ch1"}});
  ASSERT_EQ(readings.size(), 2u);
  // Reading 2 comes first because reading 1's time is later. Each node's key is R followed by the
  // four-digit ID.
  EXPECT_EQ(readings[0].text, "Repeat 1 : 0102/2   1-Sep-2004 10:20:30 AM");
  EXPECT_EQ(readings[0].key, "R0002");
  EXPECT_EQ(readings[1].text, "Repeat 2 : 0101/2   1-Sep-2004 2:05:09 PM");
  // The IDs follow tree order: by line, then by channel, then by date. So L1's Ch1 readings 2 and
  // 1 come first, then Ch2, Ch3 and Z_MERGED, and L2's reading 4 comes last.
  EXPECT_EQ(reading_ids_below(f.db, {Grouping::Station, {100.0}}), (std::vector<long long>{2, 1, 5, 7, 6, 4}));
  EXPECT_FALSE(browse_is_empty(f.db));
  // A reading found again in another grouping: the path down to it leads to its node.
  const auto path = reading_path(f.db, Grouping::AnalogueChannel, 4);
  ASSERT_TRUE(path.has_value());
  const auto below = child_nodes(f.db, *path);
  ASSERT_EQ(below.size(), 1u);
  EXPECT_EQ(below[0].key, "R0004");
  // An unknown ID has no path.
  EXPECT_EQ(reading_path(f.db, Grouping::Line, 99), std::nullopt);
}

TEST_F(DatabaseEditsTest, FileIsFoundByItsWholeNameOnly) {
  // "one.raw" is part of the first file's name: only the file stored under it matches.
  EXPECT_EQ(data_file_id(f.db, "C:\\data\\one.raw"), 2);
  // Matching is on the whole stored name, so the shorter "one.raw" finds nothing even though it
  // ends file 1's name.
  EXPECT_EQ(data_file_id(f.db, "one.raw"), std::nullopt);
  ReadingFilter filter;
  filter.file_id = 2;
  const auto rows = list_readings(f.db, filter);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, 4);
  EXPECT_EQ(rows[0].line, "L2");
  filter = {};
  // Line and channel filters ignore case, so they match readings 1 and 2.
  filter.line = "l1";
  filter.channel = "ch1";
  filter.station = 100.0;
  EXPECT_EQ(list_readings(f.db, filter).size(), 2u);
  // The station text "200.1" is parsed and stored, and the filter then finds reading 3 by that
  // value.
  ASSERT_TRUE(set_readings_station(ctx, std::vector<long long>{3}, "200.1").done);
  filter = {};
  filter.station = 200.1;
  ASSERT_EQ(list_readings(f.db, filter).size(), 1u);
}

TEST_F(DatabaseEditsTest, ScalesTouchPresentValuesAndKeepTheProductOfScales) {
  struct Case {
    const char* name;
    std::vector<double> scales;  // 0 is the reset
    long long id;
    std::vector<float> values, second;
    double multiplier;
  };
  // Each case lists the scales applied in order, the reading, and the expected values, second
  // vector and DataMultiplier. For "reset after 2 and -1", the multiplier reaches -2 and the reset
  // divides it out, giving 12 and 1.5 again. Merged errors scale by the size of the factor: -2
  // turns 0.5 and 0.25 into 1 and 0.5, while the values become -6 and -8.
  const std::vector<Case> cases = {
      {"invert keeps the missing value", {-1}, 1, {-10, kBlank}, {0, 0}, -1.0},
      {"invert twice", {-1, -1}, 2, {12, 1.5f}, {0, 0}, 1.0},
      {"scale", {2}, 2, {24, 3}, {0, 0}, 2.0},
      {"reset after 2 and -1", {2, -1, 0}, 2, {12, 1.5f}, {0, 0}, 1.0},
      {"merged errors follow the size", {-2}, 6, {-6, -8}, {1, 0.5f}, -2.0},
      {"merged reset", {4, 0}, 6, {3, 4}, {0.5f, 0.25f}, 1.0},
  };
  for (const Case& c : cases) {
    // Each case on fresh rows.
    f.db.execute("DELETE * FROM [Readings Data Table]");
    f.add_reading({1, "L1", 100, "Ch1", {10, kBlank}, {0, 0}});
    f.add_reading({2, "L1", 100, "Ch1", {12, 1.5f}, {0, 0}});
    f.add_reading({6, "L1", 100, "Z_MERGED", {3, 4}, {0.5f, 0.25f}});
    for (double s : c.scales) ASSERT_TRUE(scale_readings(ctx, std::vector<long long>{c.id}, s).done) << c.name;
    const db::WindowData w = data(c.id);
    EXPECT_EQ(w.values, c.values) << c.name;
    EXPECT_EQ(w.second, c.second) << c.name;
    EXPECT_EQ(column("DataMultiplier", c.id).as_double(), c.multiplier) << c.name;
  }
}

TEST_F(DatabaseEditsTest, ScaleTextsAreChecked) {
  // A factor that is too small is refused, as is text that is not a number. The empty text is
  // refused without a message, so only two messages are shown.
  EXPECT_EQ(check_scale(ui, "0.000000001"), std::nullopt);
  EXPECT_EQ(check_scale(ui, "x"), std::nullopt);
  EXPECT_EQ(check_scale(ui, ""), std::nullopt);
  EXPECT_EQ(check_scale(ui, "-2.5"), -2.5);
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"The scale value is too small", "The scale value is invalid"}));
}

TEST_F(DatabaseEditsTest, TurningReadingsOnAndOffWritesFourCharacterMasks) {
  // There are five readings below L1/100 (1, 2, 5, 6 and 7), the merged one included.
  const std::vector<long long> ids = reading_ids_below(f.db, {Grouping::Line, {"L1", 100.0}});
  ASSERT_TRUE(set_readings_enabled(ctx, ids, false).done);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Readings Data Table] WHERE Mask_A = 'SKP' AND Mask_B = 'SKP' "
                  "AND Mask_UA = 'SKP'"),
            5);
  ASSERT_TRUE(set_readings_enabled(ctx, std::vector<long long>{2}, true).done);
  // Turning reading 2 on gives "RAW " in Mask_A and Mask_B and four spaces in Mask_UA.
  EXPECT_EQ(column("Mask_A", 2).as_text() + column("Mask_B", 2).as_text() + "|" +
                column("Mask_UA", 2).as_text() + "|",
            "RAW RAW |    |");
  // This change flag tells the closing step that masks changed.
  EXPECT_TRUE(changes.masks_edited);
}

TEST_F(DatabaseEditsTest, WindowsOfMergedChannelsAreNotSwitched) {
  // Switching window 2 off sets only its flag, and the values stay as they were.
  ASSERT_TRUE(set_window_enabled(ctx, std::vector<long long>{1, 2}, 2, false).done);
  EXPECT_EQ(data(2).second, (std::vector<float>{0, 1}));
  EXPECT_EQ(data(2).values, (std::vector<float>{12, 1.5f}));
  const std::string before = snapshot();
  // One merged reading in the list refuses the whole edit, so reading 2 is left as it was too.
  EXPECT_FALSE(set_window_enabled(ctx, std::vector<long long>{2, 6}, 1, false).done);
  EXPECT_EQ(ui.messages().back(), "You can only turn windows on or off for raw data channels");
  EXPECT_EQ(snapshot(), before);
  ASSERT_TRUE(set_window_enabled(ctx, std::vector<long long>{2}, 2, true).done);
  EXPECT_EQ(data(2).second, (std::vector<float>{0, 0}));
}

TEST_F(DatabaseEditsTest, MovesOnlyBetweenChannelsWithTheSameWindows) {
  struct Case {
    const char* to;
    std::vector<long long> ids;
    const char* message;  // empty: moved
  };
  // The cases run in order on the same rows. The four refusals leave reading 2 on Ch1, and the
  // last case then moves it to "ch2", stored under the channel's own spelling "Ch2". Window counts
  // must agree, so Ch3's three windows against Ch1's two is refused.
  const std::vector<Case> cases = {
      {"Ch3", {2}, "The channel Ch3 has 3 time windows and the channel Ch1 has 2: readings are only "
                   "moved between channels with the same time windows"},
      {"Ch1", {1, 2}, "The current reading already has that channel name"},
      {"Nowhere", {2}, "The channel name was not located in the database"},
      {"Ch2", {6}, "You can only move readings of raw data channels"},
      {"ch2", {2}, ""},
  };
  for (const Case& c : cases) {
    const std::string before = snapshot();
    // Each refusal must add exactly one message.
    const std::size_t shown = ui.messages().size();
    const EditResult r = move_readings(ctx, c.ids, c.to);
    if (std::string(c.message).empty()) {
      EXPECT_TRUE(r.done) << c.to;
      EXPECT_EQ(column("ReadingDataType", 2).as_text(), "Ch2");
    } else {
      EXPECT_FALSE(r.done) << c.to;
      EXPECT_EQ(snapshot(), before) << c.to;
      ASSERT_EQ(ui.messages().size(), shown + 1) << c.to;
      EXPECT_EQ(ui.messages().back(), c.message);
    }
  }
  // A move marks the closing clean-up as due.
  EXPECT_TRUE(changes.clean_up_due);
}

TEST_F(DatabaseEditsTest, RenamingAChannelIsAllOrNothing) {
  // A window column left under the new name makes the last step fail: nothing is renamed.
  f.db.execute("ALTER TABLE [Receiver Delay Times] ADD COLUMN [Ch9_WindowWidth] SINGLE");
  const std::string before = snapshot();
  EXPECT_EQ(rename_channel_to(ctx, "Ch1", "Ch9"), std::nullopt);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Antenna Data Table] WHERE SurveyAntName = 'Ch1'"), 1);
  EXPECT_TRUE(f.db.has_field("Receiver Delay Times", "Ch1_WindowDelay"));
  EXPECT_FALSE(f.db.has_field("Receiver Delay Times", "Ch9_WindowDelay"));

  f.db.execute("ALTER TABLE [Receiver Delay Times] DROP COLUMN [Ch9_WindowWidth]");
  // The rename through the node action asks for the new name, and this scripted input answers it.
  ui.answer_input("Ch9");
  const SelectedNode root{{Grouping::Channel, {"Ch1"}}, std::nullopt};
  ASSERT_TRUE(run_node_action(ctx, root, NodeAction::RenameChannel).done);
  // Readings 1 to 4 were the Ch1 readings.
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Readings Data Table] WHERE ReadingDataType = 'Ch9'"), 4);
  EXPECT_TRUE(f.db.has_field("Receiver Delay Times", "Ch9_WindowDelay"));
  EXPECT_TRUE(f.db.has_field("Receiver Delay Times", "Ch9_WindowWidth"));
  EXPECT_EQ(ui.messages().back(), "Rename operation complete");
  // Renaming is for root nodes of the channel grouping only.
  EXPECT_FALSE(run_node_action(ctx, {{Grouping::Line, {"L1"}}, std::nullopt}, NodeAction::RenameChannel).done);
  EXPECT_EQ(ui.messages().back(), "You need to select a channel name before you can rename it");
}

TEST_F(DatabaseEditsTest, DeletingALineFromItsRootNodeAsks) {
  const SelectedNode line{{Grouping::Line, {"L2"}}, std::nullopt};
  // Answering No cancels with a message and deletes nothing.
  ui.answer(Answer::No);
  EXPECT_FALSE(run_node_action(ctx, line, NodeAction::Delete).done);
  EXPECT_EQ(ui.messages().back(), "Deletion canceled");
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Readings Data Table] WHERE SurveyLine = 'L2'"), 1);
  ui.answer(Answer::Yes);
  ASSERT_TRUE(run_node_action(ctx, line, NodeAction::Delete).done);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Readings Data Table] WHERE SurveyLine = 'L2'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Line List Table] WHERE Line = 'L2'"), 0);
  EXPECT_EQ(ui.messages().back(), "The specified data has been deleted");
  // The last line stays.
  EXPECT_FALSE(run_node_action(ctx, {{Grouping::Line, {"L1"}}, std::nullopt}, NodeAction::Delete).done);
  EXPECT_EQ(ui.messages().back(), "Cannot delete last line from database");
}

TEST_F(DatabaseEditsTest, NodeActionsReachTheReadingsBelowTheNode) {
  // A station root is a group node: its readings are inverted.
  ASSERT_TRUE(run_node_action(ctx, {{Grouping::Station, {200.0}}, std::nullopt}, NodeAction::Invert).done);
  // Reading 3 is station 200's only reading, so its values 5, 5 become -5, -5.
  EXPECT_EQ(data(3).values, (std::vector<float>{-5, -5}));
  EXPECT_EQ(ui.messages().back(), "The specified data has been inverted");
  // A merged channel's root is not inverted.
  EXPECT_FALSE(run_node_action(ctx, {{Grouping::Channel, {"Z_MERGED"}}, std::nullopt}, NodeAction::Invert).done);
  EXPECT_EQ(ui.messages().back(), "You can only invert raw data channels");
  // Scaling below a file node, asked for.
  ui.answer_input("3");
  ASSERT_TRUE(run_node_action(ctx, {{Grouping::DataFile, {2LL, "L2"}}, std::nullopt}, NodeAction::Scale).done);
  EXPECT_EQ(data(4).values, (std::vector<float>{21, 21}));
  // A reading node: scaled without a message; deleted after the question.
  const std::size_t shown = ui.messages().size();
  // A node carrying a reading ID acts on that reading alone, and a reset there shows no message.
  ASSERT_TRUE(run_node_action(ctx, {{Grouping::Line, {}}, 5}, NodeAction::ResetScale).done);
  EXPECT_EQ(ui.messages().size(), shown);
  ui.answer(Answer::Yes);
  ASSERT_TRUE(run_node_action(ctx, {{Grouping::Line, {}}, 5}, NodeAction::Delete).done);
  // A Null ID means the row is gone.
  EXPECT_TRUE(column("ID", 5).is_null());
  // Every reading of L2 deleted below its station node: the line's row goes with them.
  ui.answer(Answer::Yes);
  // Reading 4 was L2's last reading, so the L2 line-list row is removed while L1's row stays.
  ASSERT_TRUE(run_node_action(ctx, {{Grouping::Line, {"L2", 100.0}}, std::nullopt}, NodeAction::Delete).done);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Line List Table] WHERE Line = 'L2'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Line List Table] WHERE Line = 'L1'"), 1);
  EXPECT_TRUE(changes.clean_up_due);
}

TEST_F(DatabaseEditsTest, SavingLineStationAndCurrent) {
  struct Refusal {
    const char* line;
    const char* station;
    const char* current;
    const char* message;
  };
  // Each refusal names the first bad field: a blank line, a line over 16 characters, a non-numeric
  // station, or a current that is non-numeric or zero.
  const std::vector<Refusal> refusals = {
      {" ", "100", "10", "The line number cannot be blank"},
      {"ABCDEFGHIJKLMNOPQ", "100", "10", "You cannot use a line number with more than 16 characters"},
      {"L1", "x", "10", "The station number must be numeric"},
      {"L1", "100", "ten", "The Transmitter Current must be numeric"},
      {"L1", "100", "0", "The Transmitter Current must be non-zero"},
  };
  const std::string before = snapshot();
  for (const Refusal& r : refusals) {
    EXPECT_FALSE(save_reading_header(ctx, 2, r.line, r.station, r.current).done) << r.message;
    EXPECT_EQ(ui.messages().back(), r.message);
  }
  EXPECT_EQ(snapshot(), before);

  // RxID is set equal to the station, so the save can show it following the station.
  f.db.execute("UPDATE [Readings Data Table] SET RxID = 100 WHERE ID = 2");
  // The line is trimmed to "L3", with station 150 and a current of 5 A.
  ASSERT_TRUE(save_reading_header(ctx, 2, " L3 ", "150", "5").done);
  EXPECT_EQ(column("SurveyLine", 2).as_text(), "L3");
  EXPECT_EQ(column("Station", 2).as_double(), 150.0);
  EXPECT_EQ(column("RxID", 2).as_double(), 150.0);  // followed the station
  EXPECT_EQ(column("TxID", 2).as_double(), 100.5);  // did not
  EXPECT_EQ(column("TransmitterCurrent", 2).as_double(), 5.0);
  EXPECT_EQ(data(2).values, (std::vector<float>{24, 3}));  // per ampere: 10 A / 5 A
  // The new line's row copies the Operator from L1's row, the line the reading came from.
  EXPECT_EQ(f.db.scalar("SELECT Operator FROM [Line List Table] WHERE Line = 'L3'").as_text(), "AB");
  EXPECT_TRUE(changes.line_or_station_edited);
  // A merged reading's current is not edited.
  EXPECT_FALSE(set_readings_current(ctx, std::vector<long long>{6}, "2").done);
  EXPECT_EQ(ui.messages().back(), "You can only edit the transmitter current for raw data channels");
  // A line left without readings loses its row.
  ASSERT_TRUE(set_readings_line(ctx, std::vector<long long>{4}, "L1").done);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Line List Table] WHERE Line = 'L2'"), 0);
}

TEST_F(DatabaseEditsTest, DoneCleansUpAndRebuildsTheStations) {
  // With nothing changed, finishing does no rebuild.
  EXPECT_FALSE(finish_browser_edits(f.db, changes, "Station", {}).stations_rebuilt);
  // Reading 3 was the only reading of L1 station 200.
  ASSERT_TRUE(delete_readings(ctx, std::vector<long long>{3}, false).done);
  bool thresholds = false;
  db::CleanUpHooks hooks;
  // The hook records that thresholds were reapplied during the finish.
  hooks.reapply_thresholds = [&] { thresholds = true; };
  const FinishResult done = finish_browser_edits(f.db, changes, "Station", hooks);
  EXPECT_TRUE(done.cleaned_up);
  EXPECT_TRUE(done.stations_rebuilt);
  EXPECT_TRUE(thresholds);
  // Station 200 of L1 lost its only reading.
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Station Data Table] WHERE Station = 200"), 0);
}

TEST_F(DatabaseEditsTest, TheChannelCacheKeepsInStep) {
  ChannelCache cache = ChannelCache::load(f.db, "Ch1", "Station", 2);
  // The cache holds Ch1 with two windows, and this pointer lets edits update the cache.
  ctx.cache = &cache;
  // Scaling a cached reading updates its field in place, so 12 becomes -12 and the cache stays
  // fresh.
  ASSERT_TRUE(scale_readings(ctx, std::vector<long long>{2}, -1).done);
  bool found = false;
  for (std::size_t i = 0; i < cache.size(); ++i) {
    if (cache.reading(i).id != 2) continue;
    found = true;
    EXPECT_EQ(cache.fields(i)[window_field(1)], -12.0f);
  }
  EXPECT_TRUE(found);
  EXPECT_FALSE(cache.stale());
  ASSERT_TRUE(set_readings_enabled(ctx, std::vector<long long>{2}, false).done);
  EXPECT_FALSE(cache.stale());
  // Reading 5 is on Ch2, outside the cache, so deleting it leaves the cache fresh.
  ASSERT_TRUE(delete_readings(ctx, std::vector<long long>{5}, false).done);  // another channel
  EXPECT_FALSE(cache.stale());
  // Deleting cached reading 2 marks the cache stale.
  ASSERT_TRUE(delete_readings(ctx, std::vector<long long>{2}, false).done);
  EXPECT_TRUE(cache.stale());
}

TEST_F(DatabaseEditsTest, ReadingPanelData) {
  f.db.execute("UPDATE [Readings Data Table] SET ReadingFrequency = 16");
  // All readings, and every channel except Ch3, get frequency 16.
  f.db.execute("UPDATE [Antenna Data Table] SET SurveyAntTxFreq = 16 WHERE SurveyAntName <> 'Ch3'");
  // For reading 2 on Ch1, its own channel is left out. Ch3 differs from Ch1 in both frequency and
  // window count, so it is left out too.
  EXPECT_EQ(move_targets(f.db, 2), (std::vector<std::string>{"Ch2", "Z_MERGED"}));
  // Reading 7 on Ch3 decodes to its three window values, and an unknown ID gives nothing.
  const auto w = reading_windows(f.db, 7);
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(w->values, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(reading_windows(f.db, 99), std::nullopt);
  const auto row = load_reading_row(f.db, 4);
  ASSERT_TRUE(row.has_value());
  // The row carries the file's full stored name.
  EXPECT_EQ(row->file, "C:\\data\\one.raw");
  EXPECT_EQ(row->masks[1], "RAW ");  // Mask_A
}

TEST_F(DatabaseEditsTest, NamesFromOutsideAreValuesNeverSql) {
  ReadingFilter filter;
  // Quote-laden text is treated as a value, so no line matches it.
  filter.line = "L1' OR '1'='1";
  EXPECT_TRUE(list_readings(f.db, filter).empty());
  // The channel text is looked up as a name and not run as SQL.
  EXPECT_FALSE(move_readings(ctx, std::vector<long long>{2}, "Ch2'; DELETE FROM [Readings Data Table]; --").done);
  EXPECT_EQ(ui.messages().back(), "The channel name was not located in the database");
  // The line is stored verbatim, and the row count stays at 7.
  EXPECT_TRUE(set_readings_line(ctx, std::vector<long long>{2}, "L' OR 1=1 --").done);
  EXPECT_EQ(column("SurveyLine", 2).as_text(), "L' OR 1=1 --");
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Readings Data Table]"), 7);
  // A name that cannot be part of a window column is refused before anything is written.
  f.db.execute("UPDATE [Readings Data Table] SET SurveyLine = 'L1' WHERE ID = 2");
  // A bracket in the new name is refused before any write, so all four Ch1 readings remain.
  EXPECT_EQ(rename_channel_to(ctx, "Ch1", "Ch]1"), std::nullopt);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Readings Data Table] WHERE ReadingDataType = 'Ch1'"), 4);
}

}  // namespace
}  // namespace veldar::review
