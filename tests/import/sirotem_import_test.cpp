// SIROTEM files imported through veldar-cli into a survey of two SIROTEM channels: a value
// channel in volts and its error channel in V/A.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/null_values.hpp"
#include "database/data_binary.hpp"
#include "database/engine.hpp"
#include "support/run_cli.hpp"
#include "support/temp_dir.hpp"
#include "survey/time_windows.hpp"

namespace veldar {
namespace {

using testing::CliResult;
using testing::run_cli;

// Every fixture in this file is read from this directory, built from the VELDAR_TEST_DATA root
// given at build time.
const std::string kData = std::string(VELDAR_TEST_DATA) + "/sirotem/";
// Appended to every import() call: the reader's input "1" goes to Z_SIRO and its error input
// "Error_1" to Z_SIRO_ERR. TwoInputsOfOneDefinitionStayApart builds its own command so that it can
// map both inputs to one channel.
const std::string kMaps = " --map 1=Z_SIRO --map Error_1=Z_SIRO_ERR";

std::string read_text(const std::string& path) {
  // The file is read in binary mode so that "\r\n" line ends survive, which lets edits that
  // contain "\r\n" match and keeps them in the variant written back.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fixture with each `from` replaced by its `to`, written into `dir`.
std::string variant(const testing::TempDir& dir, const std::string& name,
                    const std::vector<std::pair<std::string, std::string>>& edits) {
  // Edits are applied in order, each to the first occurrence only, so a later edit sees the text
  // left by the earlier ones.
  std::string text = read_text(kData + "two_stations.sir");
  for (const auto& [from, to] : edits) {
    const std::size_t at = text.find(from);
    // A `from` that is not found fails the test but does not stop it: the file is still written
    // with the remaining edits, so the import runs and reports its own result as well.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  const std::string path = dir.file(name);
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before the CLI reads it.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string new_survey(const testing::TempDir& dir, const std::string& name,
                       const std::string& header = kData + "survey.emh") {
  const std::string db = dir.file(name);
  // The paths are wrapped in single quotes for the command line, so a path containing a single
  // quote would split the command.
  EXPECT_EQ(run_cli("create '" + db + "' --header '" + header + "'").status, 0);
  return db;
}

CliResult import(const std::string& db, const std::string& file, const std::string& options = "") {
  // `options` is appended as is, so each caller starts it with a space.
  return run_cli("import '" + db + "' '" + file + "'" + kMaps + options);
}

long long count(db::Database& db, const std::string& table) {
  // The brackets are needed because the table names contain spaces.
  return db.scalar("SELECT COUNT(*) FROM [" + table + "]").as_int();
}

// The window values of a block's reading of a channel, as stored.
std::vector<float> values(db::Database& db, int block, const std::string& channel) {
  const db::Value blob = db.scalar(
      "SELECT DataBinary FROM [Readings Data Table] WHERE BlockNumber = ? AND ReadingDataType = ?",
      {db::Value(static_cast<long long>(block)), db::Value(channel)});
  // A block with no reading of that channel gives an empty vector, which expect_values then
  // rejects on size.
  if (blob.is_null()) return {};
  // The window count is taken from the blob length at 8 bytes a window, so a 32-byte blob is
  // decoded as 4 windows.
  const std::size_t n = blob.as_bytes().size() / 8;
  return db::decode_data_binary(blob.as_bytes(), static_cast<int>(n)).values;
}

void expect_values(const std::vector<float>& got, const std::vector<float>& want) {
  // ASSERT here returns only from this helper, so the calling test continues after a size
  // mismatch.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t w = 0; w < want.size(); ++w) {
    // The tolerance is relative to the expected value, so an expected 0 must be stored as exactly
    // 0.
    EXPECT_NEAR(got[w], want[w], std::fabs(want[w]) * 1e-6) << "window " << w + 1;
  }
}

TEST(SirotemImport, TwoStationsEndToEnd) {
  testing::TempDir dir;
  const std::string path = new_survey(dir, "s.mdb");
  const CliResult r = import(path, kData + "two_stations.sir");
  ASSERT_EQ(r.status, 0) << r.out;
  // The summary gives the total and then one line per channel. Two blocks with a value and an
  // error reading each make 4.
  EXPECT_NE(r.out.find("Readings stored : 4\n  Z_SIRO : 2\n  Z_SIRO_ERR : 2\n"), std::string::npos)
      << r.out;

  db::Database db = db::Database::open(path);
  EXPECT_EQ(count(db, "Header Block Table"), 2);
  // Two blocks with two readings each give 4 readings, all on one survey line.
  EXPECT_EQ(count(db, "Header Data Table"), 4);  // two receiver channels per header
  EXPECT_EQ(count(db, "Readings Block Table"), 2);
  EXPECT_EQ(count(db, "Readings Data Table"), 4);
  EXPECT_EQ(count(db, "Line List Table"), 1);
  EXPECT_EQ(db.scalar("SELECT group_concat(Station) FROM [Station Data Table]").as_text(),
            "250,300");
  // The file's MM-DD-YY date and time of each header are stored in ISO form.
  EXPECT_EQ(db.scalar("SELECT group_concat(ReadingDateTime, '|') FROM [Readings Block Table]")
                .as_text(),
            "2004-07-14 10:22:05|2004-07-14 10:25:40");
  // DISTINCT with trim collapses the line of both blocks to one value. The header's "1200n" is
  // stored upper-cased.
  EXPECT_EQ(db.scalar("SELECT group_concat(DISTINCT trim(SurveyLine)) FROM "
                      "[Readings Data Table]")
                .as_text(),
            "1200N");
  // Each value reading carries its own block's frequency, gain, current and cycle count, so the
  // two blocks differ in the last three.
  EXPECT_EQ(db.scalar("SELECT group_concat(ReadingFrequency || '/' || Gain || '/' || "
                      "TransmitterCurrent || '/' || NumberCycles, ' ') FROM "
                      "[Readings Data Table] WHERE ReadingDataType = 'Z_SIRO'")
                .as_text(),
            "25/2/10/64 25/4/8/32");

  // Window set 1, four windows of 0.05 ms.
  const survey::TimeWindows w = survey::load_windows(db, "Z_SIRO");
  // These are the first four windows of SIROTEM window set 1, which start at 0.05 and step by one
  // width.
  ASSERT_EQ(w.size(), 4u);
  const float centres[] = {0.05f, 0.1f, 0.15f, 0.2f};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(w[i].centre, centres[i]);
    EXPECT_FLOAT_EQ(w[i].width, 0.05f);
  }
  // The error channel is given the same window times as its value channel.
  EXPECT_EQ(survey::load_windows(db, "Z_SIRO_ERR"), w);

  // mantissa * 10^(e - 3) / 10^6: in volts, divided by the current (10 A, then 8 A) ...
  expect_values(values(db, 1, "Z_SIRO"), {0.0005f, -0.01234f, 2.5e-6f, 0.0f});
  expect_values(values(db, 2, "Z_SIRO"), {0.0005f, 2.5e-5f, 1.25e-6f, 6.25e-7f});
  // ... and in V/A kept as read.
  expect_values(values(db, 1, "Z_SIRO_ERR"), {1.2e-5f, 1.1e-5f, 1e-5f, 9e-6f});
  expect_values(values(db, 2, "Z_SIRO_ERR"), {1.1e-5f, 1e-5f, 9e-6f, 8e-6f});
}

// The same file again: the duplicate reading block is replaced on Yes only; No and Cancel both
// leave the stored readings as they were.
TEST(SirotemImport, DuplicateBlocksFollowTheReplaceAnswer) {
  testing::TempDir dir;
  // In the changed file, 500003 becomes 600003 in block 1's first window. That is 6000 µV, or
  // 0.006 V, which over 10 A gives the 0.0006 expected after a Yes.
  const std::string changed =
      variant(dir, "changed.sir", {{"[1,500003,-123405,250001,0]", "[1,600003,-123405,250001,0]"}});
  const struct {
    const char* answer;
    int status;
    float first;
  } cases[] = {{"yes", 0, 0.0006f}, {"no", 1, 0.0005f}, {"cancel", 1, 0.0005f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // Each answer gets a fresh survey, so one case's replacement cannot affect the next.
    const std::string path = new_survey(dir, std::string(c.answer) + ".mdb");
    ASSERT_EQ(import(path, kData + "two_stations.sir").status, 0);
    const CliResult r =
        import(path, changed, std::string(" --append-lines --replace ") + c.answer);
    // Yes exits with 0. No and Cancel both exit with 1.
    EXPECT_EQ(r.status, c.status) << r.out;
    db::Database db = db::Database::open(path);
    // The counts stay at 4 and 2 for every answer, so a Yes replaces the stored block rather than
    // adding a second one.
    EXPECT_EQ(count(db, "Readings Data Table"), 4);
    EXPECT_EQ(count(db, "Readings Block Table"), 2);
    // at(0) throws, failing the case, if block 1 has no Z_SIRO reading left.
    EXPECT_NEAR(values(db, 1, "Z_SIRO").at(0), c.first, 1e-9);
  }
}

TEST(SirotemImport, BlocksThatDoNotFitTheSurveyAreNotStored) {
  testing::TempDir dir;
  // This is the opening of the second block's header in the fixture. The moving-loop case changes
  // one token in it.
  const std::string second_header = "[0,07-14-04,10:25:40,0,JDM,1,4,4,1,2,0002,";
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> edits;
    const char* says;
    long long readings;
  } cases[] = {
      {"moving loop", {{second_header, "[0,07-14-04,10:25:40,0,JDM,1,4,4,2,2,0002,"}},
       "Data Block : 2 not stored because Survey array type does not match", 2},
      // The first header's 100 m loop against a 200 m loop (area 40000) in the second.
      {"another loop", {{"0.01,1,10000,0]", "0.01,1,40000,0]"}},
       "Data Block : 2 not stored because Transmitter side x does not match", 2},
      {"bad duty cycle", {}, "Header Block : 1 not stored because Duty cycle does not match", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string header = kData + "survey.emh";
    // The duty-cycle case edits the survey header, not the SIROTEM file, which it copies
    // unchanged.
    if (std::string(c.name) == "bad duty cycle") {
      std::string text = read_text(header);
      // 31 is the length of the searched text. If that text is missing, find returns npos and
      // replace throws out_of_range.
      text.replace(text.find("Transmitter Duty Cycle (%) : 50"), 31,
                   "Transmitter Duty Cycle (%) : 25");
      header = dir.file("duty25.emh");
      std::ofstream(header, std::ios::binary) << text;
    }
    const std::string path = new_survey(dir, std::string(c.name) + ".mdb", header);
    const CliResult r = import(path, variant(dir, std::string(c.name) + ".sir", c.edits));
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    db::Database db = db::Database::open(path);
    // Two readings means only block 1 was stored. Zero means the refused first header kept every
    // block out.
    EXPECT_EQ(count(db, "Readings Data Table"), c.readings);
  }
}

// A value channel and its error channel identified with one definition keep a reading each.
TEST(SirotemImport, TwoInputsOfOneDefinitionStayApart) {
  testing::TempDir dir;
  const std::string path = new_survey(dir, "s.mdb");
  const CliResult r = run_cli("import '" + path + "' '" + kData +
                              "two_stations.sir' --map 1=Z_SIRO --map Error_1=Z_SIRO");
  ASSERT_EQ(r.status, 0) << r.out;
  db::Database db = db::Database::open(path);
  // With both inputs on one definition, RawChannel 1 and 2 keep the value and error readings apart
  // within each block.
  EXPECT_EQ(db.scalar("SELECT group_concat(BlockNumber || ':' || RawChannel, ' ') FROM "
                      "[Readings Data Table] WHERE ReadingDataType = 'Z_SIRO'")
                .as_text(),
            "1:1 1:2 2:1 2:2");
}

TEST(SirotemImport, AFatalErrorStopsTheScanWithItsLine) {
  testing::TempDir dir;
  const std::string file =
      variant(dir, "bad.sir", {{"0.01,1,10000,0]", "0.01,1,10000,0]\r\n[x]"}});
  // The scan command only reads the file. A fatal record makes it exit with 1 and name the line.
  const CliResult r = run_cli("scan '" + file + "'");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("Channel Number is invalid x on line : 7\n"), std::string::npos) << r.out;
}

// A file of another window set is not stored under channels that hold the first file's windows.
TEST(SirotemImport, WindowsOfAnotherWindowSetDoNotMatchTheChannel) {
  testing::TempDir dir;
  const std::string path = new_survey(dir, "s.mdb");
  ASSERT_EQ(import(path, kData + "two_stations.sir").status, 0);
  // The new times keep these blocks from matching the stored ones. Changing the window-set token
  // from 1 to 3 in both headers moves their windows.
  const std::string other = variant(
      dir, "set3.sir",
      {{"10:22:05,0,JDM,1,4,2", "11:22:05,0,JDM,1,4,2"}, {"10:25:40", "11:25:40"},
       {"0.01,1,0,0]", "0.01,3,0,0]"}, {"0.01,1,10000,0]", "0.01,3,10000,0]"}});
  const CliResult r = import(path, other, " --append-lines");
  EXPECT_NE(r.out.find("Data Block : 1 not stored because One or more time windows do not match"),
            std::string::npos)
      << r.out;
  db::Database db = db::Database::open(path);
  // Nothing from the second file is stored, so the first import's 4 readings remain.
  EXPECT_EQ(count(db, "Readings Data Table"), 4);
}

// Windows are written with the block that first needs them: a fatal error later in the file
// keeps the stored readings together with their window times, and a block with more windows
// extends the channel's.
TEST(SirotemImport, WindowsAreStoredWithTheirBlocks) {
  testing::TempDir dir;
  {
    // The second block's line cannot be confirmed: the pass ends there, after the first block.
    const std::string path = new_survey(dir, "fatal.mdb");
    const CliResult r = import(
        path, variant(dir, "fatal.sir", {{"OG0432,1200n,300", "OG0432,LINE1200NORTHEXTENDED,300"}}));
    // The overlong line name is fatal, and the import exits with 1.
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("You cannot use a line number with more than 16 characters"),
              std::string::npos)
        << r.out;
    db::Database db = db::Database::open(path);
    // Block 1's two readings were written before the pass stopped, and its four window times are
    // kept with them.
    EXPECT_EQ(count(db, "Readings Data Table"), 2);
    EXPECT_EQ(survey::load_windows(db, "Z_SIRO").size(), 4u);
  }
  {
    const std::string path = new_survey(dir, "more.mdb");
    // The second header's window count changes from 4 to 6, and the matching channel record gets
    // two more values.
    const CliResult r = import(
        path, variant(dir, "more.sir", {{"JDM,1,4,4,1,2,0002", "JDM,1,6,4,1,2,0002"},
                                        {"[1,400003,200002,100001,500000]",
                                         "[1,400003,200002,100001,500000,400000,300000]"}}));
    ASSERT_EQ(r.status, 0) << r.out;
    db::Database db = db::Database::open(path);
    const survey::TimeWindows w = survey::load_windows(db, "Z_SIRO");
    ASSERT_EQ(w.size(), 6u);
    // Windows 5 and 6 come from window set 1's next group, which is 0.1 wide.
    EXPECT_FLOAT_EQ(w[4].centre, 0.275f);
    EXPECT_FLOAT_EQ(w[5].centre, 0.375f);
    EXPECT_EQ(values(db, 1, "Z_SIRO").size(), 4u);
    // For example, 400000 is 4000 * 10^-3 = 4 µV, or 4e-6 V, which over block 2's 8 A gives 5e-7.
    // Likewise 300000 gives 3.75e-7.
    expect_values(values(db, 2, "Z_SIRO"), {0.0005f, 2.5e-5f, 1.25e-6f, 6.25e-7f, 5e-7f, 3.75e-7f});
    // The error channel has no values beyond its four: they are absent.
    const std::vector<float> err = values(db, 2, "Z_SIRO_ERR");
    ASSERT_EQ(err.size(), 6u);
    // The padding is kBlank, the null value, not zero.
    EXPECT_FLOAT_EQ(err[4], kBlank);
  }
}

}  // namespace
}  // namespace veldar

