// The store pass of a generated PROTEM dump of 100,000 data records (one reading each, 20
// windows), against the sqlite3 shell inserting the very same 100,000 reading rows (read back
// from what our store wrote, blobs as X'..' literals, in one transaction, into a database made by
// create_database). Runs are interleaved, ours then the shell's, each import in a fresh child
// process (this program re-executed) so that its figures are its own; the medians of wall and
// CPU time are printed with their ratios, and the peak memory of the store pass at 25,000 and
// 100,000 records.
//
//   protem_import_bench [EXTENSION] [RUNS]    the whole comparison (RUNS, default 5)
//   protem_import_bench --child RECORDS DB    one import (prints its figures)
//
// The survey is examples/protem_survey.emh; its three definitions take the file's windows from
// the first records. The inputs are identified in scan order (Z_62.5, X_62.5, Z_25 with
// definitions 1, 2, 3); the year question is answered 2005; any other question is a failure.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/support/million_readings.hpp"
#include "bench/support/protem_file_generator.hpp"
#include "database/engine.hpp"
#include "database/schema.hpp"
#include "import/channel_identification.hpp"
#include "import/import_driver.hpp"
#include "survey/header_file.hpp"
#include "survey/header_store.hpp"
#include "survey/threshold_set.hpp"

namespace {

namespace pf = bench_fixture::protem;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "protem_import_bench: %s\n", what.c_str());
  std::exit(3);
}

std::string examples_folder() {
  return (std::filesystem::path(__FILE__).parent_path().parent_path() / "examples").string();
}

class NoQuestions : public veldar::Interaction {
 public:
  void message(const std::string& t, const std::string&) override {
    if (t == "Finished importing data") {
      finished = true;
      return;
    }
    fail("unexpected message: " + t);
  }
  veldar::Answer ask_yes_no(const std::string& t, const std::string&) override {
    fail("unexpected question: " + t);
  }
  veldar::Answer ask_yes_no_cancel(const std::string& t, const std::string&) override {
    fail("unexpected question: " + t);
  }
  std::optional<std::string> input_box(const std::string& t, const std::string&,
                                       const std::string&) override {
    if (t == "Enter year readings were taken") return std::string("2005");
    fail("unexpected input box: " + t);
  }
  std::optional<std::string> choose_open_file(const veldar::FileChoice& c) override {
    fail("unexpected file dialog: " + c.title);
  }
  std::optional<std::string> choose_save_file(const veldar::FileChoice& c) override {
    fail("unexpected file dialog: " + c.title);
  }
  void progress(const std::string&, double) override {}
  void log_line(const std::string&) override { ++log_lines; }
  bool cancel_requested() override { return false; }
  void busy(bool) override {}

  bool finished = false;
  long log_lines = 0;
};

void remove_database(const std::string& path) {
  std::filesystem::remove(path);
  std::filesystem::remove(path + "-journal");
  std::filesystem::remove(path + ".sql");
}

void prepare_database(const std::string& path, veldar::survey::SurveyHeader& header) {
  using namespace veldar;
  remove_database(path);
  bench_fixture::Quiet quiet;
  if (!db::create_database(path, quiet).ok) fail("create_database failed for " + path);
  std::string header_path;
  NoQuestions ui;
  if (survey::read_header_file(examples_folder() + "/protem_survey.emh", header, header_path, ui) !=
      0) {
    fail("the survey header file was not read");
  }
  db::Database db = db::Database::open(path);
  survey::HeaderFlags flags;
  bool changes_pending = false;
  survey::store_header(db, header, flags, "Station", changes_pending);
  survey::store_thresholds(db, header.thresholds);
}

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

