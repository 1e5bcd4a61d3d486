// EVALUATE_TELLURIC and EVALUATE_TELLURIC_QUADRATIC through dlopen/dlsym. References computed
// here in DOUBLE: the not-a-knot spline as the dense solve of its conditions
// (piecewise_reference.hpp; the parabola through the points when there are three), held constant
// outside its end knots, and the quadratic pieces by Lagrange's formula.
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

using Telluric = decltype(&EVALUATE_TELLURIC);
using Quadratic = decltype(&EVALUATE_TELLURIC_QUADRATIC);

Telluric telluric() {
  static const Telluric f = zebtest::routine<Telluric>("EVALUATE_TELLURIC");
  return f;
}
Quadratic quadratic() {
  static const Quadratic f = zebtest::routine<Quadratic>("EVALUATE_TELLURIC_QUADRATIC");
  return f;
}

// Number of padding elements placed on each side of every Guarded buffer. The fill values are
// unlikely numbers, so any write by a routine into a pad or an untouched slot shows as a changed
// element.
constexpr int kGuard = 16;
constexpr float kUntouchedF = -7.25e21f;
constexpr double kUntouchedD = -3.5e250;

// Buffer of n usable elements with kGuard fill elements before and after. data() and operator[]
// skip the leading pad, so a routine sees only the usable part. guards_intact checks just the two
// pads, while untouched checks every element and is used where a call must write nothing at all.
template <class T>
struct Guarded {
  std::vector<T> v;
  T fill;
  Guarded(size_t n, T fill_) : v(n + 2 * kGuard, fill_), fill(fill_) {}
  T* data() { return v.data() + kGuard; }
  T& operator[](size_t k) { return v[kGuard + k]; }
  const T& operator[](size_t k) const { return v[kGuard + k]; }
  size_t size() const { return v.size() - 2 * kGuard; }
  bool guards_intact() const {
    for (int k = 0; k < kGuard; ++k) {
      if (v[k] != fill || v[v.size() - 1 - k] != fill) return false;
    }
    return true;
  }
  bool untouched() const {
    return std::all_of(v.begin(), v.end(), [this](T x) { return x == fill; });
  }
};

// Lagrange's parabola through (x1,y1), (x2,y2), (x3,y3) at x.
double lagrange(double x1, double y1, double x2, double y2, double x3, double y3, double x) {
  // The three abscissae must be distinct, since each term divides by their differences.
  return y1 * (x - x2) * (x - x3) / ((x1 - x2) * (x1 - x3)) +
         y2 * (x - x1) * (x - x3) / ((x2 - x1) * (x2 - x3)) +
         y3 * (x - x1) * (x - x2) / ((x3 - x1) * (x3 - x2));
}

// Arguments of one EVALUATE_TELLURIC call, with IA, IB and IC laid out as 32 channels by 256
// cycles. The defaults match cycles(3, ...): 9 knots, and NS = 10 + 110*3 = 340.
struct Call {
  int imode = 0, ich = 2, ncyc = 3, nch = 3, ns = 340, nk = 9;
  std::vector<int> ia = std::vector<int>(32 * 256, 0), ib = ia, ic = ia;
  std::vector<float> pts;
  Guarded<double> tau{9, kUntouchedD}, c{36, kUntouchedD}, csave{1, kUntouchedD};
  Guarded<float> out{1, kUntouchedF};

  // Element (ICH, k) of the column-major IA(32,256), so only the tested channel's entries are ever
  // set and the other channels stay 0.
  int& a(int k) { return ia[(k - 1) * 32 + (ich - 1)]; }
  int& b(int k) { return ib[(k - 1) * 32 + (ich - 1)]; }
  int& e(int k) { return ic[(k - 1) * 32 + (ich - 1)]; }
  // PTS(6,NCH,NCYC): odd m holds a point's position and even m holds its value.
  float& point(int m, int k) { return pts[((k - 1) * nch + (ich - 1)) * 6 + (m - 1)]; }
  // OUT(NCH,NS) column-major: sample i of the tested channel.
  float out_at(int i) const { return out[static_cast<size_t>(i - 1) * nch + (ich - 1)]; }
  // CSAVE(4,NCH,NK): coefficient m of knot j for the tested channel.
  double saved(int m, int j) const { return csave[((j - 1) * nch + (ich - 1)) * 4 + (m - 1)]; }
  void run() {
    telluric()(&imode, nullptr, &ich, &ncyc, &nch, &ns, ia.data(), ib.data(), ic.data(), &nk,
               tau.data(), c.data(), pts.data(), csave.data(), out.data());
  }
};

