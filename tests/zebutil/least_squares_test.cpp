// LMDIF1, LMPAR, QRFAC, QRSOLV, ENORM (MINPACK in REAL), called through dlopen/dlsym.
//
// The fitting problems are the standard MINPACK test problems of J. J. More, B. S. Garbow and
// K. E. Hillstrom, "Testing unconstrained optimization software", ACM TOMS 7 (1981) 17-41
// (problem numbers below are theirs), with their standard starting points; the expected
// minima are the published ones. The factorisation routines are checked against the matrix
// identities they promise, evaluated in double.
#include <gsl/gsl_linalg.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "zeb_loader.hpp"
#include "zebutil_lsq.h"

namespace {

struct Lsq {
  decltype(&LMDIF1) lmdif1 = zebtest::routine<decltype(&LMDIF1)>("LMDIF1");
  decltype(&LMPAR) lmpar = zebtest::routine<decltype(&LMPAR)>("LMPAR");
  decltype(&QRFAC) qrfac = zebtest::routine<decltype(&QRFAC)>("QRFAC");
  decltype(&QRSOLV) qrsolv = zebtest::routine<decltype(&QRSOLV)>("QRSOLV");
  decltype(&ENORM) enorm = zebtest::routine<decltype(&ENORM)>("ENORM");
};

const Lsq& lib() {
  static const Lsq l;
  return l;
}

const float kTol = std::sqrt(FLT_EPSILON);  // MINPACK's usual choice, sqrt(machine precision)

// ---------------------------------------------------------------------------------------------
// The user function. The residuals are computed in double by a std::function held in a
// context whose address travels in RUSER1 (LMDIF1 passes it on unchanged); IUSER1 counts
// the calls.

using Residuals = std::function<void(const std::vector<double>& x, std::vector<double>& f)>;

struct Context {
  Residuals residuals;
  int terminate_at_call = 0;  // > 0: set IFLAG to terminate_with at that call
  int terminate_with = 0;
  std::vector<int> iflags;
  std::vector<std::vector<float>> xs;  // the X of every call
};

void user_function(const int* m, const int* n, const float* x, float* fvec, int* iflag, int* calls,
                   int* /*iuser2*/, float* ruser1, float*, float*, float*, float*) {
  auto* ctx = reinterpret_cast<Context*>(ruser1);
  ++*calls;
  ctx->iflags.push_back(*iflag);
  ctx->xs.emplace_back(x, x + *n);
  std::vector<double> xd(x, x + *n);
  std::vector<double> f(*m);
  ctx->residuals(xd, f);
  for (int i = 0; i < *m; ++i) fvec[i] = static_cast<float>(f[i]);
  if (ctx->terminate_at_call > 0 && *calls == ctx->terminate_at_call) *iflag = ctx->terminate_with;
}

struct Outcome {
  std::vector<float> x;
  std::vector<float> fvec;
  int info = -999;
  int calls = 0;
  double fnorm = 0.0;
};

Outcome run(int m, const std::vector<float>& x0, const Residuals& r, float tol = kTol,
            Context* ctx_in = nullptr) {
  Context local{r};
  Context* ctx = ctx_in ? ctx_in : &local;
  if (ctx_in) ctx->residuals = r;
  Outcome o;
  o.x = x0;
  o.fvec.assign(m, 0.0f);
  int n = static_cast<int>(x0.size());
  int i2 = 0;
  float r2 = 0, r3 = 0, r4 = 0, r5 = 0;
  lib().lmdif1(&user_function, &m, &n, o.x.data(), o.fvec.data(), &tol, &o.info, &o.calls, &i2,
               reinterpret_cast<float*>(ctx), &r2, &r3, &r4, &r5);
  double s = 0.0;
  for (float f : o.fvec) s += static_cast<double>(f) * f;
  o.fnorm = std::sqrt(s);
  return o;
}

// ---------------------------------------------------------------------------------------------
// More, Garbow & Hillstrom's problems.

struct Problem {
  std::string name;
  int m;
  std::vector<float> x0;
  Residuals residuals;
  double fnorm_min;           // published ||f|| at the minimum
  std::vector<double> x_min;  // published minimiser (empty: not compared)
  double x_tol;               // tolerance on x, relative to max(1, |x*|): see below
};

std::vector<Problem> problems() {
  std::vector<Problem> p;
  // (1) Rosenbrock
  p.push_back({"Rosenbrock",
               2,
               {-1.2f, 1.0f},
               [](const std::vector<double>& x, std::vector<double>& f) {
                 f[0] = 10.0 * (x[1] - x[0] * x[0]);
                 f[1] = 1.0 - x[0];
               },
               0.0,
               {1.0, 1.0},
               1e-4});
  // (2) Freudenstein and Roth: from the standard start MINPACK reaches the local minimum
  // f = 48.9842..., ||f|| = 6.998875, at (11.41..., -0.8968...).
  p.push_back({"Freudenstein-Roth",
               2,
               {0.5f, -2.0f},
               [](const std::vector<double>& x, std::vector<double>& f) {
                 f[0] = -13.0 + x[0] + ((5.0 - x[1]) * x[1] - 2.0) * x[1];
                 f[1] = -29.0 + x[0] + ((x[1] + 1.0) * x[1] - 14.0) * x[1];
               },
               std::sqrt(48.98425367924),
               {11.41277899, -0.8968052561},
               1e-2});
  // (7) Helical valley
  p.push_back({"Helical valley",
               3,
               {-1.0f, 0.0f, 0.0f},
               [](const std::vector<double>& x, std::vector<double>& f) {
                 const double tpi = 8.0 * std::atan(1.0);
                 double theta = std::atan(x[1] / x[0]) / tpi;
                 if (x[0] == 0.0) theta = x[1] >= 0.0 ? 0.25 : -0.25;
                 if (x[0] < 0.0) theta += 0.5;
                 f[0] = 10.0 * (x[2] - 10.0 * theta);
                 f[1] = 10.0 * (std::sqrt(x[0] * x[0] + x[1] * x[1]) - 1.0);
                 f[2] = x[2];
               },
               0.0,
               {1.0, 0.0, 0.0},
               1e-4});
  // (8) Bard
  p.push_back({"Bard",
               15,
               {1.0f, 1.0f, 1.0f},
               [](const std::vector<double>& x, std::vector<double>& f) {
                 static const double y[15] = {0.14, 0.18, 0.22, 0.25, 0.29, 0.32, 0.35, 0.39,
                                              0.37, 0.58, 0.73, 0.96, 1.34, 2.10, 4.39};
                 for (int i = 0; i < 15; ++i) {
                   const double u = i + 1.0, v = 15.0 - i, w = std::min(u, v);
                   f[i] = y[i] - (x[0] + u / (v * x[1] + w * x[2]));
                 }
               },
               std::sqrt(8.21487730e-3),
               {0.08241056, 1.133036, 2.343695},
               1e-3});
  // (12) Box three-dimensional, m = 10
  p.push_back({"Box 3-D",
               10,
               {0.0f, 10.0f, 20.0f},
               [](const std::vector<double>& x, std::vector<double>& f) {
                 for (int i = 0; i < 10; ++i) {
                   const double t = 0.1 * (i + 1);
                   f[i] = std::exp(-t * x[0]) - std::exp(-t * x[1]) -
                          x[2] * (std::exp(-t) - std::exp(-10.0 * t));
                 }
               },
               0.0,
               {1.0, 10.0, 1.0},
               1e-4});
  // (13) Powell singular: the Jacobian is singular at the solution, convergence is linear.
  p.push_back({"Powell singular",
               4,
               {3.0f, -1.0f, 0.0f, 1.0f},
               [](const std::vector<double>& x, std::vector<double>& f) {
                 f[0] = x[0] + 10.0 * x[1];
                 f[1] = std::sqrt(5.0) * (x[2] - x[3]);
                 f[2] = (x[1] - 2.0 * x[2]) * (x[1] - 2.0 * x[2]);
                 f[3] = std::sqrt(10.0) * (x[0] - x[3]) * (x[0] - x[3]);
               },
               0.0,
               {0.0, 0.0, 0.0, 0.0},
               1e-4});
  // (15) Kowalik and Osborne
  p.push_back({"Kowalik-Osborne",
               11,
               {0.25f, 0.39f, 0.415f, 0.39f},
               [](const std::vector<double>& x, std::vector<double>& f) {
                 static const double y[11] = {0.1957, 0.1947, 0.1735, 0.1600, 0.0844, 0.0627,
                                              0.0456, 0.0342, 0.0323, 0.0235, 0.0246};
                 static const double u[11] = {4.0,   2.0, 1.0,    0.5,    0.25,  0.167,
                                              0.125, 0.1, 0.0833, 0.0714, 0.0625};
                 for (int i = 0; i < 11; ++i) {
                   f[i] = y[i] - x[0] * u[i] * (u[i] + x[1]) / (u[i] * (u[i] + x[2]) + x[3]);
                 }
               },
               std::sqrt(3.07505603849e-4),
               {0.1928069, 0.1912823, 0.1230565, 0.1360623},
               2e-2});
  // (6) Jennrich and Sampson, m = 10
  p.push_back({"Jennrich-Sampson",
               10,
               {0.3f, 0.4f},
               [](const std::vector<double>& x, std::vector<double>& f) {
                 for (int i = 0; i < 10; ++i) {
                   const double k = i + 1.0;
                   f[i] = 2.0 + 2.0 * k - (std::exp(k * x[0]) + std::exp(k * x[1]));
                 }
               },
               std::sqrt(124.3621823556),
               {0.2578252, 0.2578252},
               5e-3});
  // (32) Linear function, full rank, n = 5, m = 10: minimum m - n at x = -1. Started off the
  // diagonal: from the standard start (1, ..., 1) LMDIF1's step-bound factor 1 lands the first
  // step on the origin (see Lmdif1Settings below).
  p.push_back({"Linear full rank",
               10,
               {1.0f, 0.5f, -0.5f, 2.0f, 0.0f},
               [](const std::vector<double>& x, std::vector<double>& f) {
                 double sum = 0.0;
                 for (double v : x) sum += v;
                 const double t = 2.0 * sum / 10.0 + 1.0;
                 for (int i = 0; i < 10; ++i) f[i] = (i < 5 ? x[i] : 0.0) - t;
               },
               std::sqrt(5.0),
               {-1.0, -1.0, -1.0, -1.0, -1.0},
               2e-3});
  return p;
}

// Criteria. INFO 1 to 3: the fit ended on the TOL tests, TOL = sqrt(2^-23) (MINPACK's usual
// choice). FTOL = TOL "measures the relative error desired in the sum of squares" (MINPACK): a
// nonzero minimum must be reached with |F - F*| <= TOL F*, F the sum of squares. A zero
// minimum is reached to the rounding of the functions in REAL: ||f|| <= 1e-6 ||f(x0)||. The
// minimiser is only as well determined as the sum of squares allows: x_tol per problem, from
// about sqrt(TOL) for well-conditioned problems to 1-2 % along the flat valleys of
// Freudenstein-Roth and Kowalik-Osborne (moving along them changes F by less than TOL).
TEST(Lmdif1MinpackProblems, ReachThePublishedMinimaWithinRealPrecision) {
  for (const Problem& p : problems()) {
    SCOPED_TRACE(p.name);
    std::vector<double> f0(p.m);
    p.residuals(std::vector<double>(p.x0.begin(), p.x0.end()), f0);
    double fnorm0 = 0.0;
    for (double v : f0) fnorm0 += v * v;
    fnorm0 = std::sqrt(fnorm0);

    const Outcome o = run(p.m, p.x0, p.residuals);
    EXPECT_GE(o.info, 1);
    EXPECT_LE(o.info, 3) << "converged by the TOL criteria";
    const int n = static_cast<int>(p.x0.size());
    EXPECT_LE(o.calls, 200 * (n + 1) + n);
    if (p.fnorm_min > 0.0) {
      const double fmin = p.fnorm_min * p.fnorm_min;
      EXPECT_NEAR(o.fnorm * o.fnorm, fmin, kTol * fmin) << "||f|| = " << o.fnorm;
    } else {
      EXPECT_LE(o.fnorm, 1e-6 * fnorm0) << "start norm " << fnorm0;
    }
    for (size_t j = 0; j < p.x_min.size(); ++j) {
      EXPECT_NEAR(o.x[j], p.x_min[j], p.x_tol * std::max(1.0, std::fabs(p.x_min[j])))
          << "x(" << j + 1 << ")";
    }
    // FVEC holds the functions at the returned X
    std::vector<double> f(p.m);
    p.residuals(std::vector<double>(o.x.begin(), o.x.end()), f);
    for (int i = 0; i < p.m; ++i) EXPECT_EQ(o.fvec[i], static_cast<float>(f[i]));
  }
}

TEST(Lmdif1Info, ImproperInputGivesZeroAndTouchesNothing) {
  Residuals r = [](const std::vector<double>& x, std::vector<double>& f) {
    for (size_t i = 0; i < f.size(); ++i) f[i] = x[0] - static_cast<double>(i);
  };
  struct Case {
    int m, n;
    float tol;
    bool null_fcn;
  };
  for (const Case& c : {Case{3, 0, kTol, false}, Case{3, -1, kTol, false}, Case{1, 2, kTol, false},
                        Case{3, 1, -1e-3f, false}, Case{3, 1, kTol, true}}) {
    Context ctx{r};
    std::vector<float> x(4, 5.0f), fvec(4, 9.0f);
    int info = -999, calls = 0, i2 = 0;
    float r2 = 0, r3 = 0, r4 = 0, r5 = 0;
    int m = c.m, n = c.n;
    float tol = c.tol;
    lib().lmdif1(c.null_fcn ? nullptr : &user_function, &m, &n, x.data(), fvec.data(), &tol, &info,
                 &calls, &i2, reinterpret_cast<float*>(&ctx), &r2, &r3, &r4, &r5);
    EXPECT_EQ(info, 0) << "M=" << m << " N=" << n << " TOL=" << tol;
    EXPECT_EQ(calls, 0);
    for (float v : x) EXPECT_EQ(v, 5.0f);
    for (float v : fvec) EXPECT_EQ(v, 9.0f);
  }
}

TEST(Lmdif1Info, StartAtAZeroGivesFour) {
  // The gradient test with GTOL = 0 stops at once when the functions vanish at the start.
  const Outcome o = run(3, {2.0f, -1.0f}, [](const std::vector<double>& x, std::vector<double>& f) {
    f[0] = x[0] - 2.0;
    f[1] = x[1] + 1.0;
    f[2] = (x[0] - 2.0) * (x[1] + 1.0);
  });
  EXPECT_EQ(o.info, 4);
  EXPECT_EQ(o.calls, 1 + 2);  // the start and one Jacobian
  EXPECT_EQ(o.x[0], 2.0f);
  EXPECT_EQ(o.x[1], -1.0f);
}

TEST(Lmdif1Info, MinpackInfoEightIsReportedAsFour) {
  // f = (x - a, 1) from x = 0 with a = 1e-8 and TOL = 0: the scaled gradient (about a) is
  // above 0 (no stop before the step) but below the machine precision 2^-23, and the trial
  // step cannot reduce ||f|| = 1 in REAL. MINPACK's LMDIF ends that inner iteration with
  // INFO 8 (gradient orthogonal to machine precision; the conditions of INFO 6 hold as well but
  // 8 is tested last); LMDIF1 reports it as 4. Three calls show that the stop came at the end
  // of the inner iteration, not from the initial gradient test.
  const Outcome o = run(
      2, {0.0f},
      [](const std::vector<double>& x, std::vector<double>& f) {
        f[0] = static_cast<double>(static_cast<float>(x[0]) - 1e-8f);
        f[1] = 1.0;
      },
      0.0f);
  EXPECT_EQ(o.info, 4);
  EXPECT_EQ(o.calls, 3);  // start, Jacobian (N = 1), one trial step
}

TEST(Lmdif1Info, CallLimitIsTwoHundredTimesNPlusOne) {
  // A circular valley f1 = 10 (r - 1) whose floor falls very gently with the angle,
  // f2 = c (pi - theta): the minimum lies a full turn away from the start at theta = -pi/2,
  // and the curvature of the valley keeps every step short (about c/5), so the fit makes real
  // progress (relative reductions far above 2^-23, no stationary point on the way) until the
  // limit of calls stops it. The limit 200*(N+1) is tested at the end of an iteration, so it is
  // reached at most N calls late. TOL = 0: the TOL criteria cannot end it first.
  for (double c : {1e-3, 1e-2}) {
    const Outcome o = run(
        2, {0.0f, -1.0f},
        [c](const std::vector<double>& x, std::vector<double>& f) {
          const double pi = 4.0 * std::atan(1.0);
          f[0] = 10.0 * (std::hypot(x[0], x[1]) - 1.0);
          f[1] = c * (pi - std::atan2(x[1], x[0]));
        },
        0.0f);
    EXPECT_EQ(o.info, 5) << "c = " << c;
    EXPECT_GE(o.calls, 200 * (2 + 1));
    EXPECT_LE(o.calls, 200 * (2 + 1) + 2);
  }
}

TEST(Lmdif1Info, UserTerminationIsPassedBackAndXIsTheLastIterate) {
  Residuals rosen = [](const std::vector<double>& x, std::vector<double>& f) {
    f[0] = 10.0 * (x[1] - x[0] * x[0]);
    f[1] = 1.0 - x[0];
  };
  // during the Jacobian of the first iteration (call 2): X is the start, restored
  {
    Context ctx{rosen, 2, -7};
    const Outcome o = run(2, {-1.2f, 1.0f}, rosen, kTol, &ctx);
    EXPECT_EQ(o.info, -7);
    EXPECT_EQ(o.calls, 2);
    EXPECT_EQ(o.x[0], -1.2f);
    EXPECT_EQ(o.x[1], 1.0f);
  }
  // at the first function evaluation
  {
    Context ctx{rosen, 1, -1};
    const Outcome o = run(2, {-1.2f, 1.0f}, rosen, kTol, &ctx);
    EXPECT_EQ(o.info, -1);
    EXPECT_EQ(o.calls, 1);
  }
  // later: X is an accepted iterate, FVEC its functions
  {
    Context ctx{rosen, 12, -3};
    const Outcome o = run(2, {-1.2f, 1.0f}, rosen, kTol, &ctx);
    EXPECT_EQ(o.info, -3);
    EXPECT_EQ(o.calls, 12);
    std::vector<double> f(2);
    rosen({o.x[0], o.x[1]}, f);
    EXPECT_EQ(o.fvec[0], static_cast<float>(f[0]));
    EXPECT_EQ(o.fvec[1], static_cast<float>(f[1]));
  }
  // IFLAG is 1 for function values and 2 for Jacobian columns, never 0 (no printing)
  {
    Context ctx{rosen};
    run(2, {-1.2f, 1.0f}, rosen, kTol, &ctx);
    ASSERT_GE(ctx.iflags.size(), 3u);
    EXPECT_EQ(ctx.iflags[0], 1);
    EXPECT_EQ(ctx.iflags[1], 2);
    EXPECT_EQ(ctx.iflags[2], 2);
    for (int f : ctx.iflags) EXPECT_TRUE(f == 1 || f == 2);
  }
}

// LMDIF1's fixed settings, seen from the user function.
TEST(Lmdif1Settings, ForwardDifferenceStepIsSqrtPrecisionTimesX) {
  // EPSFCN = 0: column j of the Jacobian is formed at X + h e_j, h = sqrt(2^-23) |X(j)|, or
  // sqrt(2^-23) when X(j) = 0.
  Residuals r = [](const std::vector<double>& x, std::vector<double>& f) {
    f[0] = x[0] * x[0] + x[1] - 3.0;
    f[1] = x[0] - x[1] * x[2];
    f[2] = x[2] - 0.5;
    f[3] = x[0] + x[1] + x[2];
  };
  Context ctx{r};
  const std::vector<float> x0{1.5f, 0.0f, -40.0f};
  run(4, x0, r, kTol, &ctx);
  ASSERT_GE(ctx.xs.size(), 4u);
  const float eps = std::sqrt(FLT_EPSILON);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(ctx.iflags[1 + j], 2);
    float h = eps * std::fabs(x0[j]);
    if (h == 0.0f) h = eps;
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(ctx.xs[1 + j][k], k == j ? x0[k] + h : x0[k]) << "column " << j + 1;
    }
  }
}

