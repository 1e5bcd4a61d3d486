#pragma once
// What the import benchmarks share: an import with no one to answer questions, run in a fresh
// child process (the benchmark re-executed with --child) so that its time and peak memory are its
// own; the reading rows it stored handed to the sqlite3 shell's .import as CSV; and the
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

#include "bench/support/bench_timing.hpp"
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
// passes timed together, as a user waits for them (the scan pass also alone). Prints
// "READINGS WALL CPU STORE_HWM_KB LOG_LINES SCAN_WALL SCAN_CPU" for import_in_child.
inline int scan_identify_store(veldar::import::ImportDriver& driver, const std::string& file,
                               veldar::db::Database& db, veldar::survey::SurveyHeader& header,
                               veldar::import::ChangePolicies& policies, NoQuestions& ui,
                               int inputs) {
  using namespace veldar;
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = bench_timing::cpu_self();
  if (driver.select_file(file) != 0) fail("the scan pass failed: " + driver.fatal_text());
  const double scan_wall = bench_timing::since(t0);
  const double scan_cpu = bench_timing::cpu_self() - c0;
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
  const int result =
      driver.store(file, db, header, form.channel_map(), import::fixed_line_info(db, ui, {}));
  const double cpu = bench_timing::cpu_self() - c0;
  const double wall = bench_timing::since(t0);
  const long hwm = vm_hwm_kb();
  if (result != 0 || !ui.finished) fail("the store pass failed: " + driver.fatal_text());
  const long long readings = db.scalar("SELECT COUNT(*) FROM [Readings Data Table]").as_int();
  std::printf("%lld %.4f %.4f %ld %ld %.4f %.4f\n", readings, wall, cpu, hwm, ui.log_lines,
              scan_wall, scan_cpu);
  return 0;
}

struct Figures {
  long long readings = 0;
  double wall = 0;
  double cpu = 0;
  long store_hwm_kb = 0;  // VmHWM of the store pass alone
  long log_lines = 0;
  long maxrss_kb = 0;    // ru_maxrss of the whole child (setup, scan and store)
  double scan_wall = 0;  // the scan pass alone (part of wall and cpu)
  double scan_cpu = 0;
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
  if (std::sscanf(text.c_str(), "%lld %lf %lf %ld %ld %lf %lf", &f.readings, &f.wall, &f.cpu,
                  &f.store_hwm_kb, &f.log_lines, &f.scan_wall, &f.scan_cpu) != 7) {
    fail("unexpected output of the child process: " + text);
  }
  f.maxrss_kb = usage.ru_maxrss;
  return f;
}

// The shell's job: the reading rows our store wrote, as a CSV file the shell's .import reads (the
// blob as hex, a NULL as an empty field), and the script that loads them: .import into a staging
// table in memory, then one INSERT ... SELECT into [Readings Data Table] turning the hex back
// into bytes, all in one transaction under the same durability settings as ours. This was the
// fastest of the forms tried (INSERT statements with X'..' literals took several times as long).
struct ShellLoad {
  std::string csv;
  std::string script;
  long long rows = 0;
};