// Cycles of 100 samples (first part 60, second 40) separated by gaps of 10 samples, three points
// per cycle in the first part on a smooth background. The points of the other channels are NaN,
// so that reading the wrong channel shows.
Call cycles(int ncyc, int imode) {
  // Each Guarded member is rebuilt at a size derived from ncyc, replacing the defaults sized for
  // three cycles.
  Call call;
  call.imode = imode;
  call.ncyc = ncyc;
  // Three points per cycle give three knots per cycle.
  call.nk = 3 * ncyc;
  // The last cycle ends at sample 11 + 110*(ncyc-1) + 99, so 10 samples after it belong to no
  // cycle. For ncyc = 3 that is sample 330 of 340.
  call.ns = 10 + 110 * ncyc;
  call.pts.assign(6 * static_cast<size_t>(call.nch) * ncyc,
                  std::numeric_limits<float>::quiet_NaN());
  call.tau = Guarded<double>(call.nk, kUntouchedD);
  call.c = Guarded<double>(4 * static_cast<size_t>(call.nk), kUntouchedD);
  call.csave = Guarded<double>(4 * static_cast<size_t>(call.nch) * call.nk, kUntouchedD);
  call.out = Guarded<float>(static_cast<size_t>(call.nch) * call.ns, kUntouchedF);
  // The offsets fall inside the 60-sample first part and are not integers, so knots lie between
  // samples.
  const float offsets[3] = {4.5f, 30.0f, 57.25f};
  for (int k = 1; k <= ncyc; ++k) {
    // Cycle k spans a..a+99. Its first part is a..a+59, and the next cycle starts at a+110, which
    // leaves the 10-sample gap a+100..a+109.
    call.a(k) = 11 + 110 * (k - 1);
    call.b(k) = call.a(k) + 59;
    call.e(k) = call.a(k) + 99;
    for (int p = 0; p < 3; ++p) {
      const float x = static_cast<float>(call.a(k)) + offsets[p];
      call.point(2 * p + 1, k) = x;
      call.point(2 * p + 2, k) = static_cast<float>(5.0 + 3.0 * std::sin(x / 40.0) + 0.01 * x +
                                                    0.2 * std::cos(3.0 * k + p));
    }
  }
  return call;
}

// Positions in cycle order. Offsets increase within a cycle and cycles advance by 110, so the list
// is strictly increasing, as the spline reference needs.
std::vector<double> knot_x(Call& call) {
  std::vector<double> x;
  for (int k = 1; k <= call.ncyc; ++k) {
    for (int p = 0; p < 3; ++p) x.push_back(call.point(2 * p + 1, k));
  }
  return x;
}
std::vector<double> knot_y(Call& call) {
  std::vector<double> y;
  for (int k = 1; k <= call.ncyc; ++k) {
    for (int p = 0; p < 3; ++p) y.push_back(call.point(2 * p + 2, k));
  }
  return y;
}

// The expected curve at every sample (NaN where nothing is to be written).
std::vector<double> reference_curve(Call& call, const std::function<double(double)>& spline) {
  // Samples covered by no cycle keep NaN, and expect_curve then requires them unwritten.
  std::vector<double> curve(call.ns, std::nan(""));
  for (int k = 1; k <= call.ncyc; ++k) {
    int i1 = call.a(k);
    // With mode 0 the spline covers the first part and the quadratic starts after it. Otherwise
    // the quadratic covers the whole cycle. The quadratic takes sample numbers as abscissae and
    // the point values as ordinates.
    if (call.imode == 0) {
      for (int i = call.a(k); i <= call.b(k); ++i) curve[i - 1] = spline(i);
      i1 = call.b(k) + 1;
    }
    // Integer midpoint. For mode 0 and cycle 1: i1 = 71, i3 = 110, i2 = 181/2 = 90.
    const int i3 = call.e(k), i2 = (i1 + i3) / 2;
    for (int i = i1; i <= i3; ++i) {
      curve[i - 1] = lagrange(i1, call.point(2, k), i2, call.point(4, k), i3, call.point(6, k), i);
    }
  }
  return curve;
}