TEST(Lmdif1Settings, InitialStepBoundFactorIsOne) {
  // Linear function of full rank (More, Garbow, Hillstrom no. 32) from the standard start
  // x0 = (1, ..., 1): the columns of the Jacobian have norm 1, so the scaled initial step bound
  // is factor * ||x0|| = sqrt(5), while the Gauss-Newton step to the minimum at -1 has length
  // 2 sqrt(5). With factor 1 the first step is cut to about sqrt(5) (LMPAR: within 10 %), which
  // lands next to the origin (MINPACK's LMDIF1, factor 100, would take the full step). There the
  // forward-difference step sqrt(2^-23) |x| is too small to change the functions in REAL, the
  // Jacobian vanishes, and the fit stops with INFO 4 (MINPACK's LMDIF stops the same way in
  // double precision with factor 1).
  Residuals r = [](const std::vector<double>& x, std::vector<double>& f) {
    double sum = 0.0;
    for (double v : x) sum += v;
    const double t = 2.0 * sum / 10.0 + 1.0;
    for (int i = 0; i < 10; ++i) f[i] = (i < 5 ? x[i] : 0.0) - t;
  };
  Context ctx{r};
  const Outcome o = run(10, std::vector<float>(5, 1.0f), r, kTol, &ctx);
  ASSERT_GE(ctx.xs.size(), 7u);
  ASSERT_EQ(ctx.iflags[6], 1);  // the first trial point, after the start and five columns
  double step = 0.0;
  for (float v : ctx.xs[6]) step += (v - 1.0) * (v - 1.0);
  step = std::sqrt(step);
  EXPECT_NEAR(step, std::sqrt(5.0), 0.1 * std::sqrt(5.0));
  EXPECT_EQ(o.info, 4);
  for (float v : o.x) EXPECT_LT(std::fabs(v), 1e-5f);
}

