/*
 * Tests the Recordset cursor against a fresh database that holds one five-row table. The fixture
 * rebuilds that table before each test, so every test starts from the same rows. Each test opens a
 * recordset from a bare table name or a query, then checks what the cursor reports. It covers
 * navigation and BOF/EOF, criteria searches, buffered AddNew/Edit/Update writes and deletes,
 * binary round trips, and read-only cursors over aggregates and joins.
 */
#include "database/recordset.hpp"

#include <gtest/gtest.h>

#include "database/data_binary.hpp"
#include "database/engine.hpp"
#include "support/temp_dir.hpp"

namespace veldar::db {
namespace {

class Recordsets : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own database file inside the temporary directory, so no rows carry over
    // between tests.
    db = Database::create(dir.file("t.mdb"));
    db.execute(
        "CREATE TABLE [Station Data Table] (ID LONG, SurveyLine TEXT(32), Station SINGLE, "
        "NumberRepeats LONG, Data LONGBINARY)");
    // Seeds IDs 1 to 5: IDs 1-3 are on line L1 and 4-5 on L2, Station is 100 times the ID (100 to
    // 500), NumberRepeats equals the ID, and Data stays null.
    for (int i = 1; i <= 5; ++i) {
      db.execute("INSERT INTO [Station Data Table] (ID, SurveyLine, Station, NumberRepeats) "
                 "VALUES (?, ?, ?, ?)",
                 {i, i <= 3 ? "L1" : "L2", 100.0 * i, i});
    }
  }
  // Members are destroyed in reverse order, so db is destroyed before dir.
  veldar::testing::TempDir dir;
  Database db;
};

// Descending Station order visits IDs 5, 4, 3, 2, 1, and the cursor opens on the first of them.
TEST_F(Recordsets, NavigationOverAKeyset) {
  Recordset rs = db.open_recordset("SELECT * FROM [Station Data Table] ORDER BY Station DESC");
  EXPECT_FALSE(rs.bof());
  EXPECT_FALSE(rs.eof());
  EXPECT_EQ(rs.field("ID").as_int(), 5);
  rs.move_last();
  // The count is read once the cursor has reached the last row.
  EXPECT_EQ(rs.record_count(), 5);
  EXPECT_EQ(rs.field("ID").as_int(), 1);
  // From the fifth position (ID 1), moving back two lands on the third (ID 3); moving forward one
  // then gives ID 2.
  rs.move(-2);
  EXPECT_EQ(rs.field("ID").as_int(), 3);
  rs.move(1);
  EXPECT_EQ(rs.field("ID").as_int(), 2);
  rs.move_next();
  rs.move_next();
  // Two steps forward from ID 2 pass ID 1 and leave the cursor past the end, where reading a field
  // or moving further forward both throw.
  EXPECT_TRUE(rs.eof());
  EXPECT_THROW(rs.field("ID"), EngineError);
  EXPECT_THROW(rs.move_next(), EngineError);
  rs.move_first();
  rs.move_previous();
  // Stepping back from the first row reaches BOF without throwing, and stepping forward from BOF
  // returns to ID 5.
  EXPECT_TRUE(rs.bof());
  rs.move_next();
  EXPECT_EQ(rs.field("ID").as_int(), 5);
  // A relative move past the end stops at EOF instead of throwing.
  rs.move(10);
  EXPECT_TRUE(rs.eof());
}

TEST_F(Recordsets, EmptyRecordSetIsAtBofAndEof) {
  // No row is on line L9, so the recordset is empty from the start.
  Recordset rs = db.open_recordset("SELECT * FROM [Station Data Table] WHERE SurveyLine = 'L9'");
  EXPECT_TRUE(rs.bof());
  EXPECT_TRUE(rs.eof());
  EXPECT_EQ(rs.record_count(), 0);
  // With no rows, moving to the first or last row is an error rather than a no-op.
  EXPECT_THROW(rs.move_first(), EngineError);
  EXPECT_THROW(rs.move_last(), EngineError);
}

