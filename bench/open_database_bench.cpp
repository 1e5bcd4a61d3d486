// Opening a survey of 400,000 readings as the program does: `veldar-cli open FILE` run as a child
// process (the backup copy, the upgrade, the clean-up with its hooks, the station rebuild and the
// re-application of thresholds, as SurveySession::open runs them), against the sqlite3 shell
// taking a `.backup` of the file and scanning the readings table once, on identical copies.
// Runs are interleaved, ours then the shell's; medians of wall and CPU time (the children's).
// Then the start of commands that only read the survey (`veldar-cli header` and `stats`), timed
// the same way.
//
//   open_database_bench [EXTENSION] [RUNS] [LINES]   (RUNS, default 5; LINES of 50,000 readings
//                                                    each, default 8)
//
// The survey is the benchmark fixture (million_readings.hpp) with the default threshold set
// stored and applied once, as the program leaves a survey after its first open.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/bench_timing.hpp"
#include "bench/support/million_readings.hpp"
#include "database/lifecycle.hpp"
#include "survey/threshold_set.hpp"

namespace {

using namespace bench_fixture;
using namespace bench_timing;
namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "open_database_bench: %s\n", what.c_str());
  std::exit(3);
}

// The survey as the program leaves it: the default thresholds stored and applied.
std::string survey_master(int lines) {
  const std::string path = (fs::path(master_database(lines)).parent_path() /
                            ("open-survey-" + std::to_string(lines) + "-lines.mdb"))
                               .string();
  if (fs::exists(path)) return path;
  const std::string partial = path + ".partial";
  fs::copy_file(master_database(lines), partial, fs::copy_options::overwrite_existing);
  {
    veldar::db::Database db = veldar::db::Database::open(partial);
    veldar::survey::ThresholdSet set = veldar::survey::default_threshold_set();
    veldar::survey::store_thresholds(db, set);
    Quiet ui;
    if (!veldar::survey::apply_thresholds(db, set, "Station", ui)) fail("thresholds failed");
  }
  fs::rename(partial, path);
  return path;
}

// The survey and what opening it leaves beside it (the backup copy, the header file).
void remove_survey(const std::string& path) {
  for (const char* tail : {"", "-journal", ".sql"}) fs::remove(path + tail);
  fs::remove(veldar::db::backup_path(path));
  fs::remove(fs::path(path).replace_extension(".emh"));
}

// Runs veldar-cli with `args`, its output thrown away; wall and CPU time (its rusage).
std::pair<double, double> run_cli(const std::vector<std::string>& args) {
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = cpu_children();
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0) fail("fork failed");
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::vector<char*> argv = {const_cast<char*>(VELDAR_CLI)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(VELDAR_CLI, argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fail("veldar-cli " + args.front() + " failed");
  }
  return {since(t0), cpu_children() - c0};
}

}  // namespace

int main(int argc, char** argv) {
  const std::string extension = argc > 1 && *argv[1] != 0 ? argv[1] : VELDAR_SQLITE_EXTENSION;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const int lines = argc > 3 ? std::max(1, std::atoi(argv[3])) : 8;
  const std::string master = survey_master(lines);
  long long readings = 0;
  {
    veldar::db::Database db = veldar::db::Database::open(master);
    readings = db.scalar("SELECT COUNT(*) FROM [Readings Data Table]").as_int();
  }
  const std::string shell_script =
      durability_pragmas("DEFAULT") + ".backup '" +
      veldar::db::backup_path((fs::path(master).parent_path() / "open-shell.mdb").string()) +
      "'\nSELECT COUNT(*), SUM(length(DataBinary)), "
      "SUM(TransmitterCurrent) FROM \"Readings Data Table\";\n";
  Series ours, shell;
  for (int run = 0; run < runs; ++run) {
    const std::string a = warm_copy(master, "open-ours.mdb");
    const auto [w, c] = run_cli({"open", a});
    ours.add(w, c);
    if (!fs::exists(veldar::db::backup_path(a))) fail("veldar-cli open left no backup copy");
    remove_survey(a);
    const std::string b = warm_copy(master, "open-shell.mdb");
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = cpu_children();
    if (time_shell_script(b, shell_script, extension) < 0) fail("the sqlite3 shell failed");
    shell.add(since(t0), cpu_children() - c0);
    remove_survey(b);
    std::printf(
        "run %d: veldar-cli open %.2f s (CPU %.2f s), shell .backup and scan %.2f s "
        "(CPU %.2f s)\n",
        run + 1, w, c, shell.wall.back(), shell.cpu.back());
    std::fflush(stdout);
  }
  // Commands that only read: the survey is opened once by the program beforehand, as a user's
  // survey would have been.
  const std::string r = warm_copy(master, "open-read.mdb");
  run_cli({"open", r});
  Series header, stats;
  for (int run = 0; run < runs; ++run) {
    const auto [hw, hc] = run_cli({"header", r});
    header.add(hw, hc);
    const auto [sw, sc] = run_cli({"stats", r, "Ch1"});
    stats.add(sw, sc);
  }
  remove_survey(r);

  std::printf("survey: %lld readings, %.0f MB\n", readings,
              static_cast<double>(fs::file_size(master)) / 1e6);
  print_durability("ours (the program's connection)", "DEFAULT");
  print_durability("sqlite3 shell", "DEFAULT");
  std::printf("medians of %d interleaved runs:\n", runs);
  std::printf(
      "  veldar-cli open (backup, upgrade, clean-up, stations, thresholds): %.2f s wall, "
      "%.2f s CPU\n",
      ours.wall_median(), ours.cpu_median());
  std::printf(
      "  sqlite3 shell, .backup of the file and one scan of the readings:  %.2f s wall, "
      "%.2f s CPU\n",
      shell.wall_median(), shell.cpu_median());
  print_ratio("  open / shell", ours, shell, 1.5);
  std::printf("commands that only read, medians of %d runs:\n", runs);
  std::printf("  veldar-cli header:    %.3f s wall, %.3f s CPU\n", header.wall_median(),
              header.cpu_median());
  print_target("  header start, wall (s)", header.wall_median(), 0.100);
  std::printf(
      "  veldar-cli stats Ch1: %.3f s wall, %.3f s CPU (the statistics of 100,000 "
      "readings included)\n",
      stats.wall_median(), stats.cpu_median());
  return 0;
}
