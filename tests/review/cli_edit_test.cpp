// veldar-cli readings and edit on the example survey: the rows listed, and the browser's edits
// with their questions, refusals and closing work.
#include <gtest/gtest.h>

#include <string>

#include "support/run_cli.hpp"
#include "support/temp_dir.hpp"

namespace {

using veldar::testing::CliResult;
using veldar::testing::run_cli;

// Quotes an argument for the command line, so that paths with spaces survive.
std::string q(const std::string& s) { return veldar::testing::quoted(s); }

class CliEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a fresh database in a temporary directory.
    db = dir.file("example.mdb");
    const std::string examples = VELDAR_EXAMPLES;
    raw = examples + "/line_10000n.raw";
    // Creates the survey from the example header, then imports the example raw file with channels
    // mapped automatically; later expectations depend on its IDs, blocks and dates.
    ASSERT_EQ(run_cli("create " + q(db) + " --header " + q(examples + "/survey.emh")).status, 0);
    ASSERT_EQ(run_cli("import " + q(db) + " " + q(raw) + " --auto-map").status, 0);
  }
  // Inserts the quoted database path after the subcommand, so "readings --station 9600" becomes
  // readings, then the path, then --station 9600. The argument text must hold a space after the
  // subcommand.
  CliResult cli(const std::string& args) { return run_cli(args.substr(0, args.find(' ')) + " " + q(db) + args.substr(args.find(' '))); }
  // Runs SQL through the CLI. The output is a header line followed by tab-separated rows, as the
  // expected strings show.
  std::string query(const std::string& sql) { return run_cli("query " + q(db) + " \"" + sql + "\"").out; }

  veldar::testing::TempDir dir;
  std::string db, raw;
};

TEST_F(CliEditTest, ReadingsListsOneRowPerReading) {
  CliResult r = cli("readings --station 9600");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string file = raw;
  // There is one row for each reading at station 9600: IDs 4 and 5 of Z_16Hz and ID 6 of Z_4Hz,
  // each with empty U, UA and UB columns.
  EXPECT_EQ(r.out,
            "ID\tFile\tLine\tStation\tChannel\tBlock\tChan\tFreq (Hz)\tTx I (A)\tField\tA\tB\tU\tUA\tUB\tDate\n"
            "4\t" + file + "\t10000N\t9600\tZ_16Hz\t5\t1\t16\t10.15\tRAW\tRAW\tRAW\t\t\t\t2004-07-15 09:08:46\n"
            "5\t" + file + "\t10000N\t9600\tZ_16Hz\t6\t1\t16\t10.11\tRAW\tRAW\tRAW\t\t\t\t2004-07-15 09:10:24\n"
            "6\t" + file + "\t10000N\t9600\tZ_4Hz\t7\t1\t4\t10.13\tRAW\tRAW\tRAW\t\t\t\t2004-07-15 09:12:16\n");
  // The file by its whole stored name or its file name alone; never by a part of a name.
  EXPECT_EQ(cli("readings --file line_10000n.raw --channel z_4hz").out.size(),
            cli("readings --file " + q(raw) + " --channel Z_4Hz").out.size());
  // "10000n.raw" is only part of the stored file name, so it matches nothing and the command exits
  // with status 1.
  r = cli("readings --file 10000n.raw");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("no data file '10000n.raw' is stored in the survey"), std::string::npos) << r.out;
  r = cli("readings --line 99999");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("no reading matches"), std::string::npos);
}

TEST_F(CliEditTest, InvertTwiceGivesTheReadingsBack) {
  // DataBinary is compared as hex, so a change to any window value shows.
  const std::string data = "SELECT ID, DataMultiplier, hex(DataBinary) FROM [Readings Data Table] "
                           "WHERE ReadingDataType = 'Z_16Hz' ORDER BY ID";
  const std::string before = query(data);
  // Inverting sets every Z_16Hz reading's multiplier to -1 and negates its data.
  CliResult r = cli("edit invert --line 10000N --channel Z_16Hz");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("39 readings inverted"), std::string::npos) << r.out;
  EXPECT_NE(query(data), before);
  EXPECT_EQ(query("SELECT DISTINCT DataMultiplier FROM [Readings Data Table] WHERE ReadingDataType = 'Z_16Hz'"),
            "DataMultiplier\n-1\n");
  // Scaling two readings by 2 and then resetting brings back the stored data and multipliers. So
  // reset undoes the product of all scales, not only the last one.
  ASSERT_EQ(cli("edit scale --reading 4,5 --factor 2").status, 0);
  ASSERT_EQ(cli("edit reset-scale --line 10000N --channel Z_16Hz").status, 0);
  EXPECT_EQ(query(data), before);
}

