// Opening a survey database of 1,000,000 readings: the table check, upgrade steps, station
// rebuild and clean-up that open_file runs, against the very same statements (recorded from our
// run) replayed by the sqlite3 shell with the survey collation and functions loaded, on an
// identical copy, in the same run.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/million_readings.hpp"

namespace {

void open_like_the_program(const std::string& path, std::vector<std::string>* trace) {
  veldar::db::Database db = veldar::db::Database::open(path);
  if (trace != nullptr) db.set_trace([trace](const std::string& s) { trace->push_back(s); });
  veldar::db::check_known_tables(db);
  veldar::db::upgrade_database(db, {false, "Station"});
  veldar::db::clean_up_database(db);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace bench_fixture;
  const std::string extension = argc > 1 ? argv[1] : VELDAR_SQLITE_EXTENSION;
  std::vector<std::string> statements;
  const std::string recorded = fresh_copy("open-recorded.mdb");
  open_like_the_program(recorded, &statements);
  std::filesystem::remove(recorded);

  const std::string ours = fresh_copy("open-ours.mdb");
  auto t0 = std::chrono::steady_clock::now();
  open_like_the_program(ours, nullptr);
  const double t_ours = seconds_since(t0);
  std::filesystem::remove(ours);

  const std::string shell = fresh_copy("open-shell.mdb");
  const double t_shell = time_shell(shell, statements, extension);
  std::filesystem::remove(shell);
  if (t_shell < 0) {
    std::fprintf(stderr, "the sqlite3 shell failed on the recorded statements\n");
    return 1;
  }
  std::printf("statements: %zu\n", statements.size());
  std::printf("open_file (table check, upgrade, station rebuild, clean-up): %.2f s\n", t_ours);
  std::printf("sqlite3 shell, same statements:                            %.2f s\n", t_shell);
  std::printf("ratio ours / shell: %.2f (target at most 1.5)\n", t_ours / t_shell);
  return 0;
}