namespace veldar {
namespace {

TEST(SirotemImport, TheExampleLine) {
  testing::TempDir dir;
  const std::string path = dir.file("example.mdb");
  const std::string examples = VELDAR_EXAMPLES;
  ASSERT_EQ(run_cli("create '" + path + "' --header '" + examples + "/sirotem_survey.emh'").status,
            0);
  const CliResult r =
      run_cli("import '" + path + "' '" + examples + "/sirotem_line_1200n.sir'" + kMaps);
  ASSERT_EQ(r.status, 0) << r.out;
  // The summary line gives the station count and the station range of each line.
  EXPECT_NE(r.out.find("  1200N : 5 stations (0 to 400)\n"), std::string::npos) << r.out;
  db::Database db = db::Database::open(path);
  // Ten readings are stored across the two mapped channels.
  EXPECT_EQ(count(db, "Readings Data Table"), 10);
  const survey::TimeWindows w = survey::load_windows(db, "Z_SIRO");
  // This example uses 20 windows of its set. The last one is checked for both centre and width.
  ASSERT_EQ(w.size(), 20u);
  EXPECT_FLOAT_EQ(w[19].centre, 5.825f);
  EXPECT_FLOAT_EQ(w[19].width, 0.8f);
  // Station 0, window 1: 527103 is 5271 uV, in volts over 10.2 A.
  EXPECT_NEAR(values(db, 1, "Z_SIRO").at(0), 5271e-6f / 10.2f, 1e-9);
}

}  // namespace
}  // namespace veldar
