// The import (scan and store passes) of a Zonge GDP file of 25,000 data blocks x 4 channels x 31
// windows (100,000 readings), against the sqlite3 shell's .import of the very same 100,000
// reading rows (read back from what our store wrote, into a database made by create_database,
// see shell_load); runs interleaved, ours then the shell's, each import in a fresh child process
// (this program re-executed) so that its figures are its own, with the medians of wall and CPU
// time and their ratio; and the peak memory of the store pass at 25,000 and 100,000 blocks.
//
//   gdp_import_bench [EXTENSION] [RUNS]   the whole comparison (RUNS, default 5)
//   gdp_import_bench --child BLOCKS DB    one import, as the comparison runs it (prints its
//   figures) gdp_import_bench --child BLOCKS DB --temp-store-memory
//                                         the same with the savepoint journals kept in memory
//                                         (PRAGMA temp_store = MEMORY), to weigh that setting
//
// The channel map is the identification form's, with input k (the k-th receiver channel) given
// definition k: the four inputs share one set-up, so the form proposes the first definition for
// each. Line confirmation is answered by fixed_line_info; any question is a failure.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/gdp_file_generator.hpp"
#include "bench/support/import_bench_runner.hpp"
#include "import/gdp_reader.hpp"
#include "survey/time_windows.hpp"

namespace {

namespace gdp = bench_fixture::gdp;
using namespace bench_fixture::import_bench;

// A new survey database as the program makes one from the header file: the header and its
// threshold set stored, and the 31 windows of each channel as the receiver writes them.
void prepare_gdp_database(const std::string& path, veldar::survey::SurveyHeader& header) {
  using namespace veldar;
  prepare_database(path, gdp::ensure_header_file(), header);
  db::Database db = db::Database::open(path);
  NoQuestions ui;
  bool changes_pending = false;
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

// One import in this process (prints its figures, see import_in_child).
int run_child(int blocks, const std::string& db_path, bool temp_store_memory) {
  using namespace veldar;
  gdp::FileParameters params;
  params.data_blocks = blocks;
  const std::string file = gdp::ensure_gdp_file(params);
  survey::SurveyHeader header;
  prepare_gdp_database(db_path, header);
  db::Database db = db::Database::open(db_path);
  if (temp_store_memory) db.execute("PRAGMA temp_store = MEMORY");
  survey::HeaderFlags flags;
  survey::load_header(db, header, flags);

  NoQuestions ui;
  import::ChangePolicies policies;
  import::ImportDriver driver(ui, policies);
  return scan_identify_store(driver, file, db, header, policies, ui, gdp::kChannels);
}

Figures import_blocks_in_child(int blocks, const std::string& db_path) {
  const std::string count = std::to_string(blocks);
  return import_in_child({count, db_path}, count + " blocks");
}

std::string bench_path(const std::string& name) {
  return (std::filesystem::path(gdp::file_path({})).parent_path() / name).string();
}

}  // namespace

int main(int argc, char** argv) {
  program = "gdp_import_bench";
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--child") == 0) {
    return run_child(std::atoi(argv[2]), argv[3],
                     argc == 5 && std::strcmp(argv[4], "--temp-store-memory") == 0);
  }
  const std::string extension = argc > 1 && *argv[1] != 0 ? argv[1] : VELDAR_SQLITE_EXTENSION;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

  // The files, generated once.
  for (const int blocks : {25000, 100000}) {
    gdp::FileParameters params;
    params.data_blocks = blocks;
    generated_file(gdp::file_path(params), [&] { return gdp::ensure_gdp_file(params); });
  }
  gdp::ensure_header_file();

  // The import of 100,000 blocks for the peak memory, while this process is still small: a
  // child's ru_maxrss also counts the image it was forked from.
  const std::string large_db = bench_path("gdp-import-large.mdb");
  const Figures large = import_blocks_in_child(100000, large_db);
  remove_database(large_db);

  const std::string ours_db = bench_path("gdp-import-ours.mdb");
  const Comparison c = compare_interleaved(
      runs, 100000, ours_db, bench_path("gdp-import-shell.mdb"), extension,
      [&] { return import_blocks_in_child(25000, ours_db); }, "");
  gdp::FileParameters compared;
  compared.data_blocks = 25000;
  const double bytes = static_cast<double>(std::filesystem::file_size(gdp::file_path(compared)));
  std::printf("GDP file of 25,000 blocks: %.1f MB\n", bytes / 1e6);
  print_summary("", c, "readings", bytes);
  bench_timing::print_target("  scan pass (the parse), MB/s of file by CPU",
                             bytes / 1e6 / c.scan_series.cpu_median(), 300, false);
  print_peak_memory(c.ours, "100,000 readings", large, "400,000 readings");
  std::printf(
      "peak RSS of the import process (ru_maxrss: setup, scan, store), 25,000 blocks:  "
      "%6.1f MB\n",
      c.ours.maxrss_kb / 1024.0);
  std::printf(
      "peak RSS of the import process (ru_maxrss: setup, scan, store), 100,000 blocks: "
      "%6.1f MB\n",
      large.maxrss_kb / 1024.0);
  return 0;
}
