// CUBSPL + CUBVAL of libzebutil.so against GSL's cubic spline (gsl_spline, gsl_interp_cspline),
// on the same points in the same run. One iteration = fit the spline through N points, then
// evaluate it at 10^6 abscissae (sorted: moving a decay onto another time base; or in
// random order). Both sides fit the natural spline (CUBSPL end codes 2, 2 with zero second
// derivatives = GSL's cspline), so they compute the same function; the program calls the
// library through dlopen/dlsym by decorated name, and so does this benchmark.
//
// GSL's peer is its best way for the order of the points: gsl_spline_eval with an accelerator
// for sorted points (it remembers the last interval), and for points in random order the faster
// of the accelerator and no accelerator (a plain binary search). The sides run interleaved,
// several rounds; prints the medians of CPU and wall time per evaluation and the median speed
// ratio (GSL's time / ours, target >= 1.0).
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
#include "bench/support/interleaved.hpp"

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

// One run of a side: the fit, then kEvaluations evaluations summed.
double run_ours(int n, const Data& d, std::vector<double>& c) {
  const auto cubspl = lib().cubspl;
  const auto cubval = lib().cubval;
  const int natural = 2;
  for (int i = 0; i < n; ++i) c[4 * i] = d.y[i];
  c[1] = 0.0;  // second derivative 0 at both ends
  c[4 * (n - 1) + 1] = 0.0;
  cubspl(&n, d.tau.data(), c.data(), &natural, &natural);
  double sum = 0.0;
  for (const double& x : d.x) sum += cubval(&n, d.tau.data(), c.data(), &x);
  return sum;
}

double run_gsl(int n, const Data& d, gsl_spline* spline, gsl_interp_accel* acc) {
  gsl_spline_init(spline, d.tau.data(), d.y.data(), n);
  if (acc != nullptr) gsl_interp_accel_reset(acc);
  double sum = 0.0;
  for (const double x : d.x) sum += gsl_spline_eval(spline, x, acc);
  return sum;
}

}  // namespace

int main() {
  constexpr int kRounds = 7;
  std::printf("CUBSPL + 10^6 CUBVAL (libzebutil.so, dlsym'd) vs gsl_spline_init + 10^6 "
              "gsl_spline_eval (cspline), natural ends on both sides, %d interleaved rounds\n\n",
              kRounds);
  bench_timing::print_speed_header("case", "GSL ns/item");
  bool all_met = true;
  volatile double sink = 0.0;
  for (const int n : {32, 1024}) {
    for (const bool random_order : {false, true}) {
      const Data& d = data(n, random_order);
      std::vector<double> c(4 * static_cast<size_t>(n));
      gsl_spline* spline = gsl_spline_alloc(gsl_interp_cspline, n);
      gsl_interp_accel* acc = gsl_interp_accel_alloc();
      std::vector<bench_timing::Side> sides(3);
      sides[0].run = [&] { sink = sink + run_ours(n, d, c); };
      sides[1].run = [&] { sink = sink + run_gsl(n, d, spline, acc); };
      sides[2].run = [&] { sink = sink + run_gsl(n, d, spline, nullptr); };
      bench_timing::run_interleaved(sides, kRounds);
      // GSL's best way for this order: the accelerator, or for random points whichever of the
      // two was faster.
      const bool plain_search = random_order && bench_timing::median(sides[2].cpu) <
                                                    bench_timing::median(sides[1].cpu);
      char label[80];
      std::snprintf(label, sizeof label, "N %d, %s, GSL %s", n, random_order ? "random" : "sorted",
                    plain_search ? "no accel" : "accel");
      all_met &= bench_timing::print_speed(label, sides[0], sides[plain_search ? 2 : 1],
                                           kEvaluations, 1.0);
      if (random_order) {
        std::printf("%-40s (GSL accel %.2f, no accel %.2f ns/eval CPU)\n", "",
                    bench_timing::median(sides[1].cpu) / kEvaluations * 1e9,
                    bench_timing::median(sides[2].cpu) / kEvaluations * 1e9);
      }
      gsl_interp_accel_free(acc);
      gsl_spline_free(spline);
    }
  }
  std::printf("\nlargest relative difference of the two splines: N=32 %.2e, N=1024 %.2e\n",
              largest_difference(32), largest_difference(1024));
  std::printf("CUBVAL >= 1.0 x GSL on sorted and random points: %s\n",
              all_met ? "met" : "NOT met");
  return 0;
}
