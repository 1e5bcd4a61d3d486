// INTERV and RINTERV against a brute-force search, with the persistent hints
// disturbed between calls: the hint may change the speed of a search, never its answer.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "zeb_loader.hpp"
#include "zebutil_splines.h"

namespace {

// Pairs the two outputs of a search so that a library call and a brute-force answer compare in one
// EXPECT_EQ; both LEFT and MFLAG must match.
struct Answer {
  int left;
  int mflag;
  bool operator==(const Answer& o) const { return left == o.left && mflag == o.mflag; }
};

std::ostream& operator<<(std::ostream& os, const Answer& a) {
  return os << "(LEFT " << a.left << ", MFLAG " << a.mflag << ")";
}

// Looks INTERV up once through the loader and keeps it in a function-local static. LXT defaults to
// the whole table; a smaller positive LXT searches only a prefix, which the hint-disturbing calls
// use. The -99 start values make an output the routine never wrote show up as a mismatch.
Answer interv(const std::vector<double>& xt, double x, int lxt = -1) {
  static auto fn = zebtest::routine<decltype(&INTERV)>("INTERV");
  if (lxt < 0) lxt = static_cast<int>(xt.size());
  Answer a{-99, -99};
  fn(xt.data(), &lxt, &x, &a.left, &a.mflag);
  return a;
}

// Same wrapper for RINTERV, whose hint is kept apart from INTERV's, as the interleaved test
// checks.
Answer rinterv(const std::vector<double>& xt, double x, int lxt = -1) {
  static auto fn = zebtest::routine<decltype(&RINTERV)>("RINTERV");
  if (lxt < 0) lxt = static_cast<int>(xt.size());
  Answer a{-99, -99};
  fn(xt.data(), &lxt, &x, &a.left, &a.mflag);
  return a;
}

// de Boor's INTERV contract for a nondecreasing table.
Answer brute_interv(const std::vector<double>& xt, double x) {
  const int lxt = static_cast<int>(xt.size());
  // Below the first knot gives LEFT = 1, MFLAG = -1; at or beyond the last knot gives LEFT = LXT,
  // MFLAG = 1, so X = XT(LXT) counts as outside.
  if (x < xt.front()) return {1, -1};
  if (x >= xt.back()) return {lxt, 1};
  // the largest LEFT with XT(LEFT) <= X (then X < XT(LEFT+1))
  const int left = static_cast<int>(std::upper_bound(xt.begin(), xt.end(), x) - xt.begin());
  // upper_bound gives the 0-based index of the first knot above X, which is the 1-based index of
  // the last knot not above it, so among repeated knots the rightmost is chosen. Example: {1, 2,
  // 4, 8, 16} and X = 4 stop at 8, index 3, so LEFT = 3.
  return {left, 0};
}

// RINTERV's contract for a decreasing table.
Answer brute_rinterv(const std::vector<double>& xt, double x) {
  const int lxt = static_cast<int>(xt.size());
  // The ends swap roles for a decreasing table: X at or above XT(1) lies to the left (MFLAG -1),
  // and X equal to XT(LXT) still counts as inside.
  if (x >= xt.front()) return {1, -1};
  if (x < xt.back()) return {lxt, 1};
  // i is the 1-based LEFT, since xt[i - 1] is XT(i); the scan finds XT(LEFT) > X >= XT(LEFT+1).
  for (int i = 1; i < lxt; ++i) {
    if (xt[i - 1] > x && x >= xt[i]) return {i, 0};
  }
  // Reached only when no interval matched, for instance with a NaN X; the tests here never pass
  // one to this function.
  return {-1, -1};
}

TEST(Interv, DocumentedCases) {
  const std::vector<double> xt{1.0, 2.0, 4.0, 8.0, 16.0};
  EXPECT_EQ(interv(xt, 0.5), (Answer{1, -1}));
  EXPECT_EQ(interv(xt, 1.0), (Answer{1, 0}));
  EXPECT_EQ(interv(xt, 1.5), (Answer{1, 0}));
  EXPECT_EQ(interv(xt, 4.0), (Answer{3, 0}));  // an interior breakpoint XT(i): LEFT = i
  EXPECT_EQ(interv(xt, 8.0), (Answer{4, 0}));
  EXPECT_EQ(interv(xt, 15.999), (Answer{4, 0}));
  EXPECT_EQ(interv(xt, 16.0), (Answer{5, 1}));  // X = XT(LXT): LEFT = LXT, MFLAG = 1
  EXPECT_EQ(interv(xt, 1e6), (Answer{5, 1}));
  // Infinities land at the ends like any far point.
  EXPECT_EQ(interv(xt, -std::numeric_limits<double>::infinity()), (Answer{1, -1}));
  EXPECT_EQ(interv(xt, std::numeric_limits<double>::infinity()), (Answer{5, 1}));
}

TEST(Interv, ShortTables) {
  const std::vector<double> one{3.0};
  EXPECT_EQ(interv(one, 2.0), (Answer{1, -1}));
  EXPECT_EQ(interv(one, 3.0), (Answer{1, 1}));
  EXPECT_EQ(interv(one, 4.0), (Answer{1, 1}));
  const std::vector<double> two{3.0, 5.0};
  EXPECT_EQ(interv(two, 2.0), (Answer{1, -1}));
  EXPECT_EQ(interv(two, 3.0), (Answer{1, 0}));
  EXPECT_EQ(interv(two, 4.9), (Answer{1, 0}));
  EXPECT_EQ(interv(two, 5.0), (Answer{2, 1}));
  // no table at all: LEFT = 1, MFLAG = -1, and XT is not read
  int lxt = 0;
  double x = 1.0;
  Answer a{-99, -99};
  // A null XT with LXT = 0 shows that the answer comes without reading the table.
  zebtest::routine<decltype(&INTERV)>("INTERV")(nullptr, &lxt, &x, &a.left, &a.mflag);
  EXPECT_EQ(a, (Answer{1, -1}));
}

// Up to six earlier calls, with random X and random prefix lengths 1 to 200, leave the hint
// anywhere. A point in the first interval must still give LEFT 1; inside_first steps through
// tenths of that interval, including XT(1) itself.
TEST(Interv, FirstIntervalAfterAnySequenceOfCalls) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> u(-10.0, 250.0);
  std::vector<double> xt(200);
  for (int i = 0; i < 200; ++i) xt[i] = i + 0.5 * std::sin(i);  // increasing
  for (int trial = 0; trial < 200; ++trial) {
    const int calls = trial % 7;
    for (int k = 0; k < calls; ++k) interv(xt, u(rng), 1 + static_cast<int>(rng() % 200));
    const double inside_first = xt[0] + (xt[1] - xt[0]) * (trial % 10) / 10.0;
    ASSERT_EQ(interv(xt, inside_first), (Answer{1, 0})) << "trial " << trial;
  }
}

