// The store pass of a Zonge GDP file of 25,000 data blocks x 4 channels x 31 windows (100,000
// readings), against the sqlite3 shell inserting the very same 100,000 reading rows (read back
// from what our store wrote, blobs as X'..' literals, in one transaction, into a database made by
// create_database) in the same run; and the peak memory of the store pass at 25,000 and 100,000
// blocks, each import run in a fresh child process (this program re-executed) so that its
// ru_maxrss is its own.
//
//   gdp_import_bench [EXTENSION]          the whole comparison
//   gdp_import_bench --child BLOCKS DB    one import, as the comparison runs it (prints its figures)
//   gdp_import_bench --child BLOCKS DB --temp-store-memory
//                                         the same with the savepoint journals kept in memory
//                                         (PRAGMA temp_store = MEMORY), to weigh that setting
//
// The channel map is the identification form's, with input k (the k-th receiver channel) given
// definition k: the four inputs share one set-up, so the form proposes the first definition for
// each. Line confirmation is answered by fixed_line_info; any question is a failure.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/support/gdp_file_generator.hpp"
#include "bench/support/million_readings.hpp"
#include "database/engine.hpp"
#include "database/schema.hpp"
#include "import/channel_identification.hpp"
#include "import/gdp_reader.hpp"
#include "import/import_driver.hpp"
#include "survey/header_file.hpp"
#include "survey/header_store.hpp"
#include "survey/threshold_set.hpp"
#include "survey/time_windows.hpp"

namespace {

namespace gdp = bench_fixture::gdp;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "gdp_import_bench: %s\n", what.c_str());
  std::exit(3);
}

// Answers nothing: the import must get through without a question. The closing message of a
// successful store pass is the only message expected.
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

// A new survey database as the program makes one from the header file: the header and its
// threshold set stored, and the 31 windows of each channel as the receiver writes them.
void prepare_database(const std::string& path, veldar::survey::SurveyHeader& header) {
  namespace fs = std::filesystem;
  using namespace veldar;
  fs::remove(path);
  fs::remove(path + "-journal");
  bench_fixture::Quiet quiet;
  if (!db::create_database(path, quiet).ok) fail("create_database failed for " + path);
  std::string header_path;
  NoQuestions ui;
  if (survey::read_header_file(gdp::ensure_header_file(), header, header_path, ui) != 0) {
    fail("the survey header file was not read");
  }
  db::Database db = db::Database::open(path);
  survey::HeaderFlags flags;
  bool changes_pending = false;
  survey::store_header(db, header, flags, "Station", changes_pending);
  survey::store_thresholds(db, header.thresholds);
  survey::TimeWindows windows;
  const std::vector<double> centres = gdp::window_centres();
  const std::vector<float> widths = import::gdp_window_widths(gdp::kFrequency, gdp::kWindows);
  for (int w = 0; w < gdp::kWindows; ++w) {
    const float rx_delay = static_cast<float>(gdp::kAntennaDelay * 1000.0);
    windows.push_back({static_cast<float>(centres[static_cast<std::size_t>(w)] * 1000.0 + rx_delay),
                       widths[static_cast<std::size_t>(w)]});
  }
  for (const gdp::ChannelSetup& ch : gdp::kChannelSetups) {
    bool write = true;
    if (!survey::store_windows(db, ch.name, write, windows, changes_pending, ui)) {
      fail(std::string("the windows of ") + ch.name + " were not stored");
    }
  }
}

long vm_hwm_kb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// One import in this process: prints "readings SECONDS STORE_HWM_KB LOG_LINES".
int run_child(int blocks, const std::string& db_path, bool temp_store_memory) {
  using namespace veldar;
  gdp::FileParameters params;
  params.data_blocks = blocks;
  const std::string file = gdp::ensure_gdp_file(params);
  survey::SurveyHeader header;
  prepare_database(db_path, header);
  db::Database db = db::Database::open(db_path);
  if (temp_store_memory) db.execute("PRAGMA temp_store = MEMORY");
  survey::HeaderFlags flags;
  survey::load_header(db, header, flags);

  NoQuestions ui;
  import::ChangePolicies policies;
  import::ImportDriver driver(ui, policies);
  if (driver.select_file(file) != 0) fail("the scan pass failed: " + driver.fatal_text());
  const auto& inputs = driver.import_state().inputs;
  if (inputs.size() != gdp::kChannels) {
    fail("the scan found " + std::to_string(inputs.size()) + " input channels, not 4");
  }
  import::TranslationTable form(inputs, header.channels, policies, ui);
  if (!form.load()) fail("the identification form did not load");
  while (form.next_enabled()) form.next();
  while (form.previous_enabled()) form.previous();
  for (int k = 0; k < gdp::kChannels; ++k) {
    form.choose(k + 1);
    if (form.next_enabled()) form.next();
  }
  if (!form.done()) fail("the identification form was not accepted");

  // The peak from here on is the store pass's.
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  const auto t0 = std::chrono::steady_clock::now();
  const int result =
      driver.store(file, db, header, form.channel_map(), import::fixed_line_info(db, ui, {}));
  const double seconds = bench_fixture::seconds_since(t0);
  const long hwm = vm_hwm_kb();
  if (result != 0 || !ui.finished) fail("the store pass failed: " + driver.fatal_text());
  const long long readings = db.scalar("SELECT COUNT(*) FROM [Readings Data Table]").as_int();
  std::printf("%lld %.3f %ld %ld\n", readings, seconds, hwm, ui.log_lines);
  return 0;
}

