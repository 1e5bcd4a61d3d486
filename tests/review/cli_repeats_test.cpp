// veldar-cli repeats on the example survey: the panel's edits written as the panel writes them.
#include <gtest/gtest.h>

#include <string>

#include "support/run_cli.hpp"
#include "support/temp_dir.hpp"

namespace {

using veldar::testing::CliResult;
using veldar::testing::run_cli;

std::string q(const std::string& s) { return veldar::testing::quoted(s); }

class CliRepeatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = dir.file("example.mdb");
    const std::string examples = VELDAR_EXAMPLES;
    ASSERT_EQ(run_cli("create " + q(db) + " --header " + q(examples + "/survey.emh")).status, 0);
    ASSERT_EQ(run_cli("import " + q(db) + " " + q(examples + "/line_10000n.raw") + " --auto-map").status, 0);
    ASSERT_EQ(run_cli("thresholds " + q(db) + " --default --min-repeats 3").status, 0);
  }
  CliResult repeats(const std::string& edits) {
    return run_cli("repeats " + q(db) + " --line 10000N --channel Z_16Hz --station 9600 " + edits);
  }
  std::string query(const std::string& sql) { return run_cli("query " + q(db) + " \"" + sql + "\"").out; }

  veldar::testing::TempDir dir;
  std::string db;
};

TEST_F(CliRepeatsTest, GridAndEditsAsThePanelMakesThem) {
  // Blocks 5 and 6 of Z_16Hz and one Z_4Hz reading at 9600: three usable, the minimum.
  CliResult r = repeats("");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("1\t5\t1\t10.15\tPASS\n2\t6\t1\t10.11\tPASS\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("CH01\t0.0182\t1.4593E-03\t1.4732E-03\t1.4663E-03\n"), std::string::npos) << r.out;

  // Rejecting block 5 leaves two usable readings: block 6 falls below the minimum of repeats.
  r = repeats("--reject 5 --window-off 6:2");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("1\t5\t1\t10.15\tSKIP\n2\t6\t1\t10.11\tSKPB\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("CH02\t0.0486\t9.1522E-04\t8.8464E-04*\tN/A\n"), std::string::npos) << r.out;
  const std::string masks = "SELECT BlockNumber, Mask_A, Mask_B, Mask_UA, Mask_UB FROM [Readings Data Table] "
                            "WHERE ReadingDataType = 'Z_16Hz' AND Station = 9600 ORDER BY BlockNumber";
  const std::string written = query(masks);
  EXPECT_EQ(written, "BlockNumber\tMask_A\tMask_B\tMask_UA\tMask_UB\n5\tSKP \tSKP \tSKP \t    \n"
                     "6\tRAW \tSKPB\t    \t    \n");
  EXPECT_EQ(query("SELECT NumberRepeats FROM [Station Data Table] WHERE Station = 9600"), "NumberRepeats\n1\n");
  // Applying the thresholds again gives the masks the panel wrote.
  ASSERT_EQ(run_cli("thresholds " + q(db)).status, 0);
  EXPECT_EQ(query(masks), written);

  // Using block 6 anyway is a level-B override; accepting block 5 again clears its override and
  // brings the station back to three usable readings, so block 6 passes with its override kept.
  r = repeats("--accept 6 --accept 5 --correct-current 5=5.075");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("1\t5\t1\t5.08\tPASS\n2\t6\t1\t10.11\tPASS\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("CH01\t0.0182\t2.9186E-03\t"), std::string::npos) << r.out;  // doubled
  EXPECT_EQ(query(masks), "BlockNumber\tMask_A\tMask_B\tMask_UA\tMask_UB\n5\tRAW \tRAW \t    \t    \n"
                          "6\tRAW \tRAW \t    \tRAWB\n");
}

TEST_F(CliRepeatsTest, RefusalsChangeNothing) {
  const std::string before = query("SELECT ID, Mask_B, DataBinary FROM [Readings Data Table] ORDER BY ID");
  for (const std::string& edits : {std::string("--accept 99"), std::string("--window-off 5:40"),
                                   std::string("--correct-current 5=-1")}) {
    const CliResult r = repeats(edits);
    EXPECT_EQ(r.status, 1) << edits << "\n" << r.out;
  }
  EXPECT_NE(repeats("--accept 99").out.find("block 99 is not a repeat of this station"), std::string::npos);
  EXPECT_EQ(query("SELECT ID, Mask_B, DataBinary FROM [Readings Data Table] ORDER BY ID"), before);
  const CliResult none = run_cli("repeats " + q(db) + " --line 10000N --channel Z_16Hz --station 1");
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.out.find("no readings of channel 'Z_16Hz' at station 1 on line '10000N'"), std::string::npos);
}

}  // namespace