// The seven further arguments reach the user function as the caller's own addresses.
struct PassThrough {
  int* i1;
  int* i2;
  float* r[5];
  int calls = 0;
  bool all_same = true;
};
PassThrough* g_pass = nullptr;

void pass_through_function(const int* m, const int* n, const float* x, float* fvec, int*, int* i1,
                           int* i2, float* r1, float* r2, float* r3, float* r4, float* r5) {
  PassThrough& p = *g_pass;
  ++p.calls;
  p.all_same = p.all_same && i1 == p.i1 && i2 == p.i2 && r1 == p.r[0] && r2 == p.r[1] &&
               r3 == p.r[2] && r4 == p.r[3] && r5 == p.r[4];
  // fit y = a exp(b t) to data passed in RUSER1 (t) and RUSER2 (y), M in IUSER1
  for (int i = 0; i < *m; ++i) fvec[i] = r2[i] - x[0] * std::exp(x[1] * r1[i]);
  (void)n;
  (void)i2;
}

TEST(Lmdif1PassThrough, SevenArgumentsReachTheUserFunctionUnchanged) {
  int m = 6, n = 2;
  int i1 = 6, i2 = 42;
  float t[6] = {0, 1, 2, 3, 4, 5};
  float y[6];
  for (int i = 0; i < 6; ++i) y[i] = 2.0f * std::exp(-0.5f * t[i]);
  float r3 = 3.0f, r4 = 4.0f, r5 = 5.0f;
  PassThrough p{&i1, &i2, {t, y, &r3, &r4, &r5}};
  g_pass = &p;
  float x[2] = {1.0f, 0.0f}, fvec[6];
  float tol = kTol;
  int info = -999;
  lib().lmdif1(&pass_through_function, &m, &n, x, fvec, &tol, &info, &i1, &i2, t, y, &r3, &r4, &r5);
  g_pass = nullptr;
  EXPECT_GE(info, 1);
  EXPECT_LE(info, 4);
  EXPECT_GT(p.calls, 3);
  EXPECT_TRUE(p.all_same);
  EXPECT_NEAR(x[0], 2.0f, 1e-4f);
  EXPECT_NEAR(x[1], -0.5f, 1e-4f);
  EXPECT_EQ(i1, 6);
  EXPECT_EQ(i2, 42);
  EXPECT_EQ(r3, 3.0f);
  EXPECT_EQ(r5, 5.0f);
}

