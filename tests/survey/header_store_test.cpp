/*
 * Checks that a header written by store_header into a new database reads back unchanged through
 * load_header, and fixes how each part is laid out in the tables. SetUp makes a fresh database for
 * every test, and every store goes through the fixture's flags and changes_pending. A test can
 * therefore inspect both the rows written and the flags the store leaves behind. The cases cover
 * channel compaction, comment pieces, repeated stores, text padding and cutting, the optional
 * display column, a failing store, and line headers.
 */
#include "survey/header_store.hpp"

#include <gtest/gtest.h>

#include "common/version.hpp"
#include "database/recordset.hpp"
#include "database/schema.hpp"
#include "support/scripted_interaction.hpp"
#include "support/temp_dir.hpp"
#include "survey/sample_header.hpp"

namespace veldar::survey {
namespace {

using veldar::testing::ScriptedInteraction;
using veldar::testing::TempDir;

class HeaderStore : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = dir.file("survey.mdb");
    ScriptedInteraction ui;
    // A fatal failure here ends SetUp, and gtest then skips the test body instead of running it on
    // a half-made database.
    ASSERT_TRUE(db::create_database(path, ui).ok);
    db = db::Database::open(path);
  }
  long long count(const std::string& table) {
    return db.scalar("SELECT COUNT(ID) AS Num FROM [" + table + "]").as_int();
  }
  void store(SurveyHeader& h, std::string_view coordinate = "Station") {
    store_header(db, h, flags, coordinate, changes_pending);
  }
  SurveyHeader reloaded() {
    SurveyHeader h;
    HeaderFlags f;
    load_header(db, h, f);
    // EXPECT rather than ASSERT because ASSERT only works in functions returning void, so the
    // header is still returned and compared when loading reports not ready.
    EXPECT_TRUE(f.ready);
    return h;
  }

  TempDir dir;
  db::Database db;
  HeaderFlags flags{false, true, true};
  bool changes_pending = false;
};

TEST_F(HeaderStore, StoredAndLoadedGivesTheSameHeader) {
  SurveyHeader h = testing::sample_header();
  store(h);
  EXPECT_TRUE(changes_pending);
  EXPECT_FALSE(flags.file_out_of_date);
  SurveyHeader back = reloaded();
  // The threshold set has its own table and is not part of this copy.
  back.thresholds = h.thresholds;
  EXPECT_EQ(back, h);
  // The version is written with a leading V, and the channel count is 2 because only slots 0 and 1
  // of the sample are defined.
  EXPECT_EQ(db.scalar("SELECT VeldarVersion FROM [Survey Header]").as_text(),
            "V" + version_number_text());
  EXPECT_EQ(db.scalar("SELECT SurveyNumChannels FROM [Receiver Data Table]").as_int(), 2);
  EXPECT_EQ(db.scalar("SELECT SurveyStart FROM [Survey Header]").as_text(), "2004-05-03 00:00:00");
}

TEST_F(HeaderStore, NamedChannelsAreCompactedIntoRowsOneToN) {
  SurveyHeader h = testing::sample_header();
  // Slots 2 and 3 stay empty, leaving a gap before slot 4, and the store closes it: antenna rows
  // get IDs 1 to 3, and h itself is rewritten with Late in slot 2 and slot 4 cleared.
  h.channels[4] = testing::sample_channel("Late", 0.0f);
  store(h);
  EXPECT_EQ(count("Antenna Data Table"), 3);
  db::Recordset rs = db.open_recordset(
      "SELECT ID, SurveyAntName FROM [Antenna Data Table] "
      "ORDER BY ID",
      db::RecordsetKind::Snapshot);
  std::vector<std::pair<long long, std::string>> rows;
  for (; !rs.eof(); rs.move_next()) {
    rows.emplace_back(rs.field("ID").as_int(), rs.field("SurveyAntName").as_text());
  }
  EXPECT_EQ(rows, (std::vector<std::pair<long long, std::string>>{
                      {1, "Z_25Hz"}, {2, "Z_6Hz"}, {3, "Late"}}));
  EXPECT_EQ(h.channels[2].name, "Late");
  EXPECT_FALSE(h.channels[4].defined());
  EXPECT_EQ(db.scalar("SELECT SurveyNumChannels FROM [Receiver Data Table]").as_int(), 3);
}

TEST_F(HeaderStore, CommentsAreStoredInPiecesOf255Characters) {
  // Worked counts: 256 characters give a piece of 255 plus one of 1. The fourth text has 257
  // characters, so its first piece ends in a blank that must survive the reload. The last text has
  // 512 bytes but 256 characters, so it needs two pieces, not three.
  const struct {
    std::string comment;
    long long rows;
  } cases[] = {
      {"", 0},
      {std::string(255, 'a'), 1},
      {std::string(256, 'a'), 2},
      // A blank at the end of a piece belongs to the text.
      {std::string(254, 'a') + "  b", 2},
      // Characters, not bytes: 255 two-byte characters fill one piece.
      {[] {
         std::string s;
         for (int i = 0; i < 256; ++i) s += "\xC3\xA9";
         return s;
       }(),
       2},
  };
  // Every case stores into the same database, so each count also proves that the earlier comment
  // rows were replaced, not added to; the streamed size names the failing case.
  for (const auto& c : cases) {
    SurveyHeader h = testing::sample_header();
    h.comments = c.comment;
    store(h);
    EXPECT_EQ(count("Survey Comments"), c.rows) << c.comment.size();
    EXPECT_EQ(reloaded().comments, c.comment) << c.comment.size();
  }
}

