// veldar-cli create and query, run as a user runs them.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/run_cli.hpp"
#include "support/temp_dir.hpp"

namespace {

using CliRun = veldar::testing::CliResult;
using veldar::testing::quoted;

// Short alias for run_cli, which returns the exit status and printed text of one command.
CliRun run(const std::string& args) { return veldar::testing::run_cli(args); }

// The space in "job 1.mdb" checks that quoted paths reach the program as one argument.
TEST(Cli, CreateThenQuery) {
  veldar::testing::TempDir dir;
  const std::string db = dir.file("job 1.mdb");
  CliRun created = run("create " + quoted(db));
  ASSERT_EQ(created.status, 0) << created.out;
  EXPECT_TRUE(std::filesystem::exists(db));

  // A second create on the same path must fail and say so.
  CliRun again = run("create " + quoted(db));
  EXPECT_NE(again.status, 0);
  EXPECT_NE(again.out.find("already exists"), std::string::npos) << again.out;

  // A statement that returns no rows prints only its affected count.
  CliRun insert = run("query " + quoted(db) +
                   " \"INSERT INTO [Line List Table] (ID, Line, Operator) VALUES (1, 'L1', 'JB')\"");
  EXPECT_EQ(insert.status, 0) << insert.out;
  EXPECT_EQ(insert.out, "1 rows affected\n");
  // 'l*' matches 'L1', so LIKE here ignores case and takes * as its wildcard. A column never set
  // prints as Null.
  CliRun listing = run("query " + quoted(db) +
                   " \"SELECT ID, Line, MachineEPROM FROM [Line List Table] WHERE Line LIKE 'l*'\"");
  EXPECT_EQ(listing.status, 0) << listing.out;
  EXPECT_EQ(listing.out, "ID\tLine\tMachineEPROM\n1\tL1\tNull\n");

  // A missing table gives exit status 1 and an error naming it.
  CliRun bad = run("query " + quoted(db) + " \"SELECT * FROM [Nothing]\"");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find("Nothing"), std::string::npos) << bad.out;
}

// Each step depends on the ones before it: the SELECT INTO makes Copy with 2 rows, the count reads
// it, and the final DELETE removes the row with ID 2 from it. The fourth step has leading spaces
// and ' INTO ' inside a string literal, and must still print rows rather than be taken for a
// SELECT INTO.
TEST(Cli, QueryPrintsTheRowsOfEveryStatementThatGivesThem) {
  veldar::testing::TempDir dir;
  const std::string db = quoted(dir.file("q.mdb"));
  ASSERT_EQ(run("create " + db).status, 0);
  struct Step {
    const char* sql;
    const char* out;
  };
  // In order, on one database.
  const Step steps[] = {
      {"INSERT INTO [Line List Table] (ID, Line) VALUES (1, 'L1'), (2, 'L2')", "2 rows affected\n"},
      {"SELECT ID INTO Copy FROM [Line List Table]", "2 rows affected\n"},
      {"SELECT COUNT(*) AS Num FROM Copy", "Num\n2\n"},
      {"  select Line from [Line List Table] where Line <> ' INTO ' and ID = 1", "Line\nL1\n"},
      {"WITH Later AS (SELECT Line FROM [Line List Table] WHERE ID > 1) SELECT Line FROM Later",
       "Line\nL2\n"},
      {"PRAGMA table_info(Copy)",
       "cid\tname\ttype\tnotnull\tdflt_value\tpk\n0\tID\tLONG\t0\tNull\t0\n"},
      {"WITH Gone AS (SELECT 2 AS ID) DELETE FROM Copy WHERE ID IN (SELECT ID FROM Gone)",
       "1 rows affected\n"},
  };
  // The SQL goes into each failure message, since one loop covers all seven steps.
  for (const Step& s : steps) {
    const CliRun r = run("query " + db + " \"" + s.sql + "\"");
    EXPECT_EQ(r.status, 0) << s.sql << "\n" << r.out;
    EXPECT_EQ(r.out, s.out) << s.sql;
  }
}

