#include "processing/apparent_resistivity.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "support/run_cli.hpp"

namespace veldar::processing {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMu0 = 4e-7 * kPi;

// The reference: a loop carrying 1 A is a sheet of vertical magnetic dipoles of moment dA over
// its area. After the current is switched off, a dipole on a half-space of conductivity σ gives
// at the surface, at distance r (Ward and Hohmann, Electromagnetic Theory for Geophysical
// Applications, 1988, eq. 4.70; sign for the step-off):
//   -∂hz/∂t = -m / (2π μ0 σ r⁵) · B(θr),  θ = √(μ0 σ / 4t),
//   B(x) = 9 erf(x) - (2x/√π)(9 + 6x² + 4x⁴) e^(-x²),
// and a receiver coil of area A reads emf = μ0 A (-∂hz/∂t) per ampere. The area integral is
// taken numerically in polar coordinates around the receiver, which is independent of the
// corner-term closed form under test.

// B(x) / x⁵, finite at 0: the series of B starts at x⁵, with the coefficient of x^(2n+1)
// (2/√π)(-1)^n [9/(n!(2n+1)) - 9/n! + 6/(n-1)! - 4/(n-2)!]. Summed for small x, where the
// closed form loses every digit to cancellation.
double b_over_x5(double x) {
  if (x > 0.5) {
    const double x2 = x * x;
    const double b = 9.0 * std::erf(x) -
                     2.0 * x / std::sqrt(kPi) * (9.0 + 6.0 * x2 + 4.0 * x2 * x2) * std::exp(-x2);
    return b / (x2 * x2 * x);
  }
  double sum = 0.0;
  double f_n = 2.0;  // n!
  double f_n1 = 1.0;  // (n-1)!
  double f_n2 = 1.0;  // (n-2)!
  double power = 1.0;  // x^(2n+1) / x^5
  double sign = 1.0;
  for (int n = 2; n < 40; ++n) {
    const double coefficient = 9.0 / (f_n * (2 * n + 1)) - 9.0 / f_n + 6.0 / f_n1 - 4.0 / f_n2;
    sum += sign * coefficient * power;
    power *= x * x;
    sign = -sign;
    f_n2 = f_n1;
    f_n1 = f_n;
    f_n *= n + 1;
  }
  return 2.0 / std::sqrt(kPi) * sum;
}

// emf (µV/A) of a dipole sheet: ∫∫ dA of μ0 A (-∂hz/∂t) · 10^6.
//   μ0 A · (-1/(2π μ0 σ r⁵)) B(θr) = -(A ρ / 2π) θ⁵ B(θr)/(θr)⁵
double dipole_emf_density(double theta, double r, double rho, double area) {
  const double t5 = std::pow(theta, 5.0);
  return -1e6 * area * rho / (2.0 * kPi) * t5 * b_over_x5(theta * r);
}

// Composite Simpson over [a, b] with n (even) intervals.
template <typename F>
double simpson(F f, double a, double b, int n) {
  const double h = (b - a) / n;
  double sum = f(a) + f(b);
  for (int i = 1; i < n; ++i) sum += f(a + i * h) * (i % 2 ? 4.0 : 2.0);
  return sum * h / 3.0;
}

// The response (µV/A) at time t (s) of the half-space rho for a loop lx by ly and a receiver of
// area `area` at (x0, y0) inside the loop.
double reference_response(double rho, double t, double lx, double ly, double x0, double y0,
                          double area) {
  const double theta = std::sqrt(kMu0 / (rho * 4.0 * t));
  // Distance from the receiver to the loop's edge in the direction phi.
  const auto reach = [&](double phi) {
    const double c = std::cos(phi);
    const double s = std::sin(phi);
    double r = 1e300;
    if (c > 1e-15) r = std::min(r, (lx / 2 - x0) / c);
    if (c < -1e-15) r = std::min(r, (-lx / 2 - x0) / c);
    if (s > 1e-15) r = std::min(r, (ly / 2 - y0) / s);
    if (s < -1e-15) r = std::min(r, (-ly / 2 - y0) / s);
    return r;
  };
  const auto ring = [&](double phi) {
    return simpson([&](double r) { return r * dipole_emf_density(theta, r, rho, area); }, 0.0,
                   reach(phi), 128);
  };
  // The reach has a kink at each corner direction: integrate between them.
  const double first = std::atan2(ly / 2 - y0, lx / 2 - x0);
  const double corners[5] = {first, std::atan2(ly / 2 - y0, -lx / 2 - x0),
                             std::atan2(-ly / 2 - y0, -lx / 2 - x0) + 2 * kPi,
                             std::atan2(-ly / 2 - y0, lx / 2 - x0) + 2 * kPi, first + 2 * kPi};
  double total = 0.0;
  for (int k = 0; k < 4; ++k) total += simpson(ring, corners[k], corners[k + 1], 128);
  return total;
}

// The reference itself: the dipole sheet of a circular loop must give the known field at its
// centre, -∂hz/∂t = [3 erf(θa) - (2/√π) θa (3 + 2θ²a²) e^(-θ²a²)] / (μ0 σ a³) (Ward and
// Hohmann eq. 4.98).
TEST(ApparentResistivity, ReferenceDipoleSheetGivesTheCircularLoopField) {
  const double area = 100.0;
  for (double rho : {10.0, 1000.0}) {
    for (double t : {1e-4, 1e-2}) {
      for (double a : {20.0, 200.0}) {
        // Below θa = 0.01 the closed form loses its digits to cancellation.
        if (std::sqrt(kMu0 / (rho * 4.0 * t)) * a < 0.01) continue;
        const double theta = std::sqrt(kMu0 / (rho * 4.0 * t));
        const double x = theta * a;
        const double closed = 1e6 * area * rho / (a * a * a) *
                              (3.0 * std::erf(x) - 2.0 / std::sqrt(kPi) * x * (3.0 + 2.0 * x * x) *
                                                       std::exp(-x * x));
        const double sheet =
            2.0 * kPi *
            simpson([&](double r) { return r * dipole_emf_density(theta, r, rho, area); }, 0.0, a,
                    512);
        EXPECT_NEAR(sheet, closed, 1e-6 * std::fabs(closed)) << rho << " " << t << " " << a;
      }
    }
  }
}

TEST(ApparentResistivity, ErrorFunctionWithinTheApproximationsBound) {
  for (int i = -400; i <= 400; ++i) {
    const float z = static_cast<float>(i) / 100.0f;
    EXPECT_NEAR(error_function(z), std::erf(static_cast<double>(z)), 4e-7) << z;
  }
}

struct Geometry {
  const char* label;
  float lx, ly, x, y, area;
};

// A response computed by the independent model inverts to the half-space it came from, within
// 0.5 %, for a central square loop and for rectangles with the receiver off centre.
TEST(ApparentResistivity, RecoversTheHalfSpaceOfTheReferenceResponse) {
  const Geometry geometries[] = {
      {"100 m square, centre", 100, 100, 0, 0, 100},
      {"200 x 100 m, receiver at (20, -10)", 200, 100, 20, -10, 10000},
      {"400 m square, receiver 150 m off centre", 400, 400, 150, 0, 31.4f},
      {"50 m square, receiver at (-10, 20)", 50, 50, -10, 20, 1},
  };
  for (const Geometry& g : geometries) {
    for (double rho : {10.0, 30.0, 100.0, 300.0, 1000.0}) {
      for (double t_ms : {0.1, 0.3, 1.0, 3.0, 10.0}) {
        SCOPED_TRACE(std::string(g.label) + ", rho " + std::to_string(rho) + ", t " +
                     std::to_string(t_ms) + " ms");
        const double v = reference_response(rho, t_ms / 1000.0, g.lx, g.ly, g.x, g.y, g.area);
        // The search finds the resistive one of the two half-spaces of a response: the case is
        // only meaningful where the response falls as the resistivity rises.
        ASSERT_LT(reference_response(rho * 1.05, t_ms / 1000.0, g.lx, g.ly, g.x, g.y, g.area), v);
        const float got = apparent_resistivity(static_cast<float>(t_ms), static_cast<float>(v), g.lx,
                                               g.ly, g.x, g.y, g.area);
        EXPECT_NEAR(got, rho, 0.005 * rho);
      }
    }
  }
}

TEST(ApparentResistivity, NoSolutionIsZero) {
  struct Case {
    const char* label;
    float t, v, x, y;
  };
  const Case cases[] = {
      {"receiver inside, zero response", 1.0f, 0.0f, 0, 0},
      {"receiver inside, negative response", 1.0f, -3.0f, 10, 10},
      {"receiver on the side, negative response", 1.0f, -3.0f, 50, 0},
      // Below the response of 10^6 Ω·m: the misfit is smallest at the scan's first step.
      {"response too small for the most resistive half-space", 1.0f, 1e-9f, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(apparent_resistivity(c.t, c.v, 100, 100, c.x, c.y, 100), 0.0f) << c.label;
  }
}

// No half-space gives more than the peak response of the resistivity scan; above it the
// closest half-space is returned, found by the local search around the scan's best step.
TEST(ApparentResistivity, ResponseAboveEveryHalfSpaceGivesTheClosestOne) {
  const float t = 0.1f;
  const float c = 0.05f * 100.0f;
  float peak_rho = 0.0f;
  float peak = 0.0f;
  for (float rho = 0.1f; rho < 1000.0f; rho *= 1.001f) {
    const float r = loop_response(rho, t / 1000.0f, 100, 100, c, 0, 0);
    if (r > peak) {
      peak = r;
      peak_rho = rho;
    }
  }
  // The scan's best step lies within one step of the peak, the search within one step of it.
  const float got = apparent_resistivity(t, 1.01f * peak, 100, 100, 0, 0, 100);
  EXPECT_GT(got, peak_rho / std::pow(10.0f, 0.4f));
  EXPECT_LT(got, peak_rho * std::pow(10.0f, 0.4f));
  // Just below the peak there is a solution, on the resistive side of the peak.
  const float below = apparent_resistivity(t, 0.9f * peak, 100, 100, 0, 0, 100);
  EXPECT_GT(below, peak_rho);
  EXPECT_NEAR(loop_response(below, t / 1000.0f, 100, 100, c, 0, 0), 0.9f * peak, 1e-4f * peak);
}

TEST(ApparentResistivity, DepthAndConductivityOfAConvertedPoint) {
  // -100 √(t ρ / π) k: 1 ms on 100 Ω·m with stretch 2.
  EXPECT_NEAR(converted_depth(1.0f, 100.0f, 2.0f), -200.0 * std::sqrt(100.0 / kPi), 1e-3);
  EXPECT_FLOAT_EQ(apparent_conductivity(250.0f), 0.004f);
  EXPECT_LT(apparent_conductivity(0.0f), -1e30f);  // no solution has no conductivity
}

TEST(ApparentResistivity, CliPrintsTheResistivity) {
  using veldar::testing::run_cli;
  const double v = reference_response(100.0, 1e-3, 100, 100, 0, 0, 100);
  const auto r = run_cli("appres --time 1 --response " + std::to_string(v) +
                         " --loop 100 100 --area 100");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NEAR(std::stod(r.out), 100.0, 0.5);

  const auto offset = run_cli("appres --time 1 --response -2 --loop 100 100 --area 100 --offset 10 5");
  ASSERT_EQ(offset.status, 0) << offset.out;
  EXPECT_EQ(offset.out, "0\n");

  for (const char* bad : {"--time 1 --loop 100 100 --area 100", "--time x --response 1 --loop 100 100 --area 100",
                          "--time 1 --response 1 --loop 100 --area 100"}) {
    const auto refused = run_cli(std::string("appres ") + bad);
    EXPECT_EQ(refused.status, 2) << bad << "\n" << refused.out;
  }
}

}  // namespace
}  // namespace veldar::processing
