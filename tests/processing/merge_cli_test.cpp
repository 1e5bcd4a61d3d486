// veldar-cli merge, run as a user runs it, on the merge fixture's survey.
#include <gtest/gtest.h>

#include "processing/merge_fixture.hpp"
#include "support/run_cli.hpp"

namespace veldar::processing {
namespace {

using testing::MergeSurvey;

using veldar::testing::run_cli;

// A shell word holding any text, quotes included.
std::string shell_word(const std::string& text) {
  // Each embedded single quote becomes '\'' (close the word, an escaped quote, reopen), so a'b
  // turns into 'a'\''b' and the shell passes the text back unchanged.
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Every test gets the default survey plus a second station, and a closed database file reached
// only through veldar-cli via the quoted path in db.
class MergeCli : public ::testing::Test {
 protected:
  void SetUp() override {
    f.add_default();
    // A second station, L1 at 150.25, with the same five readings, so a merge covers two stations
    // and writes two merged readings.
    f.add_station("L1", 150.25f);
    f.add_reading_set("L1", 150.25f);
    // Every repeat accepted, as applying the (empty) threshold set at opening leaves them.
    f.db.execute("UPDATE [Readings Data Table] SET Mask_B = 'RAW' WHERE Mask_B <> 'RAW'");
    // The update above also made the skipped repeat of 100s RAW, so it is deleted here by its
    // data; without this it would join Early's means.
    f.db.execute("DELETE * FROM [Readings Data Table] WHERE ReadingDataType = 'Early' AND "
                 "DataBinary = ?",
                 {db::encode_data_binary(std::vector<float>{100, 100, 100, 100},
                                         std::vector<float>(4, 0.0f))});
    // Closed before any run_cli call, so each CLI process is the only one with the file open.
    f.db.close();
    db = shell_word(f.path);
  }
  // Runs one SQL statement through the CLI, fails the test on a non-zero status and returns the
  // rows, one per line; output with no newline comes back whole.
  std::string query(const std::string& sql) {
    const auto r = run_cli("query " + db + " " + shell_word(sql));
    EXPECT_EQ(r.status, 0) << r.out;
    // The rows without the line of column names.
    const auto end_of_names = r.out.find('\n');
    return end_of_names == std::string::npos ? r.out : r.out.substr(end_of_names + 1);
  }
  MergeSurvey f;
  std::string db;
};

TEST_F(MergeCli, DefinesRunsListsAndReruns) {
  auto r = run_cli("merge " + db +
                   " --name Merged_EL --early Early --late Late --reduce mean --switch-window 3 "
                   "--scale area");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Starting merge"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Processing station :  150.25"), std::string::npos) << r.out;
  // 0.25 is Early's area 100 over Late's area 400, the ratio --scale area asks for.
  EXPECT_NE(r.out.find("Merged at :  3 Ratio :  0.25"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Finished merging data"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2 stations, 2 merged readings"), std::string::npos) << r.out;
  // Late window 3 (mean 3) times 0.25 at both stations; the merged channel has its antenna row.
  EXPECT_EQ(query("SELECT COUNT(*) FROM [Readings Data Table] WHERE ReadingDataType = "
                  "'Merged_EL'"),
            "2\n");
  // The merged channel's antenna row takes Early's area of 100.
  EXPECT_EQ(query("SELECT SurveyAntArea FROM [Antenna Data Table] WHERE SurveyAntName = "
                  "'Merged_EL'"),
            "100\n");

