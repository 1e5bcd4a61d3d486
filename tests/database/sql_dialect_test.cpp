#include "database/sql_dialect.hpp"

#include <gtest/gtest.h>

namespace veldar::db {
namespace {

struct TranslationCase {
  const char* dialect;
  const char* sqlite;
};

class TranslateSql : public ::testing::TestWithParam<TranslationCase> {};

TEST_P(TranslateSql, GivesSqliteStatement) {
  EXPECT_EQ(translate_sql(GetParam().dialect), GetParam().sqlite);
}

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

}  // namespace
}  // namespace veldar::db
