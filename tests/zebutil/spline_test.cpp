// CUBSPL and CUBVAL, called through dlopen/dlsym like any other program does.
// References: polynomials the end conditions must reproduce; an independent dense solve of the
// spline conditions (piecewise_reference.hpp); GSL's natural cubic spline.
#include <gsl/gsl_spline.h>

#include <algorithm>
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

struct Spline {
  decltype(&CUBSPL) fit = zebtest::routine<decltype(&CUBSPL)>("CUBSPL");
  decltype(&CUBVAL) value = zebtest::routine<decltype(&CUBVAL)>("CUBVAL");
};

const Spline& lib() {
  static const Spline s;
  return s;
}

// Coefficient array C(4,N) with guard words after it, to see that nothing is written past it.
struct Coefficients {
  static constexpr int guard = 8;
  static constexpr double sentinel = -12345.678;
  int n;
  std::vector<double> c;
  explicit Coefficients(const std::vector<double>& y) : n(static_cast<int>(y.size())) {
    c.assign(4 * y.size() + guard, sentinel);
    for (int i = 0; i < n; ++i) {
      for (int k = 0; k < 4; ++k) c[4 * i + k] = 0.0;
      c[4 * i] = y[i];
    }
  }
  double& operator()(int i, int j) { return c[4 * (j - 1) + (i - 1)]; }
  bool guards_intact() const {
    for (int k = 0; k < guard; ++k) {
      if (c[4 * n + k] != sentinel) return false;
    }
    return true;
  }
};

// Fits with the given end codes and data; c(2,1), c(2,N) carry the end condition values.
Coefficients fit(const std::vector<double>& tau, const std::vector<double>& y, int ibcbeg,
                 double beg_value, int ibcend, double end_value) {
  Coefficients c(y);
  c(2, 1) = beg_value;
  c(2, c.n) = end_value;
  lib().fit(&c.n, tau.data(), c.c.data(), &ibcbeg, &ibcend);
  EXPECT_TRUE(c.guards_intact());
  return c;
}

double value(const std::vector<double>& tau, Coefficients& c, double x) {
  return lib().value(&c.n, tau.data(), c.c.data(), &x);
}

std::vector<double> random_abscissae(std::mt19937& rng, int n) {
  std::uniform_real_distribution<double> step(0.1, 2.0);
  std::vector<double> tau(n);
  tau[0] = -3.0 + step(rng);
  for (int i = 1; i < n; ++i) tau[i] = tau[i - 1] + step(rng);
  return tau;
}

std::vector<double> random_values(std::mt19937& rng, int n) {
  std::uniform_real_distribution<double> v(-1.0, 1.0);
  std::vector<double> y(n);
  for (double& e : y) e = v(rng);
  return y;
}

// A cubic polynomial and its derivatives.
struct Cubic {
  double a0, a1, a2, a3;
  double operator()(double x, int d = 0) const {
    switch (d) {
      case 0:
        return ((a3 * x + a2) * x + a1) * x + a0;
      case 1:
        return (3.0 * a3 * x + 2.0 * a2) * x + a1;
      case 2:
        return 6.0 * a3 * x + 2.0 * a2;
      default:
        return 6.0 * a3;
    }
  }
};

// The end code of de Boor's CUBSPL for a reference end condition, and its datum.
int code_of(EndKind k) { return k == EndKind::not_a_knot ? 0 : (k == EndKind::slope ? 1 : 2); }

// Checks that the fitted spline equals the polynomial p everywhere inside [tau(1), tau(N)]
// and that the stored derivatives are p's. rel: relative rounding allowed on the values; the
// d-th derivative may lose a factor 1/h^d of it (h the smallest spacing).
void expect_reproduces(const std::vector<double>& tau, Coefficients& c, const Cubic& p,
                       double rel) {
  const int n = c.n;
  double scale = 0.0, h = tau.back() - tau.front();
  for (int i = 0; i < n; ++i) scale = std::max(scale, std::fabs(p(tau[i])));
  for (int i = 1; i < n; ++i) h = std::min(h, tau[i] - tau[i - 1]);
  const double tol = rel * (1.0 + scale);
  for (int i = 1; i < n; ++i) {
    for (int d = 1; d <= 3; ++d) {
      EXPECT_NEAR(c(d + 1, i), p(tau[i - 1], d), 10.0 * tol / std::pow(std::min(h, 1.0), d))
          << "derivative " << d << " at " << i;
    }
  }
  EXPECT_NEAR(c(2, n), p(tau[n - 1], 1), 10.0 * tol / std::min(h, 1.0)) << "slope at TAU(N)";
  for (int k = 0; k <= 200; ++k) {
    const double x = tau.front() + (tau.back() - tau.front()) * k / 200.0;
    EXPECT_NEAR(value(tau, c, x), p(x), tol) << "x = " << x;
  }
}