// ---------------------------------------------------------------------------------------------
// ENORM, QRFAC, QRSOLV, LMPAR.

float enorm(std::vector<float> v) {
  int n = static_cast<int>(v.size());
  return lib().enorm(&n, v.data());
}

TEST(Enorm, ScaledSumsAvoidOverflowAndUnderflow) {
  EXPECT_EQ(enorm({3.0f, 4.0f}), 5.0f);
  EXPECT_FLOAT_EQ(enorm({3e30f, 4e30f}), 5e30f);     // squares overflow REAL
  EXPECT_FLOAT_EQ(enorm({3e-30f, 4e-30f}), 5e-30f);  // squares underflow REAL
  EXPECT_FLOAT_EQ(enorm({3e25f, 1.0f, 4e25f}), 5e25f);
  EXPECT_FLOAT_EQ(enorm({1e-25f, 2.0f, 1e-25f}), 2.0f);
  EXPECT_FLOAT_EQ(enorm({-1.0f, -1.0f, -1.0f, -1.0f}), 2.0f);
  EXPECT_EQ(enorm({0.0f, 0.0f}), 0.0f);
  EXPECT_EQ(enorm({}), 0.0f);
  int n = -2;
  EXPECT_EQ(lib().enorm(&n, nullptr), 0.0f);
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> u(-10.0f, 10.0f);
  std::vector<float> v(1000);
  double s = 0.0;
  for (float& e : v) {
    e = u(rng);
    s += static_cast<double>(e) * e;
  }
  EXPECT_NEAR(enorm(v), std::sqrt(s), 1e-5 * std::sqrt(s));
}

