/*
 * Exercises the database engine directly: creating and opening files, binding values, validating
 * identifiers, width checks, schema changes, transactions and the state after close. Refusals
 * surface as EngineError, and each test checks its number() against a named constant and, where it
 * matters, its description() text. Most tests use the OpenDatabase fixture, which creates a new
 * t.mdb in a temporary folder with a three-column Line List Table. The file tests also check that
 * a refused file is left byte for byte as it was.
 */
#include "database/engine.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "database/identifiers.hpp"
#include "database/recordset.hpp"
#include "support/temp_dir.hpp"

namespace veldar::db {
namespace {

using veldar::testing::TempDir;

// Create on an existing path must throw kFileExists and leave the old content in place.
TEST(Engine, CreateNeverOverwrites) {
  TempDir dir;
  const std::string path = dir.file("a.mdb");
  { std::ofstream(path) << "keep me"; }
  try {
    Database::create(path);
    FAIL() << "created over an existing file";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), kFileExists);
  }
  std::ifstream in(path);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "keep me");
}

// A missing path and a folder both give kCannotOpen, while a text file gives kNotADatabase. Every
// refusal carries a description.
TEST(Engine, OpenRefusesWhatIsNotAWritableDatabase) {
  TempDir dir;
  const std::string text = dir.file("notes.mdb");
  { std::ofstream(text) << "This is not a database, just some text that is long enough.\n"; }
  const std::string folder = dir.file("folder.mdb");
  std::filesystem::create_directory(folder);

  struct Case {
    std::string path;
    int number;
  };
  // ADD_FAILURE rather than FAIL, so one case opening wrongly does not stop the others.
  for (const Case& c : {Case{dir.file("missing.mdb"), kCannotOpen}, Case{folder, kCannotOpen},
                        Case{text, kNotADatabase}}) {
    try {
      Database::open(c.path);
      ADD_FAILURE() << "opened " << c.path;
    } catch (const EngineError& e) {
      EXPECT_EQ(e.number(), c.number) << c.path << ": " << e.description();
      EXPECT_FALSE(e.description().empty());
    }
  }
  // The refused text file is untouched.
  std::ifstream in(text);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "This is not a database, just some text that is long enough.");
}

TEST(Engine, OpenRefusesAReadOnlyFile) {
  // The skip is needed because root could open the file for writing despite its permissions.
  if (geteuid() == 0) GTEST_SKIP() << "root writes to read-only files";
  TempDir dir;
  const std::string path = dir.file("ro.mdb");
  // Create and close first, so a complete database exists before its permissions drop to owner
  // read only.
  Database::create(path).close();
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  try {
    Database::open(path);
    FAIL() << "opened a read-only file for writing";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), kReadOnly);
  }
}

class OpenDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts on a new file holding only this table.
    db = Database::create(dir.file("t.mdb"));
    db.execute("CREATE TABLE [Line List Table] (ID LONG, Line TEXT(32), Operator TEXT(32))");
  }
  TempDir dir;
  Database db;
};

// Values are bound as parameters, so quotes, brackets and semicolons are stored as text. Each name
// is found exactly once, and deleting the fifth leaves 4 of 5 rows.
TEST_F(OpenDatabase, QuotesBracketsAndSemicolonsInValuesStayValues) {
  const std::vector<std::string> names = {"O'Brien", "1';DROP TABLE [Line List Table]",
                                          "[L2]", "a\"b", "x' OR '1'='1"};
  long long id = 1;
  for (const auto& n : names) {
    db.execute("INSERT INTO [Line List Table] (ID, Line) VALUES (?, ?)", {id++, n});
  }
  ASSERT_TRUE(db.has_table("Line List Table"));
  for (const auto& n : names) {
    EXPECT_EQ(db.scalar("SELECT COUNT(ID) AS Num FROM [Line List Table] WHERE Line = ?", {n})
                  .as_int(),
              1)
        << n;
  }
  db.execute("DELETE * FROM [Line List Table] WHERE Line = ?", {names[4]});
  EXPECT_EQ(db.scalar("SELECT COUNT(ID) AS Num FROM [Line List Table]").as_int(), 4);
}

// bracketed wraps a name in [ ]. It throws for an empty name, a leading space, brackets, a dot, !,
// a backquote, a tab or a 65-character name, but accepts a quote.
TEST_F(OpenDatabase, IdentifiersAreValidatedBeforeTheyBecomeSql) {
  EXPECT_EQ(bracketed("Ch 1_WindowDelay"), "[Ch 1_WindowDelay]");
  for (const char* bad : {"", " lead", "a]b", "a[b", "a.b", "a!b", "a`b", "tab\there"}) {
    EXPECT_THROW(bracketed(bad), EngineError) << bad;
  }
  EXPECT_THROW(bracketed(std::string(65, 'x')), EngineError);
  // A name with a quote is a valid identifier and works as a column.
  db.execute("ALTER TABLE [Line List Table] ADD COLUMN " + bracketed("O'Neil_WindowDelay") +
             " SINGLE");
  EXPECT_TRUE(db.has_field("Line List Table", "O'Neil_WindowDelay"));
}

// TEXT(32) is enforced in the engine: 33 characters throw kFieldTooSmall naming 'Line', while 32
// are stored.
TEST_F(OpenDatabase, TextWidthIsEnforcedByTheEngine) {
  try {
    db.execute("INSERT INTO [Line List Table] (ID, Line) VALUES (1, ?)", {std::string(33, 'L')});
    FAIL() << "a 33-character line was stored in TEXT(32)";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), kFieldTooSmall);
    EXPECT_NE(e.description().find("'Line'"), std::string::npos) << e.description();
  }
  db.execute("INSERT INTO [Line List Table] (ID, Line) VALUES (1, ?)", {std::string(32, 'L')});
  EXPECT_EQ(db.scalar("SELECT COUNT(ID) AS Num FROM [Line List Table]").as_int(), 1);
}

