// The store passes of a generated SIROTEM file and a generated AMIRA file of 100,000 readings
// each (20 windows), against the sqlite3 shell inserting the very same 100,000 reading rows (read
// back from what our store wrote, blobs as X'..' literals, in one transaction, into a database
// made by create_database). Runs are interleaved, ours then the shell's, each import in a fresh
// child process (this program re-executed) so that its figures are its own; the medians of wall
// and CPU time are printed with their ratios, and the peak memory of the store pass at 25,000
// and 100,000 readings.
//
//   sirotem_amira_import_bench [EXTENSION] [RUNS]         both comparisons (RUNS, default 5)
//   sirotem_amira_import_bench --child KIND READINGS DB   one import (prints its figures)
//
// SIROTEM: examples/sirotem_survey.emh, a header record per station and its value and error
// channels (inputs "1" and "Error_1" identified with Z_SIRO and Z_SIRO_ERR). AMIRA:
// examples/amira_survey.emh, one row per reading alternating Z and X, window times in a channel
// file beside it (inputs Z and X identified with Z_AMIRA and X_AMIRA). Any question is a failure.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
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
#include "database/engine.hpp"
#include "database/schema.hpp"
#include "import/channel_identification.hpp"
#include "import/import_driver.hpp"
#include "survey/header_file.hpp"
#include "survey/header_store.hpp"
#include "survey/threshold_set.hpp"

