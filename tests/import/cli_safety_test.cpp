// veldar-cli against what destroys surveys in the field: a process killed at any moment of an
// import or an opening, a second program opening a survey being written, a user who may write
// a survey but does not own it, and a survey missing a table.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/gdp_file_generator.hpp"
#include "database/engine.hpp"
#include "support/run_cli.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
namespace gdp = bench_fixture::gdp;
using Clock = std::chrono::steady_clock;
std::string q(const std::string& s) { return veldar::testing::quoted(s); }
using veldar::testing::run_cli;
using veldar::testing::TempDir;

// veldar-cli started in its own process, its output thrown away.
pid_t start_cli(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::vector<char*> argv{const_cast<char*>(VELDAR_CLI)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(VELDAR_CLI, argv.data());
    _exit(127);
  }
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// What a killed process left, read as the next program will read it (a hot journal rolled back).
struct Contents {
  std::string check;
  long long readings = 0;
  long long broken_blocks = 0;  // reading blocks without all four channels
};

Contents contents(const std::string& path) {
  Contents c;
  veldar::db::Database db = veldar::db::Database::open_read_only(path);
  c.check = db.integrity_check();
  c.readings = db.scalar("SELECT COUNT(*) FROM [Readings Data Table]").as_int();
  c.broken_blocks = db.scalar("SELECT COUNT(*) FROM (SELECT ReadingID FROM [Readings Data Table] "
                              "GROUP BY ReadingID HAVING COUNT(*) <> ?)",
                              {gdp::kChannels})
                        .as_int();
  return c;
}

class CliSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    gdp::FileParameters params;
    params.data_blocks = 1200;
    raw = gdp::ensure_gdp_file(params);
    header = gdp::ensure_header_file();
  }
  std::string new_survey(const std::string& name) {
    const std::string path = dir.file(name);
    const auto r = run_cli("create " + q(path) + " --header " + q(header));
    EXPECT_EQ(r.status, 0) << r.out;
    return path;
  }
  std::vector<std::string> import_args(const std::string& db) const {
    return {"import", db, raw, "--auto-map", "--replace", "no"};
  }
  TempDir dir;
  std::string raw;
  std::string header;
};

TEST_F(CliSafety, KilledAtAnyMomentAnImportLeavesWholeBlocksAndCompletesWhenRunAgain) {
  const std::string reference = new_survey("reference.mdb");
  const auto started = Clock::now();
  ASSERT_EQ(wait_for(start_cli(import_args(reference))), 0);
  const auto full_run = Clock::now() - started;
  const Contents whole = contents(reference);
  ASSERT_EQ(whole.check, "ok");
  ASSERT_EQ(whole.readings, 1200LL * gdp::kChannels);

  const std::string survey = new_survey("killed.mdb");
  std::mt19937 random(20261213);
  std::uniform_int_distribution<long long> moment(
      0, std::chrono::duration_cast<std::chrono::milliseconds>(full_run).count());
  // VELDAR_KILLS=50 makes the longer run done by hand before a release.
  const char* wanted = std::getenv("VELDAR_KILLS");
  const int kills = wanted != nullptr ? std::max(2, std::atoi(wanted)) : 6;
  for (int kill = 0; kill < kills; ++kill) {
    // Every third kill hits an opening alone: its backup copy, upgrade and clean-up.
    const bool opening = kill % 3 == 2;
    const pid_t pid =
        start_cli(opening ? std::vector<std::string>{"open", survey} : import_args(survey));
    std::this_thread::sleep_for(std::chrono::milliseconds(moment(random) / (opening ? 4 : 1)));
    ::kill(pid, SIGKILL);
    wait_for(pid);

    const Contents left = contents(survey);
    EXPECT_EQ(left.check, "ok") << "kill " << kill;
    EXPECT_EQ(left.broken_blocks, 0) << "kill " << kill;
    EXPECT_LE(left.readings, whole.readings) << "kill " << kill;
    const std::string backup = dir.file("killed.bak");
    if (fs::exists(backup)) EXPECT_EQ(contents(backup).check, "ok") << "kill " << kill;
  }
  // A kill that came after the last commit left nothing for the re-run to store: it then says
  // so and fails.
  const bool complete = contents(survey).readings == whole.readings;
  EXPECT_EQ(wait_for(start_cli(import_args(survey))), complete ? 1 : 0);
  const Contents done = contents(survey);
  EXPECT_EQ(done.check, "ok");
  EXPECT_EQ(done.readings, whole.readings);
  EXPECT_EQ(done.broken_blocks, 0);
}