  r = run_cli("merge " + db + " --list");
  ASSERT_EQ(r.status, 0) << r.out;
  // The list holds the definition Merged, already in the table before this test, beside the one
  // just defined.
  EXPECT_NE(r.out.find("1\tMerged\tthreshold"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2\tMerged_EL\twindow\tEarly\tLate\tMean\t3\tarea"), std::string::npos)
      << r.out;

  // A source reading changed in the database; the re-run of the stored definition picks it up.
  query("UPDATE [Readings Data Table] SET TransmitterCurrent = 30 WHERE ReadingDataType = 'Late'");
  // The stored name is found in any letter case.
  r = run_cli("merge " + db + " --rerun merged_el");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Merged at :  3 Ratio :  0.25"), std::string::npos) << r.out;
  // The merged current 20 is the mean of Early's 10 A and Late's new 30 A.
  EXPECT_EQ(query("SELECT TransmitterCurrent FROM [Readings Data Table] WHERE ReadingDataType = "
                  "'Merged_EL' ORDER BY ID"),
            "20\n20\n");

  r = run_cli("merge " + db + " --rerun-all");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("2 merges run, 1 refused, 0 database errors"), std::string::npos) << r.out;
  // Still two merged readings: re-running replaces the earlier ones rather than adding to them.
  EXPECT_EQ(query("SELECT COUNT(*) FROM [Readings Data Table] WHERE ReadingDataType = "
                  "'Merged_EL'"),
            "2\n");

  r = run_cli("merge " + db + " --rerun Merged_Other");
  EXPECT_EQ(r.status, 1);
  // An unknown name gives status 1 and lists the stored merge names.
  EXPECT_NE(r.out.find("no merge 'Merged_Other'; merges: 'Merged', 'Merged_EL'"),
            std::string::npos)
      << r.out;
}

// Opening re-runs the stored merges: a changed source reading reaches the merged channel.
TEST_F(MergeCli, OpeningRerunsTheMerges) {
  ASSERT_EQ(run_cli("merge " + db +
                    " --name Merged_EL --early Early --late Late --reduce maximum "
                    "--switch-time-ms 0.4")
                .status,
            0);
  const std::string before = query(
      "SELECT TransmitterCurrent FROM [Readings Data Table] WHERE ReadingDataType = 'Merged_EL' "
      "ORDER BY ID");
  EXPECT_EQ(before, "10\n10\n");
  // With Late at 20 A the merged current after opening should be 15, the mean with Early's 10 A.
  query("UPDATE [Readings Data Table] SET TransmitterCurrent = 20 WHERE ReadingDataType = 'Late'");
  ASSERT_EQ(run_cli("open " + db).status, 0);
  EXPECT_EQ(query("SELECT TransmitterCurrent FROM [Readings Data Table] WHERE ReadingDataType = "
                  "'Merged_EL' ORDER BY ID"),
            "15\n15\n");
}

// Each case gives status 1 when a check of the merge refuses it, or 2 for a usage error: an
// unknown reduction, no switch point, or two switch points.
TEST_F(MergeCli, RefusalsWriteNothing) {
  struct Case {
    const char* args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"--name 'Merged[x]' --early Early --late Late --reduce mean --switch-window 3", 1,
       "The name for the merged channel cannot contain the character ["},
      {"--name Other --early Early --late Late --reduce mean --switch-window 3", 1,
       "must start with the keyword"},
      {"--name Merged_EL --early Early --late Late --reduce mean --switch-window 6", 1,
       "The crossover channel must less than the number of delays"},
      {"--name Merged_EL --early Early --late Nothing --reduce mean --threshold-volts 1", 1,
       "There is no data for the specified Target Channel"},
      {"--name Merged_EL --early Early --late Late --reduce mean --switch-time-ms 5", 1,
       "The time delays are not correctly defined"},
      {"--name Merged_EL --early Early --late Late --reduce mode --switch-window 3", 2, "usage"},
      {"--name Merged_EL --early Early --late Late --reduce mean", 2, "usage"},
      {"--name Merged_EL --early Early --late Late --reduce mean --switch-window 3 "
       "--switch-time-ms 1",
       2, "usage"},
  };
  for (const Case& c : cases) {
    const auto r = run_cli("merge " + db + " " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
  // None of the refused runs wrote readings, antenna rows or a merge definition.
  EXPECT_EQ(query("SELECT COUNT(*) FROM [Readings Data Table] WHERE ReadingDataType LIKE "
                  "'Merged*'"),
            "0\n");
  // Only the Early and Late rows from add_default.
  EXPECT_EQ(query("SELECT COUNT(*) FROM [Antenna Data Table]"), "2\n");
  EXPECT_EQ(query("SELECT MergeName FROM [Merge Technique Table]"), "Merged\n");
}

}  // namespace
}  // namespace veldar::processing
