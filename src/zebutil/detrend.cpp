// DETREND_DATA_CHANNEL: removes a slowly varying baseline from one channel — a constant level,
// a spline through baseline estimates of the usable cycles, or a level per cycle.
#include <math.h>
#include <stddef.h>
#include <stdint.h>

#include "zebutil_filters.h"
#include "zebutil_splines.h"

namespace {

constexpr int kTableChannels = 32;
constexpr int kTableCycles = 256;
constexpr int kConstantLevel = 3;
// The singularity threshold of the baseline fit is a single-precision constant.
const double kSingularDeterminant = static_cast<double>(1.0e-6f);

// Sample i (1-based) of one channel of an array X(NCH, NS).
struct Channel {
  float* base;
  ptrdiff_t stride;
  int ns;
  float& operator()(int64_t i) const { return base[(i - 1) * stride]; }
  bool holds(int64_t i) const { return i >= 1 && i <= ns; }
};

// Entry (channel, cycle) of a cycle table (32, 256).
struct CycleTable {
  const int* table;
  int ich;
  int operator()(int k) const { return table[(k - 1) * kTableChannels + (ich - 1)]; }
};

// C(i, j) of the column-major array C(4, NK).
struct Coefficients {
  double* c;
  double& operator()(int i, int64_t j) const { return c[4 * (j - 1) + (i - 1)]; }
};

// Mean and spread of the baseline values removed.
struct Statistics {
  double sum = 0.0;
  double squares = 0.0;
  int64_t count = 0;
  void add(float v) {
    sum += v;
    squares += static_cast<double>(v) * v;
    ++count;
  }
  void store(double* level, double* spread) const {
    if (count == 0) {
      *level = 0.0;
      *spread = 0.0;
      return;
    }
    const double m = sum / static_cast<double>(count);
    *level = m;
    *spread = sqrt(fabs(squares / static_cast<double>(count) - m * m));
  }
};

// Mean of DATA(ICH, lo..hi), summed in REAL; the window is cut at the ends of the record.
// An empty window (only reachable through positions outside the record) gives 0.
float window_mean(const Channel& data, int64_t lo, int64_t hi) {
  if (lo < 1) lo = 1;
  if (hi > data.ns) hi = data.ns;
  if (hi < lo) return 0.0f;
  float sum = 0.0f;
  for (int64_t i = lo; i <= hi; ++i) sum += data(i);
  return sum / static_cast<float>(hi - lo + 1);
}

// Baseline just after the switch-off at IB: the least-squares fit of x*y by a + b x + c x^2
// over IB + d/128 .. IB + d/4, x the elapsed whole seconds times 1000; b is the baseline.
// False when the fit is unusable.
bool baseline_fit(const Channel& data, int64_t ib, int d, int rate, double* baseline) {
  if (rate == 0) return false;
  const int64_t lo = ib + d / 128;
  int64_t hi = ib + d / 4;
  if (hi > data.ns) hi = data.ns;
  double n = 0.0, sx = 0.0, sx2 = 0.0, sx3 = 0.0, sx4 = 0.0, sxy = 0.0, sx2y = 0.0, sx3y = 0.0;
  for (int64_t i = lo; i <= hi; ++i) {
    const double x = 1000.0 * static_cast<double>((i - ib) / rate);
    const double y = data(i);
    const double x2 = x * x;
    n += 1.0;
    sx += x;
    sx2 += x2;
    sx3 += x2 * x;
    sx4 += x2 * x2;
    sxy += x * y;
    sx2y += x2 * y;
    sx3y += x2 * x * y;
  }
  // Cramer's rule on [n sx sx2; sx sx2 sx3; sx2 sx3 sx4] (a, b, c) = (sxy, sx2y, sx3y).
  const double det =
      n * (sx2 * sx4 - sx3 * sx3) - sx * (sx * sx4 - sx3 * sx2) + sx2 * (sx * sx3 - sx2 * sx2);
  if (fabs(det) <= kSingularDeterminant) return false;
  const double det_b =
      n * (sx2y * sx4 - sx3 * sx3y) - sxy * (sx * sx4 - sx3 * sx2) + sx2 * (sx * sx3y - sx2y * sx2);
  *baseline = det_b / det;
  return true;
}

// IMODE = 0, METHOD = 3: one level for the whole record.
void remove_constant_level(const Channel& data, const Channel& trend, int d, int ncyc,
                           const CycleTable& ic, const CycleTable& iuse, int nk,
                           const Coefficients& c, double* level_out, double* spread_out) {
  for (int k = 1; k <= ncyc; ++k) {
    if (iuse(k) == 1 && !data.holds(ic(k))) return;
  }
  if (nk < 2 * ncyc + 1) return;

  double sum = 0.0;
  int64_t count = 0;
  for (int k = 1; k <= ncyc; ++k) {
    if (iuse(k) != 1) continue;
    int64_t lo = static_cast<int64_t>(ic(k)) - d / 8;
    if (lo < 1) lo = 1;
    for (int64_t i = lo; i <= ic(k); ++i) sum += data(i);
    count += ic(k) - lo + 1;
  }
  const double level = count > 0 ? sum / static_cast<double>(count) : 0.0;

  for (int64_t j = 1; j <= 2 * ncyc + 1; ++j) {
    c(1, j) = level;
    c(2, j) = 0.0;
    c(3, j) = 0.0;
    c(4, j) = 0.0;
  }
  const float t = static_cast<float>(level);
  for (int64_t i = 1; i <= data.ns; ++i) {
    trend(i) = t;
    data(i) = static_cast<float>(static_cast<double>(data(i)) - level);
  }
  *level_out = level;
  *spread_out = 0.0;
}

// IMODE = 0, any other METHOD: a spline through a baseline estimate before the first cycle and
// two per usable cycle (after the switch-off at IB and at the end IC).
void remove_spline_baseline(const Channel& data, const Channel& trend, int d, int rate, int ncyc,
                            const CycleTable& ia, const CycleTable& ib, const CycleTable& ic,
                            const CycleTable& iuse, int nk, double* tau, const Coefficients& c,
                            double* level_out, double* spread_out) {
  for (int k = 1; k <= ncyc; ++k) {
    if (!data.holds(ia(k)) || !data.holds(ib(k)) || !data.holds(ic(k))) return;
  }
  int64_t first_hi = static_cast<int64_t>(ia(1)) - 1;
  if (first_hi < 1) first_hi = 1;
  // Knots must increase strictly, or the spline (and with it all of DATA) turns into inf/NaN.
  int64_t previous = first_hi + 1;
  int usable = 0;
  for (int k = 1; k <= ncyc; ++k) {
    if (iuse(k) != 1) continue;
    if (ib(k) <= previous || ic(k) <= ib(k)) return;
    previous = ic(k);
    ++usable;
  }
  const int nknots = 2 * usable + 1;
  if (nk < nknots) return;

  int64_t first_lo = first_hi - d / 8;
  if (first_lo < 1) first_lo = 1;
  tau[0] = static_cast<double>(first_hi + 1);
  c(1, 1) = window_mean(data, first_lo, first_hi);
  int j = 0;
  for (int k = 1; k <= ncyc; ++k) {
    if (iuse(k) != 1) continue;
    ++j;
    tau[2 * j] = ic(k);  // TAU(2j+1)
    c(1, 2 * j + 1) = window_mean(data, static_cast<int64_t>(ic(k)) - d / 8, ic(k));
    tau[2 * j - 1] = ib(k);  // TAU(2j)
    double fitted = 0.0;
    c(1, 2 * j) = baseline_fit(data, ib(k), d, rate, &fitted) ? fitted : c(1, 2 * j + 1);
  }
  if (nknots == 1) {  // a single estimate: the constant baseline through it
    c(2, 1) = 0.0;
    c(3, 1) = 0.0;
    c(4, 1) = 0.0;
  }
  const int free_end = 0;
  CUBSPL(&nknots, tau, c.c, &free_end, &free_end);
  auto spline = [&](int64_t i) {
    const double x = static_cast<double>(i);
    return CUBVAL(&nknots, tau, c.c, &x);
  };

  Statistics stats;
  for (int k = 1; k <= ncyc; ++k) {
    const int64_t a = ia(k), b = ib(k), e = ic(k);
    for (int64_t i = a; i <= b; ++i) {
      const float t = static_cast<float>(spline(i));
      trend(i) = t;
      data(i) -= t;
      stats.add(t);
    }
    if (b + 1 > e) continue;
    // Straight from the spline's value at IB+1 to its value at IC; a one-sample part (IC =
    // IB+1) has no slope to take and keeps the value at IB+1.
    const float v1 = static_cast<float>(spline(b + 1));
    const float v3 = static_cast<float>(spline(e));
    const int64_t steps = e - b - 1;
    const float slope = steps > 0 ? (v3 - v1) / static_cast<float>(steps) : 0.0f;
    for (int64_t i = b + 1; i <= e; ++i) {
      const float t = v1 + slope * static_cast<float>(i - b - 1);
      trend(i) = t;
      data(i) -= t;
      stats.add(t);
    }
  }
  stats.store(level_out, spread_out);
}

// IMODE != 0: the level at the end of each cycle, removed from the whole cycle.
void remove_cycle_levels(const Channel& data, const Channel& trend, int method, int d, int ncyc,
                         const CycleTable& ia, const CycleTable& ic, int nk, double* tau,
                         const Coefficients& c, double* level_out, double* spread_out) {
  for (int k = 1; k <= ncyc; ++k) {
    if (!data.holds(ia(k)) || !data.holds(ic(k))) return;
  }
  if (nk < 2 * ncyc) return;

  for (int k = 1; k <= ncyc; ++k) {  // every estimate before any sample changes
    tau[2 * k - 1] = ic(k);
    c(1, 2 * k) = window_mean(data, static_cast<int64_t>(ic(k)) - d / 4, ic(k));
    tau[2 * k - 2] = ia(k);
    c(1, 2 * k - 1) = c(1, 2 * k);
  }
  Statistics stats;
  const int counted = 2 * (ncyc / 2);
  for (int k = 1; k <= ncyc; ++k) {
    const float t = static_cast<float>(c(1, 2 * k));
    for (int64_t i = ia(k); i <= ic(k); ++i) {
      trend(i) = t;
      data(i) -= t;
      if (k <= counted) stats.add(t);
    }
  }
  if (method != kConstantLevel) stats.store(level_out, spread_out);
}

}  // namespace