// Column-major float matrix.
struct Mat {
  int rows, cols, ld;
  std::vector<float> a;
  Mat(int r, int c, int l) : rows(r), cols(c), ld(l), a(static_cast<size_t>(l) * c, 0.0f) {}
  float& operator()(int i, int j) { return a[(j - 1) * ld + (i - 1)]; }
};

Mat random_matrix(std::mt19937& rng, int m, int n, int ld) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  Mat a(m, n, ld);
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= m; ++i) a(i, j) = u(rng) * static_cast<float>(j);  // unequal norms
  }
  return a;
}

TEST(Qrfac, FactorisationWithPivotingReproducesTheGramMatrix) {
  std::mt19937 rng(23);
  for (auto [m, n] : {std::pair{6, 4}, {5, 5}, {9, 3}, {3, 5}}) {
    for (int pivot : {1, 0}) {
      SCOPED_TRACE(testing::Message() << m << "x" << n << " PIVOT=" << pivot);
      const int ld = m + 2;
      Mat a0 = random_matrix(rng, m, n, ld);
      Mat a = a0;
      std::vector<int> ipvt(n, -1);
      std::vector<float> rdiag(n), acnorm(n), wa(n);
      int lipvt = n;
      lib().qrfac(&m, &n, a.a.data(), &ld, &pivot, ipvt.data(), &lipvt, rdiag.data(), acnorm.data(),
                  wa.data());
      if (!pivot) {
        for (int j = 0; j < n; ++j) EXPECT_EQ(ipvt[j], -1) << "IPVT is not referenced";
        for (int j = 0; j < n; ++j) ipvt[j] = j + 1;
      }
      // R: strict upper trapezoid of A, diagonal RDIAG.
      const int k = std::min(m, n);
      auto r = [&](int i, int j) -> double {
        if (i > j || i > k) return 0.0;
        return i == j ? rdiag[i - 1] : a(i, j);
      };
      for (int j = 1; j <= n; ++j) {
        double s = 0.0;
        for (int i = 1; i <= m; ++i) s += static_cast<double>(a0(i, j)) * a0(i, j);
        EXPECT_NEAR(acnorm[j - 1], std::sqrt(s), 1e-5 * std::sqrt(s)) << "ACNORM " << j;
      }
      if (pivot) {
        for (int j = 1; j < k; ++j)
          EXPECT_GE(std::fabs(rdiag[j - 1]), std::fabs(rdiag[j]) * 0.9999f);
      }
      // (A P)'(A P) = R'R, where column j of A P is column IPVT(j) of A.
      if (m >= n) {
        for (int p = 1; p <= n; ++p) {
          for (int q = 1; q <= n; ++q) {
            double ata = 0.0, rtr = 0.0;
            for (int i = 1; i <= m; ++i)
              ata += static_cast<double>(a0(i, ipvt[p - 1])) * a0(i, ipvt[q - 1]);
            for (int i = 1; i <= n; ++i) rtr += r(i, p) * r(i, q);
            EXPECT_NEAR(rtr, ata, 2e-5 * (1.0 + std::fabs(ata))) << p << "," << q;
          }
        }
      }
      // rows below LDA's M untouched
      for (int j = 1; j <= n; ++j) {
        for (int i = m + 1; i <= ld; ++i) EXPECT_EQ(a(i, j), 0.0f);
      }
    }
  }
}

