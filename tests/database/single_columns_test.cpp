// SINGLE columns hold single-precision values whatever statement writes them, as they did in the
// original engine: 0.1 written to a SINGLE is stored as 0.100000001490116..., the single nearest
// to it, so that comparing the column with a single read back from it finds the row.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "database/engine.hpp"
#include "database/schema.hpp"
#include "support/scripted_interaction.hpp"
#include "support/temp_dir.hpp"

namespace veldar::db {
namespace {

// Rounds to the nearest float and widens it back. For example, single_of(16777217) is 16777216,
// because a float holds only 24 significant bits; the constexpr lets cases compute expected values
// in their initialisers.
constexpr double single_of(double d) { return static_cast<double>(static_cast<float>(d)); }

struct Statement {
  const char* sql;
  // Parameters default to none, so a case can list bare SQL.
  std::vector<Value> params = {};
};

struct WriteCase {
  // Names the case, both in failure output and in the generated test name.
  const char* what;
  std::vector<Statement> statements;
  const char* stored;  // a query of the stored number, bypassing the adapter's rounding on read
  double expected;
};

// Makes gtest print a failing parameter as its name.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.what; }

class SingleColumnWrites : public ::testing::TestWithParam<WriteCase> {
 protected:
  // Builds the full survey schema, then adds readings row 1 (Station 100, DataMultiplier 1) and a
  // block row whose DOUBLE TransmitterLocation holds 0.1 for the copy cases.
  void SetUp() override {
    veldar::testing::ScriptedInteraction ui;
    ASSERT_TRUE(create_database(dir.file("s.mdb"), ui).ok);
    db = Database::open(dir.file("s.mdb"));
    db.execute(
        "INSERT INTO [Readings Data Table] (ID, Station, DataMultiplier) VALUES (1, 100, 1)");
    db.execute(
        "INSERT INTO [Readings Block Table] (ID, SurveyLine, TransmitterLocation) VALUES "
        "(1, 'L1', 0.1)");
  }
  veldar::testing::TempDir dir;
  Database db;
};

TEST_P(SingleColumnWrites, StoreTheNearestSingle) {
  // Runs the case's statements in order, then compares the stored number exactly, since the
  // expected value is computed the same way.
  for (const Statement& s : GetParam().statements) db.execute(s.sql, s.params);
  // "+ 0.0" makes the column an expression, which the adapter reads as stored.
  EXPECT_EQ(db.scalar(GetParam().stored).as_double(), GetParam().expected);
}

// Each case writes to a SINGLE by a different route: a literal, a bound value, an expression, an
// insert, an insert copied from a DOUBLE, a whole number too large for a float, a column added by
// ALTER, a renamed column, and a table made by SELECT INTO. For example, 100 + 0.1 is stored as
// single_of(100.1), and 16777217 is stored as 16777216.
INSTANTIATE_TEST_SUITE_P(
    EveryPath, SingleColumnWrites,
    ::testing::Values(
        WriteCase{"literal",
                  {{"UPDATE [Readings Data Table] SET DataMultiplier = 0.1 WHERE ID = 1"}},
                  "SELECT DataMultiplier + 0.0 FROM [Readings Data Table] WHERE ID = 1",
                  single_of(0.1)},
        WriteCase{"bound value",
                  {{"UPDATE [Readings Data Table] SET DataMultiplier = ?", {0.1}}},
                  "SELECT DataMultiplier + 0.0 FROM [Readings Data Table] WHERE ID = 1",
                  single_of(0.1)},
        WriteCase{"expression",
                  {{"UPDATE [Readings Data Table] SET DataMultiplier = DataMultiplier * 0.1, "
                    "Station = Station + 0.1"}},
                  "SELECT Station + 0.0 FROM [Readings Data Table] WHERE ID = 1",
                  single_of(100.1)},
        WriteCase{"insert",
                  {{"INSERT INTO [Readings Data Table] (ID, TxID) VALUES (2, 100.1)"}},
                  "SELECT TxID + 0.0 FROM [Readings Data Table] WHERE ID = 2",
                  single_of(100.1)},
        WriteCase{"insert from a DOUBLE column",
                  {{"INSERT INTO [Readings Data Table] (ID, TransmitterCurrent) SELECT 2, "
                    "TransmitterLocation FROM [Readings Block Table]"}},
                  "SELECT TransmitterCurrent + 0.0 FROM [Readings Data Table] WHERE ID = 2",
                  single_of(0.1)},
        WriteCase{"whole number beyond 2^24",
                  {{"UPDATE [Readings Data Table] SET Station = 16777217"}},
                  "SELECT Station + 0 FROM [Readings Data Table] WHERE ID = 1",
                  16777216.0},
        WriteCase{"window column added later",
                  {{"ALTER TABLE [Receiver Delay Times] ADD COLUMN [Z_WindowDelay] SINGLE"},
                   {"INSERT INTO [Receiver Delay Times] (ID, [Z_WindowDelay]) VALUES (1, 0.1)"}},
                  "SELECT [Z_WindowDelay] + 0.0 FROM [Receiver Delay Times]",
                  single_of(0.1)},
        WriteCase{"after columns are dropped and renamed",
                  {{"ALTER TABLE [Readings Data Table] DROP COLUMN SelfPotential"},
                   {"ALTER TABLE [Readings Data Table] RENAME COLUMN ContactResistance TO Rc"},
                   {"UPDATE [Readings Data Table] SET Rc = 0.1"}},
                  "SELECT Rc + 0.0 FROM [Readings Data Table]",
                  single_of(0.1)},
        WriteCase{"table made by SELECT INTO",
                  {{"SELECT ID, DataMultiplier INTO Copy FROM [Readings Data Table]"},
                   {"UPDATE Copy SET DataMultiplier = 0.1"}},
                  "SELECT DataMultiplier + 0.0 FROM Copy",
                  single_of(0.1)},
        // What is not a SINGLE keeps its double.
        WriteCase{"DOUBLE column",
                  {{"UPDATE [Readings Block Table] SET TransmitterLocation = 0.3"}},
                  "SELECT TransmitterLocation FROM [Readings Block Table]",
                  0.3},
        WriteCase{"DOUBLE column copied by SELECT INTO",
                  {{"SELECT TransmitterLocation INTO Copy FROM [Readings Block Table]"}},
                  "SELECT TransmitterLocation FROM Copy",
                  0.1}),
    [](const auto& test_info) {
      // Every character other than a letter or digit becomes '_', so "whole number beyond 2^24"
      // becomes whole_number_beyond_2_24; the cast keeps negative chars out of isalnum.
      std::string name = test_info.param.what;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// 1e39 and -1e39 lie beyond the float range of about ±3.4e38, so both the update and the insert
// must be refused.
TEST_F(SingleColumnWrites, NumberBeyondASingleIsRefusedAndTheRowKept) {
  for (const char* sql :
       {"UPDATE [Readings Data Table] SET DataMultiplier = 1e39",
        "INSERT INTO [Readings Data Table] (ID, DataMultiplier) VALUES (2, -1e39)"}) {
    try {
      db.execute(sql);
      // Reached only when the statement was stored instead of throwing.
      ADD_FAILURE() << "stored: " << sql;
    } catch (const EngineError& e) {
      EXPECT_EQ(e.number(), kNumericOverflow) << sql;
      EXPECT_EQ(e.description(), "Numeric field overflow in field 'DataMultiplier'.") << sql;
    }
  }
  // DataMultiplier still holds 1 and no second row was added, so a refused write changes nothing.
  EXPECT_EQ(db.scalar("SELECT DataMultiplier FROM [Readings Data Table]").as_double(), 1.0);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [Readings Data Table]").as_int(), 1);
}

TEST_F(SingleColumnWrites, SelectIntoKeepsTypesAndCountsTheRowsWritten) {
  // Rows 2 and 3 carry lines that differ only in case and a trailing space.
  db.execute("INSERT INTO [Readings Data Table] (ID, SurveyLine) VALUES (2, 'L1'), (3, 'l1 ')");
  // DISTINCT keeps both rows, since their Twice values (4 and 6) differ; row 1 is excluded by ID >
  // 1.
  db.execute(
      "SELECT DISTINCT SurveyLine, ID * 2 AS Twice INTO Lines FROM [Readings Data Table] "
      "WHERE ID > ?",
      {1});
  EXPECT_EQ(db.rows_affected(), 2);
  const std::vector<FieldInfo> fields = db.fields("Lines");
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0].type, "TEXT(32)");
  // A computed column gets no declared type.
  EXPECT_EQ(fields[1].type, "");  // an expression
  // The text column keeps its width and its text order.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM Lines WHERE SurveyLine = 'L1'").as_int(), 2);
  // The 32-character limit is copied into the new table too.
  EXPECT_THROW(db.execute("UPDATE Lines SET SurveyLine = ?", {std::string(33, 'L')}), EngineError);
}

}  // namespace
}  // namespace veldar::db