namespace {

enum class Kind { Sirotem, Amira };

const char* kind_name(Kind k) { return k == Kind::Sirotem ? "sirotem" : "amira"; }

// A SIROTEM value: mantissa of four digits and a two-digit exponent, worth m * 10^(e - 3).
std::string sirotem_item(double v) {
  if (v <= 0) return "0";
  int e = static_cast<int>(std::floor(std::log10(v)));
  long m = std::lround(v / std::pow(10.0, e - 3));
  if (m >= 10000) {
    m /= 10;
    ++e;
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, e >= 0 ? "%04ld%02d" : "%04ld%d", m, e);
  return buf;
}

double decay(long station, int window) {
  return 5000.0 * std::pow(1.0 + window, -1.8) * (1.0 + 0.2 * std::sin(station / 130.0));
}

// The file of `readings` readings (kept between runs, it depends only on its parameters).
std::string ensure_file(Kind kind, long readings) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "veldar-bench";
  std::filesystem::create_directories(dir);
  const std::string base = std::string(kind_name(kind)) + "_" + std::to_string(readings);
  const std::filesystem::path path = dir / (base + (kind == Kind::Sirotem ? ".sir" : ".tem"));
  if (std::filesystem::exists(path)) return path.string();
  const std::filesystem::path partial = path.string() + ".partial";
  std::ofstream out(partial, std::ios::binary);
  if (kind == Kind::Sirotem) {
    for (long b = 0; b < readings / 2; ++b) {
      const long station = b * 10;
      const long s = b % 86400;
      char time[16];
      std::snprintf(time, sizeof time, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
      const long day = 1 + b / 86400;
      out << "[0,07-" << (day < 10 ? "0" : "") << day << "-04," << time << ",0,JDM,1,20,2,1,2,"
          << (b % 10000) << ",OG0432,1200n," << station << ",64,OUT,100,10,0,0.01,1,0,0]\r\n";
      for (int k = 1; k <= 2; ++k) {
        out << "[" << k;
        for (int w = 0; w < 20; ++w) {
          out << "," << sirotem_item(k == 1 ? decay(station, w) : 0.01 * decay(station, w) + 0.05);
        }
        out << "]\r\n";
      }
    }
  } else {
    {
      std::ofstream chn(dir / (base + ".chn"), std::ios::binary);
      chn << "Channel times\r\nNUMTIMES=20\r\nDELAY  WIDTH\r\n";
      double centre = 0.1;
      for (int w = 0; w < 20; ++w, centre *= 1.3) chn << centre << " " << centre * 0.25 << "\r\n";
    }
    out << "Generated AMIRA line\r\nLINE=200N CONFIG=FIXED LOOPAREA=40000 TURNS=1 CHANNELFILE="
        << base << ".chn F=25HZ UNITS=(uV/A) RMP=0.150 CURR=8.5 G=2\r\nSTN C";
    for (int w = 1; w <= 20; ++w) out << " CH" << w;
    out << "\r\n";
    char value[32];
    for (long r = 0; r < readings; ++r) {
      const long station = r / 2 * 10;
      out << station << (r % 2 == 0 ? " Z" : " X");
      for (int w = 0; w < 20; ++w) {
        std::snprintf(value, sizeof value, " %.5g", decay(station, w) * (r % 2 == 0 ? 1 : 0.3));
        out << value;
      }
      out << "\r\n";
    }
  }
  out.close();
  std::filesystem::rename(partial, path);
  return path.string();
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "sirotem_amira_import_bench: %s\n", what.c_str());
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

void prepare_database(Kind kind, const std::string& path, veldar::survey::SurveyHeader& header) {
  using namespace veldar;
  remove_database(path);
  bench_fixture::Quiet quiet;
  if (!db::create_database(path, quiet).ok) fail("create_database failed for " + path);
  std::string header_path;
  NoQuestions ui;
  if (survey::read_header_file(examples_folder() + "/" + kind_name(kind) + "_survey.emh", header, header_path, ui) !=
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
int run_child(Kind kind, long records, const std::string& db_path) {
  using namespace veldar;
  const std::string file = ensure_file(kind, records);
  survey::SurveyHeader header;
  prepare_database(kind, db_path, header);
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
  if (inputs.size() != 2) {
    fail("the scan found " + std::to_string(inputs.size()) + " input channels, not 2");
  }
  import::TranslationTable form(inputs, header.channels, policies, ui);
  if (!form.load()) fail("the identification form did not load");
  while (form.next_enabled()) form.next();
  while (form.previous_enabled()) form.previous();
  for (int k = 0; k < 2; ++k) {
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

Figures import_in_child(Kind kind, long records, const std::string& db_path) {
  int out[2];
  if (pipe(out) != 0) fail("pipe failed");
  const std::string count = std::to_string(records);
  const pid_t pid = fork();
  if (pid < 0) fail("fork failed");
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    char* args[] = {const_cast<char*>("sirotem_amira_import_bench"),
                    const_cast<char*>("--child"), const_cast<char*>(kind_name(kind)),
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
  if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
    const Kind kind = std::strcmp(argv[2], "sirotem") == 0 ? Kind::Sirotem : Kind::Amira;
    return run_child(kind, std::atol(argv[3]), argv[4]);
  }
  const std::string extension = argc > 1 ? argv[1] : VELDAR_SQLITE_EXTENSION;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

  for (const Kind kind : {Kind::Sirotem, Kind::Amira}) {
    for (const long readings : {25000L, 100000L}) ensure_file(kind, readings);
    const std::string name = kind_name(kind);
    const std::string small_db = bench_path(name + "-import-small.mdb");
    const Figures small = import_in_child(kind, 25000, small_db);
    remove_database(small_db);

    const std::string ours_db = bench_path(name + "-import-ours.mdb");
    const std::string shell_db = bench_path(name + "-import-shell.mdb");
    std::vector<std::string> statements;
    std::vector<double> ours_wall, ours_cpu, shell_wall, shell_cpu;
    Figures ours;
    Figures shell;
    for (int run = 0; run < runs; ++run) {
      ours = import_in_child(kind, 100000, ours_db);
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
      std::printf("%s run %d: ours %.2f s (CPU %.2f s), shell %.2f s (CPU %.2f s)\n", name.c_str(),
                  run + 1, ours.wall, ours.cpu, shell.wall, shell.cpu);
    }
    const double ow = median(ours_wall), oc = median(ours_cpu);
    const double sw = median(shell_wall), sc = median(shell_cpu);
    std::printf("%s, medians of %d interleaved runs, 100,000 readings:\n", name.c_str(), runs);
    std::printf("store pass (%lld readings, %ld log lines): %.2f s wall, %.2f s CPU\n",
                ours.readings, ours.log_lines, ow, oc);
    std::printf("sqlite3 shell, the same %lld reading rows:   %.2f s wall, %.2f s CPU\n",
                shell.readings, sw, sc);
    std::printf("ratio ours / shell: %.2f wall, %.2f CPU (target at most 2)\n", ow / sw, oc / sc);
    std::printf("peak RSS of the store pass (VmHWM), 25,000 readings:  %6.1f MB\n",
                small.store_hwm_kb / 1024.0);
    std::printf("peak RSS of the store pass (VmHWM), 100,000 readings: %6.1f MB\n",
                ours.store_hwm_kb / 1024.0);
  }
  return 0;
}
