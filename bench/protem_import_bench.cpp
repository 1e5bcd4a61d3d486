// The import (scan and store passes, as a user waits for them) of a generated PROTEM dump of
// 100,000 data records (one reading each, 20 windows), against the sqlite3 shell's .import of
// the very same 100,000 reading rows (read back from what our store wrote, into a database made
// by create_database, see shell_load). Runs are interleaved, ours then the shell's, each import
// in a fresh child process (this program re-executed) so that its figures are its own; the
// medians of wall and CPU time are printed with their ratios, and the peak memory of the store
// pass at 25,000 and 100,000 records.
//
//   protem_import_bench [EXTENSION] [RUNS]    the whole comparison (RUNS, default 5)
//   protem_import_bench --child RECORDS DB    one import (prints its figures)
//
// The survey is examples/protem_survey.emh; its three definitions take the file's windows from
// the first records. The inputs are identified in scan order (Z_62.5, X_62.5, Z_25 with
// definitions 1, 2, 3); the year question is answered 2005; any other question is a failure.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/support/import_bench_runner.hpp"
#include "bench/support/protem_file_generator.hpp"

namespace {

namespace pf = bench_fixture::protem;
using namespace bench_fixture::import_bench;

// One import in this process (prints its figures, see import_in_child).
int run_child(long records, const std::string& db_path) {
  using namespace veldar;
  pf::FileParameters params;
  params.readings = records;
  const std::string file = pf::ensure_protem_file(params);
  survey::SurveyHeader header;
  prepare_database(db_path, examples_folder() + "/protem_survey.emh", header);
  db::Database db = db::Database::open(db_path);
  survey::HeaderFlags flags;
  survey::load_header(db, header, flags);

  NoQuestions ui(std::string("2005"));
  import::ChangePolicies policies;
  import::ImportSettings settings;
  settings.survey = &header;
  import::ImportDriver driver(ui, policies, settings);
  return scan_identify_store(driver, file, db, header, policies, ui, 3);
}

Figures import_records_in_child(long records, const std::string& db_path) {
  const std::string count = std::to_string(records);
  return import_in_child({count, db_path}, count + " records");
}

}  // namespace

int main(int argc, char** argv) {
  program = "protem_import_bench";
  if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
    return run_child(std::atol(argv[2]), argv[3]);
  }
  const std::string extension = argc > 1 && *argv[1] != 0 ? argv[1] : VELDAR_SQLITE_EXTENSION;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

  for (const long records : {25000L, 100000L}) {
    pf::FileParameters params;
    params.readings = records;
    generated_file(pf::file_path(params), [&] { return pf::ensure_protem_file(params); });
  }

  // The peak memory of the store pass at a quarter of the size, for comparison.
  const std::string small_db = temp_path("protem-import-small.mdb");
  const Figures small = import_records_in_child(25000, small_db);
  remove_database(small_db);

  const std::string ours_db = temp_path("protem-import-ours.mdb");
  const Comparison c = compare_interleaved(
      runs, 100000, ours_db, temp_path("protem-import-shell.mdb"), extension,
      [&] { return import_records_in_child(100000, ours_db); }, "");
  pf::FileParameters compared;
  compared.readings = 100000;
  print_summary("", c, "records",
                static_cast<double>(std::filesystem::file_size(pf::file_path(compared))));
  print_peak_memory(small, "25,000 records", c.ours, "100,000 records");
  return 0;
}
