// apparent_resistivity as the pseudo-section calls it: every window of every station of a line.
// The line: 20 windows, log-spaced from 0.1 to 10 ms, on a 100 m central loop with a 100 m²
// receiver; at each of 500 stations the decay of a half-space between 10 and 1000 ohm-m (log
// uniform) with 2 % noise, so each conversion does the scan and the bisection of a real decay.
// One iteration converts the 10,000 windows once, on one core.
//
// Prints Google Benchmark's table, then the conversions per second (median of the runs, by
// process CPU time; target: at least 200,000), the same for a receiver off the loop's centre
// lines (every corner term evaluated) and the cost of a conversion in forward-model evaluations.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

#include "bench/support/summary_reporter.hpp"
#include "processing/apparent_resistivity.hpp"

namespace {

using veldar::processing::apparent_resistivity;
using veldar::processing::loop_response;

constexpr int kStations = 500;
constexpr int kWindows = 20;
constexpr float kLoop = 100.0f;
constexpr float kArea = 100.0f;

struct Window {
  float t_ms;
  float v;
};

const std::vector<Window>& line() {
  static const std::vector<Window> windows = [] {
    std::vector<Window> w;
    std::mt19937 rng(2718);
    std::uniform_real_distribution<float> log_rho(1.0f, 3.0f);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    for (int s = 0; s < kStations; ++s) {
      const float rho = std::pow(10.0f, log_rho(rng));
      for (int i = 0; i < kWindows; ++i) {
        const float t = 0.1f * std::pow(10.0f, 2.0f * i / (kWindows - 1));
        const float v = loop_response(rho, t / 1000.0f, kLoop, kLoop, 0.05f * kArea, 0, 0);
        w.push_back({t, v * (1.0f + noise(rng))});
      }
    }
    return w;
  }();
  return windows;
}

// Argument 0: the receiver at the loop centre, as both callers place it. Argument 1: the same
// responses converted for a receiver at (20, 10) m, which takes all four corner terms (the
// responses are then not that receiver's, so only the cost is of interest).
void BM_ApparentResistivity(benchmark::State& state) {
  const std::vector<Window>& windows = line();
  const float x = state.range(0) != 0 ? 20.0f : 0.0f;
  const float y = state.range(0) != 0 ? 10.0f : 0.0f;
  for (auto _ : state) {
    float sum = 0.0f;
    for (const Window& w : windows) {
      sum += apparent_resistivity(w.t_ms, w.v, kLoop, kLoop, x, y, kArea);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(windows.size()));
}
BENCHMARK(BM_ApparentResistivity)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The CPU time of one conversion in units of one forward-model evaluation (four corner terms):
// about the number of evaluations the search spends on a window.
double evaluations_per_conversion() {
  const std::vector<Window>& windows = line();
  const int rounds = 20;
  float sum = 0.0f;
  timespec a{}, b{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
  for (int r = 0; r < rounds; ++r) {
    for (const Window& w : windows) {
      sum += loop_response(100.0f + r, w.t_ms / 1000.0f, kLoop, kLoop, 0.05f * kArea, 0, 0);
    }
  }
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
  benchmark::DoNotOptimize(sum);
  const double per_evaluation = ((b.tv_sec - a.tv_sec) + (b.tv_nsec - a.tv_nsec) * 1e-9) /
                                (static_cast<double>(rounds) * windows.size());
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
  for (const Window& w : windows) {
    sum += apparent_resistivity(w.t_ms, w.v, kLoop, kLoop, 0.0f, 0.0f, kArea);
  }
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
  benchmark::DoNotOptimize(sum);
  const double per_conversion =
      ((b.tv_sec - a.tv_sec) + (b.tv_nsec - a.tv_nsec) * 1e-9) / windows.size();
  return per_conversion / per_evaluation;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  veldar::bench::SummaryReporter reporter(veldar::bench::SummaryReporter::Clock::Cpu);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const double seconds = reporter.median("BM_ApparentResistivity/0");
  if (seconds <= 0.0) return 0;
  const double windows = static_cast<double>(line().size());
  std::printf("\napparent_resistivity, %d stations x %d windows (0.1-10 ms, 10-1000 ohm-m)\n",
              kStations, kWindows);
  std::printf("conversions per second (one core, CPU time): %.0f (target >= 200000)\n",
              windows / seconds);
  const double offset = reporter.median("BM_ApparentResistivity/1");
  if (offset > 0.0) {
    std::printf("with the receiver off the centre lines (four corner terms): %.0f per second\n",
                windows / offset);
  }
  std::printf("CPU time of one conversion / one forward-model evaluation: %.1f\n",
              evaluations_per_conversion());
  return 0;
}
