#pragma once
// What the import benchmarks share: an import with no one to answer questions, run in a fresh
// child process (the benchmark re-executed with --child) so that its time and peak memory are its
// own; the reading rows it stored handed to the sqlite3 shell as INSERT statements; and the
// interleaved runs of both with their medians.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/million_readings.hpp"
#include "database/engine.hpp"
#include "database/schema.hpp"
#include "import/channel_identification.hpp"
#include "import/import_driver.hpp"
#include "survey/header_file.hpp"
#include "survey/header_store.hpp"
#include "survey/threshold_set.hpp"

namespace bench_fixture::import_bench {

// The benchmark's name: the prefix of its failure messages and the argv[0] of its children.
inline const char* program = "import_bench";

[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", program, what.c_str());
  std::exit(3);
}

// Answers nothing but `year` (when set) to the year question: the import must get through
// without a question. The closing message of a successful store pass is the only message
// expected.
class NoQuestions : public veldar::Interaction {
 public:
  NoQuestions() = default;
  explicit NoQuestions(std::optional<std::string> year) : year_(std::move(year)) {}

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
    if (year_ && t == "Enter year readings were taken") return year_;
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

 private:
  std::optional<std::string> year_;
};

inline std::string examples_folder() {
  return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "examples")
      .string();
}