TEST(Interv, RandomTablesAndPointsAgainstBruteForce) {
  std::mt19937 rng(5);
  for (int lxt : {1, 2, 3, 4, 7, 16, 33, 500}) {
    std::uniform_real_distribution<double> step(0.0, 1.0);
    std::vector<double> xt(lxt);
    xt[0] = 0.0;
    for (int i = 1; i < lxt; ++i) {
      // about one breakpoint in five repeats (a nondecreasing knot sequence)
      xt[i] = xt[i - 1] + (rng() % 5 == 0 ? 0.0 : step(rng) + 0.01);
    }
    std::uniform_real_distribution<double> where(-1.0, xt.back() + 1.0);
    for (int k = 0; k < 3000; ++k) {
      double x = where(rng);
      // Exact breakpoints, repeated ones included, exercise the tie rule that picks the rightmost
      // equal knot.
      if (k % 4 == 0) x = xt[rng() % lxt];  // exactly on a breakpoint
      ASSERT_EQ(interv(xt, x), brute_interv(xt, x)) << "LXT=" << lxt << " x=" << x;
    }
  }
}

// After the big table the hint is 96, far beyond the three knots of the small table. Alternating
// the two tables checks that such a hint changes no answer in either.
TEST(Interv, HintLargerThanTheNextTable) {
  std::vector<double> big(100);
  for (int i = 0; i < 100; ++i) big[i] = i;
  ASSERT_EQ(interv(big, 95.5), (Answer{96, 0}));  // hint now 96
  const std::vector<double> small{0.0, 1.0, 2.0};
  EXPECT_EQ(interv(small, 0.5), (Answer{1, 0}));
  ASSERT_EQ(interv(big, 95.5), (Answer{96, 0}));
  EXPECT_EQ(interv(small, 1.5), (Answer{2, 0}));
  ASSERT_EQ(interv(big, 95.5), (Answer{96, 0}));
  EXPECT_EQ(interv(small, 2.0), (Answer{3, 1}));
  ASSERT_EQ(interv(big, 95.5), (Answer{96, 0}));
  EXPECT_EQ(interv(small, -1.0), (Answer{1, -1}));
}

