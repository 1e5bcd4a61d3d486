// FILTER_DATA_CHANNEL of libzebutil.so against GSL's moving-window mean (gsl_movstat_mean, the
// same window i-H .. i+H-1 with the ends padded by the end values), on the same 10^6 samples in
// the same run, for half-widths H from 1 to 5000. The filter keeps a running sum, so its time
// should not grow with H. The library is called through dlopen/dlsym by decorated name, as other
// programs call it; GSL gets the samples already as a contiguous DOUBLE vector (its input form),
// the library reads them as 16-bit integers.
//
// Prints Google Benchmark's table, then samples per second of both, the time ratio
// zebutil / GSL, and the largest relative difference of the two outputs.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <gsl/gsl_movstat.h>
#include <gsl/gsl_vector.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "zebutil_filters.h"
#include "bench/support/summary_reporter.hpp"

namespace {

constexpr int kSamples = 1'000'000;
constexpr int kRate = 10000;

using Filter = decltype(&FILTER_DATA_CHANNEL);

Filter filter() {
  static const Filter f = [] {
    void* h = dlopen(ZEBUTIL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
      std::fprintf(stderr, "cannot load %s: %s\n", ZEBUTIL_LIBRARY, dlerror());
      std::abort();
    }
    auto fn = reinterpret_cast<Filter>(dlsym(h, "_FILTER_DATA_CHANNEL_32"));
    if (fn == nullptr) std::abort();
    return fn;
  }();
  return f;
}

// A noisy square-wave response, as 16-bit samples and as GSL's double vector.
struct Samples {
  std::vector<int16_t> raw;
  gsl_vector* x = nullptr;
  Samples() : raw(kSamples) {
    std::mt19937 rng(2024);
    std::normal_distribution<double> noise(0.0, 400.0);
    x = gsl_vector_alloc(kSamples);
    for (int i = 0; i < kSamples; ++i) {
      const double v = ((i / 2500) % 2 ? 8000.0 : -8000.0) + noise(rng);
      raw[i] = static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
      gsl_vector_set(x, i, raw[i]);
    }
  }
};

const Samples& samples() {
  static const Samples s;
  return s;
}

float freq_for(int h) { return static_cast<float>(kRate) / (2.0f * static_cast<float>(h)); }

void BM_Zebutil(benchmark::State& state) {
  const int h = static_cast<int>(state.range(0));
  const float freq = freq_for(h);
  const int nch = 1, ns = kSamples, ich = 1, rate = kRate;
  std::vector<float> out(kSamples);
  for (auto _ : state) {
    filter()(nullptr, &freq, &rate, &nch, &ns, &ich, samples().raw.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_Gsl(benchmark::State& state) {
  const size_t h = static_cast<size_t>(state.range(0));
  gsl_movstat_workspace* w = gsl_movstat_alloc2(h, h - 1);
  gsl_vector* y = gsl_vector_alloc(kSamples);
  for (auto _ : state) {
    gsl_movstat_mean(GSL_MOVSTAT_END_PADVALUE, samples().x, y, w);
    benchmark::DoNotOptimize(y->data);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
  gsl_vector_free(y);
  gsl_movstat_free(w);
}

const std::vector<int64_t> kHalfWidths = {1, 5, 50, 500, 5000};
BENCHMARK(BM_Zebutil)->ArgsProduct({kHalfWidths})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gsl)->ArgsProduct({kHalfWidths})->Unit(benchmark::kMillisecond);

// Largest difference of the two outputs relative to max(1, |GSL|).
double largest_difference(int h) {
  const float freq = freq_for(h);
  const int nch = 1, ns = kSamples, ich = 1, rate = kRate;
  std::vector<float> out(kSamples);
  filter()(nullptr, &freq, &rate, &nch, &ns, &ich, samples().raw.data(), out.data());
  gsl_movstat_workspace* w = gsl_movstat_alloc2(h, h - 1);
  gsl_vector* y = gsl_vector_alloc(kSamples);
  gsl_movstat_mean(GSL_MOVSTAT_END_PADVALUE, samples().x, y, w);
  double worst = 0.0;
  for (int i = 0; i < kSamples; ++i) {
    const double g = gsl_vector_get(y, i);
    worst = std::max(worst, std::fabs(out[i] - g) / std::max(1.0, std::fabs(g)));
  }
  gsl_vector_free(y);
  gsl_movstat_free(w);
  return worst;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  veldar::bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nFILTER_DATA_CHANNEL (libzebutil.so) vs gsl_movstat_mean, 10^6 samples\n");
  std::printf("%-8s %20s %20s %12s %16s\n", "H", "zebutil Msamples/s", "GSL Msamples/s",
              "time ratio", "max rel. diff");
  for (const int64_t h : kHalfWidths) {
    const std::string arg = std::to_string(h);
    const double z = reporter.median("BM_Zebutil/" + arg);
    const double g = reporter.median("BM_Gsl/" + arg);
    if (z <= 0.0 || g <= 0.0) continue;
    std::printf("%-8lld %20.1f %20.1f %12.2f %16.2e\n", static_cast<long long>(h),
                kSamples / z / 1e6, kSamples / g / 1e6, z / g,
                largest_difference(static_cast<int>(h)));
  }
  return 0;
}
