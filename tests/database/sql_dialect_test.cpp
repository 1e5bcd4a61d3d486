/*
 * Tests the functions that turn the program's bracketed SQL dialect into SQLite statements and
 * pick apart the queries the cursor and the schema code need to recognise. translate_sql rewrites
 * a whole statement. single_table_query, select_into and schema_target each return an empty
 * optional when a statement is not of their kind. sqlite_column_definition builds the SQLite text
 * for one declared column.
 */
#include "database/sql_dialect.hpp"

#include <gtest/gtest.h>

namespace veldar::db {
namespace {

struct TranslationCase {
  const char* dialect;
  const char* sqlite;
};

class TranslateSql : public ::testing::TestWithParam<TranslationCase> {};

// Each case compares the whole translated string.
TEST_P(TranslateSql, GivesSqliteStatement) {
  EXPECT_EQ(translate_sql(GetParam().dialect), GetParam().sqlite);
}

// Brackets become double quotes; "DELETE *" loses its star; a trailing semicolon is dropped;
// SELECT INTO becomes CREATE TABLE AS; "= ANY (" becomes IN; WITH PRIMARY is removed; TEXT(n)
// columns gain the text collation and a length check; double-quoted texts become single-quoted
// strings; and & becomes ||. Keyword case, such as "From", is kept as written.
INSTANTIATE_TEST_SUITE_P(
    ProgramStatements, TranslateSql,
    ::testing::Values(
        TranslationCase{"SELECT * FROM [Readings Data Table]",
                        "SELECT * FROM \"Readings Data Table\""},
        TranslationCase{"DELETE * FROM [Line List Table] WHERE Line = 'L1';",
                        "DELETE FROM \"Line List Table\" WHERE Line = 'L1'"},
        TranslationCase{"DELETE * From [Header Block Table] WHERE ID NOT IN(SELECT DISTINCT "
                        "HeaderID FROM [Readings Data Table]);",
                        "DELETE From \"Header Block Table\" WHERE ID NOT IN(SELECT DISTINCT "
                        "HeaderID FROM \"Readings Data Table\")"},
        TranslationCase{"SELECT DISTINCT [Readings Data Table].ReadingDataType INTO chanID FROM "
                        "[Readings Data Table];",
                        "CREATE TABLE chanID AS SELECT DISTINCT \"Readings Data "
                        "Table\".ReadingDataType FROM \"Readings Data Table\""},
        TranslationCase{"SELECT [Header Block Table].ID INTO BlockID FROM [Survey Data Files] "
                        "INNER JOIN [Header Block Table] ON [Survey Data Files].ID = [Header "
                        "Block Table].FileID WHERE [Survey Data Files].SurveyFile = 'a.raw'",
                        "CREATE TABLE BlockID AS SELECT \"Header Block Table\".ID FROM \"Survey "
                        "Data Files\" INNER JOIN \"Header Block Table\" ON \"Survey Data "
                        "Files\".ID = \"Header Block Table\".FileID WHERE \"Survey Data "
                        "Files\".SurveyFile = 'a.raw'"},
        TranslationCase{"UPDATE [Readings Data Table] SET Mask_A = 'SKPA' WHERE Mask_A LIKE "
                        "'RAW*' AND ID = ANY (SELECT [Readings Data Table].ID FROM [Readings "
                        "Data Table] WHERE TransmitterCurrent > -1e32 AND TransmitterCurrent < 2)",
                        "UPDATE \"Readings Data Table\" SET Mask_A = 'SKPA' WHERE Mask_A LIKE "
                        "'RAW*' AND ID IN (SELECT \"Readings Data Table\".ID FROM \"Readings "
                        "Data Table\" WHERE TransmitterCurrent > -1e32 AND TransmitterCurrent < "
                        "2)"},
        TranslationCase{"CREATE UNIQUE INDEX [Header Block Index] ON [Header Block Table](ID) "
                        "WITH PRIMARY",
                        "CREATE UNIQUE INDEX \"Header Block Index\" ON \"Header Block "
                        "Table\"(ID)"},
        TranslationCase{"CREATE TABLE [Receiver Delay Times] (ID LONG)",
                        "CREATE TABLE \"Receiver Delay Times\" (ID LONG)"},
        TranslationCase{"CREATE TABLE [T] (ID LONG, Name TEXT(32), Blob LONGBINARY)",
                        "CREATE TABLE \"T\" (ID LONG, Name TEXT(32) COLLATE VELDAR_TEXT "
                        "CHECK(length(\"Name\") <= 32), Blob LONGBINARY)"},
        TranslationCase{"ALTER TABLE [Survey Header] ADD COLUMN DisplayCoordinate TEXT(16)",
                        "ALTER TABLE \"Survey Header\" ADD COLUMN DisplayCoordinate TEXT(16) "
                        "COLLATE VELDAR_TEXT CHECK(length(\"DisplayCoordinate\") <= 16)"},
        TranslationCase{"ALTER TABLE [Receiver Delay Times] ADD COLUMN [Ch 1_WindowDelay] SINGLE",
                        "ALTER TABLE \"Receiver Delay Times\" ADD COLUMN \"Ch 1_WindowDelay\" "
                        "SINGLE"},
        TranslationCase{"ALTER TABLE [Header Data Table] DROP COLUMN [S/N]",
                        "ALTER TABLE \"Header Data Table\" DROP COLUMN \"S/N\""},
        TranslationCase{"UPDATE [Header Data Table] SET SignalToNoise = [S/N];",
                        "UPDATE \"Header Data Table\" SET SignalToNoise = \"S/N\""},
        TranslationCase{"SELECT * FROM ([Survey Data Files] INNER JOIN [Header Block Table] ON "
                        "[Survey Data Files].ID = [Header Block Table].FileID) INNER JOIN "
                        "[Readings Data Table] ON [Header Block Table].ID = [Readings Data "
                        "Table].HeaderID",
                        "SELECT * FROM (\"Survey Data Files\" INNER JOIN \"Header Block Table\" "
                        "ON \"Survey Data Files\".ID = \"Header Block Table\".FileID) INNER JOIN "
                        "\"Readings Data Table\" ON \"Header Block Table\".ID = \"Readings Data "
                        "Table\".HeaderID"},
        // Literals are left alone, brackets and keywords inside them included.
        TranslationCase{"SELECT * FROM [T] WHERE A = 'DELETE * FROM [X]; = ANY (' AND B = 'it''s'",
                        "SELECT * FROM \"T\" WHERE A = 'DELETE * FROM [X]; = ANY (' AND B = "
                        "'it''s'"},
        // A bracketed name holding a quote stays one identifier.
        TranslationCase{"SELECT [a\"b] FROM [T]", "SELECT \"a\"\"b\" FROM \"T\""},
        // Double-quoted texts are strings in this dialect.
        TranslationCase{"SELECT * FROM [T] WHERE Name = \"L1\"",
                        "SELECT * FROM \"T\" WHERE Name = 'L1'"},
        TranslationCase{"SELECT A & B FROM [T]", "SELECT A || B FROM \"T\""},
        TranslationCase{"SELECT COUNT(ID) as Num FROM [Readings Data Table] WHERE trim(Mask_UB) "
                        "<> ''",
                        "SELECT COUNT(ID) as Num FROM \"Readings Data Table\" WHERE "
                        "trim(Mask_UB) <> ''"}));

// A bare table name, bracketed or not, stands for all its columns; a full query is split into the
// table, its column list and its WHERE/ORDER BY tail, without brackets or the trailing semicolon.
TEST(SingleTableQuery, RecognisesKeysetSources) {
  auto bare = single_table_query("[Station Data Table]");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->table, "Station Data Table");
  EXPECT_EQ(bare->columns, "*");

