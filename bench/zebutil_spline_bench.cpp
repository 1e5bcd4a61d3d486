// CUBSPL + CUBVAL of libzebutil.so against GSL's cubic spline (gsl_spline, gsl_interp_cspline),
// on the same points in the same run. One iteration = fit the spline through N points, then
// evaluate it at 10^6 abscissae (sorted: moving a decay onto another time base; or in
// random order). Both sides fit the natural spline (CUBSPL end codes 2, 2 with zero second
// derivatives = GSL's cspline), so they compute the same function; the program calls the
// library through dlopen/dlsym by decorated name, and so does this benchmark.
//
// Prints Google Benchmark's table, then evaluations per second of both and the time ratio
// zebutil / GSL (target: at most 1.3).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <gsl/gsl_spline.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "zebutil_splines.h"
#include "bench/support/summary_reporter.hpp"

namespace {

constexpr int kEvaluations = 1'000'000;

struct Library {
  decltype(&CUBSPL) cubspl = nullptr;
  decltype(&CUBVAL) cubval = nullptr;
  Library() {
    void* h = dlopen(ZEBUTIL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
      std::fprintf(stderr, "cannot load %s: %s\n", ZEBUTIL_LIBRARY, dlerror());
      std::abort();
    }
    cubspl = reinterpret_cast<decltype(&CUBSPL)>(dlsym(h, "_CUBSPL_20"));
    cubval = reinterpret_cast<decltype(&CUBVAL)>(dlsym(h, "_CUBVAL_16"));
    if (!cubspl || !cubval) std::abort();
  }
};

const Library& lib() {
  static const Library l;
  return l;
}

// A transient decay on logarithmically spaced window times, and evaluation abscissae inside
// [tau(1), tau(N)], sorted or shuffled.
struct Data {
  std::vector<double> tau, y, x;
};

const Data& data(int n, bool random_order) {
  static std::map<std::pair<int, bool>, Data> cache;
  auto [it, inserted] = cache.try_emplace({n, random_order});
  Data& d = it->second;
  if (inserted) {
    for (int i = 0; i < n; ++i) {
      const double t = 1e-5 * std::pow(10.0, 3.0 * i / (n - 1));
      d.tau.push_back(t);
      d.y.push_back(std::pow(t, -1.5) * (1.0 + 0.05 * std::sin(7.0 * i)));
    }
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> u(std::log10(d.tau.front()), std::log10(d.tau.back()));
    d.x.resize(kEvaluations);
    for (double& v : d.x) v = std::clamp(std::pow(10.0, u(rng)), d.tau.front(), d.tau.back());
    if (!random_order) std::sort(d.x.begin(), d.x.end());
  }
  return d;
}

void BM_Zebutil(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Data& d = data(n, state.range(1) != 0);
  const auto cubspl = lib().cubspl;
  const auto cubval = lib().cubval;
  std::vector<double> c(4 * static_cast<size_t>(n));
  const int natural = 2;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) c[4 * i] = d.y[i];
    c[1] = 0.0;  // second derivative 0 at both ends
    c[4 * (n - 1) + 1] = 0.0;
    cubspl(&n, d.tau.data(), c.data(), &natural, &natural);
    double sum = 0.0;
    for (const double& x : d.x) sum += cubval(&n, d.tau.data(), c.data(), &x);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kEvaluations);
}

void BM_Gsl(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Data& d = data(n, state.range(1) != 0);
  gsl_spline* spline = gsl_spline_alloc(gsl_interp_cspline, n);
  gsl_interp_accel* acc = gsl_interp_accel_alloc();
  for (auto _ : state) {
    gsl_spline_init(spline, d.tau.data(), d.y.data(), n);
    gsl_interp_accel_reset(acc);
    double sum = 0.0;
    for (const double x : d.x) sum += gsl_spline_eval(spline, x, acc);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kEvaluations);
  gsl_interp_accel_free(acc);
  gsl_spline_free(spline);
}

// N = 32 (a decay's windows) and 1024; second argument 0 sorted, 1 random order.
BENCHMARK(BM_Zebutil)->ArgsProduct({{32, 1024}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gsl)->ArgsProduct({{32, 1024}, {0, 1}})->Unit(benchmark::kMillisecond);

// Largest difference between the two splines over the evaluation points (they are the same
// function, so this is rounding).
double largest_difference(int n) {
  const Data& d = data(n, true);
  std::vector<double> c(4 * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) c[4 * i] = d.y[i];
  const int natural = 2;
  lib().cubspl(&n, d.tau.data(), c.data(), &natural, &natural);
  gsl_spline* spline = gsl_spline_alloc(gsl_interp_cspline, n);
  gsl_interp_accel* acc = gsl_interp_accel_alloc();
  gsl_spline_init(spline, d.tau.data(), d.y.data(), n);
  double worst = 0.0;
  for (int k = 0; k < kEvaluations; k += 97) {
    const double x = d.x[k];
    const double a = lib().cubval(&n, d.tau.data(), c.data(), &x);
    const double b = gsl_spline_eval(spline, x, acc);
    worst = std::max(worst, std::fabs(a - b) / std::max(1.0, std::fabs(b)));
  }
  gsl_interp_accel_free(acc);
  gsl_spline_free(spline);
  return worst;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  veldar::bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nCUBSPL + 10^6 CUBVAL (libzebutil.so) vs gsl_spline_init + 10^6 gsl_spline_eval\n");
  std::printf("%-8s %-8s %18s %18s %14s\n", "N", "order", "zebutil Meval/s", "GSL Meval/s",
              "time ratio");
  for (int n : {32, 1024}) {
    for (int order : {0, 1}) {
      char zname[64], gname[64];
      std::snprintf(zname, sizeof zname, "BM_Zebutil/%d/%d", n, order);
      std::snprintf(gname, sizeof gname, "BM_Gsl/%d/%d", n, order);
      const double z = reporter.median(zname);
      const double g = reporter.median(gname);
      if (z <= 0.0 || g <= 0.0) continue;
      std::printf("%-8d %-8s %18.1f %18.1f %14.2f\n", n, order ? "random" : "sorted",
                  kEvaluations / z / 1e6, kEvaluations / g / 1e6, z / g);
    }
  }
  std::printf("largest relative difference of the two splines: N=32 %.2e, N=1024 %.2e\n",
              largest_difference(32), largest_difference(1024));
  return 0;
}