TEST_F(HeaderStore, SingleRowsAreEditedNotAddedAgain) {
  // A transmitter row exists before the first store; after two stores it is still the only one and
  // keeps its ID T7, so the store edits the row that is there.
  db.execute("INSERT INTO [Transmitter Data Table] (ID, SurveyTxModel) VALUES ('T7', 'old')");
  SurveyHeader h = testing::sample_header();
  store(h);
  h.survey_name = "Renamed";
  // Removing the last of the sample's three elevation rows must leave two topo rows, so the topo
  // list is rewritten to match rather than appended.
  h.elevations.pop_back();
  store(h);
  EXPECT_EQ(count("Survey Header"), 1);
  EXPECT_EQ(count("Receiver Data Table"), 1);
  EXPECT_EQ(count("Topo Table"), 2);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [Transmitter Data Table]").as_int(), 1);
  EXPECT_EQ(db.scalar("SELECT ID FROM [Transmitter Data Table]").as_text(), "T7");
  EXPECT_EQ(reloaded().survey_name, "Renamed");
}

TEST_F(HeaderStore, EmptyTextsAreStoredAsOneBlankAndOverlongOnesCut) {
  SurveyHeader h;
  h.channels[0] = testing::sample_channel("C1", 0.0f);
  h.channels[0].units = "";
  h.job_number = "  1234567890123  ";  // [Survey Header] holds 10 characters
  store(h);
  // The empty contact goes in as one blank and comes back empty on reload; the job number is
  // trimmed before the cut to ten characters; empty channel units are stored as V/A instead.
  EXPECT_EQ(db.scalar("SELECT SurveyContact FROM [Survey Header]").as_text(), " ");
  EXPECT_EQ(db.scalar("SELECT SurveyJobNumber FROM [Survey Header]").as_text(), "1234567890");
  EXPECT_EQ(db.scalar("SELECT SurveyAntUnits FROM [Antenna Data Table]").as_text(), "V/A");
  EXPECT_EQ(reloaded().contact, "");
}

TEST_F(HeaderStore, DisplayCoordinateWhenTheColumnExists) {
  SurveyHeader h = testing::sample_header();
  store(h, "TxID");  // a new database has no such column yet: nothing to write
  std::string coordinate = "?";
  HeaderFlags f;
  load_header(db, h, f, &coordinate);
  EXPECT_EQ(coordinate, "Station");

  db.execute("ALTER TABLE [Survey Header] ADD COLUMN DisplayCoordinate TEXT(16)");
  store(h, "RxID");
  EXPECT_EQ(db.scalar("SELECT DisplayCoordinate FROM [Survey Header]").as_text(), "RxID");
  // The stored text is matched without regard to case and returned as TxID; a value it does not
  // know, such as Chainage, falls back to Station, as it did when the column was missing.
  db.execute("UPDATE [Survey Header] SET DisplayCoordinate = 'txid'");
  load_header(db, h, f, &coordinate);
  EXPECT_EQ(coordinate, "TxID");
  db.execute("UPDATE [Survey Header] SET DisplayCoordinate = 'Chainage'");
  load_header(db, h, f, &coordinate);
  EXPECT_EQ(coordinate, "Station");
}

TEST_F(HeaderStore, AnEngineErrorStoresNothing) {
  SurveyHeader h = testing::sample_header();
  store(h);
  // With the topo table gone the next store fails with an engine error.
  db.execute("DROP TABLE [Topo Table]");
  SurveyHeader changed = h;
  changed.survey_name = "Never stored";
  changed.comments = "new";
  changes_pending = false;
  EXPECT_THROW(store(changed), db::EngineError);
  // The failed store neither flags pending changes nor leaves the new name or comment behind.
  EXPECT_FALSE(changes_pending);
  EXPECT_EQ(db.scalar("SELECT SurveyName FROM [Survey Header]").as_text(),
            "Mount Isa East fixed loop");
  EXPECT_EQ(db.scalar("SELECT SurveyComments FROM [Survey Comments]").as_text(), h.comments);
}

TEST_F(HeaderStore, LoadingAnEmptyDatabaseGivesAnEmptyHeader) {
  SurveyHeader h = testing::sample_header();
  HeaderFlags f;
  // Loading from a database with no header rows overwrites h; the expected value borrows the
  // sample's thresholds, so only the other fields must return to their defaults.
  load_header(db, h, f);
  SurveyHeader expected;
  expected.thresholds = testing::sample_header().thresholds;
  EXPECT_EQ(h, expected);
  EXPECT_TRUE(f.ready);
}

TEST_F(HeaderStore, LineHeadersInRowOrder) {
  // Rows go in with ID 2 first but come back in ID order, and the trailing blank of operator A is
  // trimmed.
  db.execute(
      "INSERT INTO [Line List Table] (ID, Line, Operator, JobNumber) VALUES "
      "(2, 'L200', 'B', 'J2'), (1, 'L100', 'A ', 'J1')");
  const std::vector<LineHeader> lines = load_line_headers(db);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].operator_name, "A");
  EXPECT_EQ(lines[1].job_number, "J2");
}

}  // namespace
}  // namespace veldar::survey