inline ShellLoad shell_load(const std::string& db_path) {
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
  constexpr int kCount = static_cast<int>(std::size(kColumns));
  ShellLoad load;
  load.csv = db_path + ".csv";
  std::string names;
  for (const char* c : kColumns) names += std::string(names.empty() ? "" : ", ") + c;
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db);
  veldar::db::register_dialect_functions(db);
  sqlite3_stmt* st = nullptr;
  check(sqlite3_prepare_v2(
            db, ("SELECT " + names + " FROM \"Readings Data Table\" ORDER BY ID").c_str(), -1, &st,
            nullptr),
        db);
  std::FILE* out = std::fopen(load.csv.c_str(), "wb");
  if (out == nullptr) fail("cannot write " + load.csv);
  bool has_null[kCount] = {};
  bool is_blob[kCount] = {};
  static const char kHex[] = "0123456789abcdef";
  std::string line;
  while (sqlite3_step(st) == SQLITE_ROW) {
    line.clear();
    for (int i = 0; i < kCount; ++i) {
      if (i > 0) line += ',';
      switch (sqlite3_column_type(st, i)) {
        case SQLITE_NULL:
          has_null[i] = true;
          break;
        case SQLITE_INTEGER:
          line += std::to_string(sqlite3_column_int64(st, i));
          break;
        case SQLITE_FLOAT: {
          char buf[32];
          std::snprintf(buf, sizeof buf, "%.17g", sqlite3_column_double(st, i));
          line += buf;
          break;
        }
        case SQLITE_BLOB: {
          is_blob[i] = true;
          const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(st, i));
          for (int k = 0; k < sqlite3_column_bytes(st, i); ++k) {
            line += kHex[b[k] >> 4];
            line += kHex[b[k] & 15];
          }
          break;
        }
        default: {
          const std::string t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
          if (t.empty() || t.find_first_of(",\"\r\n") != std::string::npos) {
            has_null[i] = has_null[i] || t.empty();
            line += '"';
            for (char ch : t) line += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            line += '"';
          } else {
            line += t;
          }
        }
      }
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out);
    ++load.rows;
  }
  std::fclose(out);
  sqlite3_finalize(st);
  sqlite3_close(db);
  std::string staging;
  std::string select;
  for (int i = 0; i < kCount; ++i) {
    const std::string c = std::string("c") + std::to_string(i);
    staging += (i ? ", " : "") + c;
    std::string e = has_null[i] ? "NULLIF(" + c + ", '')" : c;
    if (is_blob[i]) e = "unhex(" + e + ")";
    select += (i ? ", " : "") + e;
  }
  load.script = bench_timing::durability_pragmas() + ".load " + BENCH_UNHEX_EXTENSION +
                " sqlite3_unhex_init\nBEGIN;\nCREATE TEMP TABLE staging (" + staging +
                ");\n.import --csv --schema temp " + load.csv +
                " staging\nINSERT INTO \"Readings Data Table\" (" + names + ") SELECT " + select +
                " FROM temp.staging;\nCOMMIT;\n";
  return load;
}

// Whether the reading rows of two databases are the same, value for value.
inline bool same_reading_rows(const std::string& a, const std::string& b) {
  veldar::db::Database db = veldar::db::Database::open(a);
  db.execute("ATTACH DATABASE ? AS other", {b});
  const auto differing = [&](const char* x, const char* y) {
    return db
        .scalar(std::string("SELECT COUNT(*) FROM (SELECT * FROM ") + x +
                ".[Readings Data Table] EXCEPT SELECT * FROM " + y + ".[Readings Data Table])")
        .as_int();
  };
  const bool same = differing("main", "other") == 0 && differing("other", "main") == 0;
  db.execute("DETACH DATABASE other");
  return same;
}

// The shell's run into a new database at `db_path`: wall time, the CPU time of the shell process
// (its children's rusage) and the reading rows it left.
inline Figures shell_run(const std::string& db_path, const ShellLoad& load,
                         const std::string& extension) {
  remove_database(db_path);
  {
    Quiet quiet;
    if (!veldar::db::create_database(db_path, quiet).ok) fail("create_database failed");
  }
  const double c0 = bench_timing::cpu_children();
  Figures f;
  f.wall = time_shell_script(db_path, load.script, extension);
  if (f.wall < 0) fail("the sqlite3 shell failed on the reading rows");
  f.cpu = bench_timing::cpu_children() - c0;
  veldar::db::Database check = veldar::db::Database::open(db_path);
  f.readings = check.scalar("SELECT COUNT(*) FROM [Readings Data Table]").as_int();
  return f;
}

// The last run of each side, and the medians over all runs.
struct Comparison {
  int runs = 0;
  Figures ours;
  Figures shell;
  bool same_rows = false;
  bench_timing::Series ours_series, shell_series, scan_series;
};

