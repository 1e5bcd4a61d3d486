// EN2LL_LINE, LL2EN_LINE, INTERP_LINE, INWIN, WINDOW_LINE, SETGRT and the edge routines
// CLCEST, CLCNTH, CLCLAT, CLCLON through dlopen. Every array the library writes is followed by
// guard words that must survive the call.
#include <algorithm>
#include <cmath>
#include <vector>

#include "projection_fixture.hpp"

namespace {

using namespace geotest;

constexpr float kNull = -1e32f;

// A REAL array of `size` entries followed by guard words.
struct Floats {
  static constexpr int kGuard = 8;
  static constexpr float kSentinel = -7777.25f;
  std::vector<float> v;
  int size;
  explicit Floats(int n, float fill = 0.0f) : v(n + kGuard, kSentinel), size(n) {
    std::fill(v.begin(), v.begin() + n, fill);
  }
  Floats(std::initializer_list<float> values, int n) : Floats(n) {
    std::copy(values.begin(), values.end(), v.begin());
  }
  float* data() { return v.data(); }
  float& operator[](int i) { return v[i]; }
  bool guards_intact() const {
    for (int k = 0; k < kGuard; ++k) {
      if (v[size + k] != kSentinel) return false;
    }
    return true;
  }
};

struct Ints {
  static constexpr int kGuard = 8;
  std::vector<int> v;
  int size;
  explicit Ints(int n) : v(n + kGuard, -4242), size(n) {}
  int* data() { return v.data(); }
  bool guards_intact() const {
    for (int k = 0; k < kGuard; ++k) {
      if (v[size + k] != -4242) return false;
    }
    return true;
  }
};

// ---------------------------------------------------------------------------------------------
// Line conversion.

TEST(Lines, LineConversionFollowsThePointRoutinesAndPassesTheZone) {
  const Params p = crdprm(utm(kWgs84));
  // The line starts in zone 31 and crosses into zone 32 at 6 E; the first point fixes the zone.
  const std::vector<float> lon = {5.2f, 5.9f, 6.4f, 7.1f};
  const std::vector<float> lat = {45.0f, 45.3f, 45.1f, 44.8f};
  Floats x(4), y(4);
  std::copy(lon.begin(), lon.end(), x.data());
  std::copy(lat.begin(), lat.end(), y.data());
  int n = 4, zone = 0;
  lib().ll2en_line(&n, x.data(), y.data(), &zone, p.data());
  EXPECT_EQ(zone, 31);
  for (int i = 0; i < 4; ++i) {
    const Grid g = ll2en(p, lon[i], lat[i], 31);
    EXPECT_EQ(x[i], static_cast<float>(g.e)) << i;
    EXPECT_EQ(y[i], static_cast<float>(g.n)) << i;
  }
  const std::vector<float> e(x.data(), x.data() + 4), north(y.data(), y.data() + 4);
  const int zone_in = 31;
  lib().en2ll_line(&n, x.data(), y.data(), &zone_in, p.data());
  for (int i = 0; i < 4; ++i) {
    const Geo g = en2ll(p, e[i], north[i], 31);
    EXPECT_EQ(x[i], static_cast<float>(g.lon)) << i;
    EXPECT_EQ(y[i], static_cast<float>(g.lat)) << i;
    EXPECT_NEAR(x[i], lon[i], 1e-5);  // single precision grid coordinates: ~0.5 m
    EXPECT_NEAR(y[i], lat[i], 1e-5);
  }
  EXPECT_TRUE(x.guards_intact() && y.guards_intact());
}

TEST(Lines, RefusedPointsBecomeNullAndEmptyLinesAreLeftAlone) {
  const Params p = crdprm(utm(kWgs84));
  Floats x({3.0f, 3.5f, 4.0f}, 3), y({10.0f, 89.5f, 11.0f}, 3);
  int n = 3, zone = 0;
  lib().ll2en_line(&n, x.data(), y.data(), &zone, p.data());
  EXPECT_EQ(x[1], kNull);
  EXPECT_EQ(y[1], kNull);
  EXPECT_EQ(x[2], static_cast<float>(ll2en(p, 4.0, 11.0, 31).e));
  // A zone EN2LL refuses: every point null.
  int bad_zone = 0;
  lib().en2ll_line(&n, x.data(), y.data(), &bad_zone, p.data());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(x[i], kNull);
  for (int count : {0, -3}) {
    Floats a({1.0f, 2.0f}, 2), b({3.0f, 4.0f}, 2);
    int z = -2;
    lib().ll2en_line(&count, a.data(), b.data(), &z, p.data());
    lib().en2ll_line(&count, a.data(), b.data(), &z, p.data());
    EXPECT_EQ(z, -2);
    EXPECT_EQ(a[0], 1.0f);
    EXPECT_EQ(b[1], 4.0f);
    EXPECT_TRUE(a.guards_intact() && b.guards_intact());
  }
  EXPECT_TRUE(x.guards_intact() && y.guards_intact());
}

// ---------------------------------------------------------------------------------------------
// INTERP_LINE.

struct Resampled {
  int n;
  std::vector<float> x, y, z, dist;
  bool guards = true;
};

// Runs INTERP_LINE with arrays sized exactly as documented: X, Y, Z max(N, capacity) entries,
// XO, YO, ZO `capacity` entries, each followed by guard words.
Resampled interp(const std::vector<float>& x, const std::vector<float>& y,
                 const std::vector<float>& z, float spacing, float unit, int capacity,
                 float xo1 = 0.0f, float zo1 = 0.0f) {
  const int n0 = static_cast<int>(x.size());
  const int size = std::max(n0, capacity);
  Floats X(size), Y(size), Z(size), XO(capacity), YO(capacity), ZO(capacity);
  std::copy(x.begin(), x.end(), X.data());
  std::copy(y.begin(), y.end(), Y.data());
  std::copy(z.begin(), z.end(), Z.data());
  XO[0] = xo1;
  ZO[0] = zo1;
  int n = n0;
  lib().interp_line(&n, X.data(), Y.data(), Z.data(), &spacing, &unit, XO.data(), YO.data(),
                    ZO.data());
  Resampled r{n, {}, {}, {}, {}, true};
  for (int k = 0; k < std::max(n, 0); ++k) {
    r.x.push_back(X[k]);
    r.y.push_back(Y[k]);
    r.z.push_back(Z[k]);
    r.dist.push_back(ZO[k]);
  }
  r.guards = X.guards_intact() && Y.guards_intact() && Z.guards_intact() && XO.guards_intact() &&
             YO.guards_intact() && ZO.guards_intact();
  return r;
}

TEST(Lines, InterpLineStraightTwoPointLine) {
  // Length 10 along (0.6, 0.8), spacing 1 output unit, 100 coordinate units per 100 output.
  const Resampled r = interp({0.0f, 6.0f}, {0.0f, 8.0f}, {5.0f, 25.0f}, 1.0f, 100.0f, 11);
  ASSERT_EQ(r.n, 11);
  for (int k = 0; k < 11; ++k) {
    EXPECT_NEAR(r.x[k], 0.6f * k, 1e-5f) << k;
    EXPECT_NEAR(r.y[k], 0.8f * k, 1e-5f) << k;
    EXPECT_NEAR(r.z[k], 5.0f + 2.0f * k, 1e-4f) << k;
    EXPECT_NEAR(r.dist[k], static_cast<float>(k), 1e-5f) << k;
  }
  EXPECT_TRUE(r.guards);
}

TEST(Lines, InterpLineSampleCounts) {
  struct Case {
    const char* what;
    float length, spacing, unit;
    int expect_n;
  };
  const Case cases[] = {
      {"2.4 spacings: fewer than 4 samples", 2.4f, 1.0f, 100.0f, 0},
      {"2.5 spacings round up to 3 intervals", 2.5f, 1.0f, 100.0f, 4},
      {"UNIT 1000: 10 units are 1 output unit", 10.0f, 0.1f, 1000.0f, 11},
      {"more than 4095 samples are capped", 10000.0f, 1.0f, 100.0f, 4095},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Resampled r = interp({100.0f, 100.0f + c.length}, {-50.0f, -50.0f}, {0.0f, 0.0f},
                               c.spacing, c.unit, std::max(c.expect_n, 2));
    ASSERT_EQ(r.n, c.expect_n);
    EXPECT_TRUE(r.guards);
    if (r.n == 0) continue;
    const double step = c.length / (r.n - 1);  // spread evenly over the whole length
    for (int k = 0; k < r.n; k += std::max(1, r.n / 7)) {
      EXPECT_NEAR(r.x[k], 100.0 + k * step, 1e-4 * (100.0 + c.length)) << k;
      EXPECT_NEAR(r.dist[k], k * step * 100.0 / c.unit, 1e-3) << k;
    }
    EXPECT_EQ(r.x.back(), 100.0f + c.length);
  }
}

TEST(Lines, InterpLineThinsCloseAndRepeatedPoints) {
  // A straight line with unevenly spaced points, a repeat and a point 0.05 units after its
  // neighbour (under the 0.1-unit thinning distance); Z grows linearly with the distance. On a
  // straight line the local cubic is the line itself, so every sample is exact.
  const std::vector<float> d = {0.0f, 1.7f, 1.7f, 1.75f, 4.0f, 4.9f, 9.0f, 12.0f, 12.05f};
  std::vector<float> x, y, z;
  for (float s : d) {
    x.push_back(10.0f + 0.28f * s);
    y.push_back(20.0f - 0.96f * s);
    z.push_back(7.0f + 3.0f * s);
  }
  const Resampled r = interp(x, y, z, 2.0f, 100.0f, 8);
  // Thinned length 12.05 (the last point replaces the kept one before it): nint(6.025) + 1.
  ASSERT_EQ(r.n, 7);
  const double step = 12.05 / 6.0;
  for (int k = 0; k < r.n; ++k) {
    EXPECT_NEAR(r.x[k], 10.0 + 0.28 * k * step, 2e-5) << k;
    EXPECT_NEAR(r.y[k], 20.0 - 0.96 * k * step, 2e-5) << k;
    EXPECT_NEAR(r.z[k], 7.0 + 3.0 * k * step, 2e-4) << k;
    EXPECT_NEAR(r.dist[k], k * step, 1e-5) << k;
  }
  EXPECT_TRUE(r.guards);
}

TEST(Lines, InterpLineClosedLineWrapsRound) {
  // A closed square of side 10: samples at the corners are the corners; between them the
  // cubic takes its tangent from both neighbouring sides (through the start as well), so the
  // middle of the first side bulges outwards: x = 5, y = -d h/2 + c (h/2)^2 = -2.5 + 1.25.
  const Resampled r =
      interp({0, 10, 10, 0, 0}, {0, 0, 10, 10, 0}, {0, 1, 2, 3, 0}, 1.0f, 100.0f, 41);
  ASSERT_EQ(r.n, 41);
  for (int k : {0, 10, 20, 30, 40}) {
    const float cx[] = {0, 10, 10, 0, 0}, cy[] = {0, 0, 10, 10, 0};
    EXPECT_NEAR(r.x[k], cx[k / 10], 1e-5f) << k;
    EXPECT_NEAR(r.y[k], cy[k / 10], 1e-5f) << k;
  }
  EXPECT_NEAR(r.x[5], 5.0f, 1e-5f);
  EXPECT_NEAR(r.y[5], -1.25f, 1e-5f);
  // The same corners as an open line (the end 2 units short of the start): the first side
  // starts straight, so its middle bulges less.
  const Resampled open =
      interp({0, 10, 10, 0, 0}, {0, 0, 10, 10, 2}, {0, 0, 0, 0, 0}, 1.0f, 100.0f, 39);
  ASSERT_EQ(open.n, 39);
  EXPECT_GT(open.y[5], -1.25f);
  EXPECT_TRUE(r.guards && open.guards);
}

TEST(Lines, InterpLineContinuationStartsAtTheOffset) {
  // 10 units with 2.5 already walked: 7.5 left, nint(7.5) = 8 intervals of 0.9375.
  const Resampled r =
      interp({0.0f, 10.0f}, {3.0f, 3.0f}, {0.0f, 10.0f}, 1.0f, 100.0f, 9, 2.5f, -99999.0f);
  ASSERT_EQ(r.n, 9);
  for (int k = 0; k < 9; ++k) {
    EXPECT_NEAR(r.x[k], 2.5f + 0.9375f * k, 1e-5f) << k;
    EXPECT_NEAR(r.z[k], 2.5f + 0.9375f * k, 1e-5f) << k;
    EXPECT_NEAR(r.dist[k], 0.9375f * k, 1e-5f) << k;
  }
  // XO(1) without the mark is not a continuation.
  EXPECT_EQ(interp({0.0f, 10.0f}, {3.0f, 3.0f}, {0.0f, 0.0f}, 1.0f, 100.0f, 11, 2.5f, 0.0f).n, 11);
  EXPECT_TRUE(r.guards);
}

TEST(Lines, InterpLineRefusalsGiveAnEmptyResultAndTouchNothing) {
  struct Case {
    const char* what;
    std::vector<float> x, y;
    float spacing, unit, xo1, zo1;
  };
  const Case cases[] = {
      {"negative continuation offset", {0, 10}, {0, 0}, 1, 100, -1.0f, -99999.0f},
      {"NaN continuation offset", {0, 10}, {0, 0}, 1, 100, NAN, -99999.0f},
      {"spacing 0", {0, 10}, {0, 0}, 0, 100, 0, 0},
      {"negative spacing", {0, 10}, {0, 0}, -1, 100, 0, 0},
      {"UNIT 0", {0, 10}, {0, 0}, 1, 0, 0, 0},
      {"NaN UNIT", {0, 10}, {0, 0}, 1, NAN, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Floats X(4), Y(4), Z(4), XO(4), YO(4), ZO(4);
    std::copy(c.x.begin(), c.x.end(), X.data());
    std::copy(c.y.begin(), c.y.end(), Y.data());
    XO[0] = c.xo1;
    ZO[0] = c.zo1;
    int n = 2;
    lib().interp_line(&n, X.data(), Y.data(), Z.data(), &c.spacing, &c.unit, XO.data(), YO.data(),
                      ZO.data());
    EXPECT_EQ(n, 0);
    EXPECT_EQ(X[1], c.x[1]);
    EXPECT_EQ(YO[0], 0.0f);
    EXPECT_TRUE(X.guards_intact() && Y.guards_intact() && Z.guards_intact() && XO.guards_intact() &&
                YO.guards_intact() && ZO.guards_intact());
  }
  // Lines that give no samples: N < 1, one point, a NaN coordinate, all points within the
  // thinning distance.
  EXPECT_EQ(interp({}, {}, {}, 1, 100, 4).n, 0);
  EXPECT_EQ(interp({5}, {5}, {5}, 1, 100, 4).n, 0);
  EXPECT_EQ(interp({0, 5, NAN, 10}, {0, 0, 0, 0}, {0, 0, 0, 0}, 1, 100, 4).n, 0);
  EXPECT_EQ(interp({0, 0.02f, 0.04f}, {0, 0, 0}, {0, 0, 0}, 0.001f, 100, 4).n, 0);
  Floats X(2), Y(2), Z(2), XO(2), YO(2), ZO(2);
  int n = -5;
  const float sp = 1, un = 100;
  lib().interp_line(&n, X.data(), Y.data(), Z.data(), &sp, &un, XO.data(), YO.data(), ZO.data());
  EXPECT_EQ(n, 0);
}

// ---------------------------------------------------------------------------------------------
// INWIN and WINDOW_LINE.

TEST(Windows, OutCodes) {
  const float win[4] = {0.0f, 10.0f, -5.0f, 5.0f};
  struct Case {
    float x, y;
    int code;
  };
  const Case cases[] = {
      {5, 0, 0},         {0, -5, 0},   {10, 5, 0},     {0, 5, 0},    // inside, corners included
      {-1, 0, 1},        {11, 0, 2},   {5, -6, 4},     {5, 6, 8},    // each side
      {-1, 6, 9},        {11, -6, 6},  {-1, -6, 5},    {11, 6, 10},  // corners outside
      {NAN, 0, 3},       {0, NAN, 12}, {NAN, NAN, 15},               // NaN: outside both ways
      {-INFINITY, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lib().inwin(&c.x, &c.y, win), c.code) << c.x << " " << c.y;
  }
  const float reversed[4] = {10.0f, 0.0f, -5.0f, 5.0f};  // degenerate: nothing is inside
  const float x = 5.0f, y = 0.0f;
  EXPECT_EQ(lib().inwin(&x, &y, reversed), 3);
}

struct Clip {
  int nseg;
  std::vector<int> start, end;
  std::vector<float> x, y;
};

Clip window_line(std::vector<float> x, std::vector<float> y, int mode, const double w[8],
                 int zone = 0, const Params* p = nullptr) {
  const int n0 = static_cast<int>(x.size());
  Floats X(n0), Y(n0);
  std::copy(x.begin(), x.end(), X.data());
  std::copy(y.begin(), y.end(), Y.data());
  const int cap = std::max(n0 / 2, 1);
  Ints is(cap), ie(cap);
  int n = n0, nseg = -1;
  const Params none{};
  lib().window_line(&n, X.data(), Y.data(), &mode, w, &nseg, is.data(), ie.data(), nullptr, nullptr,
                    &zone, p ? p->data() : none.data());
  EXPECT_TRUE(X.guards_intact() && Y.guards_intact() && is.guards_intact() && ie.guards_intact());
  Clip c{nseg, {}, {}, {}, {}};
  for (int k = 0; k < nseg && k < cap; ++k) {
    c.start.push_back(is.v[k]);
    c.end.push_back(ie.v[k]);
  }
  c.x.assign(X.data(), X.data() + n0);
  c.y.assign(Y.data(), Y.data() + n0);
  return c;
}

TEST(Windows, GridWindowPieces) {
  const double w[8] = {0, 10, 0, 10, 0, 0, 0, 0};
  struct Moved {
    int point;
    float x, y;  // where it must be afterwards (1e-4)
  };
  struct Case {
    const char* what;
    std::vector<float> x, y;
    std::vector<int> start, end;
    std::vector<Moved> after;
  };
  const Case cases[] = {
      {"every point inside", {1, 2, 3}, {1, 2, 3}, {1}, {3}, {{1, 1, 1}, {3, 3, 3}}},
      {"no point inside", {-1, -2, 20}, {-1, 5, 20}, {}, {}, {{2, -2, 5}}},
      {"enters and leaves", {-5, 5, 15}, {5, 5, 5}, {1}, {3}, {{1, 0, 5}, {3, 10, 5}}},
      {"starts inside and leaves", {5, 15, 20}, {5, 5, 5}, {1}, {2}, {{2, 10, 5}, {3, 20, 5}}},
      {"one outside point between runs keeps its place",
       {1, 2, 12, 3, 4},
       {5, 5, 5, 5, 5},
       {1},
       {5},
       {{3, 12, 5}}},
      {"two outside points between runs keep theirs",
       {1, 2, 12, 13, 3, 4},
       {5, 5, 5, 5, 5, 5},
       {1},
       {6},
       {{3, 12, 5}, {4, 13, 5}}},
      {"three outside points split the line",
       {1, 2, 12, 13, 14, 3, 4},
       {5, 5, 5, 5, 5, 5, 5},
       {1, 5},
       {3, 7},
       {{3, 10, 5}, {4, 13, 5}, {5, 10, 5}}},
      {"only the last point inside", {-5, -4, 5}, {5, 5, 5}, {}, {}, {{3, 5, 5}}},
      {"single point", {5}, {5}, {}, {}, {}},
      {"a NaN point is never part of a piece",
       {1, 2, NAN, 3, 4, 5},
       {5, 5, 5, 5, 5, 5},
       {1, 4},
       {2, 6},
       {{1, 1, 5}, {2, 2, 5}}},
      {"all NaN", {NAN, NAN, NAN}, {0, 0, 0}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Clip r = window_line(c.x, c.y, 1, w);
    EXPECT_EQ(r.nseg, static_cast<int>(c.start.size()));
    EXPECT_EQ(r.start, c.start);
    EXPECT_EQ(r.end, c.end);
    for (const Moved& m : c.after) {
      EXPECT_NEAR(r.x[m.point - 1], m.x, 1e-4) << m.point;
      EXPECT_NEAR(r.y[m.point - 1], m.y, 1e-4) << m.point;
    }
  }
  // Leaving through a corner: the leaving point moves onto the corner.
  const Clip corner = window_line({5, 15, 25}, {5, 15, 25}, 1, w);
  ASSERT_EQ(corner.nseg, 1);
  EXPECT_NEAR(corner.x[1], 10.0f, 1e-4f);
  EXPECT_NEAR(corner.y[1], 10.0f, 1e-4f);
}

TEST(Windows, DegenerateWindowsHoldNothing) {
  const double reversed[8] = {10, 0, 0, 10, 0, 0, 0, 0};
  const double nan_edge[8] = {0, NAN, 0, 10, 0, 0, 0, 0};
  for (const double* w : {reversed, nan_edge}) {
    const Clip r = window_line({1, 2, 3, 4}, {1, 2, 3, 4}, 1, w);
    EXPECT_EQ(r.nseg, 0);
    EXPECT_EQ(r.x[0], 1.0f);
  }
  const double line_window[8] = {0, 10, 5, 5, 0, 0, 0, 0};  // zero height: its edge is inside
  EXPECT_EQ(window_line({-1, 1, 2, 12}, {5, 5, 5, 5}, 1, line_window).nseg, 1);
}

// MODE != 1: a geographic window over a UTM line (GRS 80, zone 55 south).
class GeographicWindow : public ::testing::Test {
 protected:
  const Params p = crdprm(utm(kGrs80, true));
  const double w[8] = {0, 0, 0, 0, 146.5, 147.5, -38.0, -37.0};

  std::vector<float> eastings, northings;
  void line(const std::vector<double>& lon, const std::vector<double>& lat) {
    eastings.clear();
    northings.clear();
    for (size_t i = 0; i < lon.size(); ++i) {
      const Grid g = ll2en(p, lon[i], lat[i], 55);
      eastings.push_back(static_cast<float>(g.e));
      northings.push_back(static_cast<float>(g.n));
    }
  }
  Geo geo(const Clip& c, int point) const { return en2ll(p, c.x[point - 1], c.y[point - 1], 55); }
};

TEST_F(GeographicWindow, PieceEndsMoveOntoTheMeridiansOfTheWindow) {
  line({146.0, 146.25, 146.75, 147.0, 147.25, 147.75, 148.0}, std::vector<double>(7, -37.5));
  const Clip c = window_line(eastings, northings, 2, w, 55, &p);
  ASSERT_EQ(c.nseg, 1);
  EXPECT_EQ(c.start[0], 2);
  EXPECT_EQ(c.end[0], 6);
  // Bisection to 1e-5 degrees, then single-precision northings near 5.8e6 m (0.25 m, 3e-6
  // degrees).
  EXPECT_NEAR(geo(c, 2).lon, 146.5, 2e-5);
  EXPECT_NEAR(geo(c, 2).lat, -37.5, 1e-5);
  EXPECT_NEAR(geo(c, 6).lon, 147.5, 2e-5);
  EXPECT_EQ(c.x[0], eastings[0]);  // points outside the piece stay where they were
  EXPECT_EQ(c.x[3], eastings[3]);  // and so do those inside
}

TEST_F(GeographicWindow, PiecesAreNotJoined) {
  line({146.0, 147.0, 147.6, 147.2, 148.0}, {-37.5, -37.5, -37.5, -37.4, -37.3});
  const Clip c = window_line(eastings, northings, 7, w, 55, &p);
  ASSERT_EQ(c.nseg, 2);
  EXPECT_EQ(c.start, (std::vector<int>{1, 3}));
  EXPECT_EQ(c.end, (std::vector<int>{3, 5}));
  EXPECT_NEAR(geo(c, 1).lon, 146.5, 2e-5);
  EXPECT_NEAR(geo(c, 3).lon, 147.5, 2e-5);  // shared by both pieces, on the east edge
  EXPECT_NEAR(geo(c, 5).lon, 147.5, 2e-5);
}

TEST_F(GeographicWindow, EdgeCasesOfTheGeographicMode) {
  // Only the last point inside: no piece.
  line({146.0, 146.2, 147.0}, {-37.5, -37.5, -37.5});
  EXPECT_EQ(window_line(eastings, northings, 2, w, 55, &p).nseg, 0);
  // Every point inside: one piece, nothing moved.
  line({146.6, 147.0, 147.4}, {-37.9, -37.5, -37.1});
  Clip all = window_line(eastings, northings, 2, w, 55, &p);
  ASSERT_EQ(all.nseg, 1);
  EXPECT_EQ(all.start[0], 1);
  EXPECT_EQ(all.end[0], 3);
  EXPECT_EQ(all.x, eastings);
  // A zone EN2LL refuses: no point can be placed, no piece.
  EXPECT_EQ(window_line(eastings, northings, 2, w, 0, &p).nseg, 0);
}

// ---------------------------------------------------------------------------------------------
// SETGRT.

TEST(MapGrid, GridIntervals) {
  struct Case {
    const char* what;
    double step_in, v1, v2;
    float scale;
    double step, start, end;
  };
  const Case cases[] = {
      {"automatic, NMAX 3", 0, 0, 1000, 10000, 500, 0, 1000},
      {"2 cm on the map at 1:5000", -2, 0, 1000, 5000, 100, 0, 1000},
      {"given interval, ends rounded inwards", 100, 150, 1020, 1000, 100, 200, 1000},
      {"range given backwards", 100, 1020, 150, 1000, 100, 200, 1000},
      {"negative values", 50, -150, -20, 1000, 50, -150, -50},
      {"interval over half the range keeps the ends", 600, 3, 1003, 1000, 600, 3, 1003},
      {"automatic, NMAX 20", 0, 0, 10000, 1000, 500, 0, 10000},
      {"automatic, a small range", 0, 0.1, 0.6, 1, 0.1, 0.1, 0.6},
      // NMAX 3: 5 leaves 1.4 intervals, a tenth of it 14; doubled 7, then 2.5 times: 2.8.
      {"automatic, 2.5 x 10^k", 0, 0, 7, 100, 2.5, 0, 5},
      {"automatic, eastings of a 1:25000 sheet", 0, 421350, 448900, 25000, 2000, 422000, 448000},
      {"scale under 0.001", 7, 0, 1000, 0.0005f, 1, -1, -1},
      {"range under 1% of the scale", 7, 0, 9, 1000, 1, -1, -1},
      {"NaN bound", 7, NAN, 9, 1000, 1, -1, -1},
      {"infinite bound", 0, 0, INFINITY, 1000, 1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double step = c.step_in, start = -1, end = -1;
    lib().setgrt(&step, &c.v1, &c.v2, &c.scale, &start, &end);
    EXPECT_NEAR(step, c.step, 1e-12 * c.step);
    EXPECT_NEAR(start, c.start, 1e-9);
    EXPECT_NEAR(end, c.end, 1e-9);
  }
}

// ---------------------------------------------------------------------------------------------
// Edge routines: where a line of one constant coordinate meets the window's edges.

class EdgeRoutines : public ::testing::Test {
 protected:
  const Params p = crdprm(utm(kGrs80, true));
  double w[8] = {0, 0, 0, 0, 146.5, 147.5, -38.0, -37.0};
  void SetUp() override {
    // The grid window around the geographic one.
    double emin = 1e9, emax = -1e9, nmin = 1e9, nmax = -1e9;
    for (double lon : {146.5, 147.5}) {
      for (double lat : {-38.0, -37.0}) {
        const Grid g = ll2en(p, lon, lat, 55);
        emin = std::min(emin, g.e);
        emax = std::max(emax, g.e);
        nmin = std::min(nmin, g.n);
        nmax = std::max(nmax, g.n);
      }
    }
    w[0] = emin;
    w[1] = emax;
    w[2] = nmin;
    w[3] = nmax;
  }
};

TEST_F(EdgeRoutines, EachRoutineFindsTheEdges) {
  const float tol = 10.0f;  // 1 mm
  const int zone = 55;
  {  // latitudes where the meridian 147.1 meets the northings W(3), W(4)
    double fixed = 147.1, v1 = w[6], v2 = w[7];
    lib().clclat(w, &tol, &zone, p.data(), &fixed, &v1, &v2);
    EXPECT_NEAR(ll2en(p, fixed, v1, 55).n, w[2], 1e-3);
    EXPECT_NEAR(ll2en(p, fixed, v2, 55).n, w[3], 1e-3);
  }
  {  // longitudes where the parallel -37.3 meets the eastings W(1), W(2)
    double fixed = -37.3, v1 = w[4], v2 = w[5];
    lib().clclon(w, &tol, &zone, p.data(), &fixed, &v1, &v2);
    EXPECT_NEAR(ll2en(p, v1, fixed, 55).e, w[0], 1e-3);
    EXPECT_NEAR(ll2en(p, v2, fixed, 55).e, w[1], 1e-3);
  }
  {  // eastings where the grid line N = middle meets the meridians W(5), W(6)
    double fixed = 0.5 * (w[2] + w[3]), v1 = w[0], v2 = w[1];
    lib().clcest(w, &tol, &zone, p.data(), &fixed, &v1, &v2);
    // 1 mm in degrees of longitude: 1e-3 / 88 km per degree.
    EXPECT_NEAR(en2ll(p, v1, fixed, 55).lon, w[4], 1.2e-8);
    EXPECT_NEAR(en2ll(p, v2, fixed, 55).lon, w[5], 1.2e-8);
  }
  {  // northings where the grid line E = 520000 meets the parallels W(7), W(8)
    double fixed = 520000.0, v1 = w[2], v2 = w[3];
    lib().clcnth(w, &tol, &zone, p.data(), &fixed, &v1, &v2);
    EXPECT_NEAR(en2ll(p, fixed, v1, 55).lat, w[6], 1.2e-8);
    EXPECT_NEAR(en2ll(p, fixed, v2, 55).lat, w[7], 1.2e-8);
  }
}

TEST_F(EdgeRoutines, DegenerateWindowsAndFailedConversionsLeaveTheValues) {
  const float tol = 10.0f;
  const int zone = 55, no_zone = 0;
  double flat[8];
  std::copy(w, w + 8, flat);
  flat[5] = flat[4];  // no longitude extent
  double fixed = 0.5 * (w[2] + w[3]), v1 = 123.0, v2 = 456.0;
  lib().clcest(flat, &tol, &zone, p.data(), &fixed, &v1, &v2);
  EXPECT_EQ(v1, 123.0);
  EXPECT_EQ(v2, 456.0);
  lib().clclon(flat, &tol, &zone, p.data(), &fixed, &v1, &v2);  // slope 0
  EXPECT_EQ(v1, 123.0);
  double reversed[8];
  std::copy(w, w + 8, reversed);
  std::swap(reversed[2], reversed[3]);
  lib().clcnth(reversed, &tol, &zone, p.data(), &fixed, &v1, &v2);
  EXPECT_EQ(v1, 123.0);
  // EN2LL refuses zone 0 for Transverse Mercator: nothing to steer by.
  v1 = w[0];
  v2 = w[1];
  lib().clcest(w, &tol, &no_zone, p.data(), &fixed, &v1, &v2);
  EXPECT_EQ(v1, w[0]);
  EXPECT_EQ(v2, w[1]);
  EXPECT_EQ(no_zone, 0);
}

}  // namespace