inline std::string temp_path(const std::string& name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

inline void remove_database(const std::string& path) {
  std::filesystem::remove(path);
  std::filesystem::remove(path + "-journal");
  std::filesystem::remove(path + ".sql");
}

// A new survey database as the program makes one from `header_file`: the header and its
// threshold set stored; `header` is what was read.
inline void prepare_database(const std::string& path, const std::string& header_file,
                             veldar::survey::SurveyHeader& header) {
  using namespace veldar;
  remove_database(path);
  Quiet quiet;
  if (!db::create_database(path, quiet).ok) fail("create_database failed for " + path);
  std::string header_path;
  NoQuestions ui;
  if (survey::read_header_file(header_file, header, header_path, ui) != 0) {
    fail("the survey header file was not read");
  }
  db::Database db = db::Database::open(path);
  survey::HeaderFlags flags;
  bool changes_pending = false;
  survey::store_header(db, header, flags, "Station", changes_pending);
  survey::store_thresholds(db, header.thresholds);
}

// Generates a data file unless it is there already, saying how long that took.
inline std::string generated_file(const std::string& expected_path,
                                  const std::function<std::string()>& ensure) {
  const bool had = std::filesystem::exists(expected_path);
  const auto t0 = std::chrono::steady_clock::now();
  const std::string path = ensure();
  if (!had) {
    std::printf("generated %s in %.1f s (%.0f MB)\n", path.c_str(), seconds_since(t0),
                static_cast<double>(std::filesystem::file_size(path)) / 1e6);
  }
  return path;
}

inline double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline long vm_hwm_kb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// Resets this process's peak resident size (VmHWM) to its current size.
inline void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The child's part once its database is ready and `driver` holds its settings: the scan pass,
// the `inputs` input channels identified in scan order with definitions 1, 2, ..., and the store
// pass timed. Prints "READINGS WALL CPU STORE_HWM_KB LOG_LINES" for import_in_child.
inline int scan_identify_store(veldar::import::ImportDriver& driver, const std::string& file,
                               veldar::db::Database& db, veldar::survey::SurveyHeader& header,
                               veldar::import::ChangePolicies& policies, NoQuestions& ui,
                               int inputs) {
  using namespace veldar;
  if (driver.select_file(file) != 0) fail("the scan pass failed: " + driver.fatal_text());
  const auto& found = driver.import_state().inputs;
  if (found.size() != static_cast<std::size_t>(inputs)) {
    fail("the scan found " + std::to_string(found.size()) + " input channels, not " +
         std::to_string(inputs));
  }
  import::TranslationTable form(found, header.channels, policies, ui);
  if (!form.load()) fail("the identification form did not load");
  while (form.next_enabled()) form.next();
  while (form.previous_enabled()) form.previous();
  for (int k = 0; k < inputs; ++k) {
    form.choose(k + 1);
    if (form.next_enabled()) form.next();
  }
  if (!form.done()) fail("the identification form was not accepted");

  reset_peak_memory();  // the peak from here on is the store pass's
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = cpu_seconds();
  const int result =
      driver.store(file, db, header, form.channel_map(), import::fixed_line_info(db, ui, {}));
  const double cpu = cpu_seconds() - c0;
  const double wall = seconds_since(t0);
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
  long store_hwm_kb = 0;  // VmHWM of the store pass alone
  long log_lines = 0;
  long maxrss_kb = 0;     // ru_maxrss of the whole child (setup, scan and store)
};

// Runs this program again as `program --child ARGS...` and reads the figures it prints; `what`
// names the import in the failure message.
inline Figures import_in_child(const std::vector<std::string>& args, const std::string& what) {
  int out[2];
  if (pipe(out) != 0) fail("pipe failed");
  // The child starts from this process's current size, not its peak.
  reset_peak_memory();
  const pid_t pid = fork();
  if (pid < 0) fail("fork failed");
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv = {const_cast<char*>(program), const_cast<char*>("--child")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[256];
  ssize_t n = 0;
  while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fail("the import of " + what + " failed in its child process");
  }
  Figures f;
  if (std::sscanf(text.c_str(), "%lld %lf %lf %ld %ld", &f.readings, &f.wall, &f.cpu,
                  &f.store_hwm_kb, &f.log_lines) != 5) {
    fail("unexpected output of the child process: " + text);
  }
  f.maxrss_kb = usage.ru_maxrss;
  return f;
}

// The reading rows of `db_path` as INSERT statements with every value quoted by SQLite itself
// (blobs as X'..', reals exactly), in ID order, in one transaction.
inline std::vector<std::string> shell_statements(const std::string& db_path) {
  static const char* const kColumns[] = {
      "HeaderID", "ReadingID", "BlockNumber", "RawChannel", "FieldMask", "Mask_A", "Mask_B",
      "Mask_U", "Mask_UA", "Mask_UB", "ReadingDateTime", "SurveyLine", "TransmitterCurrent",
      "NumberCycles", "ReadingVoltage", "ReadingFrequency", "ReadingDataType", "Gain", "Station",
      "TxID", "RxID", "Attenuator", "Filter", "SoftwareVersion", "SelfPotential",
      "ContactResistance", "DataMultiplier", "DataBinary", "ID"};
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
  check(sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db);
  veldar::db::register_dialect_functions(db);
  sqlite3_stmt* st = nullptr;
  check(sqlite3_prepare_v2(db, select.c_str(), -1, &st, nullptr), db);
  std::vector<std::string> out = {"PRAGMA synchronous = NORMAL", "BEGIN"};
  while (sqlite3_step(st) == SQLITE_ROW) {
    out.push_back(prefix + reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) + ")");
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  out.push_back("COMMIT");
  return out;
}

// The shell's run into a new database at `db_path`: wall time, the CPU time of the shell process
// (its children's rusage) and the reading rows it left.
inline Figures shell_run(const std::string& db_path, const std::vector<std::string>& statements,
                         const std::string& extension) {
  remove_database(db_path);
  {
    Quiet quiet;
    if (!veldar::db::create_database(db_path, quiet).ok) fail("create_database failed");
  }
  rusage before{};
  getrusage(RUSAGE_CHILDREN, &before);
  Figures f;
  f.wall = time_shell(db_path, statements, extension);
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

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// The last run of each side, and the medians over all runs.
struct Comparison {
  int runs = 0;
  Figures ours;
  Figures shell;
  double ours_wall = 0, ours_cpu = 0, shell_wall = 0, shell_cpu = 0;
};

// `runs` interleaved runs of `import_ours` (which stores into `ours_db` in a child and must
// leave `readings` reading rows) and of the shell inserting the rows of the first run; each run
// is printed as it ends, after `label`.
inline Comparison compare_interleaved(int runs, long long readings, const std::string& ours_db,
                                      const std::string& shell_db, const std::string& extension,
                                      const std::function<Figures()>& import_ours,
                                      const std::string& label) {
  std::vector<std::string> statements;
  std::vector<double> ours_wall, ours_cpu, shell_wall, shell_cpu;
  Comparison c;
  c.runs = runs;
  for (int run = 0; run < runs; ++run) {
    c.ours = import_ours();
    if (c.ours.readings != readings) {
      fail("the store pass wrote " + std::to_string(c.ours.readings) + " readings, not " +
           std::to_string(readings));
    }
    if (statements.empty()) statements = shell_statements(ours_db);
    remove_database(ours_db);
    c.shell = shell_run(shell_db, statements, extension);
    remove_database(shell_db);
    ours_wall.push_back(c.ours.wall);
    ours_cpu.push_back(c.ours.cpu);
    shell_wall.push_back(c.shell.wall);
    shell_cpu.push_back(c.shell.cpu);
    std::printf("%srun %d: ours %.2f s (CPU %.2f s), shell %.2f s (CPU %.2f s)\n", label.c_str(),
                run + 1, c.ours.wall, c.ours.cpu, c.shell.wall, c.shell.cpu);
  }
  c.ours_wall = median(ours_wall);
  c.ours_cpu = median(ours_cpu);
  c.shell_wall = median(shell_wall);
  c.shell_cpu = median(shell_cpu);
  return c;
}

// The medians of `c` and the peak memory of the store pass at `small` and at the compared size,
// after `title` ("" or "NAME, "); `unit` names what the file holds ("records", "readings").
inline void print_summary(const std::string& title, const Comparison& c, const Figures& small,
                          const char* unit) {
  std::printf("%smedians of %d interleaved runs, 100,000 %s:\n", title.c_str(), c.runs, unit);
  std::printf("store pass (%lld readings, %ld log lines): %.2f s wall, %.2f s CPU\n",
              c.ours.readings, c.ours.log_lines, c.ours_wall, c.ours_cpu);
  std::printf("sqlite3 shell, the same %lld reading rows:   %.2f s wall, %.2f s CPU\n",
              c.shell.readings, c.shell_wall, c.shell_cpu);
  std::printf("ratio ours / shell: %.2f wall, %.2f CPU (target at most 2)\n",
              c.ours_wall / c.shell_wall, c.ours_cpu / c.shell_cpu);
  std::printf("peak RSS of the store pass (VmHWM), 25,000 %s:  %6.1f MB\n", unit,
              small.store_hwm_kb / 1024.0);
  std::printf("peak RSS of the store pass (VmHWM), 100,000 %s: %6.1f MB\n", unit,
              c.ours.store_hwm_kb / 1024.0);
}

}  // namespace bench_fixture::import_bench