// `runs` interleaved runs of `import_ours` (which stores into `ours_db` in a child and must
// leave `readings` reading rows) and of the shell loading the rows of the first run (checked
// equal to ours); each run is printed as it ends, after `label`.
inline Comparison compare_interleaved(int runs, long long readings, const std::string& ours_db,
                                      const std::string& shell_db, const std::string& extension,
                                      const std::function<Figures()>& import_ours,
                                      const std::string& label) {
  std::optional<ShellLoad> load;
  Comparison c;
  c.runs = runs;
  for (int run = 0; run < runs; ++run) {
    c.ours = import_ours();
    if (c.ours.readings != readings) {
      fail("the import wrote " + std::to_string(c.ours.readings) + " readings, not " +
           std::to_string(readings));
    }
    if (!load) load = shell_load(ours_db);
    c.shell = shell_run(shell_db, *load, extension);
    if (run == 0) c.same_rows = same_reading_rows(ours_db, shell_db);
    remove_database(ours_db);
    remove_database(shell_db);
    c.ours_series.add(c.ours.wall, c.ours.cpu);
    c.scan_series.add(c.ours.scan_wall, c.ours.scan_cpu);
    c.shell_series.add(c.shell.wall, c.shell.cpu);
    std::printf("%srun %d: ours %.2f s (CPU %.2f s), shell %.2f s (CPU %.2f s)\n", label.c_str(),
                run + 1, c.ours.wall, c.ours.cpu, c.shell.wall, c.shell.cpu);
    std::fflush(stdout);
  }
  if (load) std::filesystem::remove(load->csv);
  return c;
}

// The medians of `c` after `title` ("" or "NAME, "); `unit` names what the file holds
// ("records", "readings"), `file_bytes` is the size of the compared file, for the scan's rate.
inline void print_summary(const std::string& title, const Comparison& c, const char* unit,
                          double file_bytes) {
  using namespace bench_timing;
  std::printf("%smedians of %d interleaved runs, 100,000 %s:\n", title.c_str(), c.runs, unit);
  print_durability("  both sides");
  std::printf(
      "  ours, scan and store passes (%lld readings, %ld log lines): %.2f s wall, %.2f s "
      "CPU\n",
      c.ours.readings, c.ours.log_lines, c.ours_series.wall_median(), c.ours_series.cpu_median());
  std::printf("    of which the scan pass: %.2f s wall, %.2f s CPU, %.0f MB/s of file by CPU\n",
              c.scan_series.wall_median(), c.scan_series.cpu_median(),
              file_bytes / 1e6 / c.scan_series.cpu_median());
  std::printf(
      "  sqlite3 shell, .import of the same %lld rows (CSV, blob as hex) into a staging "
      "table and INSERT ... SELECT unhex(): %.2f s wall, %.2f s CPU\n",
      c.shell.readings, c.shell_series.wall_median(), c.shell_series.cpu_median());
  std::printf("  the shell's rows equal ours: %s\n", c.same_rows ? "yes" : "NO");
  print_ratio("  ours / shell (the issue's target, set for GDP)", c.ours_series, c.shell_series,
              1.3);
}

// The peak memory of the store pass at two sizes and whether it stays flat (within 10 %).
inline void print_peak_memory(const Figures& small, const std::string& small_label,
                              const Figures& large, const std::string& large_label) {
  std::printf("  peak RSS of the store pass (VmHWM), %s: %6.1f MB\n", small_label.c_str(),
              small.store_hwm_kb / 1024.0);
  std::printf("  peak RSS of the store pass (VmHWM), %s: %6.1f MB\n", large_label.c_str(),
              large.store_hwm_kb / 1024.0);
  bench_timing::print_target(
      "  peak memory ratio, larger / smaller file (flat: at most 1.10)",
      static_cast<double>(large.store_hwm_kb) / static_cast<double>(small.store_hwm_kb), 1.10);
}

}  // namespace bench_fixture::import_bench