TEST(Qrfac, ImproperExtentsWriteNothing) {
  Mat a(4, 3, 4);
  a.a.assign(a.a.size(), 1.5f);
  std::vector<int> ipvt(3, -1);
  std::vector<float> rdiag(3, -2.0f), acnorm(3, -2.0f), wa(3, -2.0f);
  struct Case {
    int m, n, lda, pivot, lipvt;
  };
  for (const Case& c :
       {Case{4, 3, 3, 1, 3}, Case{0, 3, 4, 1, 3}, Case{4, 0, 4, 1, 3}, Case{4, 3, 4, 1, 2}}) {
    int m = c.m, n = c.n, lda = c.lda, pivot = c.pivot, lipvt = c.lipvt;
    lib().qrfac(&m, &n, a.a.data(), &lda, &pivot, ipvt.data(), &lipvt, rdiag.data(), acnorm.data(),
                wa.data());
    for (float v : a.a) EXPECT_EQ(v, 1.5f);
    for (int v : ipvt) EXPECT_EQ(v, -1);
    for (float v : rdiag) EXPECT_EQ(v, -2.0f);
  }
}

// Solves (A'A + D'D) x = A'b in double with GSL, the normal equations of
// [A; D] x = [b; 0] in the least-squares sense.
std::vector<double> normal_equations(Mat& a0, const std::vector<float>& b,
                                     const std::vector<double>& d) {
  const int m = a0.rows, n = a0.cols;
  gsl_matrix* g = gsl_matrix_alloc(n, n);
  gsl_vector* rhs = gsl_vector_alloc(n);
  for (int p = 1; p <= n; ++p) {
    double s = 0.0;
    for (int i = 1; i <= m; ++i) s += static_cast<double>(a0(i, p)) * b[i - 1];
    gsl_vector_set(rhs, p - 1, s);
    for (int q = 1; q <= n; ++q) {
      double t = 0.0;
      for (int i = 1; i <= m; ++i) t += static_cast<double>(a0(i, p)) * a0(i, q);
      if (p == q) t += d[p - 1] * d[p - 1];
      gsl_matrix_set(g, p - 1, q - 1, t);
    }
  }
  gsl_permutation* perm = gsl_permutation_alloc(n);
  gsl_vector* x = gsl_vector_alloc(n);
  int signum = 0;
  gsl_linalg_LU_decomp(g, perm, &signum);
  gsl_linalg_LU_solve(g, perm, rhs, x);
  std::vector<double> out(n);
  for (int j = 0; j < n; ++j) out[j] = gsl_vector_get(x, j);
  gsl_vector_free(x);
  gsl_permutation_free(perm);
  gsl_vector_free(rhs);
  gsl_matrix_free(g);
  return out;
}

