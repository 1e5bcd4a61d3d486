// DETREND_DATA_CHANNEL through dlopen/dlsym. References computed here in DOUBLE: window means
// from their definition, the baseline fit as a linear least-squares problem solved by GSL
// (gsl_multifit_linear, SVD), and the baseline spline as the dense solve of the not-a-knot
// conditions (piecewise_reference.hpp), held constant outside its end knots.
#include <gsl/gsl_multifit.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "piecewise_reference.hpp"
#include "zeb_loader.hpp"
#include "zebutil_filters.h"

namespace {

using Detrend = decltype(&DETREND_DATA_CHANNEL);

// Looks the routine up once; every test calls through the same pointer.
Detrend detrend() {
  static const Detrend f = zebtest::routine<Detrend>("DETREND_DATA_CHANNEL");
  return f;
}

// Every array the routine may write starts filled with these markers, so an element it never wrote
// still holds one afterwards.
constexpr int kGuard = 16;
constexpr float kUntouchedF = -7.25e21f;
constexpr double kUntouchedD = -3.5e250;

// An array with guard words on both sides; element k (0-based) at data()[k].
template <class T>
struct Guarded {
  std::vector<T> v;
  T fill;
  // v holds n elements plus kGuard on each side, all set to fill, and fill is kept so the guards
  // can be checked later.
  Guarded(size_t n, T fill_) : v(n + 2 * kGuard, fill_), fill(fill_) {}
  T* data() { return v.data() + kGuard; }
  const T* data() const { return v.data() + kGuard; }
  T& operator[](size_t k) { return v[kGuard + k]; }
  const T& operator[](size_t k) const { return v[kGuard + k]; }
  // The count excludes both guard regions.
  size_t size() const { return v.size() - 2 * kGuard; }
  bool guards_intact() const {
    for (int k = 0; k < kGuard; ++k) {
      if (!same(v[k], fill) || !same(v[v.size() - 1 - k], fill)) return false;
    }
    return true;
  }
  // NaN counts as equal to NaN here, so arrays that hold NaN from the routine can still be
  // compared for no change.
  static bool same(T a, T b) { return a == b || (std::isnan(a) && std::isnan(b)); }
  // Compares the whole vectors, guards included, so a write past either end also shows.
  bool operator==(const Guarded& o) const {
    if (v.size() != o.v.size()) return false;
    for (size_t k = 0; k < v.size(); ++k) {
      if (!same(v[k], o.v[k])) return false;
    }
    return true;
  }
};

// A cycle table (32, 256), zero-filled.
struct Table {
  // Column-major 32 x 256 table. Entry (ich, k), both counted from 1, sits at (k-1)*32 + (ich-1);
  // for example, (2, 3) is index 65.
  std::vector<int> t = std::vector<int>(32 * 256, 0);
  int& operator()(int ich, int k) { return t[(k - 1) * 32 + (ich - 1)]; }
};

// Everything one call takes, with a record of NCH channels; the tested channel is ICH.
struct Call {
  // The defaults are the spline mode that the tests use (IMODE 0, METHOD 1) with NPER 256, channel
  // 2 of 3, and RATE 16.
  int imode = 0, method = 1, nper = 256, ich = 2, ncyc = 0, rate = 16, nch = 3, ns = 0, nk = 0;
  Table ia, ib, ic, iuse;
  // Placeholders that record and size_arrays replace. LEVEL and SPREAD have 32 entries, one per
  // channel the tables hold.
  Guarded<double> tau{1, kUntouchedD}, c{4, kUntouchedD};
  Guarded<double> level{32, kUntouchedD}, spread{32, kUntouchedD};
  Guarded<float> trend{1, kUntouchedF}, data{1, 0.0f};

