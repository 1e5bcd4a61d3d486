/*
 * Tests the survey lifecycle operations on a database made by create_database, so they run against
 * the program's own schema. The SurveyDatabase fixture creates that database, reopens it, and adds
 * readings through add_reading, which derives RxID and TxID from the station and stores a
 * two-window blob with its first window switched off. Alongside the path helpers and table checks,
 * the tests cover the station-table rebuild, clean-up of rows whose inputs are gone, deletion by
 * file, line and channel, and clearing of overrides and skips. make_v122 reshapes a fresh database
 * to an older layout so that upgrade_database can be checked step by step, including that a second
 * run only rebuilds the station table.
 */
#include "database/lifecycle.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/text.hpp"
#include "database/data_binary.hpp"
#include "database/identifiers.hpp"
#include "database/recordset.hpp"
#include "database/schema.hpp"
#include "support/scripted_interaction.hpp"
#include "support/temp_dir.hpp"

namespace veldar::db {
namespace {

using veldar::testing::ScriptedInteraction;
using veldar::testing::TempDir;

// The extension after the file name's last dot becomes .bak, with the stem's case kept; dots in
// folder names are ignored, and a name with no dot gets .bak appended.
TEST(BackupPath, ReplacesTheExtensionAfterItsDot) {
  const std::pair<const char*, const char*> cases[] = {
      {"/data/survey.mdb", "/data/survey.bak"},
      {"/data/SURVEY.MDB", "/data/SURVEY.bak"},
      {"/data/job.mdb.d/a.Mdb", "/data/job.mdb.d/a.bak"},
      {"/data/noext", "/data/noext.bak"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(backup_path(in), out) << in;
  // The header path swaps the extension for .emh in the same way, and has_mdb_extension ignores
  // case but wants .mdb exactly, as the last part of the file name.
  EXPECT_EQ(header_path_for("/d/Job.MDB"), "/d/Job.emh");
  EXPECT_TRUE(has_mdb_extension("/d/x.MdB"));
  EXPECT_FALSE(has_mdb_extension("/d.mdb/x"));
  EXPECT_FALSE(has_mdb_extension("/d/x.mdbx"));
}

// Pads a line name with spaces to 32 characters, the form the tests write and read back, e.g. "L1"
// plus 30 spaces.
std::string padded(const std::string& line) {
  std::string s = line;
  s.resize(32, ' ');
  return s;
}

class SurveyDatabase : public ::testing::Test {
 protected:
  // create_database gets a ScriptedInteraction in place of a user. The file is then reopened, so
  // each test starts from the database as it is stored.
  void SetUp() override {
    ScriptedInteraction ui;
    path = dir.file("survey.mdb");
    ASSERT_TRUE(create_database(path, ui).ok);
    db = Database::open(path);
  }
  // block fills both HeaderID and ReadingID. Station 100 gives RxID 1100 and TxID 2100. Values are
  // {1, 2}, with the first window's flag set, so it is switched off.
  void add_reading(long long id, const std::string& line, double station, const std::string& ch,
                   long long block = 1, const Value& from = Value()) {
    db.execute(
        "INSERT INTO [Readings Data Table] (ID, HeaderID, ReadingID, SurveyLine, Station, RxID, "
        "TxID, ReadingDataType, InterpolatedFrom, ReadingFrequency, DataBinary, Mask_U, Mask_UA, "
        "Mask_UB) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 16, ?, '    ', '    ', '    ')",
        {id, block, block, padded(line), station, station + 1000, station + 2000, ch, from,
         encode_data_binary(std::vector<float>{1, 2}, std::vector<float>{1, 0})});
  }
  long long count(const std::string& sql, const std::vector<Value>& p = {}) {
    return db.scalar(sql, p).as_int();
  }
  TempDir dir;
  std::string path;
  Database db;
};

// check_known_tables drops the chanID and blockID work tables and counts the known ones, 16 here.
// With five dropped it still returns 11, but with Line List Table dropped as well it returns
// kTooFewTables instead of a count.
TEST_F(SurveyDatabase, KnownTablesAreCountedAndTemporaryTablesDropped) {
  db.execute("CREATE TABLE chanID (ReadingDataType TEXT(32))");
  db.execute("CREATE TABLE blockID (ID LONG)");
  EXPECT_EQ(check_known_tables(db), 16);
  EXPECT_FALSE(db.has_table("chanID"));
  EXPECT_FALSE(db.has_table("blockID"));
  for (const char* t : {"Topo Table", "Merge Technique Table", "Survey Comments",
                        "Mask Definition Table", "Survey Data Files"}) {
    db.execute(std::string("DROP TABLE [") + t + "]");
  }
  EXPECT_EQ(check_known_tables(db), 11);  // still opens
  db.execute("DROP TABLE [Line List Table]");
  EXPECT_EQ(check_known_tables(db), kTooFewTables);  // refused
}

// Lines are grouped regardless of case, so L1 at 100 has three readings, NumberRepeats 3. L1 at
// 200 holds only a merged reading and gets no row. The old row 77 is gone, and IDs are numbered
// from 1 in line and station order.
TEST_F(SurveyDatabase, StationTableIsRebuiltFromTheReadings) {
  add_reading(1, "L1", 100, "Ch1");
  add_reading(2, "l1", 100, "Ch1");  // same line in another case
  add_reading(3, "L1", 100, "Ch1 MERGED");
  add_reading(4, "L1", 200, "Ch1 Merged");  // only merged readings: no station
  add_reading(5, "L1", 150, "Ch2");
  add_reading(6, "L2", 100, "Ch1");
  db.execute("INSERT INTO [Station Data Table] (ID, SurveyLine, Station, NumberRepeats) VALUES "
             "(77, 'old', 1, 1)");
  rebuild_station_table(db, "Station");
  Recordset rs = db.open_recordset("SELECT * FROM [Station Data Table] ORDER BY ID",
                                   RecordsetKind::Snapshot);
  struct Row {
    long long id;
    std::string line;
    double station;
    long long repeats;
  };
  const Row expected[] = {{1, "L1", 100, 3}, {2, "L1", 150, 1}, {3, "L2", 100, 1}};
  for (const Row& e : expected) {
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.field("ID").as_int(), e.id);
    EXPECT_EQ(to_upper(trim(rs.field("SurveyLine").as_text())), e.line);
    EXPECT_EQ(rs.field("Station").as_double(), e.station);
    EXPECT_EQ(rs.field("NumberRepeats").as_int(), e.repeats);
    rs.move_next();
  }
  EXPECT_TRUE(rs.eof());

  // Rebuilt by TxID, the lowest coordinate is 100 + 2000 = 2100.
  rebuild_station_table(db, "TxID");
  EXPECT_EQ(count("SELECT MIN(Station) FROM [Station Data Table]"), 2100);
}

// Readings 3, 4 and 5 lose their inputs: an interpolation origin that does not exist, a target
// with no measured reading, and a merge naming Ch9, which has no readings. The two readings left
// are in block 1, and the block, header and file tables each keep one row.
TEST_F(SurveyDatabase, CleanUpRemovesWhatLostItsInputs) {
  add_reading(1, "L1", 100, "Ch1", 1);
  add_reading(2, "L1", 100, "Ch2", 1);
  add_reading(3, "L1", 100, "Ch1", 2, Value("Gone"));  // interpolated from a missing origin
  add_reading(4, "L1", 100, "Ch3", 2, Value("Ch1"));   // target Ch3 has no measured reading
  add_reading(5, "L1", 100, "Mrg", 1);
  db.execute("INSERT INTO [Merge Technique Table] (ID, MergeName, MergeTechnique, MergeInfo1, "
             "MergeInfo2) VALUES (1, 'Mrg', 2, 'Ch1', 'Ch9')");
  db.execute("ALTER TABLE [Receiver Delay Times] ADD COLUMN [Mrg_WindowDelay] SINGLE");
  db.execute("ALTER TABLE [Receiver Delay Times] ADD COLUMN [Mrg_WindowWidth] SINGLE");
  db.execute("INSERT INTO [Readings Block Table] (ID, HeaderID, SurveyLine) VALUES (1, 1, 'L1'), "
             "(2, 1, 'L1'), (3, 1, 'L1')");
  db.execute("INSERT INTO [Header Block Table] (ID, FileID) VALUES (1, 1), (2, 2), (9, 2)");
  db.execute("INSERT INTO [Header Data Table] (ID, HeaderID) VALUES (1, 1), (2, 9)");
  db.execute("INSERT INTO [Survey Data Files] (ID, SurveyFile) VALUES (1, 'a.raw'), (2, 'b.raw')");
  int merges = 0;
  int thresholds = 0;
  // The two callbacks passed in are each called exactly once by this clean-up.
  clean_up_database(db, {[&] { ++merges; }, [&] { ++thresholds; }});
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Readings Data Table]"), 2);
  EXPECT_FALSE(db.has_field("Receiver Delay Times", "Mrg_WindowDelay"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Readings Block Table]"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Header Block Table]"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Header Data Table]"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Survey Data Files]"), 1);
  EXPECT_FALSE(db.has_table("chanID"));
  EXPECT_EQ(merges, 1);
  EXPECT_EQ(thresholds, 1);
}