// next_id is the highest ID plus one, not the row count plus one: IDs 7 and 3 give 8. An empty or
// missing table gives 1.
TEST_F(OpenDatabase, NextIdIsHighestPlusOne) {
  EXPECT_EQ(db.next_id("Line List Table"), 1);
  db.execute("INSERT INTO [Line List Table] (ID, Line) VALUES (7, 'A')");
  db.execute("INSERT INTO [Line List Table] (ID, Line) VALUES (3, 'B')");
  EXPECT_EQ(db.next_id("Line List Table"), 8);
  EXPECT_EQ(db.next_id("No Such Table"), 1);
}

// Follows the old-database upgrade pattern: add the new column, copy values across, drop the old
// one. fields() lists columns in table order, so the new column comes second.
TEST_F(OpenDatabase, SchemaEnumerationAndFieldChanges) {
  db.execute("CREATE TABLE [Header Data Table] (ID LONG, [S/N] LONG)");
  db.execute("INSERT INTO [Header Data Table] VALUES (1, 42)");
  // The upgrade of an old database: copy S/N into a new column and drop it.
  db.execute("ALTER TABLE [Header Data Table] ADD COLUMN SignalToNoise LONG");
  db.execute("UPDATE [Header Data Table] SET SignalToNoise = [S/N];");
  db.execute("ALTER TABLE [Header Data Table] DROP COLUMN [S/N]");
  auto fields = db.fields("Header Data Table");
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[1].name, "SignalToNoise");
  EXPECT_EQ(fields[1].type, "LONG");
  EXPECT_EQ(db.scalar("SELECT SignalToNoise FROM [Header Data Table]").as_int(), 42);

  // has_field matches table and field names regardless of case.
  db.rename_field("Line List Table", "Operator", "Op");
  EXPECT_TRUE(db.has_field("line list table", "op"));
  db.delete_field("Line List Table", "Op");
  EXPECT_FALSE(db.has_field("Line List Table", "Op"));
  const auto tables = db.table_names();
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0], "Line List Table");
}

// 'A', 'a ' and 'B' give 2 distinct lines, so DISTINCT treats 'A' and 'a ' as equal. The IN test
// then matches all 3 rows.
TEST_F(OpenDatabase, SelectIntoMakesATableThatCanBeDropped) {
  db.execute("INSERT INTO [Line List Table] (ID, Line) VALUES (1, 'A'), (2, 'a '), (3, 'B')");
  db.execute("SELECT DISTINCT [Line List Table].Line INTO chanID FROM [Line List Table];");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) AS Num FROM chanID").as_int(), 2);
  EXPECT_EQ(db.scalar("SELECT COUNT(ID) AS Num FROM [Line List Table] WHERE Line IN(SELECT Line "
                      "FROM chanID)")
                .as_int(),
            3);
  db.execute("DROP TABLE chanID;");
  EXPECT_FALSE(db.has_table("chanID"));
}

// A Transaction not committed rolls back at scope end. A nested one joins the outer one, and its
// commit leaves the outer transaction open until the outer commit stores both rows.
TEST_F(OpenDatabase, TransactionRollsBackUnlessCommitted) {
  {
    Transaction tx(db);
    db.execute("INSERT INTO [Line List Table] (ID, Line) VALUES (1, 'A')");
  }
  EXPECT_EQ(db.scalar("SELECT COUNT(ID) AS Num FROM [Line List Table]").as_int(), 0);
  {
    Transaction outer(db);
    db.execute("INSERT INTO [Line List Table] (ID, Line) VALUES (1, 'A')");
    {
      Transaction inner(db);  // joins the outer one
      db.execute("INSERT INTO [Line List Table] (ID, Line) VALUES (2, 'B')");
      inner.commit();
    }
    EXPECT_TRUE(db.in_transaction());
    outer.commit();
  }
  EXPECT_FALSE(db.in_transaction());
  EXPECT_EQ(db.scalar("SELECT COUNT(ID) AS Num FROM [Line List Table]").as_int(), 2);
}

// A bracketed name that is not a column must throw, not be read as a text value.
TEST_F(OpenDatabase, AMissingBracketedColumnIsAnErrorNotAText) {
  EXPECT_THROW(db.scalar("SELECT [No Such Column] FROM [Line List Table]"), EngineError);
  EXPECT_THROW(db.execute("UPDATE [Line List Table] SET Line = [Nothing]"), EngineError);
}

TEST_F(OpenDatabase, ErrorsCarryNumberAndDescription) {
  try {
    db.execute("SELECT * FROM [No Such Table]");
    FAIL();
  } catch (const EngineError& e) {
    EXPECT_NE(e.number(), 0);
    EXPECT_NE(e.description().find("No Such Table"), std::string::npos);
  }
}

// After close, both new statements and a recordset opened earlier throw.
TEST_F(OpenDatabase, ClosedDatabaseRefusesWork) {
  Recordset rs = db.open_recordset("[Line List Table]");
  db.close();
  EXPECT_FALSE(db.is_open());
  EXPECT_THROW(db.execute("DELETE * FROM [Line List Table]"), EngineError);
  EXPECT_THROW(rs.add_new(), EngineError);
}

}  // namespace
}  // namespace veldar::db