TEST_F(CliEditTest, QuestionsRefusalsAndNothingDone) {
  const std::string all = "SELECT * FROM [Readings Data Table] ORDER BY ID";
  const std::string before = query(all);
  struct Case {
    std::string args;
    std::string says;
  };
  // Each of these edits asks a question, is refused or finds no reading; each must exit with 1 and
  // its message and leave the readings table as it was. Delete without --yes has no answer to its
  // question.
  const Case cases[] = {
      {"edit delete --reading 4", "no answer given to the question (--yes answers Yes) \"Confirm deletion of all data for the current node\""},
      {"edit scale --reading 4 --factor 0.000000001", "The scale value is too small"},
      {"edit scale --reading 4 --factor x", "The scale value is invalid"},
      {"edit move --reading 4 --to Z_16Hz", "The current reading already has that channel name"},
      {"edit move --reading 4 --to Nowhere", "The channel name was not located in the database"},
      {"edit off --reading 4 --window 40", "The readings have no time window 40"},
      {"edit on --reading 4 --window 1", "Time window 1 of the readings is already on"},
      {"edit set-current --reading 4 --value 0", "The Transmitter Current must be non-zero"},
      {"edit set-line --reading 4 --value ABCDEFGHIJKLMNOPQ", "You cannot use a line number with more than 16 characters"},
      {"edit rename-channel --channel Z_16Hz --to z_4hz", "The new channel name is not unique"},
      {"edit invert --reading 999", "no reading with ID 999"},
      {"edit invert --line 99999", "no reading matches"},
  };
  for (const Case& c : cases) {
    const CliResult r = cli(c.args);
    EXPECT_EQ(r.status, 1) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
  EXPECT_EQ(query(all), before);
}

TEST_F(CliEditTest, EditsWriteTheRowsAndTheClosingWork) {
  // Deleting the only reading of station 9550 of Z_4Hz keeps the station, which has others.
  CliResult r = cli("edit delete --reading 5 --yes");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(query("SELECT COUNT(*) FROM [Readings Data Table] WHERE ID = 5"), "COUNT(*)\n0\n");
  // After reading 5 is deleted, station 9600 keeps its row, with NumberRepeats 2 for readings 4
  // and 6.
  EXPECT_EQ(query("SELECT NumberRepeats FROM [Station Data Table] WHERE Station = 9600"), "NumberRepeats\n2\n");

  // Off and on again: the four-character masks, and the thresholds applied afterwards.
  const std::string masks = "SELECT Mask_A, Mask_B, Mask_UA FROM [Readings Data Table] WHERE ID = 4";
  ASSERT_EQ(cli("edit off --reading 4").status, 0);
  // Turning the reading off writes "SKP " to Mask_A, Mask_B and Mask_UA.
  EXPECT_EQ(query(masks), "Mask_A\tMask_B\tMask_UA\nSKP \tSKP \tSKP \n");
  ASSERT_EQ(cli("edit on --reading 4").status, 0);
  // Turning it on restores "RAW " to A and B and blanks UA to four spaces.
  EXPECT_EQ(query(masks), "Mask_A\tMask_B\tMask_UA\nRAW \tRAW \t    \n");

  // A new line gets its line-list row; the station table follows.
  r = cli("edit set-line --reading 4 --value 10100N");
  ASSERT_EQ(r.status, 0) << r.out;
  // Moving reading 4 to a line not yet in the survey adds its line-list row and a station row with
  // one repeat.
  EXPECT_EQ(query("SELECT COUNT(*) FROM [Line List Table] WHERE Line = '10100N'"), "COUNT(*)\n1\n");
  EXPECT_EQ(query("SELECT Station, NumberRepeats FROM [Station Data Table] WHERE SurveyLine = '10100N'"),
            "Station\tNumberRepeats\n9600\t1\n");

  r = cli("edit rename-channel --channel Z_4Hz --to Z_four");
  ASSERT_EQ(r.status, 0) << r.out;
  // All 19 Z_4Hz readings now carry the new name, and the listing shows it for block 7.
  EXPECT_EQ(query("SELECT COUNT(*) FROM [Readings Data Table] WHERE ReadingDataType = 'Z_four'"), "COUNT(*)\n19\n");
  r = cli("readings --channel Z_four --station 9600");
  EXPECT_NE(r.out.find("\tZ_four\t7\t"), std::string::npos) << r.out;
}

}  // namespace