// OUT of the tested channel against the reference; everything else untouched. Returns the
// largest difference.
double expect_curve(const Call& call, const std::vector<double>& curve, double tol) {
  double worst = 0.0;
  for (size_t e = 0; e < call.out.size(); ++e) {
    // For OUT(NCH,NS) column-major, e % NCH gives the channel and e / NCH gives the sample.
    const int ch = static_cast<int>(e % call.nch) + 1;
    const int i = static_cast<int>(e / call.nch) + 1;
    if (ch != call.ich || std::isnan(curve[i - 1])) {
      EXPECT_EQ(call.out[e], kUntouchedF) << "channel " << ch << " sample " << i;
    } else {
      EXPECT_NEAR(call.out[e], curve[i - 1], tol) << "sample " << i;
      worst = std::max(worst, std::fabs(call.out[e] - curve[i - 1]));
    }
  }
  EXPECT_TRUE(call.out.guards_intact());
  return worst;
}

// Three significant digits for the recorded test properties.
std::string formatted(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", v);
  return text;
}

TEST(EvaluateTelluric, SplineAndQuadraticPiecesMatchReferences) {
  for (const int imode : {0, 1}) {
    SCOPED_TRACE(imode);
    Call call = cycles(3, imode);
    const std::vector<double> x = knot_x(call), y = knot_y(call);
    // Built from default-constructed end conditions at both ends.
    const zebtest::PiecewiseReference s(x, y, {}, {});
    call.run();
    const double worst = expect_curve(
        call,
        reference_curve(call, [&](double t) { return s(std::clamp(t, x.front(), x.back())); }),
        2e-5);
    RecordProperty("max_curve_error_imode_" + std::to_string(imode), formatted(worst));
    double worst_derivative = 0.0;
    // CSAVE(.,ICH,j) = C(.,j): value, and slope, second and third derivative of the piece on the
    // right of knot j; the other channels' entries stay as they were.
    for (int j = 1; j <= 9; ++j) {
      EXPECT_EQ(call.tau[j - 1], x[j - 1]);
      for (int m = 1; m <= 4; ++m) EXPECT_EQ(call.saved(m, j), call.c[4 * (j - 1) + (m - 1)]);
      EXPECT_EQ(call.saved(1, j), y[j - 1]);
      // The last knot has no piece to its right, so only its slope is checked, after the loop.
      if (j == 9) continue;
      for (int d = 1; d <= 3; ++d) {
        const double ref = s.at_piece(j - 1, 0.0, d);
        // Relative tolerance with a floor of 1, so derivatives near zero are compared absolutely.
        EXPECT_NEAR(call.saved(d + 1, j), ref, 1e-9 * std::max(1.0, std::fabs(ref)))
            << "knot " << j << " derivative " << d;
        worst_derivative = std::max(worst_derivative, std::fabs(call.saved(d + 1, j) - ref) /
                                                          std::max(1.0, std::fabs(ref)));
      }
    }
    RecordProperty("max_derivative_error_imode_" + std::to_string(imode),
                   formatted(worst_derivative));
    EXPECT_NEAR(call.saved(2, 9), s(x.back(), 1), 1e-9);  // slope at the last knot
    for (size_t e = 0; e < call.csave.size(); ++e) {
      // (e/4) % NCH recovers the channel from the CSAVE(4,NCH,NK) layout, so only the tested
      // channel's entries may differ.
      if (static_cast<int>((e / 4) % call.nch) != call.ich - 1) {
        ASSERT_EQ(call.csave[e], kUntouchedD);
      }
    }
    EXPECT_TRUE(call.csave.guards_intact());
    EXPECT_TRUE(call.tau.guards_intact());
    EXPECT_TRUE(call.c.guards_intact());
  }
}

TEST(EvaluateTelluric, OneCycleGivesTheParabolaThroughItsPoints) {
  // With only three knots the expected first part is the parabola through them, clamped at its
  // outer knots.
  Call call = cycles(1, 0);
  const std::vector<double> x = knot_x(call), y = knot_y(call);
  call.run();
  expect_curve(call,
               reference_curve(call,
                               [&](double t) {
                                 t = std::clamp(t, x[0], x[2]);
                                 return lagrange(x[0], y[0], x[1], y[1], x[2], y[2], t);
                               }),
               2e-5);
}

