// TCUBSPL and TCUBVAL (Cline's spline under tension), called through dlopen/dlsym.
// References: CUBSPL/CUBVAL for tension 0; an independent dense solve of the tension spline's
// conditions in the basis 1, s, cosh, sinh (piecewise_reference.hpp); for estimated end slopes,
// the curve a + b t + d cosh(sigma t) through the three end points (third derivative zero at
// the end), solved here directly.
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "piecewise_reference.hpp"
#include "zeb_loader.hpp"
#include "zebutil_splines.h"

namespace {

using zebtest::EndCondition;
using zebtest::EndKind;

struct Tension {
  decltype(&TCUBSPL) fit = zebtest::routine<decltype(&TCUBSPL)>("TCUBSPL");
  decltype(&TCUBVAL) value = zebtest::routine<decltype(&TCUBVAL)>("TCUBVAL");
  decltype(&CUBSPL) cubspl = zebtest::routine<decltype(&CUBSPL)>("CUBSPL");
  decltype(&CUBVAL) cubval = zebtest::routine<decltype(&CUBVAL)>("CUBVAL");
};

const Tension& lib() {
  static const Tension t;
  return t;
}

constexpr double kSentinel = -777.25;
constexpr int kGuard = 6;

// C(3,N) with guard words after it.
struct Columns {
  int n;
  std::vector<double> c;
  explicit Columns(const std::vector<double>& y) : n(static_cast<int>(y.size())) {
    c.assign(3 * y.size() + kGuard, kSentinel);
    for (int i = 0; i < n; ++i) {
      c[3 * i] = y[i];
      c[3 * i + 1] = 0.0;
      c[3 * i + 2] = 0.0;
    }
  }
  double& operator()(int i, int j) { return c[3 * (j - 1) + (i - 1)]; }
  bool guards_intact() const {
    for (int k = 0; k < kGuard; ++k) {
      if (c[3 * n + k] != kSentinel) return false;
    }
    return true;
  }
};

struct Fit {
  Columns c;
  int ier;
};

Fit fit(const std::vector<double>& x, const std::vector<double>& y, double slp1, double slpn,
        int islpsw, double sigma) {
  Fit f{Columns(y), -1};
  lib().fit(&f.c.n, x.data(), f.c.c.data(), &slp1, &slpn, &islpsw, &sigma, &f.ier);
  EXPECT_TRUE(f.c.guards_intact());
  return f;
}

double value(const std::vector<double>& x, Columns& c, double t) {
  return lib().value(&c.n, x.data(), c.c.data(), &t);
}

std::vector<double> random_abscissae(std::mt19937& rng, int n) {
  std::uniform_real_distribution<double> step(0.2, 1.5);
  std::vector<double> x(n);
  x[0] = 1.0;
  for (int i = 1; i < n; ++i) x[i] = x[i - 1] + step(rng);
  return x;
}

std::vector<double> random_values(std::mt19937& rng, int n) {
  std::uniform_real_distribution<double> v(-2.0, 2.0);
  std::vector<double> y(n);
  for (double& e : y) e = v(rng);
  return y;
}

double scaled_tension(const std::vector<double>& x, double sigma) {
  return std::fabs(sigma) * (static_cast<double>(x.size()) - 1.0) / (x.back() - x.front());
}

// Slope at x(1) (left) or x(N) (right) of g(t) = a + b t + d (cosh(s t) - 1)/s^2 through the
// three end points, t measured from that end: g'''(0) = 0, the curve CEEZ describes. With two
// points, the chord slope.
double end_slope(const std::vector<double>& x, const std::vector<double>& y, double s, bool left) {
  const int n = static_cast<int>(x.size());
  if (n == 2) return (y[1] - y[0]) / (x[1] - x[0]);
  const int i0 = left ? 0 : n - 1;
  const int i1 = left ? 1 : n - 2;
  const int i2 = left ? 2 : n - 3;
  auto q = [s](double t) { return s == 0.0 ? t * t / 2.0 : (std::cosh(s * t) - 1.0) / (s * s); };
  const double t1 = x[i1] - x[i0];
  const double t2 = x[i2] - x[i0];
  const double r1 = y[i1] - y[i0];
  const double r2 = y[i2] - y[i0];
  // b t1 + d q(t1) = r1, b t2 + d q(t2) = r2
  const double det = t1 * q(t2) - t2 * q(t1);
  return (r1 * q(t2) - r2 * q(t1)) / det;
}

TEST(TcubsplTensionZero, EqualsTheCubicSplineWithTheSameEndSlopes) {
  std::mt19937 rng(31);
  for (int n : {2, 3, 5, 20, 75}) {
    const auto x = random_abscissae(rng, n);
    const auto y = random_values(rng, n);
    std::uniform_real_distribution<double> slope(-3.0, 3.0);
    const double s1 = slope(rng);
    const double sn = slope(rng);
    auto t = fit(x, y, s1, sn, 0, 0.0);
    ASSERT_EQ(t.ier, 0);
    EXPECT_EQ(t.c(3, 1), 0.0);  // the scaled tension

    std::vector<double> c(4 * n, 0.0);
    for (int i = 0; i < n; ++i) c[4 * i] = y[i];
    c[1] = s1;
    c[4 * (n - 1) + 1] = sn;
    int one = 1;
    lib().cubspl(&n, x.data(), c.data(), &one, &one);

    std::uniform_real_distribution<double> where(x.front(), x.back());
    for (int k = 0; k < 300; ++k) {
      double at = where(rng);
      EXPECT_NEAR(value(x, t.c, at), lib().cubval(&n, x.data(), c.data(), &at), 1e-12)
          << "N=" << n << " x=" << at;
    }
    for (int i = 1; i < n; ++i) EXPECT_NEAR(t.c(2, i), c[4 * (i - 1) + 2], 1e-10);
    const double h = x[n - 1] - x[n - 2];
    EXPECT_NEAR(t.c(2, n), c[4 * (n - 2) + 2] + h * c[4 * (n - 2) + 3], 1e-9);
  }
}

TEST(TcubsplTensionZero, EstimatedSlopesReproduceAParabola) {
  // With tension 0 the estimated end slope is the slope of the parabola through the three end
  // points, and the cubic spline with exact end slopes reproduces any parabola.
  auto p = [](double t) { return 0.3 - 1.1 * t + 0.45 * t * t; };
  std::mt19937 rng(8);
  const auto x = random_abscissae(rng, 9);
  std::vector<double> y;
  for (double t : x) y.push_back(p(t));
  for (int islpsw : {1, 2, 3}) {
    auto t = fit(x, y, -1.1 + 0.9 * x.front(), -1.1 + 0.9 * x.back(), islpsw, 0.0);
    ASSERT_EQ(t.ier, 0);
    for (int k = 0; k <= 100; ++k) {
      const double at = x.front() + (x.back() - x.front()) * k / 100.0;
      EXPECT_NEAR(value(x, t.c, at), p(at), 1e-12) << "ISLPSW=" << islpsw;
    }
    for (int i = 1; i <= t.c.n; ++i) EXPECT_NEAR(t.c(2, i), 0.9, 1e-10);
  }
}

TEST(TcubsplAgainstDenseReference, EveryTensionAndSlopeSwitch) {
  std::mt19937 rng(4242);
  for (int n : {2, 3, 4, 11, 40}) {
    for (double sigma : {0.3, 1.0, -2.5, 8.0, 30.0}) {
      for (int islpsw = 0; islpsw <= 3; ++islpsw) {
        const auto x = random_abscissae(rng, n);
        const auto y = random_values(rng, n);
        std::uniform_real_distribution<double> slope(-2.0, 2.0);
        const double s1 = slope(rng);
        const double sn = slope(rng);
        const double sp = scaled_tension(x, sigma);
        SCOPED_TRACE(testing::Message() << "N=" << n << " SIGMA=" << sigma << " ISLPSW=" << islpsw);
        const bool estimate_left = islpsw >= 2;
        const bool estimate_right = islpsw == 1 || islpsw == 3;
        const EndCondition left{EndKind::slope, estimate_left ? end_slope(x, y, sp, true) : s1};
        const EndCondition right{EndKind::slope, estimate_right ? end_slope(x, y, sp, false) : sn};
        const zebtest::PiecewiseReference ref(x, y, left, right, sp);

        auto t = fit(x, y, s1, sn, islpsw, sigma);
        ASSERT_EQ(t.ier, 0);
        EXPECT_DOUBLE_EQ(t.c(3, 1), sp);
        for (int i = 1; i <= n; ++i) {
          EXPECT_EQ(t.c(1, i), y[i - 1]);
          EXPECT_NEAR(t.c(2, i), ref(x[i - 1], 2), 1e-8 * (1.0 + std::fabs(ref(x[i - 1], 2))))
              << "second derivative at " << i;
        }
        // inside the table and beyond it, where the end pieces are extended (and, under high
        // tension, grow like exp(sigma' distance): relative tolerance)
        std::uniform_real_distribution<double> where(x.front() - 0.5, x.back() + 0.5);
        for (int k = 0; k < 200; ++k) {
          const double at = where(rng);
          const double r = ref(at);
          EXPECT_NEAR(value(x, t.c, at), r, 1e-10 * (1.0 + std::fabs(r))) << "x = " << at;
        }
        for (int i = 0; i < n; ++i) EXPECT_NEAR(value(x, t.c, x[i]), y[i], 1e-12);
      }
    }
  }
}

TEST(TcubsplTension, SignOfSigmaIsIgnored) {
  std::mt19937 rng(12);
  const auto x = random_abscissae(rng, 12);
  const auto y = random_values(rng, 12);
  auto a = fit(x, y, 0.5, -0.5, 3, 2.0);
  auto b = fit(x, y, 0.5, -0.5, 3, -2.0);
  ASSERT_EQ(a.ier, 0);
  ASSERT_EQ(b.ier, 0);
  EXPECT_EQ(a.c.c, b.c.c);
}

TEST(TcubsplTension, HighTensionApproachesThePolygon) {
  std::mt19937 rng(6);
  const auto x = random_abscissae(rng, 15);
  const auto y = random_values(rng, 15);
  double previous = std::numeric_limits<double>::infinity();
  for (double sigma : {0.0, 5.0, 50.0, 400.0}) {
    auto t = fit(x, y, 0.0, 0.0, 3, sigma);
    ASSERT_EQ(t.ier, 0);
    double worst = 0.0;  // largest distance from the polygon at the interval midpoints
    for (size_t i = 1; i + 2 < x.size(); ++i) {  // the end intervals carry the end slopes
      const double mid = (x[i] + x[i + 1]) / 2.0;
      worst = std::max(worst, std::fabs(value(x, t.c, mid) - (y[i] + y[i + 1]) / 2.0));
    }
    EXPECT_LT(worst, previous) << "SIGMA=" << sigma;
    previous = worst;
  }
  EXPECT_LT(previous, 0.01);
}

TEST(TcubvalSearch, ResultDoesNotDependOnTheOrderOfEvaluation) {
  std::mt19937 rng(77);
  const auto x = random_abscissae(rng, 30);
  const auto y = random_values(rng, 30);
  auto t = fit(x, y, 0.0, 0.0, 3, 1.5);
  std::uniform_real_distribution<double> where(x.front() - 1.0, x.back() + 1.0);
  std::vector<double> at(400);
  for (double& a : at) a = where(rng);
  std::vector<double> first;
  for (double a : at) first.push_back(value(x, t.c, a));
  Columns small(std::vector<double>{1.0, 2.0, 0.0});
  const std::vector<double> sx{0.0, 1.0, 2.0};
  for (int k = static_cast<int>(at.size()) - 1; k >= 0; --k) {
    value(sx, small, 10.0);  // moves the hint to a shorter table
    EXPECT_EQ(value(x, t.c, at[k]), first[k]);
  }
}

TEST(TcubsplBadInput, FewerThanTwoPoints) {
  for (int n : {1, 0, -3}) {
    std::vector<double> c(9, kSentinel);
    const double x[1] = {0.0};
    double s1 = 0.0, sn = 0.0, sigma = 1.0;
    int islpsw = 0, ier = -1;
    lib().fit(&n, x, c.data(), &s1, &sn, &islpsw, &sigma, &ier);
    EXPECT_EQ(ier, 1) << "N=" << n;
    for (double v : c) EXPECT_EQ(v, kSentinel);
  }
}

TEST(TcubsplBadInput, AbscissaeNotStrictlyIncreasing) {
  const std::vector<double> y{1.0, 2.0, 3.0, 4.0, 5.0};
  const std::vector<std::vector<double>> bad{
      {0.0, 1.0, 1.0, 2.0, 3.0},   // a repeated abscissa in the middle
      {0.0, 1.0, 2.0, 1.5, 3.0},   // a step back
      {3.0, 2.0, 1.0, 0.0, -1.0},  // decreasing
      {0.0, 0.0, 1.0, 2.0, 3.0},   // repeated at the start
      {0.0, 1.0, 2.0, 3.0, 3.0},   // repeated at the end
      {0.0, 1.0, 2.0, 3.0, 0.0}};  // X(N) = X(1)
  for (const auto& x : bad) {
    for (int islpsw = 0; islpsw <= 3; ++islpsw) {
      for (double sigma : {0.0, 1.0}) {
        auto t = fit(x, y, 0.0, 0.0, islpsw, sigma);
        EXPECT_EQ(t.ier, 2) << "x = " << x[0] << "," << x[1] << "," << x[2] << "," << x[3] << ","
                            << x[4] << " ISLPSW=" << islpsw;
      }
    }
  }
}

TEST(TcubvalBadInput, SinglePointAndEmptyTable) {
  const double x[1] = {2.0};
  const double c[3] = {4.5, 0.0, 0.0};
  int n = 1;
  for (double t : {-1.0, 2.0, 9.0}) EXPECT_EQ(lib().value(&n, x, c, &t), 4.5);
  n = 0;
  const double t = 0.0;
  EXPECT_TRUE(std::isnan(lib().value(&n, nullptr, nullptr, &t)));
}

}  // namespace