// QR factorisation with pivoting of a random m-by-n A and Q'b, as LMDIF forms them.
struct Factored {
  Mat a0, r;
  std::vector<int> ipvt;
  std::vector<float> rdiag, b, qtb;
};

Factored factor(std::mt19937& rng, int m, int n) {
  Factored f{random_matrix(rng, m, n, m), Mat(n, n, n), std::vector<int>(n),
             std::vector<float>(n),       {},           std::vector<float>(n)};
  Mat a = f.a0;
  std::vector<float> acnorm(n), wa(n);
  int pivot = 1, lipvt = n, lda = m;
  lib().qrfac(&m, &n, a.a.data(), &lda, &pivot, f.ipvt.data(), &lipvt, f.rdiag.data(),
              acnorm.data(), wa.data());
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  f.b.resize(m);
  for (float& v : f.b) v = u(rng);
  // Q'b from the Householder vectors, as LMDIF does.
  std::vector<float> w = f.b;
  for (int j = 1; j <= n; ++j) {
    if (a(j, j) != 0.0f) {
      float s = 0.0f;
      for (int i = j; i <= m; ++i) s += a(i, j) * w[i - 1];
      const float t = -s / a(j, j);
      for (int i = j; i <= m; ++i) w[i - 1] += a(i, j) * t;
    }
    f.qtb[j - 1] = w[j - 1];
  }
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= j; ++i) f.r(i, j) = i == j ? f.rdiag[j - 1] : a(i, j);
  }
  return f;
}

