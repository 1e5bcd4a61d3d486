// LL2EN and EN2LL of libzebutil.so against PROJ's proj_trans_generic, on the same 10^6 points
// and the same projection in the same run.
//
// UTM zone 31 on WGS 84 (points anywhere in the zone, latitudes 0..84) and a Lambert conformal
// conic (Snyder's parameters, Clarke 1866). The library is called the way other programs call
// it: through dlopen/dlsym by decorated name, one call per point. PROJ gets the whole array in
// one proj_trans_generic call (its best case); its angles are radians, so the inputs are
// prepared in radians outside the timing. Two PROJ peers for UTM: its default exact
// Transverse Mercator (Poder/Engsager) and +approx (Evenden/Snyder series, like ours a
// series).
//
// Prints Google Benchmark's table, then points per CPU second of each side, the ratio of PROJ's
// time to ours (>= 1.0 means ours is at least as fast), and the largest differences between
// the two on all points.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "zebutil_geodesy.h"
#include "bench/support/summary_reporter.hpp"

namespace {

constexpr int kPoints = 1'000'000;

struct Library {
  decltype(&CRDPRM) crdprm = nullptr;
  decltype(&LL2EN) ll2en = nullptr;
  decltype(&EN2LL) en2ll = nullptr;
  Library() {
    void* h = dlopen(ZEBUTIL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
      std::fprintf(stderr, "cannot load %s: %s\n", ZEBUTIL_LIBRARY, dlerror());
      std::abort();
    }
    crdprm = reinterpret_cast<decltype(&CRDPRM)>(dlsym(h, "_CRDPRM_48"));
    ll2en = reinterpret_cast<decltype(&LL2EN)>(dlsym(h, "_LL2EN_28"));
    en2ll = reinterpret_cast<decltype(&EN2LL)>(dlsym(h, "_EN2LL_28"));
    if (!crdprm || !ll2en || !en2ll) std::abort();
  }
};

const Library& lib() {
  static const Library l;
  return l;
}

enum Case { kUtm = 0, kLambert = 1 };

struct Projection {
  double params[20];
  int zone;
  std::string proj_exact;   // PROJ's default algorithm
  std::string proj_approx;  // empty when PROJ has no other algorithm for it
};

const Projection& projection(Case c) {
  static std::map<Case, Projection> cache;
  auto [it, inserted] = cache.try_emplace(c);
  Projection& p = it->second;
  if (inserted) {
    int ellipsoid = c == kUtm ? 20 : 3;
    int code = c == kUtm ? 1 : 3, option = 0;
    double cm = c == kUtm ? -177.0 : -96.0, lat0 = c == kUtm ? 0.0 : 23.0, p1 = 33.0, p2 = 45.0;
    double fe = c == kUtm ? 500000.0 : 0.0, fn = 0.0, k0 = 0.9996, width = 6.0;
    lib().crdprm(&ellipsoid, &code, &option, &cm, &lat0, &p1, &p2, &fe, &fn, &k0, &width, p.params);
    p.zone = c == kUtm ? 31 : 0;
    if (c == kUtm) {
      p.proj_exact = "+proj=utm +zone=31 +ellps=WGS84";
      p.proj_approx = "+proj=utm +zone=31 +ellps=WGS84 +approx";
    } else {
      p.proj_exact =
          "+proj=lcc +lat_1=33 +lat_2=45 +lat_0=23 +lon_0=-96 +a=6378206.4 "
          "+rf=294.9786982";
    }
  }
  return p;
}

// The same points for both sides: degrees for the library, radians for PROJ, and their grid
// coordinates (from the library) for the inverse.
struct Points {
  std::vector<double> lon, lat, lam, phi, e, n;
};

const Points& points(Case c) {
  static std::map<Case, Points> cache;
  auto [it, inserted] = cache.try_emplace(c);
  Points& d = it->second;
  if (inserted) {
    std::mt19937_64 rng(20240611);
    std::uniform_real_distribution<double> lon(c == kUtm ? 0.0 : -126.0, c == kUtm ? 6.0 : -66.0);
    std::uniform_real_distribution<double> lat(c == kUtm ? 0.0 : 20.0, c == kUtm ? 84.0 : 55.0);
    const Projection& p = projection(c);
    d.lon.resize(kPoints);
    d.lat.resize(kPoints);
    d.lam.resize(kPoints);
    d.phi.resize(kPoints);
    d.e.resize(kPoints);
    d.n.resize(kPoints);
    for (int i = 0; i < kPoints; ++i) {
      d.lon[i] = lon(rng);
      d.lat[i] = lat(rng);
      d.lam[i] = proj_torad(d.lon[i]);
      d.phi[i] = proj_torad(d.lat[i]);
      int zone = p.zone, ier = 0;
      lib().ll2en(&d.lon[i], &d.lat[i], &zone, &d.e[i], &d.n[i], p.params, &ier);
      if (ier != 0) std::abort();
    }
  }
  return d;
}

PJ* make_proj(const std::string& definition) {
  PJ* pj = proj_create(PJ_DEFAULT_CTX, definition.c_str());
  if (pj == nullptr) {
    std::fprintf(stderr, "PROJ rejects %s\n", definition.c_str());
    std::abort();
  }
  return pj;
}

void BM_Ll2en(benchmark::State& state) {
  const Case c = static_cast<Case>(state.range(0));
  const Projection& p = projection(c);
  const Points& d = points(c);
  const auto ll2en = lib().ll2en;
  std::vector<double> e(kPoints), n(kPoints);
  for (auto _ : state) {
    int failures = 0;
    for (int i = 0; i < kPoints; ++i) {
      int zone = p.zone, ier = 0;
      ll2en(&d.lon[i], &d.lat[i], &zone, &e[i], &n[i], p.params, &ier);
      failures += ier;
    }
    benchmark::DoNotOptimize(failures);
    benchmark::DoNotOptimize(e.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_En2ll(benchmark::State& state) {
  const Case c = static_cast<Case>(state.range(0));
  const Projection& p = projection(c);
  const Points& d = points(c);
  const auto en2ll = lib().en2ll;
  std::vector<double> lon(kPoints), lat(kPoints);
  for (auto _ : state) {
    int failures = 0;
    for (int i = 0; i < kPoints; ++i) {
      int ier = 0;
      en2ll(&d.e[i], &d.n[i], &p.zone, &lon[i], &lat[i], p.params, &ier);
      failures += ier;
    }
    benchmark::DoNotOptimize(failures);
    benchmark::DoNotOptimize(lon.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

// range(0): case; range(1): 0 PROJ's default algorithm, 1 +approx; range(2): 0 forward,
// 1 inverse.
void BM_Proj(benchmark::State& state) {
  const Case c = static_cast<Case>(state.range(0));
  const Projection& p = projection(c);
  const Points& d = points(c);
  PJ* pj = make_proj(state.range(1) ? p.proj_approx : p.proj_exact);
  const bool inverse = state.range(2) != 0;
  std::vector<double> x(kPoints), y(kPoints);
  for (auto _ : state) {
    state.PauseTiming();  // proj_trans_generic works in place
    std::memcpy(x.data(), inverse ? d.e.data() : d.lam.data(), kPoints * sizeof(double));
    std::memcpy(y.data(), inverse ? d.n.data() : d.phi.data(), kPoints * sizeof(double));
    state.ResumeTiming();
    const size_t done =
        proj_trans_generic(pj, inverse ? PJ_INV : PJ_FWD, x.data(), sizeof(double), kPoints,
                           y.data(), sizeof(double), kPoints, nullptr, 0, 0, nullptr, 0, 0);
    benchmark::DoNotOptimize(done);
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
  proj_destroy(pj);
}

BENCHMARK(BM_Ll2en)->Arg(kUtm)->Arg(kLambert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_En2ll)->Arg(kUtm)->Arg(kLambert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Proj)
    ->Args({kUtm, 0, 0})
    ->Args({kUtm, 0, 1})
    ->Args({kUtm, 1, 0})
    ->Args({kUtm, 1, 1})
    ->Args({kLambert, 0, 0})
    ->Args({kLambert, 0, 1})
    ->Unit(benchmark::kMillisecond);

// Largest differences between the library and PROJ on all points: forward in metres, inverse
// (of the library's own grid coordinates) in degrees.
struct Accuracy {
  double forward_m = 0.0, inverse_deg = 0.0;
};

Accuracy accuracy(Case c, bool approx) {
  const Projection& p = projection(c);
  const Points& d = points(c);
  PJ* pj = make_proj(approx ? p.proj_approx : p.proj_exact);
  std::vector<double> x(d.lam), y(d.phi);
  proj_trans_generic(pj, PJ_FWD, x.data(), sizeof(double), kPoints, y.data(), sizeof(double),
                     kPoints, nullptr, 0, 0, nullptr, 0, 0);
  Accuracy a;
  for (int i = 0; i < kPoints; ++i) {
    a.forward_m = std::max(a.forward_m, std::hypot(d.e[i] - x[i], d.n[i] - y[i]));
  }
  x = d.e;
  y = d.n;
  proj_trans_generic(pj, PJ_INV, x.data(), sizeof(double), kPoints, y.data(), sizeof(double),
                     kPoints, nullptr, 0, 0, nullptr, 0, 0);
  for (int i = 0; i < kPoints; ++i) {
    double lon = 0.0, lat = 0.0;
    int ier = 0;
    lib().en2ll(&d.e[i], &d.n[i], &p.zone, &lon, &lat, p.params, &ier);
    a.inverse_deg = std::max(
        {a.inverse_deg, std::fabs(lon - proj_todeg(x[i])), std::fabs(lat - proj_todeg(y[i]))});
  }
  proj_destroy(pj);
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  veldar::bench::SummaryReporter reporter(veldar::bench::SummaryReporter::Clock::Cpu);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf(
      "\n10^6 points, one LL2EN/EN2LL call per point (dlsym'd) vs one proj_trans_generic\n");
  std::printf("%-28s %-9s %14s %14s %12s %12s %14s\n", "projection", "direction", "ours Mpt/s",
              "PROJ Mpt/s", "PROJ/ours", "max diff", "unit");
  struct Row {
    const char* label;
    Case c;
    int approx;
  };
  const Row rows[] = {{"UTM 31 (PROJ exact)", kUtm, 0},
                      {"UTM 31 (PROJ +approx)", kUtm, 1},
                      {"Lambert conformal conic", kLambert, 0}};
  for (const Row& r : rows) {
    const Accuracy acc = accuracy(r.c, r.approx != 0);
    for (int inverse : {0, 1}) {
      char ours_name[64], proj_name[64];
      std::snprintf(ours_name, sizeof ours_name, "%s/%d", inverse ? "BM_En2ll" : "BM_Ll2en", r.c);
      std::snprintf(proj_name, sizeof proj_name, "BM_Proj/%d/%d/%d", r.c, r.approx, inverse);
      const double ours = reporter.median(ours_name);
      const double theirs = reporter.median(proj_name);
      if (ours <= 0.0 || theirs <= 0.0) continue;
      std::printf("%-28s %-9s %14.2f %14.2f %12.2f %12.2e %14s\n", r.label,
                  inverse ? "EN2LL" : "LL2EN", kPoints / ours / 1e6, kPoints / theirs / 1e6,
                  theirs / ours, inverse ? acc.inverse_deg : acc.forward_m,
                  inverse ? "degrees" : "metres");
    }
  }
  return 0;
}