// Deleting a stored file whose path holds a quote removes the readings with HeaderID 1. Deleting "
// l2 " trims and ignores case, so it removes every L2 reading, merged ones included, with its list
// and station rows. Deleting Ch2 also removes "Ch1 Merged", which is built from Ch2, along with
// the antenna row and delay columns.
TEST_F(SurveyDatabase, DeletionsByFileLineAndChannel) {
  add_reading(1, "L1", 100, "Ch1", 1);
  add_reading(2, "L2", 100, "Ch1", 2);
  add_reading(3, "L2", 100, "Ch2", 2);
  add_reading(4, "L2", 100, "Ch1 Merged", 2);
  db.execute("INSERT INTO [Header Block Table] (ID, FileID, SurveyLine) VALUES (1, 1, 'L1'), "
             "(2, 2, 'L2')");
  db.execute("INSERT INTO [Survey Data Files] (ID, SurveyFile) VALUES (1, '/d/O''Hara.raw'), "
             "(2, '/d/b.raw')");
  db.execute("INSERT INTO [Line List Table] (ID, Line) VALUES (1, 'L1'), (2, 'L2')");
  db.execute("INSERT INTO [Antenna Data Table] (ID, SurveyAntName) VALUES (1, 'Ch1'), (2, 'Ch2')");
  db.execute("INSERT INTO [Merge Technique Table] (ID, MergeName, MergeInfo1, MergeInfo2) VALUES "
             "(1, 'Ch1 Merged', 'Ch1', 'Ch2')");
  db.execute("ALTER TABLE [Receiver Delay Times] ADD COLUMN [Ch2_WindowDelay] SINGLE");
  db.execute("ALTER TABLE [Receiver Delay Times] ADD COLUMN [Ch2_WindowWidth] SINGLE");
  rebuild_station_table(db, "Station");
  EXPECT_EQ(count_data_files(db), 2);
  EXPECT_EQ(count_lines(db), 2);

  delete_data_file_rows(db, "/d/O'Hara.raw");
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Readings Data Table] WHERE HeaderID = 1"), 0);
  EXPECT_FALSE(db.has_table("BlockID"));

  delete_line_rows(db, " l2 ");
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Readings Data Table]"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Line List Table]"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Station Data Table] WHERE SurveyLine = 'L2'"), 0);

  add_reading(5, "L1", 100, "Ch2");
  add_reading(6, "L1", 100, "Ch1 Merged");
  delete_channel_rows(db, "Ch2");
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Readings Data Table]"), 0);  // merged from Ch2 too
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Antenna Data Table]"), 1);
  EXPECT_FALSE(db.has_field("Receiver Delay Times", "Ch2_WindowDelay"));
}