TEST(Qrsolv, SolvesTheAugmentedLeastSquaresProblem) {
  std::mt19937 rng(91);
  for (auto [m, n] : {std::pair{7, 4}, {4, 4}, {12, 6}}) {
    Factored f = factor(rng, m, n);
    std::vector<float> diag(n);
    std::uniform_real_distribution<float> u(0.1f, 2.0f);
    for (float& d : diag) d = u(rng);
    std::vector<float> x(n), sdiag(n), wa(n);
    Mat r = f.r;
    int ldr = n;
    lib().qrsolv(&n, r.a.data(), &ldr, f.ipvt.data(), diag.data(), f.qtb.data(), x.data(),
                 sdiag.data(), wa.data());
    const auto ref = normal_equations(f.a0, f.b, std::vector<double>(diag.begin(), diag.end()));
    for (int j = 0; j < n; ++j) EXPECT_NEAR(x[j], ref[j], 1e-4 * (1.0 + std::fabs(ref[j])));
    for (int j = 1; j <= n; ++j) {  // the upper triangle of R is unaltered
      for (int i = 1; i <= j; ++i) EXPECT_EQ(r(i, j), f.r(i, j));
    }
  }
}

TEST(Lmpar, StepMeetsTheTrustRegionCondition) {
  std::mt19937 rng(5150);
  for (auto [m, n] : {std::pair{8, 3}, {5, 5}, {10, 6}}) {
    Factored f = factor(rng, m, n);
    std::vector<float> diag(n, 1.0f);
    // the Gauss-Newton step's scaled length, for choosing DELTA around it
    const auto gn = normal_equations(f.a0, f.b, std::vector<double>(n, 0.0));
    double gn_norm = 0.0;
    for (double v : gn) gn_norm += v * v;
    gn_norm = std::sqrt(gn_norm);
    for (double scale : {10.0, 1.05, 0.5, 0.1, 0.01}) {
      SCOPED_TRACE(testing::Message() << m << "x" << n << " DELTA = " << scale << " x |GN|");
      float delta = static_cast<float>(scale * gn_norm);
      float par = 0.0f;
      std::vector<float> x(n), sdiag(n), wa1(n), wa2(n);
      Mat r = f.r;
      int ldr = n;
      lib().lmpar(&n, r.a.data(), &ldr, f.ipvt.data(), diag.data(), f.qtb.data(), &delta, &par,
                  x.data(), sdiag.data(), wa1.data(), wa2.data());
      double dxnorm = 0.0;
      for (int j = 0; j < n; ++j) dxnorm += static_cast<double>(diag[j] * x[j]) * (diag[j] * x[j]);
      dxnorm = std::sqrt(dxnorm);
      EXPECT_GE(par, 0.0f);
      if (par == 0.0f) {
        EXPECT_LE(dxnorm, 1.1 * delta * (1 + 1e-5));
      } else {
        EXPECT_LE(std::fabs(dxnorm - delta), 0.1 * delta * (1 + 1e-4));
      }
      // X solves A x = b, sqrt(PAR) D x = 0 in the least-squares sense
      std::vector<double> d(n);
      for (int j = 0; j < n; ++j) d[j] = std::sqrt(static_cast<double>(par)) * diag[j];
      const auto ref = normal_equations(f.a0, f.b, d);
      for (int j = 0; j < n; ++j) EXPECT_NEAR(x[j], ref[j], 2e-4 * (1.0 + std::fabs(ref[j])));
    }
  }
}

TEST(LmparQrsolv, PermutationOutOfRangeWritesNothing) {
  int n = 3, ldr = 3;
  std::vector<float> r(9, 1.0f), diag(3, 1.0f), qtb(3, 1.0f), x(3, 7.0f), sdiag(3, 7.0f),
      wa1(3, 7.0f), wa2(3, 7.0f);
  for (const std::vector<int>& ipvt : {std::vector<int>{1, 2, 4}, {0, 1, 2}, {-1, 2, 3}}) {
    float delta = 1.0f, par = 0.5f;
    lib().lmpar(&n, r.data(), &ldr, ipvt.data(), diag.data(), qtb.data(), &delta, &par, x.data(),
                sdiag.data(), wa1.data(), wa2.data());
    EXPECT_EQ(par, 0.5f);
    lib().qrsolv(&n, r.data(), &ldr, ipvt.data(), diag.data(), qtb.data(), x.data(), sdiag.data(),
                 wa1.data());
    for (float v : x) EXPECT_EQ(v, 7.0f);
    for (float v : sdiag) EXPECT_EQ(v, 7.0f);
    for (float v : r) EXPECT_EQ(v, 1.0f);
  }
  int bad_ldr = 2;
  const std::vector<int> ipvt{1, 2, 3};
  lib().qrsolv(&n, r.data(), &bad_ldr, ipvt.data(), diag.data(), qtb.data(), x.data(), sdiag.data(),
               wa1.data());
  for (float v : x) EXPECT_EQ(v, 7.0f);
}

}  // namespace
