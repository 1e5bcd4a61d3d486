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
// The sides run interleaved, several rounds; prints the medians of CPU and wall time per point
// of each side and the median speed ratio (PROJ's time / ours, target >= 1.0 against +approx),
// and the largest differences between the two on all points.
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
#include "bench/support/interleaved.hpp"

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

int main() {
  constexpr int kRounds = 7;
  std::printf("10^6 points: one LL2EN/EN2LL call per point (dlsym'd) vs one proj_trans_generic "
              "over the whole array with a prepared PJ*, %d interleaved rounds\n",
              kRounds);
  std::printf("PROJ's inputs are radians (converted outside the timing); its in-place arrays "
              "are refilled outside the timing.\n\n");
  bench_timing::print_speed_header("case", "PROJ ns/item");
  bool all_met = true;
  std::vector<std::string> accuracy_lines;
  struct Row {
    const char* label;
    Case c;
    int approx;
    bool target;  // >= 1.0 against this peer is a target
  };
  const Row rows[] = {{"UTM 31, PROJ tmerc +approx", kUtm, 1, true},
                      {"UTM 31, PROJ tmerc exact", kUtm, 0, false},
                      {"Lambert conic, PROJ lcc", kLambert, 0, false}};
  for (const Row& r : rows) {
    const Projection& p = projection(r.c);
    const Points& d = points(r.c);
    PJ* pj = make_proj(r.approx ? p.proj_approx : p.proj_exact);
    std::vector<double> e(kPoints), n(kPoints), lon(kPoints), lat(kPoints), x(kPoints), y(kPoints);
    int failures = 0;
    for (const int inverse : {0, 1}) {
      std::vector<bench_timing::Side> sides(2);
      if (inverse == 0) {
        sides[0].run = [&] {
          const auto ll2en = lib().ll2en;
          for (int i = 0; i < kPoints; ++i) {
            int zone = p.zone, ier = 0;
            ll2en(&d.lon[i], &d.lat[i], &zone, &e[i], &n[i], p.params, &ier);
            failures += ier;
          }
        };
      } else {
        sides[0].run = [&] {
          const auto en2ll = lib().en2ll;
          for (int i = 0; i < kPoints; ++i) {
            int ier = 0;
            en2ll(&d.e[i], &d.n[i], &p.zone, &lon[i], &lat[i], p.params, &ier);
            failures += ier;
          }
        };
      }
      sides[1].prepare = [&] {
        std::memcpy(x.data(), inverse ? d.e.data() : d.lam.data(), kPoints * sizeof(double));
        std::memcpy(y.data(), inverse ? d.n.data() : d.phi.data(), kPoints * sizeof(double));
      };
      sides[1].run = [&] {
        const size_t done =
            proj_trans_generic(pj, inverse ? PJ_INV : PJ_FWD, x.data(), sizeof(double), kPoints,
                               y.data(), sizeof(double), kPoints, nullptr, 0, 0, nullptr, 0, 0);
        if (done != static_cast<size_t>(kPoints)) std::abort();
      };
      bench_timing::run_interleaved(sides, kRounds);
      char label[80];
      std::snprintf(label, sizeof label, "%s %s", inverse ? "EN2LL" : "LL2EN", r.label);
      const bool met = bench_timing::print_speed(label, sides[0], sides[1], kPoints,
                                                 r.target ? 1.0 : 0.0);
      if (r.target) all_met &= met;
    }
    if (failures != 0) std::printf("  (%d points refused by the library)\n", failures);
    proj_destroy(pj);
    const Accuracy acc = accuracy(r.c, r.approx != 0);
    char line[160];
    std::snprintf(line, sizeof line,
                  "%-40s largest difference: forward %.2e m, inverse %.2e degrees", r.label,
                  acc.forward_m, acc.inverse_deg);
    accuracy_lines.emplace_back(line);
  }
  std::printf("(target 0.00: PROJ's exact algorithm and the conic are shown for reference)\n\n");
  for (const std::string& l : accuracy_lines) std::printf("%s\n", l.c_str());
  std::printf("\nEN2LL and LL2EN >= 1.0 x PROJ tmerc +approx: %s\n", all_met ? "met" : "NOT met");
  return 0;
}