struct ChildFigures {
  long long readings = 0;
  double seconds = 0;
  long store_hwm_kb = 0;  // VmHWM of the store pass alone
  long log_lines = 0;
  long maxrss_kb = 0;     // ru_maxrss of the whole child (setup, scan and store)
};

ChildFigures import_in_child(int blocks, const std::string& db_path) {
  int out[2];
  if (pipe(out) != 0) fail("pipe failed");
  const std::string count = std::to_string(blocks);
  { std::ofstream("/proc/self/clear_refs") << "5"; }  // the fork starts from the current size
  const pid_t pid = fork();
  if (pid < 0) fail("fork failed");
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    char* args[] = {const_cast<char*>("gdp_import_bench"), const_cast<char*>("--child"),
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
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fail("the import of " + count + " blocks failed in its child process");
  }
  ChildFigures f;
  if (std::sscanf(text.c_str(), "%lld %lf %ld %ld", &f.readings, &f.seconds, &f.store_hwm_kb,
                  &f.log_lines) != 4) {
    fail("unexpected output of the child process: " + text);
  }
  f.maxrss_kb = usage.ru_maxrss;
  return f;
}

// The reading rows of `db_path` as INSERT statements with every value quoted by SQLite itself
// (blobs as X'..', reals exactly), in ID order.
std::vector<std::string> reading_inserts(const std::string& db_path) {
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

std::string bench_path(const std::string& name) {
  return (std::filesystem::path(gdp::file_path({})).parent_path() / name).string();
}

void remove_database(const std::string& path) {
  std::filesystem::remove(path);
  std::filesystem::remove(path + "-journal");
  std::filesystem::remove(path + ".sql");
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--child") == 0) {
    return run_child(std::atoi(argv[2]), argv[3],
                     argc == 5 && std::strcmp(argv[4], "--temp-store-memory") == 0);
  }
  const std::string extension = argc > 1 ? argv[1] : VELDAR_SQLITE_EXTENSION;

  // The files, generated once.
  for (const int blocks : {25000, 100000}) {
    gdp::FileParameters params;
    params.data_blocks = blocks;
    const bool had = std::filesystem::exists(gdp::file_path(params));
    const auto t0 = std::chrono::steady_clock::now();
    const std::string path = gdp::ensure_gdp_file(params);
    if (!had) {
      std::printf("generated %s in %.1f s (%.0f MB)\n", path.c_str(),
                  bench_fixture::seconds_since(t0),
                  static_cast<double>(std::filesystem::file_size(path)) / 1e6);
    }
  }
  gdp::ensure_header_file();

  // Our store pass on 25,000 blocks, then on 100,000 for the peak memory, while this process is
  // still small: a child's ru_maxrss also counts the image it was forked from.
  const std::string ours_db = bench_path("gdp-import-ours.mdb");
  const ChildFigures small = import_in_child(25000, ours_db);
  if (small.readings != 100000) {
    fail("the store pass wrote " + std::to_string(small.readings) + " readings, not 100000");
  }
  const std::string large_db = bench_path("gdp-import-large.mdb");
  const ChildFigures large = import_in_child(100000, large_db);
  remove_database(large_db);

  // The shell inserting the same rows into a database of the same schema.
  const std::string shell_db = bench_path("gdp-import-shell.mdb");
  remove_database(shell_db);
  {
    bench_fixture::Quiet quiet;
    if (!veldar::db::create_database(shell_db, quiet).ok) fail("create_database failed");
  }
  std::vector<std::string> statements = {"PRAGMA synchronous = NORMAL", "BEGIN"};
  {
    std::vector<std::string> rows = reading_inserts(ours_db);
    statements.insert(statements.end(), std::make_move_iterator(rows.begin()),
                      std::make_move_iterator(rows.end()));
  }
  statements.push_back("COMMIT");
  remove_database(ours_db);
  const double t_shell = bench_fixture::time_shell(shell_db, statements, extension);
  if (t_shell < 0) fail("the sqlite3 shell failed on the reading rows");
  long long shell_rows = 0;
  {
    veldar::db::Database check = veldar::db::Database::open(shell_db);
    shell_rows = check.scalar("SELECT COUNT(*) FROM [Readings Data Table]").as_int();
  }
  remove_database(shell_db);

  std::printf("store pass, 25,000 blocks (%lld readings, %ld log lines): %.2f s\n",
              small.readings, small.log_lines, small.seconds);
  std::printf("sqlite3 shell, the same %lld reading rows:               %.2f s\n", shell_rows,
              t_shell);
  std::printf("ratio ours / shell: %.2f (target at most 2)\n", small.seconds / t_shell);
  std::printf("store pass, 100,000 blocks (%lld readings):              %.2f s\n",
              large.readings, large.seconds);
  std::printf("peak RSS of the store pass (VmHWM), 25,000 blocks:  %6.1f MB\n",
              small.store_hwm_kb / 1024.0);
  std::printf("peak RSS of the store pass (VmHWM), 100,000 blocks: %6.1f MB\n",
              large.store_hwm_kb / 1024.0);
  std::printf("peak RSS of the import process (ru_maxrss: setup, scan, store), 25,000 blocks:  "
              "%6.1f MB\n",
              small.maxrss_kb / 1024.0);
  std::printf("peak RSS of the import process (ru_maxrss: setup, scan, store), 100,000 blocks: "
              "%6.1f MB\n",
              large.maxrss_kb / 1024.0);
  return 0;
}