long vm_hwm_kb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// One import in this process: prints "READINGS WALL CPU STORE_HWM_KB LOG_LINES".
int run_child(long records, const std::string& db_path) {
  using namespace veldar;
  pf::FileParameters params;
  params.readings = records;
  const std::string file = pf::ensure_protem_file(params);
  survey::SurveyHeader header;
  prepare_database(db_path, header);
  db::Database db = db::Database::open(db_path);
  survey::HeaderFlags flags;
  survey::load_header(db, header, flags);

  NoQuestions ui;
  import::ChangePolicies policies;
  import::ImportSettings settings;
  settings.survey = &header;
  import::ImportDriver driver(ui, policies, settings);
  if (driver.select_file(file) != 0) fail("the scan pass failed: " + driver.fatal_text());
  const auto& inputs = driver.import_state().inputs;
  if (inputs.size() != 3) {
    fail("the scan found " + std::to_string(inputs.size()) + " input channels, not 3");
  }
  import::TranslationTable form(inputs, header.channels, policies, ui);
  if (!form.load()) fail("the identification form did not load");
  while (form.next_enabled()) form.next();
  while (form.previous_enabled()) form.previous();
  for (int k = 0; k < 3; ++k) {
    form.choose(k + 1);
    if (form.next_enabled()) form.next();
  }
  if (!form.done()) fail("the identification form was not accepted");

  { std::ofstream("/proc/self/clear_refs") << "5"; }  // the peak from here on is the store's
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = cpu_seconds();
  const int result =
      driver.store(file, db, header, form.channel_map(), import::fixed_line_info(db, ui, {}));
  const double cpu = cpu_seconds() - c0;
  const double wall = bench_fixture::seconds_since(t0);
  const long hwm = vm_hwm_kb();
  if (result != 0 || !ui.finished) fail("the store pass failed: " + driver.fatal_text());
  const long long readings = db.scalar("SELECT COUNT(*) FROM [Readings Data Table]").as_int();
  std::printf("%lld %.4f %.4f %ld %ld\n", readings, wall, cpu, hwm, ui.log_lines);
  return 0;
}

struct Figures {
  long long readings = 0;
  double wall = 0;
  double cpu = 0;
  long store_hwm_kb = 0;
  long log_lines = 0;
};

Figures import_in_child(long records, const std::string& db_path) {
  int out[2];
  if (pipe(out) != 0) fail("pipe failed");
  const std::string count = std::to_string(records);
  const pid_t pid = fork();
  if (pid < 0) fail("fork failed");
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    char* args[] = {const_cast<char*>("protem_import_bench"), const_cast<char*>("--child"),
                    const_cast<char*>(count.c_str()), const_cast<char*>(db_path.c_str()), nullptr};
    execv("/proc/self/exe", args);
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[256];
  ssize_t n = 0;
  while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fail("the import of " + count + " records failed in its child process");
  }
  Figures f;
  if (std::sscanf(text.c_str(), "%lld %lf %lf %ld %ld", &f.readings, &f.wall, &f.cpu,
                  &f.store_hwm_kb, &f.log_lines) != 5) {
    fail("unexpected output of the child process: " + text);
  }
  return f;
}

