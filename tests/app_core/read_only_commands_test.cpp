// The commands that only read a survey leave its file, its backup copy and its header file as
// they were, and still open a survey that must be upgraded first.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "app_core/temp_folder.hpp"
#include "support/example_survey.hpp"

namespace veldar::testing {
namespace {

namespace fs = std::filesystem;

// A fresh example survey is built before each test. On failure, the optional holds the reason and
// the test stops.
class ReadOnlyCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto failed = make_example_survey(path, std::string("--min-repeats 2"));
    ASSERT_FALSE(failed.has_value()) << *failed;
  }
  CliResult cli(const std::string& args) { return run_cli(args); }

  TempFolder dir;
  // These members are declared after dir because their initialisers call dir.file, so dir must be
  // constructed first.
  std::string path = dir.file("survey.mdb");
  std::string out = dir.file("out");
};

// Every read-only command is run on the same survey. Afterwards the survey and backup must be
// unchanged in content and timestamp, the header file unchanged in content, and no rollback
// journal may be left.
TEST_F(ReadOnlyCommands, LeaveTheSurveyItsBackupAndHeaderFileAsTheyWere) {
  fs::create_directories(out);
  const std::string bak = dir.file("survey.bak");
  const std::string emh = dir.file("survey.emh");
  // The backup comes from building the survey. Without it, the backup comparisons would read
  // nothing.
  ASSERT_TRUE(fs::exists(bak));
  const std::string before = read_text(path), bak_before = read_text(bak),
                    emh_before = read_text(emh);
  const auto stamp = fs::last_write_time(path), bak_stamp = fs::last_write_time(bak);
  const std::string db = veldar::testing::quoted(path), line = " --line 10000N --channel Z_16Hz";
  const std::string commands[] = {
      "stats " + db + " Z_16Hz",
      "readings " + db + " --line 10000N",
      "header " + db,
      "plot " + db + line + " --station 9600 --out " + veldar::testing::quoted(out + "/p.png"),
      "profile " + db + line + " --out " + veldar::testing::quoted(out + "/profile.svg"),
      "section " + db + line + " --out-dir " + veldar::testing::quoted(out),
      "workbook " + db + line + " --station 9600 --out " + veldar::testing::quoted(out + "/w.xlsx"),
      "print " + db + " --lines 10000N --channels Z_16Hz --graphs observed --pdf " +
          veldar::testing::quoted(out + "/all.pdf"),
      "output xyz " + db + " --line 10000N --channel Z_16Hz --value mean --out-dir " + veldar::testing::quoted(out),
  };
  for (const std::string& c : commands) {
    const CliResult r = cli(c);
    EXPECT_EQ(r.status, 0) << c << "\n" << r.out;
  }
  // Compared as truths: the files are binary.
  EXPECT_TRUE(read_text(path) == before);
  EXPECT_TRUE(fs::last_write_time(path) == stamp);
  EXPECT_TRUE(read_text(bak) == bak_before);
  EXPECT_TRUE(fs::last_write_time(bak) == bak_stamp);
  EXPECT_TRUE(read_text(emh) == emh_before);
  EXPECT_FALSE(fs::exists(path + "-journal"));
}

// A column is dropped directly through SQLite so that the survey needs an upgrade. A read-only
// command must still open it, and the later query can only succeed if the column was added back.
TEST_F(ReadOnlyCommands, ASurveyThatNeedsAnUpgradeIsOpenedTheFullWay) {
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &handle), SQLITE_OK);
  // The schema names the program's collation; the drop re-reads the schema but sorts nothing.
  sqlite3_create_collation(handle, "VELDAR_TEXT", SQLITE_UTF8, nullptr,
                           [](void*, int a, const void* x, int b, const void* y) {
                             // This compares the common prefix byte by byte, and on a tie the
                             // shorter string sorts first.
                             const int c = std::memcmp(x, y, static_cast<std::size_t>(std::min(a, b)));
                             return c != 0 ? c : a - b;
                           });
  ASSERT_EQ(sqlite3_exec(handle,
                         "ALTER TABLE \"Readings Data Table\" DROP COLUMN InterpolatedFrom",
                         nullptr, nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(handle);
  // The handle is closed before the CLI runs so that the CLI opens the altered file.
  sqlite3_close(handle);

  const CliResult r = cli("stats " + veldar::testing::quoted(path) + " Z_16Hz");
  EXPECT_EQ(r.status, 0) << r.out;
  const CliResult q =
      cli("query " + veldar::testing::quoted(path) +
          " \"SELECT COUNT(*) FROM [Readings Data Table] WHERE InterpolatedFrom IS NULL\"");
  EXPECT_EQ(q.status, 0) << q.out;  // the column is back: the survey was upgraded
}

// A missing file and a wrong extension must each fail with a nonzero status and print the given
// message. The message is matched as a substring because the output holds more text.
TEST_F(ReadOnlyCommands, RefusalsNameTheFile) {
  for (const auto& [args, text] : std::initializer_list<std::pair<std::string, std::string>>{
           {"stats " + veldar::testing::quoted(dir.file("missing.mdb")) + " Z_16Hz",
            "The specified database file does not exist"},
           {"header " + veldar::testing::quoted(dir.file("survey.txt")), "Database file  name extension must be MDB"},
       }) {
    const CliResult r = cli(args);
    EXPECT_NE(r.status, 0) << args;
    EXPECT_NE(r.out.find(text), std::string::npos) << args << "\n" << r.out;
  }
}

}  // namespace
}  // namespace veldar::testing