// Every listed command prints its own usage with status 0, and an unknown command fails.
TEST(Cli, HelpForEachCommand) {
  for (const char* c : {"create", "query"}) {
    CliRun r = run(std::string(c) + " --help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(std::string("usage: veldar-cli ") + c), std::string::npos) << r.out;
  }
  EXPECT_NE(run("frobnicate").status, 0);
}

}  // namespace

namespace {

// open writes a backup beside the database, named s.bak, and reports the table count. A deletion
// without --yes prints its question, exits 1 and leaves the antenna row; with --yes it removes it.
TEST(Cli, OpenAndDeletionsAskOnlyWhatTheyMay) {
  veldar::testing::TempDir dir;
  const std::string db = quoted(dir.file("s.mdb"));
  ASSERT_EQ(run("create " + db).status, 0);
  // The result of this insert is not checked; the count of 1 below shows it took effect.
  run("query " + db + " \"INSERT INTO [Antenna Data Table] (ID, SurveyAntName) VALUES (1, 'Hz')\"");
  CliRun opened = run("open " + db);
  EXPECT_EQ(opened.status, 0) << opened.out;
  EXPECT_NE(opened.out.find("backup copy: " + dir.file("s.bak")), std::string::npos) << opened.out;
  EXPECT_NE(opened.out.find("tables: 16"), std::string::npos) << opened.out;

  CliRun asked = run("delete-channel " + db + " Hz");
  EXPECT_EQ(asked.status, 1);
  EXPECT_NE(asked.out.find("\"Confirm deletion of all data for Hz\""), std::string::npos)
      << asked.out;
  EXPECT_EQ(run("query " + db + " \"SELECT COUNT(*) AS Num FROM [Antenna Data Table]\"").out,
            "Num\n1\n");

  CliRun yes = run("delete-channel " + db + " Hz --yes");
  EXPECT_EQ(yes.status, 0) << yes.out;
  EXPECT_EQ(run("query " + db + " \"SELECT COUNT(*) AS Num FROM [Antenna Data Table]\"").out,
            "Num\n0\n");

  // Opening a path with no file behind it exits 1 with the missing-file message.
  CliRun notdb = run("open " + quoted(dir.file("none.mdb")));
  EXPECT_EQ(notdb.status, 1);
  EXPECT_NE(notdb.out.find("The specified database file does not exist"), std::string::npos);
}

}  // namespace

namespace {

// create --header stores the header in the database and writes it beside it as loop1.emh; the
// header command prints it back from the database.
TEST(Cli, CreateFromAHeaderFileStoresItAndWritesItBack) {
  veldar::testing::TempDir dir;
  const std::string db = dir.file("loop1.mdb");
  CliRun created = run("create " + quoted(db) + " --header " +
                       quoted(std::string(VELDAR_EXAMPLES) + "/survey.emh"));
  ASSERT_EQ(created.status, 0) << created.out;
  ASSERT_TRUE(std::filesystem::exists(dir.file("loop1.emh")));
  std::ifstream written(dir.file("loop1.emh"));
  std::string file((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  CliRun printed = run("header " + quoted(db));
  ASSERT_EQ(printed.status, 0) << printed.out;
  // The header as stored reads back as the file written beside the database (CR LF apart).
  std::string crlf;
  // Builds a CR LF copy of the printed text: "a\nb\n" becomes "a\r\nb\r\n".
  for (std::size_t i = 0; i < printed.out.size(); ++i) {
    if (printed.out[i] == '\n') crlf += '\r';
    crlf += printed.out[i];
  }
  EXPECT_TRUE(file == printed.out || file == crlf) << printed.out;
  EXPECT_NE(printed.out.find("Typical Survey Thresholds"), std::string::npos);
  // The two channels in the example header reach the Antenna Data Table.
  EXPECT_EQ(run("query " + quoted(db) + " \"SELECT COUNT(*) AS Num FROM [Antenna Data Table]\"").out,
            "Num\n2\n");
}

}  // namespace