// The reading rows of `db_path` as INSERT statements with every value quoted by SQLite itself.
std::vector<std::string> reading_inserts(const std::string& db_path) {
  static const char* const kColumns[] = {"HeaderID",
                                         "ReadingID",
                                         "BlockNumber",
                                         "RawChannel",
                                         "FieldMask",
                                         "Mask_A",
                                         "Mask_B",
                                         "Mask_U",
                                         "Mask_UA",
                                         "Mask_UB",
                                         "ReadingDateTime",
                                         "SurveyLine",
                                         "TransmitterCurrent",
                                         "NumberCycles",
                                         "ReadingVoltage",
                                         "ReadingFrequency",
                                         "ReadingDataType",
                                         "Gain",
                                         "Station",
                                         "TxID",
                                         "RxID",
                                         "Attenuator",
                                         "Filter",
                                         "SoftwareVersion",
                                         "SelfPotential",
                                         "ContactResistance",
                                         "DataMultiplier",
                                         "DataBinary",
                                         "ID"};
  std::string names;
  std::string quoted;
  for (const char* c : kColumns) {
    names += names.empty() ? "" : ", ";
    names += c;
    quoted += quoted.empty() ? "" : " || ', ' || ";
    quoted += std::string("quote(") + c + ")";
  }
  const std::string select = "SELECT " + quoted + " FROM \"Readings Data Table\" ORDER BY ID";
  const std::string prefix = "INSERT INTO \"Readings Data Table\" (" + names + ") VALUES (";
  sqlite3* db = nullptr;
  bench_fixture::check(sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db);
  veldar::db::register_dialect_functions(db);
  sqlite3_stmt* st = nullptr;
  bench_fixture::check(sqlite3_prepare_v2(db, select.c_str(), -1, &st, nullptr), db);
  std::vector<std::string> out;
  while (sqlite3_step(st) == SQLITE_ROW) {
    out.push_back(prefix + reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) + ")");
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// The shell's run: wall time and the CPU time of the shell process (its children's rusage).
Figures shell_run(const std::string& db_path, const std::vector<std::string>& statements,
                  const std::string& extension) {
  remove_database(db_path);
  {
    bench_fixture::Quiet quiet;
    if (!veldar::db::create_database(db_path, quiet).ok) fail("create_database failed");
  }
  rusage before{};
  getrusage(RUSAGE_CHILDREN, &before);
  Figures f;
  f.wall = bench_fixture::time_shell(db_path, statements, extension);
  if (f.wall < 0) fail("the sqlite3 shell failed on the reading rows");
  rusage after{};
  getrusage(RUSAGE_CHILDREN, &after);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  f.cpu = seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_utime) -
          seconds(before.ru_stime);
  veldar::db::Database check = veldar::db::Database::open(db_path);
  f.readings = check.scalar("SELECT COUNT(*) FROM [Readings Data Table]").as_int();
  return f;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

std::string bench_path(const std::string& name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
    return run_child(std::atol(argv[2]), argv[3]);
  }
  const std::string extension = argc > 1 ? argv[1] : VELDAR_SQLITE_EXTENSION;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

  for (const long records : {25000L, 100000L}) {
    pf::FileParameters params;
    params.readings = records;
    const bool had = std::filesystem::exists(pf::file_path(params));
    const auto t0 = std::chrono::steady_clock::now();
    const std::string path = pf::ensure_protem_file(params);
    if (!had) {
      std::printf("generated %s in %.1f s (%.0f MB)\n", path.c_str(),
                  bench_fixture::seconds_since(t0),
                  static_cast<double>(std::filesystem::file_size(path)) / 1e6);
    }
  }

  // The peak memory of the store pass at a quarter of the size, for comparison.
  const std::string small_db = bench_path("protem-import-small.mdb");
  const Figures small = import_in_child(25000, small_db);
  remove_database(small_db);

  const std::string ours_db = bench_path("protem-import-ours.mdb");
  const std::string shell_db = bench_path("protem-import-shell.mdb");
  std::vector<std::string> statements;
  std::vector<double> ours_wall, ours_cpu, shell_wall, shell_cpu;
  Figures ours;
  Figures shell;
  for (int run = 0; run < runs; ++run) {
    ours = import_in_child(100000, ours_db);
    if (ours.readings != 100000) {
      fail("the store pass wrote " + std::to_string(ours.readings) + " readings, not 100000");
    }
    if (statements.empty()) {
      statements = {"PRAGMA synchronous = NORMAL", "BEGIN"};
      std::vector<std::string> rows = reading_inserts(ours_db);
      statements.insert(statements.end(), std::make_move_iterator(rows.begin()),
                        std::make_move_iterator(rows.end()));
      statements.push_back("COMMIT");
    }
    remove_database(ours_db);
    shell = shell_run(shell_db, statements, extension);
    remove_database(shell_db);
    ours_wall.push_back(ours.wall);
    ours_cpu.push_back(ours.cpu);
    shell_wall.push_back(shell.wall);
    shell_cpu.push_back(shell.cpu);
    std::printf("run %d: ours %.2f s (CPU %.2f s), shell %.2f s (CPU %.2f s)\n", run + 1, ours.wall,
                ours.cpu, shell.wall, shell.cpu);
  }
  const double ow = median(ours_wall), oc = median(ours_cpu);
  const double sw = median(shell_wall), sc = median(shell_cpu);
  std::printf("medians of %d interleaved runs, 100,000 records:\n", runs);
  std::printf("store pass (%lld readings, %ld log lines): %.2f s wall, %.2f s CPU\n", ours.readings,
              ours.log_lines, ow, oc);
  std::printf("sqlite3 shell, the same %lld reading rows:   %.2f s wall, %.2f s CPU\n",
              shell.readings, sw, sc);
  std::printf("ratio ours / shell: %.2f wall, %.2f CPU (target at most 2)\n", ow / sw, oc / sc);
  std::printf("peak RSS of the store pass (VmHWM), 25,000 records:  %6.1f MB\n",
              small.store_hwm_kb / 1024.0);
  std::printf("peak RSS of the store pass (VmHWM), 100,000 records: %6.1f MB\n",
              ours.store_hwm_kb / 1024.0);
  return 0;
}
