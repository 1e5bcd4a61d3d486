// compute_statistics for one channel (250,000 readings of 31 windows) of the million-reading
// survey. Prints the time; the target is under 2 s on this machine.
#include <cstdio>
#include <filesystem>

#include "bench/support/million_readings.hpp"
#include "review/statistics.hpp"

int main() {
  using namespace bench_fixture;
  const std::string path = fresh_copy("statistics.mdb");
  veldar::db::Database db = veldar::db::Database::open(path);
  veldar::review::StatisticsRequest request;
  request.channel = "Ch2";
  // Includes the lines L1000, L1100 and so on, one per line index below kLines, stepping by 100.
  for (int l = 0; l < kLines; ++l) request.included_lines.push_back("L" + std::to_string(1000 + l * 100));
  // Three identical rounds, each timed and printed separately, so first and later runs can be
  // compared.
  for (int round = 0; round < 3; ++round) {
    auto t0 = std::chrono::steady_clock::now();
    const auto page = veldar::review::compute_statistics(db, request);
    const double t = seconds_since(t0);
    std::printf("compute_statistics: %lld readings, %zu rows in %.2f s\n", page.readings,
                page.grid.rows.size(), t);
  }
  // The filtered request drops the last included line and lists L2900 as excluded.
  request.excluded_lines = {"L2900"};
  request.included_lines.pop_back();
  auto t0 = std::chrono::steady_clock::now();
  const auto filtered = veldar::review::compute_statistics(db, request);
  std::printf("with one line excluded: %lld readings in %.2f s\n", filtered.readings,
              seconds_since(t0));
  // The copy made by fresh_copy is removed so that each run starts from its own fresh copy.
  std::filesystem::remove(path);
  return 0;
}