TEST_F(Recordsets, FindFirstWithBoundCriteria) {
  // A bare table name opens the whole table in its stored order.
  Recordset rs = db.open_recordset("[Station Data Table]");
  EXPECT_TRUE(rs.find_first("ID = 4"));
  EXPECT_FALSE(rs.no_match());
  EXPECT_FLOAT_EQ(rs.field("Station").as_float(), 400.0f);
  EXPECT_FALSE(rs.find_first("SurveyLine = ?", {"L3"}));
  EXPECT_TRUE(rs.no_match());
  // A failed search keeps the current row.
  EXPECT_EQ(rs.field("ID").as_int(), 4);
  // "l2 " matches L2 because text compares without regard to case or trailing spaces; ID 4 is the
  // first L2 row, so the cursor stays there.
  EXPECT_TRUE(rs.find_first("SurveyLine = ?", {"l2 "}));
  EXPECT_EQ(rs.field("ID").as_int(), 4);
}

TEST_F(Recordsets, AddNewEditUpdateDelete) {
  Recordset rs = db.open_recordset("[Station Data Table]");
  // Values set after add_new sit in a buffer, and reading a field returns the buffered value
  // before update writes it.
  rs.add_new();
  rs.set_field("ID", 6);
  rs.set_field("SurveyLine", "L3");
  rs.set_field("Station", 0.1);  // SINGLE: stored as the single nearest 0.1
  rs.set_field("NumberRepeats", 2.5);  // LONG: halves to even
  EXPECT_EQ(rs.field("SurveyLine").as_text(), "L3");
  rs.update();
  EXPECT_EQ(rs.record_count(), 6);
  // The new row is appended as the sixth, so only move_last reaches it.
  EXPECT_EQ(rs.field("ID").as_int(), 1);  // the current row did not move
  rs.move_last();
  EXPECT_EQ(rs.field("ID").as_int(), 6);
  EXPECT_EQ(rs.field("Station").as_double(), static_cast<double>(0.1f));
  EXPECT_EQ(rs.field("NumberRepeats").as_int(), 2);

  rs.edit();
  // A field can be named with its table qualifier, brackets included.
  rs.set_field("[Station Data Table].NumberRepeats", 9);
  rs.update();
  EXPECT_EQ(rs.field("NumberRepeats").as_int(), 9);
  // A separate query confirms that update wrote the edit to the table, not just to the cursor.
  EXPECT_EQ(db.scalar("SELECT NumberRepeats FROM [Station Data Table] WHERE ID = 6").as_int(), 9);

  rs.move_first();
  rs.delete_current();
  // The deleted row stays current but unreadable until the cursor moves.
  EXPECT_THROW(rs.field("ID"), EngineError);
  rs.move_next();
  EXPECT_EQ(rs.field("ID").as_int(), 2);
  EXPECT_EQ(rs.record_count(), 5);
  // ID 1 is gone, so stepping back from ID 2 finds no row and reaches BOF.
  rs.move_previous();
  EXPECT_TRUE(rs.bof());
  EXPECT_EQ(db.scalar("SELECT COUNT(ID) AS Num FROM [Station Data Table]").as_int(), 5);
}

TEST_F(Recordsets, BadWritesLeaveTheRowAsItWas) {
  Recordset rs = db.open_recordset("[Station Data Table]");
  // Writing a field is refused unless add_new or edit has opened a buffer.
  EXPECT_THROW(rs.set_field("ID", 1), EngineError);  // no AddNew or Edit
  rs.edit();
  // SurveyLine is TEXT(32), so a 33-character value is refused.
  EXPECT_THROW(rs.set_field("SurveyLine", std::string(33, 'x')), EngineError);
  EXPECT_THROW(rs.set_field("NoSuchField", 1), EngineError);
  EXPECT_THROW(rs.set_field("Station", "not a number"), EngineError);
  // Each refused write left the buffer as it was, and cancel_update discards the edit, so row 1
  // still reads L1.
  rs.cancel_update();
  EXPECT_EQ(rs.field("SurveyLine").as_text(), "L1");
  // A snapshot cursor is read-only, so add_new throws on it.
  Recordset snap = db.open_recordset("[Station Data Table]", RecordsetKind::Snapshot);
  EXPECT_FALSE(snap.updatable());
  EXPECT_THROW(snap.add_new(), EngineError);
}