// clear_user_overrides_rows returns how many rows it changed: 0 before an override is set, then 1.
// The delay-time row holding -1e32 is not counted, so Ch1 has 2 windows.
TEST_F(SurveyDatabase, OverridesSkipsAndUpperCase) {
  add_reading(1, "l1", 100, "Ch1");
  add_reading(2, "l1", 100, "Ch1 Merged");
  db.execute("INSERT INTO [Line List Table] (ID, Line) VALUES (1, 'l1')");
  EXPECT_EQ(clear_user_overrides_rows(db), 0);
  db.execute("UPDATE [Readings Data Table] SET Mask_UA = 'RAWA' WHERE ID = 1");
  EXPECT_EQ(clear_user_overrides_rows(db), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Readings Data Table] WHERE Mask_UA = 'RAWA'"), 0);

  db.execute("ALTER TABLE [Receiver Delay Times] ADD COLUMN [Ch1_WindowDelay] SINGLE");
  db.execute("ALTER TABLE [Receiver Delay Times] ADD COLUMN [Ch1_WindowWidth] SINGLE");
  db.execute("INSERT INTO [Receiver Delay Times] VALUES (1, 0.1, 0.05), (2, 0.2, 0.1), "
             "(3, -1e32, -1000)");
  EXPECT_EQ(channel_window_count(db, "Ch1"), 2);
  // Only measured readings have their flags cleared; the merged reading keeps {1, 0}.
  clear_data_skips_rows(db);
  auto flags = [&](long long id) {
    Value b = db.scalar("SELECT DataBinary FROM [Readings Data Table] WHERE ID = ?", {id});
    return decode_data_binary(b.as_bytes(), 2).second;
  };
  EXPECT_EQ(flags(1), (std::vector<float>{0, 0}));
  EXPECT_EQ(flags(2), (std::vector<float>{1, 0}));  // merged channels hold errors there

  // Stored names keep their padding after upper-casing, while the list table keeps its unpadded
  // name.
  upper_case_line_rows(db);
  EXPECT_EQ(db.scalar("SELECT SurveyLine FROM [Readings Data Table] WHERE ID = 1").as_text(),
            padded("L1"));
  EXPECT_EQ(db.scalar("SELECT Line FROM [Line List Table]").as_text(), "L1");
}