TEST(CubsplReproduces, CubicsWithEveryPairOfEndConditionsFromFourPointsOn) {
  const Cubic p{0.7, -1.3, 0.45, 0.11};
  std::mt19937 rng(11);
  for (int n : {4, 5, 9, 30}) {
    const auto tau = random_abscissae(rng, n);
    std::vector<double> y(n);
    for (int i = 0; i < n; ++i) y[i] = p(tau[i]);
    for (int beg = 0; beg <= 2; ++beg) {
      for (int end = 0; end <= 2; ++end) {
        SCOPED_TRACE(testing::Message() << "N=" << n << " IBCBEG=" << beg << " IBCEND=" << end);
        // the datum of a given end condition: the polynomial's slope (1) or curvature (2)
        const double bv = beg == 0 ? 0.0 : p(tau.front(), beg);
        const double ev = end == 0 ? 0.0 : p(tau.back(), end);
        auto c = fit(tau, y, beg, bv, end, ev);
        expect_reproduces(tau, c, p, 1e-13);
      }
    }
  }
}

TEST(CubsplReproduces, CubicFromThreePointsWithOneGivenEndCondition) {
  // N = 3: one not-a-knot end and one slope or curvature determine the cubic.
  const Cubic p{-0.2, 0.9, -0.6, 0.35};
  const std::vector<double> tau{0.5, 1.25, 3.0};
  const std::vector<double> y{p(0.5), p(1.25), p(3.0)};
  for (auto [beg, end] : {std::pair{0, 1}, {0, 2}, {1, 0}, {2, 0}, {1, 1}, {2, 2}, {1, 2}}) {
    SCOPED_TRACE(testing::Message() << "IBCBEG=" << beg << " IBCEND=" << end);
    auto c = fit(tau, y, beg, beg == 0 ? 0.0 : p(tau.front(), beg), end,
                 end == 0 ? 0.0 : p(tau.back(), end));
    expect_reproduces(tau, c, p, 1e-13);
  }
}

TEST(CubsplReproduces, ParabolaThroughThreePointsWithBothEndsNotAKnot) {
  const Cubic p{1.5, -2.0, 0.75, 0.0};
  const std::vector<double> tau{-1.0, 0.3, 2.2};
  const std::vector<double> y{p(-1.0), p(0.3), p(2.2)};
  for (int code : {0, -1, -7}) {  // every code <= 0 means not-a-knot
    SCOPED_TRACE(testing::Message() << "end codes " << code);
    auto c = fit(tau, y, code, 0.0, code, 0.0);
    expect_reproduces(tau, c, p, 1e-13);
  }
}

TEST(CubsplReproduces, StraightLineThroughTwoPointsWithBothEndsNotAKnot) {
  const std::vector<double> tau{2.0, 5.0};
  const std::vector<double> y{-1.0, 3.5};
  auto c = fit(tau, y, 0, 0.0, 0, 0.0);
  EXPECT_DOUBLE_EQ(c(2, 1), 1.5);
  EXPECT_DOUBLE_EQ(c(2, 2), 1.5);
  EXPECT_DOUBLE_EQ(c(3, 1), 0.0);
  EXPECT_DOUBLE_EQ(c(4, 1), 0.0);
  EXPECT_DOUBLE_EQ(value(tau, c, 3.5), (y[0] + y[1]) / 2.0);  // halfway: the mean
  EXPECT_DOUBLE_EQ(value(tau, c, 4.0), -1.0 + 2.0 * 1.5);
}

TEST(CubsplReproduces, ParabolaFromTwoPointsWithOneNotAKnotEnd) {
  // N = 2 with not-a-knot at one end only: de Boor's code then fits the parabola that meets the
  // other end's condition.
  const Cubic p{0.25, -1.0, 1.2, 0.0};
  const std::vector<double> tau{-0.5, 1.5};
  const std::vector<double> y{p(-0.5), p(1.5)};
  for (auto [beg, end] : {std::pair{0, 1}, {0, 2}, {1, 0}, {2, 0}}) {
    SCOPED_TRACE(testing::Message() << "IBCBEG=" << beg << " IBCEND=" << end);
    auto c = fit(tau, y, beg, beg == 0 ? 0.0 : p(tau.front(), beg), end,
                 end == 0 ? 0.0 : p(tau.back(), end));
    expect_reproduces(tau, c, p, 1e-13);
  }
}

TEST(CubsplReproduces, CubicFromTwoPointsWithBothEndConditionsGiven) {
  const Cubic p{0.1, 0.2, -0.3, 0.4};
  const std::vector<double> tau{0.0, 1.7};
  const std::vector<double> y{p(0.0), p(1.7)};
  for (auto [beg, end] : {std::pair{1, 1}, {2, 2}, {1, 2}, {2, 1}}) {
    SCOPED_TRACE(testing::Message() << "IBCBEG=" << beg << " IBCEND=" << end);
    auto c = fit(tau, y, beg, p(0.0, beg), end, p(1.7, end));
    expect_reproduces(tau, c, p, 1e-13);
  }
}