// A second part of one or two samples leaves the quadratic without three distinct positions
// (i2 = (i1+i3) div 2 = i1): its samples get the line from (i1, y1) to (i3, y3).

TEST(EvaluateTelluric, ShortSecondPartsStayFinite) {
  // Shortening cycle 2 leaves i1 = IB+1 and i3 = IB+samples. For 2 samples i2 = (2*IB+3)/2 = IB+1
  // = i1, so both ends are hit exactly. For 1 sample i1 = i3 and only y1 is written.
  for (const int samples : {1, 2, 3}) {
    SCOPED_TRACE(samples);
    Call call = cycles(2, 0);
    call.e(2) = call.b(2) + samples;
    call.run();
    const double y1 = call.point(2, 2), y2 = call.point(4, 2), y3 = call.point(6, 2);
    const int ib = call.b(2);
    std::vector<double> expected;
    if (samples == 1) expected = {y1};
    if (samples == 2) expected = {y1, y3};
    if (samples == 3) expected = {y1, y2, y3};  // i2 = IB+2: the parabola's own points
    for (int s = 1; s <= samples; ++s) {
      EXPECT_NEAR(call.out_at(ib + s), expected[s - 1], 1e-5) << "sample IB+" << s;
    }
    // The next sample lies in the gap before cycle 3 and must stay unwritten.
    EXPECT_EQ(call.out_at(ib + samples + 1), kUntouchedF);
  }
}

struct BadCase {
  const char* what;
  std::function<void(Call&)> spoil;
};

// Each case spoils one argument of an otherwise valid three-cycle call, in mode 0. Every element
// of all four output buffers must then keep its fill. NK = 8 falls one short of 3*NCYC, and ICH =
// 33 exceeds the 32 channel rows of IA even though NCH allows it.
TEST(EvaluateTelluric, BadArgumentsWriteNothing) {
  const BadCase cases[] = {
      {"NCYC = 0", [](Call& c) { c.ncyc = 0; }},
      {"NCYC = 257", [](Call& c) { c.ncyc = 257; }},
      {"NK < 3 NCYC", [](Call& c) { c.nk = 8; }},
      {"NS = 0", [](Call& c) { c.ns = 0; }},
      {"ICH = 0", [](Call& c) { c.ich = 0; }},
      {"ICH > NCH", [](Call& c) { c.ich = 4; }},
      {"ICH = 33",
       [](Call& c) {
         c.ich = 33;
         c.nch = 40;
       }},
      {"IA = 0", [](Call& c) { c.a(1) = 0; }},
      {"IC beyond NS", [](Call& c) { c.e(3) = c.ns + 1; }},
      {"IB beyond NS with the spline part", [](Call& c) { c.b(2) = c.ns + 7; }},
  };
  for (const BadCase& bc : cases) {
    SCOPED_TRACE(bc.what);
    Call call = cycles(3, 0);
    bc.spoil(call);
    call.run();
    EXPECT_TRUE(call.out.untouched());
    EXPECT_TRUE(call.csave.untouched());
    EXPECT_TRUE(call.tau.untouched());
    EXPECT_TRUE(call.c.untouched());
  }
}

// The expected value is a function of the sample number. A tolerance of 0 demands exact equality.
struct QuadraticCase {
  const char* what;
  int i1, i2, i3;
  double y1, y2, y3;
  std::function<double(int)> expected;
  double tol;
};