// NaN compares false with every knot, so no particular interval is required; only that LEFT stays
// within 1 to 50 from each starting hint.
TEST(Interv, NanGivesAnIndexInsideTheTable) {
  std::vector<double> xt(50);
  for (int i = 0; i < 50; ++i) xt[i] = i;
  for (double start : {0.5, 25.5, 48.5, 49.0}) {
    interv(xt, start);
    const Answer a = interv(xt, std::numeric_limits<double>::quiet_NaN());
    EXPECT_GE(a.left, 1);
    EXPECT_LE(a.left, 50);
  }
}

TEST(Rinterv, DocumentedCases) {
  const std::vector<double> xt{5.0, 4.0, 3.0, 2.0};
  EXPECT_EQ(rinterv(xt, 3.5), (Answer{2, 0}));  // a point between the second and third knots
  EXPECT_EQ(rinterv(xt, 6.0), (Answer{1, -1}));
  EXPECT_EQ(rinterv(xt, 5.0), (Answer{1, -1}));  // X >= XT(1)
  EXPECT_EQ(rinterv(xt, 4.99), (Answer{1, 0}));
  EXPECT_EQ(rinterv(xt, 4.0), (Answer{1, 0}));  // XT(LEFT) > X >= XT(LEFT+1)
  EXPECT_EQ(rinterv(xt, 3.0), (Answer{2, 0}));
  EXPECT_EQ(rinterv(xt, 2.0), (Answer{3, 0}));   // X = XT(LXT) is still inside
  EXPECT_EQ(rinterv(xt, 1.99), (Answer{4, 1}));  // X < XT(LXT)
  EXPECT_EQ(rinterv(xt, -100.0), (Answer{4, 1}));
}

TEST(Rinterv, ShortTablesAndNoTable) {
  const std::vector<double> one{3.0};
  EXPECT_EQ(rinterv(one, 3.0), (Answer{1, -1}));
  EXPECT_EQ(rinterv(one, 2.0), (Answer{1, 1}));
  int lxt = 0;
  double x = 1.0;
  Answer a{-99, -99};
  zebtest::routine<decltype(&RINTERV)>("RINTERV")(nullptr, &lxt, &x, &a.left, &a.mflag);
  EXPECT_EQ(a, (Answer{1, -1}));
}

// Steps of at least 0.01 keep the table strictly decreasing; up holds the same knots reversed, an
// increasing table for INTERV.
TEST(Rinterv, RandomDecreasingTablesAgainstBruteForceInterleavedWithInterv) {
  std::mt19937 rng(17);
  for (int lxt : {2, 3, 5, 8, 64, 301}) {
    std::uniform_real_distribution<double> step(0.01, 1.0);
    std::vector<double> xt(lxt);
    xt[0] = 100.0;
    for (int i = 1; i < lxt; ++i) xt[i] = xt[i - 1] - step(rng);
    std::vector<double> up(xt.rbegin(), xt.rend());
    // Points reach one unit past each end, so both outside cases occur.
    std::uniform_real_distribution<double> where(xt.back() - 1.0, xt.front() + 1.0);
    for (int k = 0; k < 2000; ++k) {
      double x = where(rng);
      if (k % 5 == 0) x = xt[rng() % lxt];
      ASSERT_EQ(rinterv(xt, x), brute_rinterv(xt, x)) << "LXT=" << lxt << " x=" << x;
      // INTERV's hint is separate and must not disturb RINTERV (nor the reverse)
      const double y = where(rng);
      ASSERT_EQ(interv(up, y), brute_interv(up, y));
    }
  }
}

// Knots run from 64 down to 1, so 63.5 lies between XT(1) and XT(2).
TEST(Rinterv, FirstIntervalAfterAnySequenceOfCalls) {
  std::vector<double> xt(64);
  for (int i = 0; i < 64; ++i) xt[i] = 64.0 - i;
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> u(-5.0, 70.0);
  for (int trial = 0; trial < 100; ++trial) {
    for (int k = 0; k < trial % 5; ++k) rinterv(xt, u(rng));
    ASSERT_EQ(rinterv(xt, 63.5), (Answer{1, 0}));
  }
}

}  // namespace
