// veldar-cli commands that cannot do what they are asked (an unknown name, a refusal, nothing
// to do) fail with the reason, and change nothing; those that can, succeed. Run as a user runs
// them, on a survey of two lines imported from two files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/version.hpp"
#include "support/run_cli.hpp"
#include "support/temp_dir.hpp"

namespace {

using veldar::testing::CliResult;
// Each path, and the second file's name, goes through this before being joined into a run_cli
// command string, so the command sees it as one argument.
std::string shell_quoted(const std::string& s) { return veldar::testing::quoted(s); }
using veldar::testing::run_cli;

// Replaces every occurrence of from with to. The next search starts after the text just inserted,
// so a to that contains from is not scanned again: replacing "#" in "a#b" with "[#]" gives "a[#]b"
// in one pass, not an endless loop.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Keeps only the printed output and drops the exit status. Callers compare the whole text, which
// is a header line and then one line per row, such as "Num\n116\n".
std::string query(const std::string& db, const std::string& sql) {
  return run_cli("query " + shell_quoted(db) + " \"" + sql + "\"").out;
}

// VELDAR_EXAMPLES is a path macro supplied to the build. This file is imported first, and the
// cases rely on that: they delete the stored file with ID 2 and expect this one to be left.
const std::string kExample = std::string(VELDAR_EXAMPLES) + "/line_10000n.raw";

// Line 10000N from the example file and line 10100N from a copy of it read a day later: 116
// readings of channels Z_16Hz and Z_4Hz, two stored files, two lines.
class CliRefusals : public ::testing::Test {
 protected:
  // Builds one survey for the whole suite. Each case works on its own copy, so survey_ stays as
  // built here. The order is fixed: write the second raw file, create the survey from the example
  // header, import both files, then check the reading count.
  static void SetUpTestSuite() {
    dir_ = std::make_unique<veldar::testing::TempDir>();
    survey_ = dir_->file("survey.mdb");
    second_file_ = dir_->file("line_10100n.raw");
    // Reads the whole example file as bytes into one string.
    std::ifstream in(kExample);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // replace_all changes nothing when a text is absent, so both texts must match the example file
    // exactly, spaces included, or the copy would carry the first file's line name.
    raw = replace_all(replace_all(raw, "LINE    10000 N", "LINE    10100 N"), "04-07-15", "04-07-16");
    // The temporary stream is flushed and closed at the end of this statement, before the import
    // reads the file.
    std::ofstream(second_file_) << raw;
    // A fatal assertion here returns from SetUpTestSuite, which leaves the survey unfinished for
    // every test in the suite.
    ASSERT_EQ(run_cli("create " + shell_quoted(survey_) + " --header " +
                      shell_quoted(std::string(VELDAR_EXAMPLES) + "/survey.emh"))
                  .status,
              0);
    // kExample comes first, so its stored file is the one the cases treat as ID 1.
    for (const std::string& file : {kExample, second_file_}) {
      const CliResult imported =
          run_cli("import " + shell_quoted(survey_) + " " + shell_quoted(file) + " --auto-map");
      ASSERT_EQ(imported.status, 0) << imported.out;
    }
    // 116 is 58 readings from each file; the last-line case expects 58 left after deleting every
    // 10100N reading.
    ASSERT_EQ(query(survey_, "SELECT COUNT(*) AS Num FROM [Readings Data Table]"), "Num\n116\n");
  }
  // Resetting dir_ destroys the TempDir after the suite's last test.
  static void TearDownTestSuite() { dir_.reset(); }