TEST(EvaluateTelluricQuadratic, PassesThroughItsThreePoints) {
  const auto parabola = [](int i1, double y1, int i2, double y2, int i3, double y3) {
    return [=](int i) { return lagrange(i1, y1, i2, y2, i3, y3, i); };
  };
  // The "middle point beyond the end" case puts I2 = 12 past I3 = 9. In the I2 = I1 case the line
  // runs from (4, 1.0) to (8, 3.0) with slope 0.5, and y2 = 99 must have no effect.
  const QuadraticCase cases[] = {
      {"three equal values", 5, 10, 15, 2.5, 2.5, 2.5, [](int) { return 2.5; }, 0.0},
      {"general", 1, 4, 9, 1.0, -2.0, 3.5, parabola(1, 1.0, 4, -2.0, 9, 3.5), 1e-5},
      {"middle point beyond the end", 3, 12, 9, 0.5, 4.0, -1.0, parabola(3, 0.5, 12, 4.0, 9, -1.0),
       1e-5},
      {"long span", 1, 600, 1000, 1e3, 1.5e3, 0.9e3, parabola(1, 1e3, 600, 1.5e3, 1000, 0.9e3),
       1e-3},
      {"I2 = I1: the line through the ends", 4, 4, 8, 1.0, 99.0, 3.0,
       [](int i) { return 1.0 + 0.5 * (i - 4); }, 1e-6},
      {"I2 = I3: the line through the ends", 2, 6, 6, -1.0, 99.0, 3.0,
       [](int i) { return -1.0 + (i - 2); }, 1e-6},
      {"I1 = I3: one sample", 7, 7, 7, 6.25, 1.0, 2.0, [](int) { return 6.25; }, 0.0},
  };
  // The tested channel is 2 of 2, so every channel-1 entry must stay untouched throughout the
  // loop.
  const int nch = 2, ns = 1000, ich = 2;
  for (const QuadraticCase& qc : cases) {
    SCOPED_TRACE(qc.what);
    Guarded<float> out(static_cast<size_t>(nch) * ns, kUntouchedF);
    quadratic()(&ich, &qc.i1, &qc.i2, &qc.i3, &qc.y1, &qc.y2, &qc.y3, &nch, &ns, out.data());
    for (int i = 1; i <= ns; ++i) {
      const float v = out[static_cast<size_t>(i - 1) * nch + (ich - 1)];
      if (i < qc.i1 || i > qc.i3) {
        ASSERT_EQ(v, kUntouchedF) << i;
      } else {
        ASSERT_NEAR(v, qc.expected(i), qc.tol) << i;
      }
      ASSERT_EQ(out[static_cast<size_t>(i - 1) * nch], kUntouchedF);
    }
    // The first written sample must equal y1 rounded to float exactly, not merely within the
    // tolerance.
    EXPECT_EQ(out[static_cast<size_t>(qc.i1 - 1) * nch + (ich - 1)], static_cast<float>(qc.y1));
    EXPECT_TRUE(out.guards_intact());
  }
}

TEST(EvaluateTelluricQuadratic, BadArgumentsWriteNothing) {
  struct Bad {
    const char* what;
    int ich, i1, i3, nch, ns;
  };
  const Bad cases[] = {
      {"I3 < I1", 1, 8, 5, 2, 10}, {"I1 = 0", 1, 0, 5, 2, 10},    {"I3 > NS", 1, 3, 11, 2, 10},
      {"ICH = 0", 0, 1, 5, 2, 10}, {"ICH > NCH", 3, 1, 5, 2, 10}, {"NS = 0", 1, 1, 5, 2, 0},
      {"NCH = 0", 1, 1, 5, 0, 10},
  };
  const double y1 = 1.0, y2 = 2.0, y3 = 4.0;
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.what);
    Guarded<float> out(20, kUntouchedF);
    // I2 is the integer midpoint of whatever I1 and I3 the case gives, including reversed or
    // out-of-range ones.
    const int i2 = (b.i1 + b.i3) / 2;
    quadratic()(&b.ich, &b.i1, &i2, &b.i3, &y1, &y2, &y3, &b.nch, &b.ns, out.data());
    EXPECT_TRUE(out.untouched());
  }
}

// A NaN middle value must turn every sample from I1 to I3 into NaN, the end samples included,
// while samples outside that range and both guards stay unwritten.
TEST(EvaluateTelluricQuadratic, NotANumberOnlyReachesTheCurve) {
  const int ich = 1, i1 = 2, i2 = 5, i3 = 9, nch = 1, ns = 12;
  const double y1 = 1.0, y2 = std::nan(""), y3 = 4.0;
  Guarded<float> out(ns, kUntouchedF);
  quadratic()(&ich, &i1, &i2, &i3, &y1, &y2, &y3, &nch, &ns, out.data());
  for (int i = 1; i <= ns; ++i) {
    if (i >= i1 && i <= i3) {
      EXPECT_TRUE(std::isnan(out[i - 1])) << i;
    } else {
      EXPECT_EQ(out[i - 1], kUntouchedF) << i;
    }
  }
  EXPECT_TRUE(out.guards_intact());
}

}  // namespace