// True once another connection has held the write lock of the file for `streak` without a break
// (the store pass of an import, not one of the short transactions of its opening).
bool writer_holds_lock(const std::string& path, std::chrono::milliseconds streak,
                       Clock::time_point give_up) {
  std::optional<Clock::time_point> since;
  while (Clock::now() < give_up) {
    bool busy = false;
    try {
      veldar::db::Database probe = veldar::db::Database::open_read_only(path);
      // A reader is never kept out by a writer's reserved lock; only BEGIN IMMEDIATE is.
      probe.close();
      sqlite3* raw = nullptr;
      if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        busy = sqlite3_exec(raw, "BEGIN IMMEDIATE; ROLLBACK;", nullptr, nullptr, nullptr) ==
               SQLITE_BUSY;
      }
      sqlite3_close(raw);
    } catch (const veldar::db::EngineError&) {
    }
    if (!busy) {
      since.reset();
    } else if (!since) {
      since = Clock::now();
    } else if (Clock::now() - *since >= streak) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(CliSafety, ASecondOpeningDuringAnImportIsRefusedAndTheImportCompletes) {
  gdp::FileParameters params;
  params.data_blocks = 4000;
  raw = gdp::ensure_gdp_file(params);
  const std::string survey = new_survey("shared.mdb");
  const pid_t import = start_cli(import_args(survey));
  ASSERT_TRUE(writer_holds_lock(survey, std::chrono::milliseconds(300),
                                Clock::now() + std::chrono::seconds(120)));
  const auto second = run_cli("open " + q(survey));
  EXPECT_EQ(second.status, 1) << second.out;
  EXPECT_NE(second.out.find("The database is in use by another program"), std::string::npos)
      << second.out;
  EXPECT_EQ(wait_for(import), 0);
  const Contents done = contents(survey);
  EXPECT_EQ(done.check, "ok");
  EXPECT_EQ(done.readings, 4000LL * gdp::kChannels);
  EXPECT_EQ(done.broken_blocks, 0);
}

// A survey whose opening fails after the file was opened: the clean-up needs a table it lacks.
std::string survey_failing_clean_up(const std::string& path, const std::string& header) {
  EXPECT_EQ(run_cli("create " + q(path) + " --header " + q(header)).status, 0);
  veldar::db::Database db = veldar::db::Database::open(path);
  db.execute("DROP TABLE [Readings Block Table]");
  return path;
}

TEST_F(CliSafety, AFailedOpeningByAUserWhoDoesNotOwnTheFileKeepsIt) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "needs root to run veldar-cli as another user";
  }
  const std::string survey = survey_failing_clean_up(dir.file("shared.mdb"), header);
  fs::permissions(dir.path(), fs::perms::all);
  fs::permissions(survey, fs::perms::owner_read | fs::perms::owner_write |
                              fs::perms::group_read | fs::perms::group_write |
                              fs::perms::others_read | fs::perms::others_write);
  const auto size = fs::file_size(survey);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto r = veldar::testing::run_command(
        "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups " +
        std::string(VELDAR_CLI) + " open " + q(survey));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(fs::file_size(survey), size);
    EXPECT_EQ(contents(survey).check, "ok");
    EXPECT_EQ(contents(dir.file("shared.bak")).check, "ok");
  }
}

TEST_F(CliSafety, ASurveyMissingATableIsAMessageNotAnAbort) {
  const std::string survey = new_survey("partial.mdb");
  {
    veldar::db::Database db = veldar::db::Database::open(survey);
    db.execute("DROP TABLE [Survey Header]");
  }
  const auto r = run_cli("open " + q(survey));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("Err.Description : "), std::string::npos) << r.out;
  EXPECT_EQ(contents(survey).check, "ok");
}

TEST_F(CliSafety, AnOpeningRepairsWhatAnImportStoppedAfterItsCommitLeftUndone) {
  const std::string survey = dir.file("stopped.mdb");
  const std::string examples = VELDAR_EXAMPLES;
  ASSERT_EQ(run_cli("create " + q(survey) + " --header " + q(examples + "/survey.emh")).status, 0);
  ASSERT_EQ(run_cli("import " + q(survey) + " " + q(examples + "/line_10000n.raw") + " --auto-map")
                .status,
            0);
  const std::string header_file = dir.file("stopped.emh");
  {
    veldar::db::Database db = veldar::db::Database::open(survey);
    // What a kill between the commit of the readings and the end-of-import steps leaves: the
    // dates of before the import, which miss its readings.
    db.execute("UPDATE [Survey Header] SET SurveyStart = '2004-07-20 00:00:00', "
               "SurveyFinish = '2004-07-21 00:00:00'");
  }
  fs::remove(header_file);
  const auto r = run_cli("open " + q(survey));
  ASSERT_EQ(r.status, 0) << r.out;
  veldar::db::Database db = veldar::db::Database::open_read_only(survey);
  // The start is widened to the day of the first reading; the finish already covers the last.
  const std::string first_day =
      db.scalar("SELECT substr(MIN(ReadingDateTime), 1, 10) FROM [Readings Block Table]").as_text();
  EXPECT_EQ(db.scalar("SELECT SurveyStart || ' ' || SurveyFinish FROM [Survey Header]").as_text(),
            first_day + " 00:00:00 2004-07-21 00:00:00");
  EXPECT_TRUE(fs::exists(header_file));
}

}  // namespace