  // Static state is shared by every test of the suite, and SetUpTestSuite fills it once.
  static std::unique_ptr<veldar::testing::TempDir> dir_;
  static std::string survey_;
  static std::string second_file_;
};

// Static data members need these namespace-scope definitions. They stay null or empty until
// SetUpTestSuite runs.
std::unique_ptr<veldar::testing::TempDir> CliRefusals::dir_;
std::string CliRefusals::survey_;
std::string CliRefusals::second_file_;

// One command run on a fresh copy of the survey, with what it must print and what the survey must
// hold afterwards.
struct Case {
  // Label shown with any failure through SCOPED_TRACE.
  const char* what;
  std::vector<std::string> setup;  // statements run on the copy first
  std::string args;                // "@" is the survey, "#" the second file's stored name
  // Expected exit status: 1 for a refusal, 0 when the command did its work.
  int status;
  std::string said;                // printed (standard output or error)
  std::string not_said;            // never printed
  std::string check;               // a query on the survey afterwards …
  std::string expect;              // … and its result
};

// Row counts checked after a case to show whether data was removed or left alone.
const char* const kReadings = "SELECT COUNT(*) AS Num FROM [Readings Data Table]";
const char* const kFiles = "SELECT COUNT(*) AS Num FROM [Survey Data Files]";
// COLLATE BINARY makes <> case-sensitive, so '10100n' counts and '10100N' does not; 0 means every
// line name is upper case.
const char* const kLowerCaseLines =
    "SELECT COUNT(*) AS Num FROM [Readings Data Table] WHERE SurveyLine <> upper(SurveyLine) "
    "COLLATE BINARY";
// Switches off the first window of the first reading: the first word of the blob's second half.
const char* const kSkipOneWindow =
    "UPDATE [Readings Data Table] SET DataBinary = CAST(substr(DataBinary, 1, "
    "length(DataBinary) / 2) || x'0000803F' || substr(DataBinary, length(DataBinary) / 2 + 5) AS "
    "BLOB) WHERE ID = 1";
// Reads the four bytes that kSkipOneWindow overwrote, as hex. After clear-skips they are expected
// to read 00000000, a window in use again.
const char* const kSkippedFlag =
    "SELECT hex(substr(DataBinary, length(DataBinary) / 2 + 1, 4)) AS Flag FROM [Readings Data "
    "Table] WHERE ID = 1";

// For each case: copy the survey, run its setup statements, run the command, then check status,
// printed text, absent text and one query on the copy.
TEST_F(CliRefusals, ExitStatusTellsWhetherTheCommandDidItsWork) {
  const std::vector<Case> cases = {
      {"delete-line of a line not in the survey", {}, "delete-line @ 10200N", 1,
       "delete-line: no line '10200N' in the survey; lines: '10000N', '10100N'", "", kReadings,
       "Num\n116\n"},
      {"delete-line of a blank name", {}, "delete-line @ ' '", 1, "no line ''", "", kReadings,
       "Num\n116\n"},
      {"delete-line of the last line",
       {"DELETE * FROM [Readings Data Table] WHERE SurveyLine = '10100N'"}, "delete-line @ 10000N",
       1, "Cannot delete last line from database", "", kReadings, "Num\n58\n"},
      {"delete-line of a line in any case", {}, "delete-line @ 10100n", 0, "", "",
       "SELECT COUNT(*) AS Num FROM [Readings Data Table] WHERE SurveyLine = '10100N'",
       "Num\n0\n"},

      {"delete-file of a file not stored", {}, "delete-file @ nope.raw --yes", 1,
       "delete-file: no data file 'nope.raw' is stored in the survey; stored files: '" + kExample +
           "', '#'",
       "Confirm deletion", kFiles, "Num\n2\n"},
      {"delete-file of another folder's file of the same name", {},
       "delete-file @ /elsewhere/line_10000n.raw --yes", 1,
       "no data file '/elsewhere/line_10000n.raw'", "Confirm deletion", kFiles, "Num\n2\n"},
      {"delete-file by its file name", {}, "delete-file @ LINE_10000N.RAW --yes", 0,
       "Data file: " + kExample + " (matched by its file name)\n", "", kFiles, "Num\n1\n"},
      {"delete-file by its name as stored", {}, "delete-file @ # --yes", 0, "Data file: #\n",
       "matched by", "SELECT SurveyFile FROM [Survey Data Files]", "SurveyFile\n" + kExample + "\n"},
      {"delete-file of a file name two stored files share",
       {"UPDATE [Survey Data Files] SET SurveyFile = '/a/line.raw' WHERE ID = 1",
        "UPDATE [Survey Data Files] SET SurveyFile = '/b/line.raw' WHERE ID = 2"},
       "delete-file @ line.raw --yes", 1,
       "'line.raw' is the file name of several stored files: '/a/line.raw', '/b/line.raw'",
       "Confirm deletion", kReadings, "Num\n116\n"},
      {"delete-file of the last file", {"DELETE * FROM [Survey Data Files] WHERE ID = 2"},
       "delete-file @ line_10000n.raw --yes", 1,
       "You are not permitted to delete the last file from the database", "", kReadings,
       "Num\n116\n"},

      {"delete-channel of a channel not in the survey", {}, "delete-channel @ Hx --yes", 1,
       "delete-channel: no channel 'Hx' in the survey; channels: 'Z_16Hz', 'Z_4Hz'", "Confirm",
       kReadings, "Num\n116\n"},
      {"delete-channel MERGED without merged data", {}, "delete-channel @ merged --yes", 1,
       "delete-channel: there is no merged data in the survey", "Confirm", kReadings,
       "Num\n116\n"},
      {"delete-channel of a channel", {}, "delete-channel @ z_4hz --yes", 0, "", "", kReadings,
       "Num\n78\n"},

      {"stats of a channel not in the survey", {}, "stats @ Hx", 1,
       "stats: no channel 'Hx' in the survey; channels with readings: 'Z_16Hz', 'Z_4Hz'", "N/A",
       "", ""},
      {"stats of a defined channel without readings",
       {"DELETE * FROM [Readings Data Table] WHERE ReadingDataType = 'Z_4Hz'"}, "stats @ Z_4Hz", 1,
       "stats: channel 'Z_4Hz' has no readings in the survey; channels with readings: 'Z_16Hz'",
       "N/A", "", ""},
      {"stats excluding a line not in the survey", {}, "stats @ Z_16Hz --exclude-line 10200N", 1,
       "stats: no line '10200N' to exclude; lines: '10000N', '10100N'", "Minimum", "", ""},
      {"stats excluding a line", {}, "stats @ Z_16Hz --exclude-line 10100n", 0,
       "Min Line\t10000N\tMax Line\t10000N", "", "", ""},

      {"clear-overrides without overrides", {}, "clear-overrides @", 1,
       "clear-overrides: no reading has a user override; nothing to clear", "", "", ""},
      {"clear-overrides", {"UPDATE [Readings Data Table] SET Mask_U = 'SKP ' WHERE ID = 3"},
       "clear-overrides @", 0, "", "",
       "SELECT COUNT(*) AS Num FROM [Readings Data Table] WHERE Mask_U > '    '", "Num\n0\n"},
      {"clear-skips without a window switched off", {}, "clear-skips @", 1,
       "clear-skips: no time window of a measured reading is switched off; nothing to clear", "",
       "", ""},
      {"clear-skips", {kSkipOneWindow}, "clear-skips @", 0, "", "", kSkippedFlag,
       "Flag\n00000000\n"},
      {"upper-case-lines with every name in upper case", {}, "upper-case-lines @", 1,
       "upper-case-lines: every line name is already in upper case", "", "", ""},
      {"upper-case-lines",
       {"UPDATE [Readings Data Table] SET SurveyLine = '10100n' WHERE SurveyLine = '10100N'"},
       "upper-case-lines @", 0, "", "", kLowerCaseLines, "Num\n0\n"},
  };
  // Cases run in order, each on its own copy, so a deleting case cannot change what a later case
  // sees.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new folder, so copy_file below never finds s.mdb already there and throws.
    veldar::testing::TempDir dir;
    const std::string db = dir.file("s.mdb");
    std::filesystem::copy_file(survey_, db);
    // Setup goes through the same query command a user would run. A failing ASSERT here ends the
    // whole test, so the cases after it do not run.
    for (const std::string& sql : c.setup) {
      const CliResult set = run_cli("query " + shell_quoted(db) + " \"" + sql + "\"");
      ASSERT_EQ(set.status, 0) << set.out;
    }
    // "@" becomes the quoted copy and "#" the quoted path of the second file, as it was stored on
    // import.
    const CliResult r =
        run_cli(replace_all(replace_all(c.args, "@", shell_quoted(db)), "#", shell_quoted(second_file_)));
    // EXPECT, not ASSERT, so a failing case still lets the remaining cases run.
    EXPECT_EQ(r.status, c.status) << r.out;
    // said is matched as a substring, and an empty said always matches because find("") returns 0.
    // Its "#" becomes the unquoted path, as the program prints it.
    EXPECT_NE(r.out.find(replace_all(c.said, "#", second_file_)), std::string::npos) << r.out;
    // Only checked when set: find("") would return 0 and fail every case with nothing to rule out.
    if (!c.not_said.empty()) {
      EXPECT_EQ(r.out.find(c.not_said), std::string::npos) << r.out;
    }
    // Cases that change nothing in the survey, such as stats, leave check empty and skip the
    // query.
    if (!c.check.empty()) {
      EXPECT_EQ(query(db, c.check), c.expect);
    }
  }
}

// --version must print exactly one line built from version_text(), and --help must name both
// program-wide options.
TEST(CliVersion, PrintsTheProgramsVersion) {
  const CliResult r = run_cli("--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "veldar-cli " + veldar::version_text() + "\n");
  EXPECT_NE(run_cli("--help").out.find("veldar-cli --help | --version"), std::string::npos);
}

}  // namespace