// Random data: every pair of end conditions against the dense reference, values and stored
// derivatives, to rounding.
TEST(CubsplAgainstDenseReference, RandomDataEveryEndCondition) {
  std::mt19937 rng(2024);
  const EndKind kinds[3] = {EndKind::not_a_knot, EndKind::slope, EndKind::second_derivative};
  for (int n : {4, 5, 12, 60}) {
    for (int trial = 0; trial < 3; ++trial) {
      const auto tau = random_abscissae(rng, n);
      const auto y = random_values(rng, n);
      std::uniform_real_distribution<double> datum(-2.0, 2.0);
      for (EndKind bk : kinds) {
        for (EndKind ek : kinds) {
          const EndCondition left{bk, bk == EndKind::not_a_knot ? 0.0 : datum(rng)};
          const EndCondition right{ek, ek == EndKind::not_a_knot ? 0.0 : datum(rng)};
          SCOPED_TRACE(testing::Message()
                       << "N=" << n << " codes " << code_of(bk) << "," << code_of(ek));
          const zebtest::PiecewiseReference ref(tau, y, left, right);
          auto c = fit(tau, y, code_of(bk), left.value, code_of(ek), right.value);
          for (int i = 1; i < n; ++i) {
            EXPECT_NEAR(c(1, i), y[i - 1], 0.0);  // C(1,.) untouched
            EXPECT_NEAR(c(2, i), ref.at_piece(i - 1, 0.0, 1), 1e-10);
            EXPECT_NEAR(c(3, i), ref.at_piece(i - 1, 0.0, 2), 1e-9);
            EXPECT_NEAR(c(4, i), ref.at_piece(i - 1, 0.0, 3), 1e-8);
          }
          EXPECT_NEAR(c(2, n), ref(tau.back(), 1), 1e-10);
          std::uniform_real_distribution<double> where(tau.front(), tau.back());
          for (int k = 0; k < 200; ++k) {
            const double x = where(rng);
            EXPECT_NEAR(value(tau, c, x), ref(x), 1e-12) << "x = " << x;
          }
        }
      }
    }
  }
}

TEST(CubsplAgainstGsl, NaturalSplineEqualsGslCspline) {
  // Second derivative 0 at both ends (codes 2, 2 with C(2,1) = C(2,N) = 0) is GSL's natural
  // cubic spline (gsl_interp_cspline).
  std::mt19937 rng(7);
  for (int n : {3, 4, 10, 100}) {
    const auto tau = random_abscissae(rng, n);
    const auto y = random_values(rng, n);
    auto c = fit(tau, y, 2, 0.0, 2, 0.0);
    gsl_interp_accel* acc = gsl_interp_accel_alloc();
    gsl_spline* s = gsl_spline_alloc(gsl_interp_cspline, n);
    gsl_spline_init(s, tau.data(), y.data(), n);
    std::uniform_real_distribution<double> where(tau.front(), tau.back());
    for (int k = 0; k < 500; ++k) {
      const double x = where(rng);
      EXPECT_NEAR(value(tau, c, x), gsl_spline_eval(s, x, acc), 1e-12) << "N=" << n << " x=" << x;
    }
    for (int i = 1; i < n; ++i) {
      EXPECT_NEAR(c(2, i), gsl_spline_eval_deriv(s, tau[i - 1], acc), 1e-11);
    }
    gsl_spline_free(s);
    gsl_interp_accel_free(acc);
  }
}

TEST(CubvalEnds, NoExtrapolationBeyondTheTable) {
  const Cubic p{0.3, 1.0, -0.5, 0.2};
  const std::vector<double> tau{1.0, 2.0, 2.5, 4.0, 5.5};
  std::vector<double> y;
  for (double t : tau) y.push_back(p(t));
  auto c = fit(tau, y, 0, 0.0, 0, 0.0);
  EXPECT_EQ(value(tau, c, 1.0), y.front());    // exactly TAU(1): C(1,1)
  EXPECT_EQ(value(tau, c, 0.999), y.front());  // below: C(1,1), not the extended end piece
  EXPECT_EQ(value(tau, c, -1e300), y.front());
  EXPECT_EQ(value(tau, c, 5.5), y.back());  // exactly TAU(N): C(1,N)
  EXPECT_EQ(value(tau, c, 5.5001), y.back());
  EXPECT_EQ(value(tau, c, 1e300), y.back());
  EXPECT_EQ(value(tau, c, 2.5), y[2]);  // an interior knot: the start of its piece
}