// A database as the program wrote it at V1.22: shared time windows, the transmitter loop kept
// once, no receiver/transmitter ids, the signal-to-noise column under its old name.
void make_v122(Database& db) {
  // Removes the newer columns and brings back S/N, so the schema matches the layout the comment
  // above describes.
  db.execute("ALTER TABLE [Readings Data Table] DROP COLUMN RxID");
  db.execute("ALTER TABLE [Readings Data Table] DROP COLUMN TxID");
  db.execute("ALTER TABLE [Readings Data Table] DROP COLUMN InterpolatedFrom");
  db.execute("ALTER TABLE [Readings Data Table] DROP COLUMN DataMultiplier");
  db.execute("ALTER TABLE [Survey Header] DROP COLUMN PowerlineFilterFreq");
  db.execute("ALTER TABLE [Header Data Table] DROP COLUMN SignalToNoise");
  db.execute("ALTER TABLE [Header Data Table] ADD COLUMN [S/N] LONG");
  for (const char* c : {"SurveyAntTxFreq", "SurveyAntAliasDelay", "SurveyAntTxSideX",
                        "SurveyAntTxSideY", "SurveyAntTxTurns", "SurveyAntTxDelay"}) {
    db.execute(std::string("ALTER TABLE [Antenna Data Table] DROP COLUMN ") + c);
  }
  // Adds the older columns that upgrade_database is expected to move into per-channel and
  // per-antenna columns and then drop.
  db.execute("ALTER TABLE [Receiver Delay Times] ADD COLUMN ReceiverDelay SINGLE");
  db.execute("ALTER TABLE [Receiver Delay Times] ADD COLUMN ReceiverWidth SINGLE");
  db.execute("ALTER TABLE [Receiver Data Table] ADD COLUMN SurveyAliasDelay SINGLE");
  db.execute("ALTER TABLE [Receiver Data Table] ADD COLUMN SurveyNumWindows LONG");
  for (const char* c : {"SurveyTxSideX", "SurveyTxSideY", "SurveyTxTurns", "SurveyTxFreq",
                        "SurveyTxInitDelay"}) {
    db.execute(std::string("ALTER TABLE [Transmitter Data Table] ADD COLUMN ") + c + " SINGLE");
  }
  db.execute("INSERT INTO [Survey Header] (ID, VeldarVersion) VALUES (1, 'V1.22')");
  db.execute("INSERT INTO [Receiver Data Table] (ID, SurveyFrequency, SurveyAliasDelay) VALUES "
             "(1, 4, 0.02)");
  db.execute("INSERT INTO [Transmitter Data Table] (ID, SurveyTxSideX, SurveyTxSideY, "
             "SurveyTxTurns, SurveyTxFreq, SurveyTxInitDelay) VALUES ('1', 200, 150, 2, 4, 0.1)");
  db.execute("INSERT INTO [Antenna Data Table] (ID, SurveyAntName) VALUES (1, 'Hz'), (2, 'Hx')");
  // The shared windows: two real rows and one holding -1e32, which is not counted as a window.
  db.execute("INSERT INTO [Receiver Delay Times] (ID, ReceiverDelay, ReceiverWidth) VALUES "
             "(1, 0.1, 0.02), (2, 0.3, 0.04), (3, -1e32, -1000)");
  db.execute("INSERT INTO [Header Data Table] (ID, HeaderID, [S/N]) VALUES (1, 1, 37)");
  // 100 * (i % 2 + 1) gives stations 200, 100 and 200, so two distinct stations, which is the
  // station count checked after the upgrade.
  for (int i = 1; i <= 3; ++i) {
    db.execute("INSERT INTO [Readings Data Table] (ID, HeaderID, ReadingID, SurveyLine, Station, "
               "ReadingFrequency, ReadingDataType, DataBinary) VALUES (?, 1, 1, ?, ?, 4, 'Hz', ?)",
               {i, padded("L1"), 100.0 * (i % 2 + 1),
                encode_data_binary(std::vector<float>{1, 2}, std::vector<float>{1, 1})});
  }
}

