/*
 * Checks that create_database builds the full sixteen-table survey schema, with its columns and
 * indexes, in a new file. A ScriptedInteraction stands in for the user interface and records any
 * messages shown and whether the busy state is still on. The created file is reopened through
 * Database and inspected through its schema queries and sqlite_master. Further tests cover unique
 * primary indexes, refusal of an existing file, and the exact statements produced for two tables.
 */
#include "database/schema.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "database/engine.hpp"
#include "database/recordset.hpp"
#include "support/scripted_interaction.hpp"
#include "support/temp_dir.hpp"

namespace veldar::db {
namespace {

using veldar::testing::ScriptedInteraction;
using veldar::testing::TempDir;

TEST(CreateDatabase, BuildsTheSixteenTablesWithTheirColumnsAndIndexes) {
  TempDir dir;
  ScriptedInteraction ui;
  const std::string path = dir.file("survey.mdb");
  CreateResult r = create_database(path, ui);
  ASSERT_TRUE(r.ok) << r.error;
  // On success no message is shown, and the busy state has been turned off again.
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_FALSE(ui.busy_now());

  Database db = Database::open(path);
  const std::vector<std::string> expected_tables = {
      "Header Block Table",  "Header Data Table",     "Transmitter Data Table",
      "Receiver Data Table", "Antenna Data Table",    "Line List Table",
      "Receiver Delay Times", "Readings Block Table", "Readings Data Table",
      "Station Data Table",  "Survey Header",         "Survey Comments",
      "Survey Data Files",   "Mask Definition Table", "Topo Table",
      "Merge Technique Table"};
  EXPECT_EQ(db.table_names(), expected_tables);

  // Spot checks that catch a shifted or retyped column.
  auto fields = db.fields("Readings Data Table");
  // Readings Data Table has 30 columns; the spot checks below pin the positions of a few of them.
  ASSERT_EQ(fields.size(), 30u);
  EXPECT_EQ(fields[0].name, "ID");
  EXPECT_EQ(fields[7].name, "Station");
  EXPECT_EQ(fields[7].type, "SINGLE");
  EXPECT_EQ(fields[16].name, "ReadingDataType");
  EXPECT_EQ(fields[16].type, "TEXT(32)");
  EXPECT_EQ(fields[23].name, "DataBinary");
  EXPECT_EQ(fields[23].type, "LONGBINARY");
  EXPECT_EQ(fields[29].name, "Mask_UB");
  EXPECT_EQ(db.fields("Transmitter Data Table")[0].type, "TEXT(5)");
  EXPECT_EQ(db.fields("Receiver Delay Times").size(), 1u);
  // DisplayCoordinate is not part of the created schema.
  EXPECT_FALSE(db.has_field("Survey Header", "DisplayCoordinate"));
  auto header = db.fields("Survey Header");
  EXPECT_EQ(header.back().name, "SurveyTopoComment");
  EXPECT_EQ(db.fields("Merge Technique Table").size(), 11u);

  // Reads sqlite_master directly in rowid order, so the list follows the order in which the
  // indexes were created.
  Recordset idx = db.open_recordset(
      "SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' ORDER BY rowid",
      RecordsetKind::Snapshot);
  std::vector<std::string> indexes;
  for (; !idx.eof(); idx.move_next()) indexes.push_back(idx.field("name").as_text());
  // 16 primary indexes plus the four extra readings indexes plus three more give 23.
  EXPECT_EQ(indexes.size(), 23u);  // one primary index per table, four and three more
  EXPECT_EQ(indexes[0], "Header Block Index");
  const std::vector<std::string> readings = {"Readings Data Index", "ReadingsReadingDataTypeIndex",
                                             "ReadingsSurveyLineIndex", "ReadingsStationIndex",
                                             "ReadingsIDIndex"};
  // The five readings indexes must appear back to back in this order, starting with the primary
  // one.
  auto at = std::find(indexes.begin(), indexes.end(), readings[0]);
  ASSERT_NE(at, indexes.end());
  EXPECT_TRUE(std::equal(readings.begin(), readings.end(), at));
  EXPECT_EQ(indexes.back(), "Merge Technique Index");
  // Every created table starts with no rows.
  for (const auto& table : survey_tables()) {
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [" + table.name + "]").as_int(), 0) << table.name;
  }
}

TEST(CreateDatabase, PrimaryIndexesAreUnique) {
  TempDir dir;
  ScriptedInteraction ui;
  const std::string path = dir.file("survey.mdb");
  ASSERT_TRUE(create_database(path, ui).ok);
  Database db = Database::open(path);
  // The second insert repeats ID 1 with a line that differs only in case and a trailing space, and
  // the unique primary index rejects it.
  db.execute("INSERT INTO [Station Data Table] (ID, SurveyLine, Station) VALUES (1, 'L1', 5)");
  EXPECT_THROW(
      db.execute("INSERT INTO [Station Data Table] (ID, SurveyLine, Station) VALUES (1, 'l1 ', 5)"),
      EngineError);
}

TEST(CreateDatabase, RefusesAnExistingFileWithItsMessage) {
  TempDir dir;
  ScriptedInteraction ui;
  const std::string path = dir.file("survey.mdb");
  { std::ofstream(path) << "old"; }
  CreateResult r = create_database(path, ui);
  EXPECT_FALSE(r.ok);
  // Step 1 fails because the file already exists, and the file's contents are left as they were.
  EXPECT_EQ(r.failed_step, 1);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"An error occured while creating the database"});
  EXPECT_FALSE(ui.busy_now());
  std::ifstream in(path);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "old");
}

TEST(CreateDatabase, StatementsAreWrittenInTheProgramsDialect) {
  const auto& tables = survey_tables();
  // tables[6] is Receiver Delay Times: one CREATE TABLE plus its primary index, still written with
  // brackets and WITH PRIMARY.
  auto delay = creation_statements(tables[6]);
  ASSERT_EQ(delay.size(), 2u);
  EXPECT_EQ(delay[0], "CREATE TABLE [Receiver Delay Times] (ID LONG)");
  EXPECT_EQ(delay[1],
            "CREATE UNIQUE INDEX [Receiver Delay Index] ON [Receiver Delay Times](ID) WITH PRIMARY");
  // tables[8] is Readings Data Table: the table, its primary index, then four more indexes, the
  // first of which is the ReadingDataType index.
  auto readings = creation_statements(tables[8]);
  ASSERT_EQ(readings.size(), 6u);
  EXPECT_EQ(readings[2],
            "CREATE INDEX [ReadingsReadingDataTypeIndex] ON [Readings Data Table](ReadingDataType)");
}

}  // namespace
}  // namespace veldar::db