ZEB_API void DETREND_DATA_CHANNEL(const int* IMODE, const int* METHOD, const int* NPER,
                                  const int* ICH, const int* NCYC, const int* RATE, const int* NCH,
                                  const int* NS, const int* IA, const int* IB, const int* IC,
                                  const int* IUSE, const int* NK, double* TAU, double* C,
                                  double* LEVEL, double* SPREAD, const void* /*UNUSED*/,
                                  float* TREND, float* DATA) {
  const int nch = *NCH;
  const int ns = *NS;
  const int ich = *ICH;
  const int d = *NPER;
  if (nch < 1 || ns < 1 || ich < 1 || ich > nch || ich > kTableChannels) return;
  if (*NCYC > kTableCycles || d < 0) return;
  const int ncyc = *NCYC < 0 ? 0 : *NCYC;

  const Channel data{DATA + (ich - 1), nch, ns};
  const Channel trend{TREND + (ich - 1), nch, ns};
  const CycleTable ia{IA, ich}, ib{IB, ich}, ic{IC, ich}, iuse{IUSE, ich};
  const Coefficients c{C};
  double* level = LEVEL + (ich - 1);
  double* spread = SPREAD + (ich - 1);

  if (*IMODE != 0) {
    remove_cycle_levels(data, trend, *METHOD, d, ncyc, ia, ic, *NK, TAU, c, level, spread);
  } else if (*METHOD == kConstantLevel) {
    remove_constant_level(data, trend, d, ncyc, ic, iuse, *NK, c, level, spread);
  } else {
    remove_spline_baseline(data, trend, d, *RATE, ncyc, ia, ib, ic, iuse, *NK, TAU, c, level,
                           spread);
  }
}
ZEB_DECORATED(DETREND_DATA_CHANNEL, 80);
