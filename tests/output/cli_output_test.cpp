// veldar-cli output on the example survey: each writer run as a user runs it, and the refusals
// that leave nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/example_survey.hpp"
#include "support/temp_dir.hpp"

namespace {

using veldar::testing::CliResult;
using veldar::testing::run_cli;

// Quotes a path so that temp folders with blanks survive the command line.
std::string q(const std::string& s) { return veldar::testing::quoted(s); }

class CliOutputTest : public ::testing::Test {
 protected:
  // make_example_survey returns error text on failure, and the ASSERT on it stops the test before
  // anything runs on a missing survey.
  void SetUp() override {
    db = dir.file("example.mdb");
    out = dir.file("out");
    std::filesystem::create_directories(out);
    const auto failed = veldar::testing::make_example_survey(db);
    ASSERT_FALSE(failed) << *failed;
  }
  CliResult output(const std::string& mode, const std::string& options) {
    return run_cli("output " + mode + " " + q(db) + " --line 10000N --channel Z_16Hz --out-dir " +
                   q(out) + " " + options);
  }
  // Names are relative to out, so a subfolder such as 9600/ can be part of them.
  bool written(const std::string& name) { return std::filesystem::exists(out + "/" + name); }

  veldar::testing::TempDir dir;
  std::string db;
  std::string out;
};

TEST_F(CliOutputTest, EachWriterWritesItsFiles) {
  struct Run {
    const char* mode;
    const char* options;
    const char* file;
    const char* count;
  };
  // The zonge count text is only "points written" because its count is not fixed here. The ubc
  // writer writes into a folder named after the station.
  const Run runs[] = {
      {"amira", "--value raw", "10000N_Z_16Hz.tem", "20 points written"},
      {"ubc", "--value median --station 9600 --smoothness 4", "9600/invert.in", "31 points written"},
      {"zonge", "--value mean --station all --first-window 2 --last-window 20 --uncertainty percent "
                "--percentage 5 --percentage-offset 0",
       "10000N.std", "points written"},
      {"fld", "--value mean", "10000N_Z_16Hz.fld", "20 points written"},
      {"xyz", "--value maximum --units V/A", "10000N.xyz", "20 points written"},
  };
  for (const Run& r : runs) {
    const CliResult c = output(r.mode, r.options);
    EXPECT_EQ(c.status, 0) << r.mode << ": " << c.out;
    EXPECT_NE(c.out.find(r.count), std::string::npos) << r.mode << ": " << c.out;
    EXPECT_TRUE(written(r.file)) << r.mode;
  }
  // Files written beside the ones the runs list are checked once, after every writer has run.
  EXPECT_TRUE(written("10000N_Z_16Hz.chn"));
  EXPECT_TRUE(written("10000N.avg"));
}

TEST_F(CliOutputTest, RefusalsWriteNothingAndFail) {
  // Each refusal must exit with status 1 and show its message.
  CliResult c = output("xyz", "--value raw");
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.out.find("the value raw is written by the amira output only"), std::string::npos) << c.out;
  c = output("xyz", "--value mean --first-window 5 --last-window 6");
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.out.find("Not enough windows selected for meaningful output"), std::string::npos) << c.out;
  c = output("zonge", "--value mean --smoothness 12");
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.out.find("Smoothness must be between 1 and 10"), std::string::npos) << c.out;
  c = output("amira", "--value mean --units nV/Am^2 --multiplier 0");
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.out.find("The data multiplier value cannot be zero"), std::string::npos) << c.out;
  // The check that the folder is empty covers all four refusals above.
  EXPECT_TRUE(std::filesystem::is_empty(out));

  // An existing file is replaced only when asked.
  ASSERT_EQ(output("xyz", "--value mean").status, 0);
  // The run before this one created 10000N.xyz, so the same run now has to stop at the overwrite
  // question.
  c = output("xyz", "--value mean");
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.out.find("The specified file already exists, overwrite? (give --overwrite"), std::string::npos)
      << c.out;
  EXPECT_EQ(output("xyz", "--value mean --overwrite").status, 0);
}

}  // namespace