TEST(CubvalEnds, ResultDoesNotDependOnTheOrderOfEvaluation) {
  // CUBVAL shares INTERV's hint; the hint must not change a value.
  std::mt19937 rng(3);
  const auto tau = random_abscissae(rng, 40);
  const auto y = random_values(rng, 40);
  auto c = fit(tau, y, 0, 0.0, 0, 0.0);
  std::uniform_real_distribution<double> where(tau.front() - 1.0, tau.back() + 1.0);
  std::vector<double> xs(300);
  for (double& x : xs) x = where(rng);
  std::vector<double> first;
  for (double x : xs) first.push_back(value(tau, c, x));
  auto interv = zebtest::routine<decltype(&INTERV)>("INTERV");
  for (int k = static_cast<int>(xs.size()) - 1; k >= 0; --k) {
    int lxt = 3;  // disturb the shared hint with a different table
    int left = 0, mflag = 0;
    const double x = 1e9;
    interv(tau.data(), &lxt, &x, &left, &mflag);
    EXPECT_EQ(value(tau, c, xs[k]), first[k]);
  }
}

TEST(CubvalEnds, EveryOrderGivesThePieceOfTheIntervalContainingX) {
  // The value of the piece on [TAU(i), TAU(i+1)) found by scanning, for points in increasing,
  // decreasing and random order, knots themselves included, for tables of 2 to 1000 points.
  std::mt19937 rng(9);
  for (const int n : {2, 3, 5, 40, 1000}) {
    SCOPED_TRACE(n);
    const auto tau = random_abscissae(rng, n);
    auto c = fit(tau, random_values(rng, n), 0, 0.0, 0, 0.0);
    std::uniform_real_distribution<double> where(tau.front(), tau.back());
    std::vector<double> xs(tau.begin(), tau.end());
    for (int k = 0; k < 2000; ++k) xs.push_back(where(rng));
    auto expected = [&](double x) {
      if (x <= tau.front()) return c.c[0];
      if (x >= tau.back()) return c.c[4 * (n - 1)];
      int i = 0;
      while (i + 1 < n - 1 && tau[i + 1] <= x) ++i;
      const double h = x - tau[i];
      const double* p = &c.c[4 * i];
      return p[0] + h * (p[1] + h / 2.0 * (p[2] + h / 3.0 * p[3]));
    };
    std::sort(xs.begin(), xs.end());
    for (double x : xs) ASSERT_EQ(value(tau, c, x), expected(x)) << x;
    std::reverse(xs.begin(), xs.end());
    for (double x : xs) ASSERT_EQ(value(tau, c, x), expected(x)) << x;
    std::shuffle(xs.begin(), xs.end(), rng);
    for (double x : xs) ASSERT_EQ(value(tau, c, x), expected(x)) << x;
  }
}

TEST(CubsplBadInput, FewerThanTwoPointsLeaveTheArrayUntouched) {
  std::vector<double> c(8, 42.0);
  const std::vector<double> tau{1.0, 2.0};
  for (int n : {1, 0, -5}) {
    int beg = 0, end = 0;
    lib().fit(&n, tau.data(), c.data(), &beg, &end);
    for (double v : c) EXPECT_EQ(v, 42.0) << "N=" << n;
  }
}

TEST(CubsplBadInput, RepeatedAbscissaeStayInsideTheArray) {
  // Not strictly increasing: the result is undefined (divisions by zero), but nothing outside
  // C(4,N) is written and CUBVAL reads only inside the arrays.
  const std::vector<double> tau{0.0, 1.0, 1.0, 2.0, 2.0};
  const std::vector<double> y{0.0, 1.0, 2.0, 3.0, 4.0};
  for (int code = 0; code <= 2; ++code) {
    auto c = fit(tau, y, code, 0.0, code, 0.0);  // fit() checks the guard words
    for (double x : {-1.0, 0.5, 1.0, 1.5, 2.0, 3.0}) value(tau, c, x);
  }
}

TEST(CubvalBadInput, SinglePointAndEmptyTable) {
  const double tau[1] = {3.0};
  const double c[4] = {7.5, 99.0, 99.0, 99.0};
  int n = 1;
  for (double x : {-10.0, 3.0, 10.0}) EXPECT_EQ(lib().value(&n, tau, c, &x), 7.5);
  n = 0;
  const double x = 1.0;
  EXPECT_TRUE(std::isnan(lib().value(&n, nullptr, nullptr, &x)));  // nothing is read
}

TEST(CubvalBadInput, NanAbscissaStaysInsideTheArrays) {
  const std::vector<double> tau{0.0, 1.0, 2.0, 3.0, 4.0};
  const std::vector<double> y{0.0, 1.0, 0.0, 1.0, 0.0};
  auto c = fit(tau, y, 0, 0.0, 0, 0.0);
  const double x = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(value(tau, c, x)));
}

}  // namespace
