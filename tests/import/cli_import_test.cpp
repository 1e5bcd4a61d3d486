// The example survey created and its GDP line imported through veldar-cli, as a user runs it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/run_cli.hpp"
#include "support/temp_dir.hpp"

namespace {

using veldar::testing::CliResult;
using veldar::testing::run_cli;

std::string count(const std::string& db, const std::string& table) {
  return run_cli("query '" + db + "' \"SELECT COUNT(*) AS Num FROM [" + table + "]\"").out;
}

TEST(CliImport, ExampleLineEndToEnd) {
  veldar::testing::TempDir dir;
  const std::string db = dir.file("example.mdb");
  const std::string examples = VELDAR_EXAMPLES;
  ASSERT_EQ(run_cli("create '" + db + "' --header '" + examples + "/survey.emh'").status, 0);

  CliResult first = run_cli("import '" + db + "' '" + examples + "/line_10000n.raw' --auto-map");
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_NE(first.out.find("Number of lines read : "), std::string::npos) << first.out;
  EXPECT_EQ(count(db, "Readings Data Table"), "Num\n58\n");
  EXPECT_EQ(count(db, "Station Data Table"), "Num\n20\n");
  EXPECT_EQ(count(db, "Survey Data Files"), "Num\n1\n");
  EXPECT_EQ(count(db, "Line List Table"), "Num\n1\n");

  // The same file again: every block is a duplicate, answered "No": nothing is added.
  CliResult again = run_cli("import '" + db + "' '" + examples + "/line_10000n.raw' --auto-map --replace no");
  EXPECT_EQ(count(db, "Readings Data Table"), "Num\n58\n") << again.out;
  EXPECT_EQ(count(db, "Readings Block Table"), "Num\n58\n");

  // Without the answers the import stops at the first question, naming it.
  CliResult unanswered = run_cli("import '" + db + "' '" + examples + "/line_10000n.raw' --auto-map");
  EXPECT_NE(unanswered.out.find("veldar-cli: no answer given to the question"), std::string::npos)
      << unanswered.out;
  EXPECT_EQ(count(db, "Readings Data Table"), "Num\n58\n");

  // The statistics page of the imported channel.
  CliResult stats = run_cli("stats '" + db + "' Z_16Hz");
  EXPECT_EQ(stats.status, 0) << stats.out;
  EXPECT_NE(stats.out.find(" CH01"), std::string::npos) << stats.out;
}

// A new example survey in `dir`.
std::string example_survey(const veldar::testing::TempDir& dir, const std::string& name) {
  const std::string db = dir.file(name);
  const std::string examples = VELDAR_EXAMPLES;
  EXPECT_EQ(run_cli("create '" + db + "' --header '" + examples + "/survey.emh'").status, 0);
  return db;
}

std::string query(const std::string& db, const std::string& sql) {
  return run_cli("query '" + db + "' \"" + sql + "\"").out;
}

std::string import_example(const std::string& db, const std::string& options = "") {
  return "import '" + db + "' '" + std::string(VELDAR_EXAMPLES) + "/line_10000n.raw' --auto-map" +
         options;
}

TEST(CliImport, AnEngineErrorWhileStoringFailsTheImportWithItsMessage) {
  veldar::testing::TempDir dir;
  const struct {
    const char* name;
    const char* fault;
    std::string message;
    const char* readings;
  } cases[] = {
      {"the engine rolls the import back",
       "CREATE TRIGGER fault BEFORE INSERT ON [Readings Data Table] WHEN NEW.BlockNumber = 30 "
       "BEGIN SELECT RAISE(ROLLBACK, 'database or disk is full'); END",
       "An error occurred while storing the GDP data : database or disk is full\n"
       "The import was rolled back: nothing of this file was stored",
       "Num\n0\n"},
      // Blocks 0002 to 0029 less block 0021, flagged by the operator.
      {"a statement of a block is refused",
       "CREATE TRIGGER fault BEFORE INSERT ON [Readings Data Table] WHEN NEW.BlockNumber = 30 "
       "BEGIN SELECT RAISE(ABORT, 'refused'); END",
       "An error occurred while storing the GDP data : refused", "Num\n27\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string db = example_survey(dir, std::string(c.name) + ".mdb");
    query(db, c.fault);
    const CliResult r = run_cli(import_example(db));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(c.message + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(count(db, "Readings Data Table"), c.readings);
    EXPECT_EQ(query(db, "SELECT integrity_check FROM pragma_integrity_check"),
              "integrity_check\nok\n");
  }
}

std::string gdp_fixture(const std::string& name) {
  return std::string(VELDAR_TEST_DATA) + "/gdp/" + name;
}

// The command never identifies input channels for the person: without --map or --auto-map none
// is, and storing while some are left out is a question --skip-unmapped answers.
TEST(CliImport, InputChannelsAreIdentifiedOnlyByTheOptions) {
  veldar::testing::TempDir dir;
  const std::string file = gdp_fixture("two_frequencies.raw");  // a 16 Hz and a 4 Hz input
  const struct {
    const char* name;
    std::string options;
    int status;
    std::string says;
    const char* readings;
  } cases[] = {
      {"nothing identified", "", 1,
       "No input channels have been selected for storage in the database\n", "Num\n0\n"},
      {"one input of two", " --map Hz_1_0_16000=Z_16Hz", 1,
       "veldar-cli: no answer given to the question \"Some input channels have not been "
       "selected for storage in the database, is it Ok to proceed with storing the data?\" "
       "(--skip-unmapped answers it)\n",
       "Num\n0\n"},
      {"one input of two, the other skipped", " --map Hz_1_0_16000=Z_16Hz --skip-unmapped", 0,
       "Data blocks stored : 1 of 2\nData blocks skipped : 1\n"
       "  Input channel not selected for storage : 1\n",
       "Num\n1\n"},
      {"every input", " --auto-map", 0,
       "Data blocks stored : 2 of 2\nData blocks skipped : 0\nReadings stored : 2\n"
       "  Z_16Hz : 1\n  Z_4Hz : 1\n",
       "Num\n2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string db = example_survey(dir, std::string(c.name) + ".mdb");
    const CliResult r = run_cli("import '" + db + "' '" + file + "'" + c.options);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_EQ(count(db, "Readings Data Table"), c.readings);
  }
}

// Every store ends with a summary of what reached the database and what did not, and why.
TEST(CliImport, AnImportEndsWithASummary) {
  veldar::testing::TempDir dir;
  const std::string db = example_survey(dir, "summary.mdb");
  const CliResult r = run_cli(import_example(db));
  ASSERT_EQ(r.status, 0) << r.out;
  const std::size_t at = r.out.find("Import summary\n");
  ASSERT_NE(at, std::string::npos) << r.out;
  // The example: one header, 20 stations of two 16 Hz repeats and one 4 Hz reading, of which
  // block 0021 is flagged by the operator and block 0040 has a flagged channel.
  const std::string z16 = query(db, "SELECT COUNT(*) AS Num FROM [Readings Data Table] WHERE "
                                    "ReadingDataType = 'Z_16Hz'").substr(4);
  const std::string z4 = query(db, "SELECT COUNT(*) AS Num FROM [Readings Data Table] WHERE "
                                   "ReadingDataType = 'Z_4Hz'").substr(4);
  EXPECT_EQ(r.out.substr(at),
            "Import summary\n"
            "Blocks read : 61\n"
            "Header blocks stored : 1 of 1\n"
            "Data blocks stored : 58 of 60\n"
            "Data blocks skipped : 2\n"
            "  Block flagged by operator : 1\n"
            "  Channel flagged by the operator : 1\n"
            "Readings stored : 58\n"
            "  Z_16Hz : " + z16 +
            "  Z_4Hz : " + z4 +
            "Lines : 1\n"
            "  10000N : 20 stations (9550 to 10500)\n");

  // A file whose every block is refused says so, block by block reason, and fails.
  const CliResult alias = run_cli("import '" + db + "' '" + gdp_fixture("alias_out.raw") +
                                  "' --auto-map");
  EXPECT_EQ(alias.status, 1) << alias.out;
  EXPECT_NE(alias.out.find("Data blocks stored : 0 of 2\nData blocks skipped : 2\n"
                           "  Alias filter is not IN : 2\n"),
            std::string::npos)
      << alias.out;
}

// A file recorded with the anti-alias filter out is stored when the command says to ignore the
// setting; the policy is in force from the scan on, so the scan reports no data error.
TEST(CliImport, ChangePoliciesApplyFromTheScanOn) {
  veldar::testing::TempDir dir;
  const std::string db = example_survey(dir, "alias.mdb");
  const CliResult r = run_cli("import '" + db + "' '" + gdp_fixture("alias_out.raw") +
                              "' --auto-map --on-alias-filter-change=ignore");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("Fatal data error"), std::string::npos) << r.out;
  EXPECT_EQ(count(db, "Readings Data Table"), "Num\n2\n");
}

// The survey header's dates are stored in the import's transaction: when they cannot be, none of
// the data they would describe stays either.
TEST(CliImport, TheSurveyDatesAreStoredWithTheData) {
  veldar::testing::TempDir dir;
  const std::string db = example_survey(dir, "dates.mdb");
  query(db, "UPDATE [Survey Header] SET SurveyStart = '2004-07-20 00:00:00', "
            "SurveyFinish = '2004-07-21 00:00:00'");
  query(db, "CREATE TRIGGER fault BEFORE UPDATE ON [Survey Header] "
            "BEGIN SELECT RAISE(ABORT, 'header refused'); END");
  const CliResult refused = run_cli(import_example(db));
  EXPECT_EQ(refused.status, 1) << refused.out;
  EXPECT_NE(refused.out.find("An error occurred while storing the survey header: header refused\n"
                             "The import was rolled back: nothing of this file was stored"),
            std::string::npos)
      << refused.out;
  EXPECT_EQ(count(db, "Readings Data Table"), "Num\n0\n");
  const std::string stale = "SurveyStart\tSurveyFinish\n2004-07-20 00:00:00\t2004-07-21 00:00:00\n";
  EXPECT_EQ(query(db, "SELECT SurveyStart, SurveyFinish FROM [Survey Header]"), stale);

  query(db, "DROP TRIGGER fault");
  const CliResult stored = run_cli(import_example(db));
  EXPECT_EQ(stored.status, 0) << stored.out;
  EXPECT_EQ(count(db, "Readings Data Table"), "Num\n58\n");
  EXPECT_EQ(query(db, "SELECT SurveyStart, SurveyFinish FROM [Survey Header]"),
            "SurveyStart\tSurveyFinish\n2004-07-15 00:00:00\t2004-07-21 00:00:00\n");
  const CliResult header = run_cli("header '" + db + "'");
  EXPECT_NE(header.out.find(" Survey Start Date          : 15/07/2004"), std::string::npos)
      << header.out;
}

TEST(CliImport, TheTransmitterOfTheHeaderBlocksBecomesTheSurveys) {
  veldar::testing::TempDir dir;
  const std::string db = example_survey(dir, "transmitter.mdb");
  const std::string serial = "SurveyTxSerial\n";
  ASSERT_EQ(query(db, "SELECT SurveyTxSerial FROM [Transmitter Data Table]"),
            serial + "GGT10-0412\n");
  // The example's OPER line: "OPER MOKA Tx ID L1    A:    100.0".
  const CliResult stored = run_cli(import_example(db));
  ASSERT_EQ(stored.status, 0) << stored.out;
  EXPECT_EQ(query(db, "SELECT SurveyTxSerial FROM [Transmitter Data Table]"), serial + "L1\n");
  std::ifstream header_file(dir.file("transmitter.emh"));
  const std::string text((std::istreambuf_iterator<char>(header_file)), {});
  EXPECT_NE(text.find(" Survey Tx Serial           : L1\n"), std::string::npos) << text;
}

TEST(CliImport, ARefusedLineNumberGivesTheChecksReason) {
  veldar::testing::TempDir dir;
  const std::string db = example_survey(dir, "line.mdb");
  const CliResult r = run_cli(import_example(db, " --line 10000N-WEST-EXTRA"));  // 17 characters
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("You cannot use a line number with more than 16 characters\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Storage of this line cancelled by user"), std::string::npos) << r.out;
  EXPECT_EQ(count(db, "Readings Data Table"), "Num\n0\n");
}

// Binary junk in a receiver file reaches the terminal as visible escapes, in the import log and in
// messages alike; readable text, UTF-8 included, is printed as it is.
TEST(CliImport, ControlCharactersAndInvalidBytesFromAFileAreEscaped) {
  veldar::testing::TempDir dir;
  const std::string minimal = std::string(VELDAR_TEST_DATA) + "/gdp/minimal.raw";
  std::ifstream in(minimal, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const struct {
    const char* name;
    std::string from, to;
    std::string shown;  // as printed
  } cases[] = {
      {"a message", "09:02:19 12.6V", "09:02:19 1\xC3\xA9\x07\xC2\x85" "2\x1B[2J\xFE.6V",
       "Survey Voltage is invalid 1\xC3\xA9\\x07\\xC2\\x852\\x1B[2J\\xFE.6 on line : 11"},
      {"the import log", "LINE    10000 N", "LINE    1\x1B[2J\x01\xFF N",
       "Block : 1 Line number is 1\\x1B[2J"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string junk = text;
    junk.replace(junk.find(c.from), c.from.size(), c.to);
    const std::string file = dir.file("junk.raw");
    std::ofstream(file, std::ios::binary) << junk;
    const CliResult r = run_cli("scan '" + file + "'");
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
    std::string printed = r.out;
    for (std::size_t at; (at = printed.find("\xC3\xA9")) != std::string::npos;) {
      printed.erase(at, 2);
    }
    for (unsigned char ch : printed) {
      EXPECT_TRUE((ch >= 0x20 && ch < 0x7F) || ch == '\t' || ch == '\n') << int(ch);
    }
  }
}

// An engine error that escapes a command is its failure, named, never an abort.
TEST(CliImport, AnErrorEscapingACommandIsReported) {
  veldar::testing::TempDir dir;
  const std::string db = example_survey(dir, "thresholds.mdb");
  for (const char* change : {"INSERT", "UPDATE", "DELETE"}) {
    query(db, std::string("CREATE TRIGGER refuse_") + change + " BEFORE " + change +
                  " ON [Mask Definition Table] BEGIN SELECT RAISE(ABORT, 'set refused'); END");
  }
  const CliResult r = run_cli("thresholds '" + db + "' --default --min-repeats 2");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("veldar-cli: thresholds: set refused\n"), std::string::npos) << r.out;
}

}  // namespace