  // TAU takes NK doubles and C takes four per knot, all reset to the marker, so a test must call
  // this after changing the cycle count it needs.
  void size_arrays(int nk_) {
    nk = nk_;
    tau = Guarded<double>(nk, kUntouchedD);
    c = Guarded<double>(4 * static_cast<size_t>(nk), kUntouchedD);
  }
  // DATA and TREND are interleaved by sample, so sample i of channel ich sits at (i-1)*nch +
  // (ich-1). With nch 3 and ich 2, sample 1 is index 1 and sample 2 is index 4.
  float& sample(int i) { return data[static_cast<size_t>(i - 1) * nch + (ich - 1)]; }
  float trend_at(int i) const { return trend[static_cast<size_t>(i - 1) * nch + (ich - 1)]; }
  // Coefficient i of knot j, both counted from 1, four per knot; coef(1, j) is the knot's value.
  double coef(int i, int j) const { return c[4 * static_cast<size_t>(j - 1) + (i - 1)]; }
  void run() {
    // Arguments go in the routine's order: scalars by address, then the four tables, NK and the
    // arrays. The 18th argument is passed as null.
    detrend()(&imode, &method, &nper, &ich, &ncyc, &rate, &nch, &ns, ia.t.data(), ib.t.data(),
              ic.t.data(), iuse.t.data(), &nk, tau.data(), c.data(), level.data(), spread.data(),
              nullptr, trend.data(), data.data());
  }
  bool guards_intact() const {
    return tau.guards_intact() && c.guards_intact() && level.guards_intact() &&
           spread.guards_intact() && trend.guards_intact() && data.guards_intact();
  }
};

// A record of `cycles` adjacent cycles of 256 samples (NPER = 256: d/8 = 32, d/4 = 64,
// d/128 = 2) after a lead-in of 40 samples and before a tail of 20; the first part of each cycle
// is 128 samples (the transmitter on), the second 128 (off, IB+1 .. IC). The signal is a slow
// drift plus a decay after each switch-off plus a little deterministic ripple, in every channel
// (each channel offset differently so that a wrong stride shows).
Call record(int cycles, const std::vector<int>& usable) {
  Call call;
  call.ncyc = cycles;
  // With 5 cycles, NS = 40 + 1280 + 20 = 1340.
  call.ns = 40 + 256 * cycles + 20;
  call.data = Guarded<float>(static_cast<size_t>(call.nch) * call.ns, 0.0f);
  // TREND starts at the marker so that any entry the routine skips can be spotted.
  call.trend = Guarded<float>(static_cast<size_t>(call.nch) * call.ns, kUntouchedF);
  for (int k = 1; k <= cycles; ++k) {
    // Cycle k starts at 41 + 256(k-1), with IB = a + 127 ending the 128-sample first part and IC =
    // a + 255 ending the second. Cycle 1 is therefore 41, 168 and 296.
    const int a = 41 + 256 * (k - 1);
    call.ia(call.ich, k) = a;
    call.ib(call.ich, k) = a + 127;
    call.ic(call.ich, k) = a + 255;
    // Only the tested channel's column of each table is filled; the other channels stay 0.
    call.iuse(call.ich, k) = std::find(usable.begin(), usable.end(), k) != usable.end() ? 1 : 0;
  }
  for (int i = 1; i <= call.ns; ++i) {
    const double drift = 12.0 + 0.004 * i + 3.0 * std::sin(i / 350.0);
    // In the lead-in the remainder is negative, and the i > 40 test keeps the decay out of it.
    const int in_cycle = (i - 41) % 256;
    const double decay =
        (i > 40 && in_cycle >= 128) ? 40.0 * std::exp(-(in_cycle - 127) / 9.0) : 0.0;
    const double ripple = 0.05 * std::sin(1.7 * i) * std::cos(0.31 * i);
    for (int ch = 1; ch <= call.nch; ++ch) {
      // Channel ch is shifted by 100(ch - ich), so the tested channel carries the bare signal and
      // its neighbours sit at -100 and +100.
      call.data[static_cast<size_t>(i - 1) * call.nch + (ch - 1)] =
          static_cast<float>(drift + decay + ripple + 100.0 * (ch - call.ich));
    }
  }
  return call;
}

std::string formatted(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", v);
  return text;
}

// Mean of samples lo..hi counted from 1, with the range clipped to 1..size; lo = -5 and hi = 3
// average samples 1..3.
double mean_of(const std::vector<float>& x, long long lo, long long hi) {
  lo = std::max(lo, 1LL);
  hi = std::min(hi, static_cast<long long>(x.size()));
  double s = 0.0;
  for (long long i = lo; i <= hi; ++i) s += x[i - 1];
  return s / static_cast<double>(hi - lo + 1);
}

// The least-squares b of x*y ~ a + b x + c x^2 over IB + d/128 .. IB + d/4, x = 1000 * whole
// seconds since IB; NaN when the three columns are dependent (fewer than three distinct x).
double reference_fit(const std::vector<float>& x_of_i, int ib, int d, int rate) {
  // With NPER 256 the window is IB + 2 .. IB + 64, clipped to NS.
  const int lo = ib + d / 128;
  const int hi = std::min<int>(ib + d / 4, static_cast<int>(x_of_i.size()));
  std::vector<double> xs;
  // (i - ib) / rate is integer division, so x counts whole seconds. With rate 16, IB+2..IB+15 give
  // 0 and IB+64 gives 4000.
  for (int i = lo; i <= hi; ++i) xs.push_back(1000.0 * ((i - ib) / rate));
  std::vector<double> distinct = xs;
  std::sort(distinct.begin(), distinct.end());
  // Fewer than three distinct x make the columns 1, x and x^2 dependent, so the function returns
  // NaN and the caller uses the end mean instead.
  if (std::unique(distinct.begin(), distinct.end()) - distinct.begin() < 3) return std::nan("");
  const size_t n = xs.size();
  gsl_matrix* a = gsl_matrix_alloc(n, 3);
  gsl_vector* y = gsl_vector_alloc(n);
  gsl_vector* coef = gsl_vector_alloc(3);
  gsl_matrix* cov = gsl_matrix_alloc(3, 3);
  for (size_t r = 0; r < n; ++r) {
    const double x = xs[r];
    gsl_matrix_set(a, r, 0, 1.0);
    gsl_matrix_set(a, r, 1, x);
    gsl_matrix_set(a, r, 2, x * x);
    // The response is x times the sample; x_of_i is counted from 1, hence lo + r - 1.
    gsl_vector_set(y, r, x * x_of_i[lo + r - 1]);
  }
  gsl_multifit_linear_workspace* w = gsl_multifit_linear_alloc(n, 3);
  double chisq = 0.0;
  gsl_multifit_linear(a, y, coef, cov, &chisq, w);
  // Only the coefficient of x is kept.
  const double b = gsl_vector_get(coef, 1);
  gsl_multifit_linear_free(w);
  gsl_matrix_free(cov);
  gsl_vector_free(coef);
  gsl_vector_free(y);
  gsl_matrix_free(a);
  return b;
}

// The tested channel's samples, 1-based through [i-1].
std::vector<float> channel(Call& call) {
  // Reads the tested channel before the call, because the reference values are built from the
  // input.
  std::vector<float> x(call.ns);
  for (int i = 1; i <= call.ns; ++i) x[i - 1] = call.sample(i);
  return x;
}

struct Knots {
  std::vector<double> tau, value;
};

// The knots of the spline baseline, from their definitions.
Knots reference_knots(Call& call, const std::vector<float>& x) {
  const int ich = call.ich, d = call.nper;
  Knots k;
  // The first knot sits one past IA(1) - 1 (at least 1) and takes the mean of the d/8 samples that
  // end there. With IA(1) = 41, that is knot 41 with the mean of samples 8..40.
  const int hi = std::max(call.ia(ich, 1) - 1, 1);
  k.tau.push_back(hi + 1);
  k.value.push_back(mean_of(x, std::max(hi - d / 8, 1), hi));
  for (int cyc = 1; cyc <= call.ncyc; ++cyc) {
    // Each usable cycle adds two knots. The knot at IB takes the fitted value, or the end mean
    // when the fit is NaN or RATE is 0. The knot at IC takes the mean of the 33 samples IC - 32 ..
    // IC.
    if (call.iuse(ich, cyc) != 1) continue;
    const int ib = call.ib(ich, cyc), ic = call.ic(ich, cyc);
    const double end_mean = mean_of(x, ic - d / 8, ic);
    const double fit = call.rate == 0 ? std::nan("") : reference_fit(x, ib, d, call.rate);
    k.tau.push_back(ib);
    k.value.push_back(std::isnan(fit) ? end_mean : fit);
    k.tau.push_back(ic);
    k.value.push_back(end_mean);
  }
  return k;
}

// The baseline removed at every sample of every cycle (NaN outside the cycles).
std::vector<double> reference_spline_trend(Call& call, const Knots& k) {
  const int ich = call.ich;
  const zebtest::PiecewiseReference s(k.tau, k.value, {}, {});
  // Clamping t holds the spline at its end values outside the first and last knots.
  auto v = [&](double t) { return s(std::clamp(t, k.tau.front(), k.tau.back())); };
  // Samples outside every cycle stay NaN, and the test reads NaN as "must not change".
  std::vector<double> trend(call.ns, std::nan(""));
  for (int cyc = 1; cyc <= call.ncyc; ++cyc) {
    const int a = call.ia(ich, cyc), b = call.ib(ich, cyc), e = call.ic(ich, cyc);
    // Over the first part the trend is the spline itself. Over the second part it is the straight
    // line between the spline at IB + 1 and at IC. When IC = IB + 1, the single sample takes v(IB
    // + 1), which avoids 0/0.
    for (int i = a; i <= b; ++i) trend[i - 1] = v(i);
    const double v1 = v(b + 1), v3 = v(e);
    for (int i = b + 1; i <= e; ++i) {
      trend[i - 1] = e == b + 1 ? v1 : v1 + (v3 - v1) * (i - b - 1) / (e - b - 1);
    }
  }
  return trend;
}

// Population mean and standard deviation of the trend over the counted samples. fabs keeps
// rounding from giving a negative variance, and an empty set gives 0 for both.
void expect_statistics(const Call& call, const std::vector<double>& counted, double tol) {
  double s = 0.0, s2 = 0.0;
  for (double t : counted) {
    s += t;
    s2 += t * t;
  }
  const double m = counted.empty() ? 0.0 : s / counted.size();
  const double sd = counted.empty() ? 0.0 : std::sqrt(std::fabs(s2 / counted.size() - m * m));
  EXPECT_NEAR(call.level[call.ich - 1], m, tol);
  EXPECT_NEAR(call.spread[call.ich - 1], sd, tol);
}

// Spline baseline: the fit is usable or not depending on how many whole seconds (RATE samples)
// the window IB+2 .. IB+64 spans: x takes 5, 3, 2 or 1 distinct values.
struct SplineCase {
  const char* what;
  int rate;
  bool fit_usable;
};

const SplineCase kSplineCases[] = {
    {"RATE 16: x = 0..4000, fit usable", 16, true},
    {"RATE 32: x = 0, 1000, 2000, fit usable", 32, true},
    {"RATE 64: two distinct x, determinant 0", 64, false},
    {"RATE 1000: window within one second, x = 0 throughout", 1000, false},
    {"RATE 0: no fit", 0, false},
};

TEST(DetrendDataChannel, SplineBaselineMatchesReferenceKnotsAndSpline) {
  for (const SplineCase& sc : kSplineCases) {
    SCOPED_TRACE(sc.what);
    // Cycles 1, 3 and 4 are usable: one lead-in knot plus two per usable cycle makes 7 = NK.
    Call call = record(5, {1, 3, 4});  // J = 3 usable cycles, 7 knots
    call.rate = sc.rate;
    call.size_arrays(7);
    const std::vector<float> before = channel(call);
    const Guarded<float> all_before = call.data;
    const Knots k = reference_knots(call, before);
    ASSERT_EQ(k.tau.size(), 7u);
    const std::vector<double> ref = reference_spline_trend(call, k);
    call.run();
    // Guards are checked first: the routine must write nothing outside any array.
    ASSERT_TRUE(call.guards_intact());

    double worst_knot = 0.0, worst_trend = 0.0;
    for (int j = 1; j <= 7; ++j) {
      EXPECT_EQ(call.tau[j - 1], k.tau[j - 1]) << "knot " << j;
      EXPECT_NEAR(call.coef(1, j), k.value[j - 1], 2e-5) << "knot " << j;
      worst_knot = std::max(worst_knot, std::fabs(call.coef(1, j) - k.value[j - 1]));
    }
    // Knots 2, 4 and 6 are the IB knots. When the fit is unusable, each one equals the next IC
    // knot's end mean exactly.
    for (int j = 2; j <= 6; j += 2) {  // the knots at IB: fitted, or the end mean after them
      if (sc.fit_usable) {
        EXPECT_NE(call.coef(1, j), call.coef(1, j + 1)) << "knot " << j;
      } else {
        EXPECT_EQ(call.coef(1, j), call.coef(1, j + 1)) << "knot " << j;
      }
    }
    std::vector<double> counted;
    for (int i = 1; i <= call.ns; ++i) {
      const float in = before[i - 1];
      if (std::isnan(ref[i - 1])) {  // outside the cycles: neither changed nor given a trend
        EXPECT_EQ(call.sample(i), in) << "sample " << i;
        EXPECT_EQ(call.trend_at(i), kUntouchedF) << "sample " << i;
        continue;
      }
      counted.push_back(ref[i - 1]);
      worst_trend = std::max(worst_trend, std::fabs(call.trend_at(i) - ref[i - 1]));
      ASSERT_NEAR(call.trend_at(i), ref[i - 1], 1e-4) << "sample " << i;
      // The sample after the call must equal the input minus the reported trend, exactly in float.
      ASSERT_EQ(call.sample(i), in - call.trend_at(i)) << "sample " << i;
    }
    expect_statistics(call, counted, 1e-4);
    // Other channels of DATA keep their values; other LEVEL/SPREAD entries are not written.
    for (size_t e = 0; e < call.data.size(); ++e) {
      // e % nch gives an element's channel, because DATA is interleaved by sample.
      if (static_cast<int>(e % call.nch) != call.ich - 1) {
        ASSERT_EQ(call.data[e], all_before[e]);
      }
    }
    // Entries 0 and 2 belong to channels 1 and 3.
    EXPECT_EQ(call.level[0], kUntouchedD);
    EXPECT_EQ(call.spread[2], kUntouchedD);
    RecordProperty(std::string("max_knot_error_rate_") + std::to_string(sc.rate),
                   formatted(worst_knot));
    RecordProperty(std::string("max_trend_error_rate_") + std::to_string(sc.rate),
                   formatted(worst_trend));
  }
}

TEST(DetrendDataChannel, FitRecoversTheBaselineOfAnExactModel) {
  // After the switch-off y = b0 + c0*x for x > 0 (x*y = b0 x + c0 x^2, a = 0): the fit returns b0
  // whatever the samples at x = 0 hold.
  Call call = record(2, {1, 2});
  call.rate = 16;
  call.size_arrays(5);
  const double b0 = 7.5, c0 = -0.00125;
  for (int cyc = 1; cyc <= 2; ++cyc) {
    const int ib = call.ib(call.ich, cyc);
    // Only IB+16..IB+64 are overwritten, so x runs from 1000 to 4000 over the model samples.
    for (int i = ib + 2; i <= ib + 64; ++i) {
      const double x = 1000.0 * ((i - ib) / 16);
      if (x > 0) call.sample(i) = static_cast<float>(b0 + c0 * x);
    }
  }
  call.run();
  // Knots 2 and 4 are the two cycles' IB knots.
  EXPECT_NEAR(call.coef(1, 2), b0, 1e-5);
  EXPECT_NEAR(call.coef(1, 4), b0, 1e-5);
}

TEST(DetrendDataChannel, NoUsableCycleGivesTheConstantBaselineOfTheLeadIn) {
  Call call = record(3, {});
  call.size_arrays(1);
  const std::vector<float> before = channel(call);
  const double lead_in = mean_of(before, 8, 40);  // IA(1) - 1 = 40, back d/8 = 32 samples
  call.run();
  ASSERT_TRUE(call.guards_intact());
  // Only the lead-in knot is made, at IA(1) = 41, with zero slope, so every cycle sample gets the
  // lead-in mean.
  EXPECT_EQ(call.tau[0], 41.0);
  EXPECT_NEAR(call.coef(1, 1), lead_in, 1e-5);
  EXPECT_EQ(call.coef(2, 1), 0.0);
  for (int i = 41; i <= 40 + 3 * 256; ++i) {
    ASSERT_EQ(call.trend_at(i), static_cast<float>(call.coef(1, 1))) << "sample " << i;
  }
  EXPECT_NEAR(call.level[call.ich - 1], lead_in, 1e-5);
  // A constant trend has no spread, apart from float rounding.
  EXPECT_NEAR(call.spread[call.ich - 1], 0.0, 1e-3);
}

TEST(DetrendDataChannel, OneSampleSecondPartTakesTheSplineValue) {
  // IC = IB + 1 leaves no slope for the straight part (0/0); the sample gets the spline's value.
  Call call = record(3, {1, 2, 3});
  // Moving cycle 2's IB to IC - 1 leaves a second part of one sample.
  call.ib(call.ich, 2) = call.ic(call.ich, 2) - 1;
  call.size_arrays(7);
  const std::vector<float> before = channel(call);
  const Knots k = reference_knots(call, before);
  const std::vector<double> ref = reference_spline_trend(call, k);
  call.run();
  const int ic = call.ic(call.ich, 2);
  EXPECT_TRUE(std::isfinite(call.trend_at(ic)));
  EXPECT_NEAR(call.trend_at(ic), ref[ic - 1], 1e-4);
  EXPECT_TRUE(std::isfinite(call.sample(ic)));
}

struct LevelCase {
  const char* what;
  std::vector<int> usable;
  int first_ic;  // IC of cycle 1 (0: leave as built)
};

// METHOD 3 uses one level: the mean of the last 33 samples of every usable cycle, taken together.
// That level is subtracted from every sample, lead-in and tail included.
TEST(DetrendDataChannel, ConstantLevelIsTheMeanOfTheUsableEndWindows) {
  const LevelCase cases[] = {
      {"no usable cycle: level 0, DATA unchanged", {}, 0},
      {"cycles 2 and 4", {2, 4}, 0},
      {"all cycles", {1, 2, 3, 4}, 0},
      {"first end window cut at sample 1", {1, 3}, 12},
  };
  for (const LevelCase& lc : cases) {
    SCOPED_TRACE(lc.what);
    Call call = record(4, lc.usable);
    call.method = 3;
    if (lc.first_ic != 0) {
      // Cycle 1 moves to 1, 5 and 12, so IC - 32 falls below 1 and the end window is clipped to
      // samples 1..12.
      call.ia(call.ich, 1) = 1;
      call.ib(call.ich, 1) = 5;
      call.ic(call.ich, 1) = lc.first_ic;
    }
    // NK = 2 NCYC + 1 = 9, the smallest count this mode accepts.
    call.size_arrays(2 * 4 + 1);
    const std::vector<float> before = channel(call);
    double sum = 0.0;
    int count = 0;
    for (int k : lc.usable) {
      const int ic = call.ic(call.ich, k);
      for (int i = std::max(ic - 32, 1); i <= ic; ++i, ++count) sum += before[i - 1];
    }
    const double level = count ? sum / count : 0.0;
    call.run();
    ASSERT_TRUE(call.guards_intact());
    EXPECT_NEAR(call.level[call.ich - 1], level, 1e-9);
    EXPECT_EQ(call.spread[call.ich - 1], 0.0);
    for (int j = 1; j <= 9; ++j) {
      // All nine knots hold the level with zero second and fourth coefficients, and TAU is never
      // written.
      EXPECT_EQ(call.coef(1, j), call.level[call.ich - 1]);
      EXPECT_EQ(call.coef(2, j), 0.0);
      EXPECT_EQ(call.coef(4, j), 0.0);
      EXPECT_EQ(call.tau[j - 1], kUntouchedD);
    }
    for (int i = 1; i <= call.ns; ++i) {
      ASSERT_EQ(call.trend_at(i), static_cast<float>(call.level[call.ich - 1])) << i;
      ASSERT_NEAR(call.sample(i), before[i - 1] - level, 1e-5) << i;
      // With no usable cycle the level is 0, so DATA must come back exactly as it was.
      if (lc.usable.empty()) {
        ASSERT_EQ(call.sample(i), before[i - 1]) << i;
      }
    }
  }
}

// With IMODE 1 each cycle gets its own constant, so a channel that is constant within each cycle
// becomes zero there.
TEST(DetrendDataChannel, LevelPerCycleZeroesACycleWiseConstantChannel) {
  const float values[] = {3.5f, -2.25f, 10.0f};
  for (const int method : {1, 3}) {
    SCOPED_TRACE(method);
    Call call = record(3, {});  // IUSE plays no part
    call.imode = 1;
    call.method = method;
    call.size_arrays(6);
    call.level[call.ich - 1] = 42.0;
    call.spread[call.ich - 1] = 43.0;
    for (int k = 1; k <= 3; ++k) {
      for (int i = call.ia(call.ich, k); i <= call.ic(call.ich, k); ++i)
        call.sample(i) = values[k - 1];
    }
    const std::vector<float> before = channel(call);
    call.run();
    ASSERT_TRUE(call.guards_intact());
    for (int k = 1; k <= 3; ++k) {
      // Each cycle has two knots, at IA and IC, both holding that cycle's level.
      EXPECT_EQ(call.tau[2 * k - 2], call.ia(call.ich, k));
      EXPECT_EQ(call.tau[2 * k - 1], call.ic(call.ich, k));
      EXPECT_EQ(call.coef(1, 2 * k - 1), values[k - 1]);
      EXPECT_EQ(call.coef(1, 2 * k), values[k - 1]);
      for (int i = call.ia(call.ich, k); i <= call.ic(call.ich, k); ++i) {
        ASSERT_EQ(call.sample(i), 0.0f) << "sample " << i;
        ASSERT_EQ(call.trend_at(i), values[k - 1]) << "sample " << i;
      }
    }
    // The lead-in is left alone.
    for (int i = 1; i <= 40; ++i) EXPECT_EQ(call.sample(i), before[i - 1]);
    if (method == 3) {  // statistics left as they were
      EXPECT_EQ(call.level[call.ich - 1], 42.0);
      EXPECT_EQ(call.spread[call.ich - 1], 43.0);
    } else {  // NCYC = 3: only the first 2 cycles count, 256 samples each
      // With 3.5 and -2.25 the level is 0.625 and the spread, their population deviation, is
      // 2.875.
      EXPECT_DOUBLE_EQ(call.level[call.ich - 1], (3.5 - 2.25) / 2);
      EXPECT_DOUBLE_EQ(call.spread[call.ich - 1], (3.5 + 2.25) / 2);
    }
  }
}

// In IMODE 1 each cycle's level is the mean of samples IC - 64 .. IC, 65 samples, and that cycle's
// second knot holds it.
TEST(DetrendDataChannel, LevelPerCycleIsTheMeanOfTheLastQuarterPeriod) {
  Call call = record(4, {});
  call.imode = 1;
  call.size_arrays(8);
  const std::vector<float> before = channel(call);
  call.run();
  std::vector<double> counted;
  for (int k = 1; k <= 4; ++k) {
    const int ic = call.ic(call.ich, k);
    const double level = mean_of(before, ic - 64, ic);
    EXPECT_NEAR(call.coef(1, 2 * k), level, 1e-5) << "cycle " << k;
    for (int i = call.ia(call.ich, k); i <= ic; ++i) {
      counted.push_back(level);
      ASSERT_NEAR(call.sample(i), before[i - 1] - level, 2e-5) << i;
    }
  }
  expect_statistics(call, counted, 1e-5);
}

TEST(DetrendDataChannel, NotANumberStaysInTheCycleWhoseEstimateItEnters) {
  Call call = record(3, {});
  call.imode = 1;
  call.size_arrays(6);
  // Ten samples before IC lies within cycle 2's last 65 samples, so the NaN enters cycle 2's
  // level.
  const int nan_at = call.ic(call.ich, 2) - 10;  // inside cycle 2's end window
  call.sample(nan_at) = std::numeric_limits<float>::quiet_NaN();
  call.run();
  ASSERT_TRUE(call.guards_intact());
  for (int k = 1; k <= 3; ++k) {
    for (int i = call.ia(call.ich, k); i <= call.ic(call.ich, k); ++i) {
      // Only cycle 2's trend becomes NaN; cycles 1 and 3 stay finite.
      ASSERT_EQ(std::isnan(call.trend_at(i)), k == 2) << "sample " << i;
    }
  }
  EXPECT_TRUE(std::isnan(call.level[call.ich - 1]));  // cycle 2 is counted
}

// Bad input: a valid spline, constant-level or per-cycle call spoiled in one way must leave every
// array as it was.
struct BadCase {
  const char* what;
  int imode, method;
  std::function<void(Call&)> spoil;
};

TEST(DetrendDataChannel, BadArgumentsWriteNothing) {
  // With NCYC 3 and cycles 1 and 3 usable, the spline needs 5 knots, the constant level 7 and the
  // per-cycle mode 6. The default of 7 passes all three, and each NK case drops one below its
  // mode's need.
  const BadCase cases[] = {
      {"NS = 0", 0, 1, [](Call& c) { c.ns = 0; }},
      {"NCH = 0", 0, 1, [](Call& c) { c.nch = 0; }},
      {"ICH = 0", 0, 1, [](Call& c) { c.ich = 0; }},
      {"ICH > NCH", 0, 1, [](Call& c) { c.ich = c.nch + 1; }},
      {"ICH = 33 (tables hold 32 channels)", 1, 1,
       [](Call& c) {
         // NCH 40 keeps ICH within NCH, so only the 32-channel table limit is broken.
         c.ich = 33;
         c.nch = 40;
       }},
      {"NCYC = 257", 1, 1, [](Call& c) { c.ncyc = 257; }},
      {"NPER < 0", 0, 3, [](Call& c) { c.nper = -8; }},
      {"spline: NK one short", 0, 1, [](Call& c) { c.nk = 4; }},
      {"constant level: NK < 2 NCYC + 1", 0, 3, [](Call& c) { c.nk = 6; }},
      {"per cycle: NK < 2 NCYC", 1, 1, [](Call& c) { c.nk = 5; }},
      {"spline: IC beyond NS", 0, 1, [](Call& c) { c.ic(c.ich, 3) = c.ns + 1; }},
      {"spline: IA = 0", 0, 1, [](Call& c) { c.ia(c.ich, 1) = 0; }},
      {"spline: IB of an unusable cycle negative", 0, 1, [](Call& c) { c.ib(c.ich, 2) = -3; }},
      {"spline: knots repeat (IB = IC)", 0, 1, [](Call& c) { c.ib(c.ich, 1) = c.ic(c.ich, 1); }},
      {"spline: cycles out of order", 0, 1,
       [](Call& c) {
         std::swap(c.ib(c.ich, 1), c.ib(c.ich, 3));
         std::swap(c.ic(c.ich, 1), c.ic(c.ich, 3));
       }},
      {"spline: first knot not before IB", 0, 1,
       [](Call& c) { c.ia(c.ich, 1) = c.ib(c.ich, 1) + 1; }},
      {"constant level: IC of a usable cycle beyond NS", 0, 3,
       [](Call& c) { c.ic(c.ich, 3) = c.ns + 40; }},
      {"per cycle: IC = 0", 1, 1, [](Call& c) { c.ic(c.ich, 2) = 0; }},
  };
  for (const BadCase& bc : cases) {
    SCOPED_TRACE(bc.what);
    Call call = record(3, {1, 3});
    call.imode = bc.imode;
    call.method = bc.method;
    call.size_arrays(7);
    bc.spoil(call);
    // A copy of the whole Call, guards included, to compare against after the call.
    const Call before = call;
    call.run();
    // Guarded's == compares the guard words too and treats NaN as equal to NaN.
    EXPECT_TRUE(call.data == before.data);
    EXPECT_TRUE(call.trend == before.trend);
    EXPECT_TRUE(call.tau == before.tau);
    EXPECT_TRUE(call.c == before.c);
    EXPECT_TRUE(call.level == before.level);
    EXPECT_TRUE(call.spread == before.spread);
  }
}

}  // namespace
