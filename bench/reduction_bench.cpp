// reduce_window_statistics over a matrix of 1,000,000 readings × 64 windows, cut into repeat sets
// of 1 to 20 readings (sizes cycling 1, 2, ..., 20), every window of every set reduced once, as
// output and merge do. About 2 % of the values are missing and 2 % of the windows switched off.
// Prints the values reduced per second, by wall clock and by process CPU time, for the caller-provided work list and the thread-local
// one, and for a peer in the same run: the same reduction written plainly with a new vector and
// std::sort per window.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

#include "common/null_values.hpp"
#include "review/reduction.hpp"

namespace {

using veldar::review::ReadingMatrix;
using veldar::review::RepeatSummary;

constexpr std::size_t kReadings = 1'000'000;
constexpr std::size_t kColumns = 64;
constexpr int kRuns = 5;

struct Set {
  std::size_t first;
  std::size_t count;
};

// The peer: allocation and std::sort per window, sums in double.
RepeatSummary plain_reduction(ReadingMatrix values, ReadingMatrix flags, std::size_t count,
                              std::size_t column) {
  std::vector<float> list;
  double sum = 0, sum_sq = 0;
  for (std::size_t r = 0; r < count; ++r) {
    const float v = values.at(r, column);
    if (veldar::is_present(v) && flags.at(r, column) == 0.0f) {
      list.push_back(v);
      sum += v;
      sum_sq += static_cast<double>(v) * v;
    }
  }
  RepeatSummary s;
  if (list.empty()) return s;
  std::sort(list.begin(), list.end());
  const double n = static_cast<double>(list.size());
  s.n = static_cast<int>(list.size());
  s.min = list.front();
  s.max = list.back();
  s.mean = sum / n;
  s.stddev = std::sqrt(std::max((sum_sq - sum * sum / n) / n, 0.0));
  s.relerr = s.stddev * 100 / std::max(std::fabs(s.mean), 1e-6);
  const std::size_t m = list.size();
  s.median = m % 2 ? list[m / 2] : (static_cast<double>(list[m / 2 - 1]) + list[m / 2]) / 2;
  return s;
}

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Timing {
  double wall;
  double cpu;
};

template <typename Reduce>
Timing run(const std::vector<Set>& sets, ReadingMatrix values, ReadingMatrix flags, Reduce reduce,
           double& checksum) {
  const double c0 = cpu_seconds();
  const auto t0 = std::chrono::steady_clock::now();
  double sum = 0;
  for (const Set& set : sets) {
    const ReadingMatrix v = values.from(set.first);
    const ReadingMatrix f = flags.from(set.first);
    for (std::size_t c = 0; c < kColumns; ++c) {
      const RepeatSummary s = reduce(v, f, set.count, c);
      if (s.n > 0) sum += s.median + s.relerr + s.n;
    }
  }
  const auto t1 = std::chrono::steady_clock::now();
  const double c1 = cpu_seconds();
  checksum = sum;
  return {std::chrono::duration<double>(t1 - t0).count(), c1 - c0};
}

void report(const char* name, const std::vector<Set>& sets, ReadingMatrix values,
            ReadingMatrix flags, auto reduce) {
  std::vector<double> wall;
  std::vector<double> cpu;
  double checksum = 0;
  const auto values_done = static_cast<double>(kReadings * kColumns);
  for (int k = 0; k < kRuns; ++k) {
    const Timing t = run(sets, values, flags, reduce, checksum);
    wall.push_back(values_done / t.wall / 1e6);
    cpu.push_back(values_done / t.cpu / 1e6);
  }
  std::sort(wall.begin(), wall.end());
  std::sort(cpu.begin(), cpu.end());
  // Wall-clock rates suffer when other work shares the cores; the CPU-time rate does not.
  std::printf("%-36s wall: median %6.1f, best %6.1f | CPU time: median %6.1f million values/s"
              "  (checksum %.9g)\n",
              name, wall[wall.size() / 2], wall.back(), cpu[cpu.size() / 2], checksum);
}

}  // namespace

int main() {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> value(1e-7f, 1e-3f);
  std::uniform_int_distribution<int> percent(0, 99);
  std::vector<float> values(kReadings * kColumns);
  std::vector<float> flags(kReadings * kColumns, 0.0f);
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = percent(rng) < 2 ? veldar::kBlank : value(rng);
    if (percent(rng) < 2) flags[i] = 1.0f;
  }
  std::vector<Set> sets;
  for (std::size_t first = 0, size = 1; first < kReadings; size = size % 20 + 1) {
    const std::size_t count = std::min(size, kReadings - first);
    sets.push_back({first, count});
    first += count;
  }
  const ReadingMatrix v{values.data(), kColumns};
  const ReadingMatrix f{flags.data(), kColumns};
  std::printf("reduce_window_statistics: %zu readings x %zu windows, %zu repeat sets of 1 to 20, "
              "%d runs each\n",
              kReadings, kColumns, sets.size(), kRuns);

  veldar::review::ReductionWork work;
  report("caller work list", sets, v, f,
         [&](ReadingMatrix a, ReadingMatrix b, std::size_t n, std::size_t c) {
           return veldar::review::reduce_window_statistics(a, b, n, c, kColumns, work);
         });
  report("thread-local work list", sets, v, f,
         [](ReadingMatrix a, ReadingMatrix b, std::size_t n, std::size_t c) {
           return veldar::review::reduce_window_statistics(a, b, n, c, kColumns);
         });
  report("peer: vector + std::sort per window", sets, v, f, plain_reduction);
  return 0;
}
