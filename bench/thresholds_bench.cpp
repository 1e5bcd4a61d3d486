// apply_thresholds on 1,000,000 readings with all four thresholds set and some user overrides,
// against the very same statements (recorded from our run) replayed by the sqlite3 shell with
// the survey collation and functions loaded, on an identical copy, in the same run.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/million_readings.hpp"
#include "survey/threshold_set.hpp"

namespace {

veldar::survey::ThresholdSet apply_set(const std::string& path, std::vector<std::string>* trace) {
  bench_fixture::Quiet ui;
  veldar::db::Database db = veldar::db::Database::open(path);
  if (trace != nullptr) db.set_trace([trace](const std::string& s) { trace->push_back(s); });
  veldar::survey::ThresholdSet set = veldar::survey::default_threshold_set();
  set.values[veldar::survey::kMinRepeats] = 30;  // some stations fall short
  if (!veldar::survey::apply_thresholds(db, set, "Station", ui)) std::exit(1);
  return set;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace bench_fixture;
  const std::string extension = argc > 1 ? argv[1] : VELDAR_SQLITE_EXTENSION;
  std::vector<std::string> statements;
  const std::string recorded = fresh_copy("thresholds-recorded.mdb");
  apply_set(recorded, &statements);
  std::filesystem::remove(recorded);
  if (std::getenv("VELDAR_BENCH_DUMP") != nullptr) {
    for (const auto& st : statements) std::printf("%s;\n", st.c_str());
    return 0;
  }

  const std::string ours = fresh_copy("thresholds-ours.mdb");
  auto t0 = std::chrono::steady_clock::now();
  const auto set = apply_set(ours, nullptr);
  const double t_ours = seconds_since(t0);
  std::filesystem::remove(ours);

  const std::string shell = fresh_copy("thresholds-shell.mdb");
  const double t_shell = time_shell(shell, statements, extension);
  std::filesystem::remove(shell);
  if (t_shell < 0) {
    std::fprintf(stderr, "the sqlite3 shell failed on the recorded statements\n");
    return 1;
  }
  std::printf("failures: current below %g: %lld, above %g: %lld, cycles below %g: %lld, "
              "stations without a usable repeat: %lld\n",
              set.values[0], set.failed[0], set.values[1], set.failed[1], set.values[2],
              set.failed[2], set.failed[3]);
  std::printf("statements: %zu\n", statements.size());
  std::printf("apply_thresholds:                %.2f s\n", t_ours);
  std::printf("sqlite3 shell, same statements:  %.2f s\n", t_shell);
  std::printf("ratio ours / shell: %.2f (target at most 1.5)\n", t_ours / t_shell);
  return 0;
}