  auto unbracketed = single_table_query("Station Data Table");
  ASSERT_TRUE(unbracketed);
  EXPECT_EQ(unbracketed->table, "Station Data Table");

  auto q = single_table_query(
      "SELECT ID, Station FROM [Station Data Table] WHERE SurveyLine = ? ORDER BY Station;");
  ASSERT_TRUE(q);
  EXPECT_EQ(q->table, "Station Data Table");
  EXPECT_EQ(q->columns, "ID, Station");
  EXPECT_EQ(q->where_order, "WHERE SurveyLine = ? ORDER BY Station");
}

// DISTINCT, aggregates, joins, several tables, column aliases, GROUP BY and non-SELECT statements
// all give no match.
TEST(SingleTableQuery, LeavesOtherQueriesToTheCursor) {
  for (const char* sql : {
           "SELECT DISTINCT SurveyLine FROM [Station Data Table]",
           "SELECT COUNT(ID) AS Num FROM [Readings Data Table]",
           "SELECT * FROM [A] INNER JOIN [B] ON [A].ID = [B].ID",
           "SELECT * FROM [A], [B]",
           "SELECT Station AS S FROM [Station Data Table]",
           "SELECT SurveyLine FROM [Station Data Table] GROUP BY SurveyLine",
           "UPDATE [T] SET A = 1",
       }) {
    EXPECT_FALSE(single_table_query(sql)) << sql;
  }
}

TEST(SelectInto, SplitsTheNewTableFromItsSelect) {
  // The target table is returned without brackets, and the select is returned translated, with the
  // INTO clause removed.
  const auto chan = select_into(
      "SELECT DISTINCT [Readings Data Table].ReadingDataType INTO chanID FROM [Readings Data "
      "Table];");
  ASSERT_TRUE(chan);
  EXPECT_EQ(chan->table, "chanID");
  EXPECT_EQ(chan->select,
            "SELECT DISTINCT \"Readings Data Table\".ReadingDataType FROM \"Readings Data Table\"");

  const auto block =
      select_into("select ID into [Block ID] from [T] where ID = ANY (SELECT ID FROM [U])");
  ASSERT_TRUE(block);
  EXPECT_EQ(block->table, "Block ID");
  EXPECT_EQ(block->select, "select ID from \"T\" where ID IN (SELECT ID FROM \"U\")");

  // INTO inside a literal or a subquery does not count, and neither does INSERT INTO or a SELECT
  // without INTO.
  for (const char* sql : {"SELECT * FROM [T] WHERE Line = ' INTO x'",
                          "SELECT * FROM [T] WHERE ID IN (SELECT ID INTO x FROM [U])",
                          "INSERT INTO [T] (ID) VALUES (1)", "SELECT * FROM [T]"}) {
    EXPECT_FALSE(select_into(sql)) << sql;
  }
}

TEST(SchemaTarget, NamesTheTableWhoseColumnsChange) {
  using Kind = SchemaTarget::Kind;
  struct Case {
    const char* sql;
    bool found;
    Kind kind;
    const char* table;
    const char* renamed;
  };
  // IF NOT EXISTS and a main. schema prefix are skipped; only RENAME TO fills renamed; RENAME
  // COLUMN still names the table; temporary tables, indexes, DROP and UPDATE give no target.
  const Case cases[] = {
      {"CREATE TABLE [Line List Table] (ID LONG)", true, Kind::Create, "Line List Table", ""},
      {"create table if not exists \"T\" (A SINGLE)", true, Kind::Create, "T", ""},
      {"CREATE TABLE main.\"T\" AS SELECT 1", true, Kind::Create, "T", ""},
      {"ALTER TABLE \"Receiver Delay Times\" ADD COLUMN \"Z_WindowDelay\" SINGLE", true,
       Kind::Alter, "Receiver Delay Times", ""},
      {"ALTER TABLE \"main\".\"T\" ADD COLUMN X SINGLE", true, Kind::Alter, "T", ""},
      {"ALTER TABLE [T] RENAME COLUMN A TO B", true, Kind::Alter, "T", ""},
      {"ALTER TABLE [T] RENAME TO [U]", true, Kind::Alter, "T", "U"},
      {"CREATE TEMP TABLE T (A SINGLE)", false, Kind::Create, "", ""},
      {"CREATE UNIQUE INDEX [I] ON [T](ID)", false, Kind::Create, "", ""},
      {"DROP TABLE [T]", false, Kind::Create, "", ""},
      {"UPDATE [T] SET A = 1", false, Kind::Create, "", ""},
  };
  for (const Case& c : cases) {
    const auto t = schema_target(c.sql);
    ASSERT_EQ(t.has_value(), c.found) << c.sql;
    // The remaining fields are only checked when a target was found.
    if (!t) continue;
    EXPECT_EQ(t->kind, c.kind) << c.sql;
    EXPECT_EQ(t->table, c.table) << c.sql;
    EXPECT_EQ(t->renamed, c.renamed) << c.sql;
  }
}

// Names are always double-quoted. TEXT(n) gains the collation and a length check, MEMO becomes
// TEXT with the collation but no check, SINGLE is kept as written, and an empty type (as for a
// computed column) leaves the name alone.
TEST(SqliteColumnDefinition, GivesTextColumnsTheirOrderAndWidth) {
  EXPECT_EQ(sqlite_column_definition("Line", "TEXT(32)"),
            "\"Line\" TEXT(32) COLLATE VELDAR_TEXT CHECK(length(\"Line\") <= 32)");
  EXPECT_EQ(sqlite_column_definition("Notes", "MEMO"), "\"Notes\" TEXT COLLATE VELDAR_TEXT");
  EXPECT_EQ(sqlite_column_definition("Station", "SINGLE"), "\"Station\" SINGLE");
  EXPECT_EQ(sqlite_column_definition("COUNT(*)", ""), "\"COUNT(*)\"");
}

}  // namespace
}  // namespace veldar::db