// Each step message is checked for "failed". After the upgrade, RxID and TxID equal Station,
// DataMultiplier is 1, SignalToNoise holds the old S/N value of 37, and the transmitter values are
// copied onto the Hz antenna.
TEST_F(SurveyDatabase, VersionV122IsUpgradedToV301) {
  make_v122(db);
  std::vector<std::string> steps = upgrade_database(db, {false, "Station"});
  for (const auto& s : steps) EXPECT_EQ(s.find("failed"), std::string::npos) << s;

  EXPECT_EQ(db.scalar("SELECT VeldarVersion FROM [Survey Header]").as_text(), "V3.01");
  EXPECT_EQ(db.scalar("SELECT DisplayCoordinate FROM [Survey Header]").as_text(), "Station");
  EXPECT_EQ(db.scalar("SELECT PowerlineFilterFreq FROM [Survey Header]").as_double(), 50);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Readings Data Table] WHERE RxID = Station AND TxID = "
                  "Station"),
            3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Readings Data Table] WHERE DataMultiplier = 1"), 3);
  EXPECT_EQ(db.scalar("SELECT SignalToNoise FROM [Header Data Table]").as_int(), 37);
  EXPECT_FALSE(db.has_field("Header Data Table", "S/N"));
  // Skips were cleared: the shared windows say each Hz reading has two.
  Value blob = db.scalar("SELECT DataBinary FROM [Readings Data Table] WHERE ID = 1");
  EXPECT_EQ(decode_data_binary(blob.as_bytes(), 2).second, (std::vector<float>{0, 0}));
  // The shared windows now belong to each channel; the old columns are gone.
  for (const char* ch : {"Hz", "Hx"}) {
    EXPECT_EQ(channel_window_count(db, ch), 2) << ch;
  }
  EXPECT_FLOAT_EQ(
      static_cast<float>(
          db.scalar("SELECT [Hx_WindowWidth] FROM [Receiver Delay Times] WHERE ID = 2").as_double()),
      0.04f);
  for (const auto& [table, column] :
       std::vector<std::pair<const char*, const char*>>{{"Receiver Delay Times", "ReceiverDelay"},
                                                        {"Receiver Data Table", "SurveyAliasDelay"},
                                                        {"Transmitter Data Table", "SurveyTxTurns"}}) {
    EXPECT_FALSE(db.has_field(table, column)) << column;
  }
  Recordset hz = db.open_recordset("SELECT * FROM [Antenna Data Table] WHERE SurveyAntName = 'Hz'",
                                   RecordsetKind::Snapshot);
  EXPECT_EQ(hz.field("SurveyAntTxFreq").as_double(), 4);
  EXPECT_EQ(hz.field("SurveyAntTxSideX").as_double(), 200);
  EXPECT_EQ(hz.field("SurveyAntTxSideY").as_double(), 150);
  EXPECT_EQ(hz.field("SurveyAntTxTurns").as_double(), 2);
  EXPECT_FLOAT_EQ(hz.field("SurveyAntTxDelay").as_float(), 0.1f);
  EXPECT_FLOAT_EQ(hz.field("SurveyAntAliasDelay").as_float(), 0.02f);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Station Data Table]"), 2);

  // A second opening finds nothing left to do but the station rebuild.
  std::vector<std::string> again = upgrade_database(db, {false, "Station"});
  // After one upgrade, only the station rebuild still runs.
  EXPECT_EQ(again, std::vector<std::string>{"rebuilt [Station Data Table]"});
}