TEST_F(Recordsets, LongBinaryRoundTripsAsBytes) {
  const std::vector<float> values = {1.5f, -1e32f, 3.25e-7f};
  const std::vector<float> flags = {0.0f, 1.0f, 0.0f};
  Recordset rs = db.open_recordset("[Station Data Table]");
  rs.edit();
  // Writes the encoded blob into row 1, which is the row the edit opened on.
  rs.set_field("Data", encode_data_binary(values, flags));
  rs.update();
  Recordset again = db.open_recordset("SELECT Data FROM [Station Data Table] WHERE ID = 1",
                                      RecordsetKind::Snapshot);
  const Bytes& blob = again.field("Data").as_bytes();
  // Three values and three flags give a 24-byte blob, four bytes each; the second argument to the
  // decoder is that count of three.
  ASSERT_EQ(blob.size(), 24u);
  WindowData d = decode_data_binary(blob, 3);
  EXPECT_EQ(d.values, values);
  EXPECT_EQ(d.second, flags);
}

TEST_F(Recordsets, CursorOverAggregatesAndJoins) {
  // A snapshot over an aggregate query yields one row, and function names are accepted in mixed
  // case such as MAx.
  Recordset agg = db.open_recordset(
      "SELECT Count(SurveyLine) AS Num,Min(SurveyLine) AS Min,MAx(SurveyLine) AS Max FROM "
      "[Station Data Table]",
      RecordsetKind::Snapshot);
  EXPECT_EQ(agg.field("Num").as_int(), 5);
  EXPECT_EQ(agg.field("Min").as_text(), "L1");
  EXPECT_EQ(agg.field("Max").as_text(), "L2");

  db.execute("CREATE TABLE [Line List Table] (ID LONG, Line TEXT(32))");
  db.execute("INSERT INTO [Line List Table] VALUES (1, 'L1'), (2, 'L2')");
  // The join matches IDs 1-3 to line ID 1 and IDs 4-5 to line ID 2, ordered by station ID.
  Recordset join = db.open_recordset(
      "SELECT * FROM [Line List Table] INNER JOIN [Station Data Table] ON [Line List "
      "Table].Line = [Station Data Table].SurveyLine ORDER BY [Station Data Table].ID");
  EXPECT_FALSE(join.updatable());
  EXPECT_EQ(join.field("[Line List Table].ID").as_int(), 1);
  // A qualified field name resolves with or without brackets around the table name.
  EXPECT_EQ(join.field("Station Data Table.ID").as_int(), 1);
  join.move_last();
  EXPECT_EQ(join.record_count(), 5);
  EXPECT_EQ(join.field("[Station Data Table].ID").as_int(), 5);
  EXPECT_EQ(join.field("[Line List Table].ID").as_int(), 2);
  // From the fifth row, moving back three lands on the second (station ID 2); two steps back then
  // pass ID 1 and reach BOF.
  join.move(-3);
  EXPECT_EQ(join.field("[Station Data Table].ID").as_int(), 2);
  join.move_previous();
  join.move_previous();
  EXPECT_TRUE(join.bof());
  join.move_next();
  EXPECT_EQ(join.field("[Station Data Table].ID").as_int(), 1);
  // The unqualified SurveyLine resolves in the join, and the first L2 row is station ID 4.
  EXPECT_TRUE(join.find_first("SurveyLine = ?", {"L2"}));
  EXPECT_EQ(join.field("[Station Data Table].ID").as_int(), 4);
  EXPECT_FALSE(join.find_first("SurveyLine = 'L7'"));
  EXPECT_TRUE(join.no_match());
}

}  // namespace
}  // namespace veldar::db