// Dropping every trigger stands in for the older database the comment describes; the UPDATE then
// stores 0.1 as a double.
TEST_F(SurveyDatabase, OlderSingleValuesAreRoundedOnceAtTheUpgrade) {
  // A database made before every write to a SINGLE column was rounded: its tables have no
  // rounding, and a statement stored a double.
  std::vector<std::string> triggers;
  for (Recordset rs = db.open_recordset("SELECT name FROM sqlite_master WHERE type = 'trigger'",
                                        RecordsetKind::Snapshot);
       !rs.eof(); rs.move_next()) {
    triggers.push_back(rs.field("name").as_text());
  }
  ASSERT_FALSE(triggers.empty());
  for (const auto& t : triggers) db.execute("DROP TRIGGER " + bracketed(t));
  add_reading(1, "L1", 100, "Hz");
  db.execute("UPDATE [Readings Data Table] SET DataMultiplier = 0.1, Station = 100.1");
  db.execute("INSERT INTO [Mask Definition Table] (ID, CurrentMin) VALUES (1, 0.3)");
  auto stored = [&](const char* sql) { return db.scalar(sql).as_double(); };
  ASSERT_EQ(stored("SELECT DataMultiplier + 0.0 FROM [Readings Data Table]"), 0.1);
  // A table with no SINGLE columns counts as already rounding.
  EXPECT_FALSE(db.rounds_single_columns("Readings Data Table"));
  EXPECT_TRUE(db.rounds_single_columns("Line List Table"));  // nothing to round

  // The upgrade reports the rounding step. Each value then reads back as the double of its float:
  // 0.1 becomes static_cast<double>(0.1f).
  const std::vector<std::string> steps = upgrade_database(db, {false, "Station"});
  EXPECT_NE(std::find(steps.begin(), steps.end(), "rounded the SINGLE columns to single precision"),
            steps.end());
  const double tenth = static_cast<double>(0.1f);
  EXPECT_EQ(stored("SELECT DataMultiplier + 0.0 FROM [Readings Data Table]"), tenth);
  EXPECT_EQ(stored("SELECT Station + 0.0 FROM [Readings Data Table]"), static_cast<double>(100.1f));
  EXPECT_EQ(stored("SELECT CurrentMin + 0.0 FROM [Mask Definition Table]"),
            static_cast<double>(0.3f));
  // Found again by the single it reads back as; the station table was rebuilt from it.
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Station Data Table] WHERE Station = ?", {100.1f}), 1);
  // Later statements round, and the next opening has nothing left to round.
  db.execute("UPDATE [Readings Data Table] SET DataMultiplier = 0.3");
  // A later statement stores the float value 0.3f without another upgrade, and the next upgrade
  // only rebuilds the station table.
  EXPECT_EQ(stored("SELECT DataMultiplier + 0.0 FROM [Readings Data Table]"),
            static_cast<double>(0.3f));
  EXPECT_EQ(upgrade_database(db, {false, "Station"}),
            std::vector<std::string>{"rebuilt [Station Data Table]"});
}

// A database made by create_database needs only the DisplayCoordinate column, set here to "RxID".
TEST_F(SurveyDatabase, NewDatabaseNeedsOnlyTheDisplayCoordinate) {
  std::vector<std::string> steps = upgrade_database(db, {true, "RxID"});
  EXPECT_EQ(steps, std::vector<std::string>{"added DisplayCoordinate to [Survey Header]"});
}

}  // namespace
}  // namespace veldar::db
