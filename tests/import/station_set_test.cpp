// The stations of a line as the import summary and the store pass keep them: the same members,
// count and ends as a plain set of floats, whatever order the stations come in.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "import/import_summary.hpp"

namespace veldar::import {
namespace {

// Adds `stations` to a StationSet and to a std::set<float>, checking after each that they agree.
void expect_like_a_set(const std::string& what, const std::vector<float>& stations) {
  // Each helper asserts with ASSERT_EQ, which leaves this function at the first disagreement, so
  // the message names the case and the station index where the two first part.
  StationSet ours;
  std::set<float> plain;
  for (std::size_t i = 0; i < stations.size(); ++i) {
    const float s = stations[i];
    // insert must report a new station exactly as std::set does, so a repeated station has to give
    // false.
    ASSERT_EQ(ours.insert(s), plain.insert(s).second) << what << ", station " << i << " = " << s;
    ASSERT_EQ(ours.size(), plain.size()) << what << ", station " << i;
    // The ends are compared after every insert, from the first one on, where lowest and highest
    // are that one station.
    ASSERT_EQ(ours.lowest(), *plain.begin()) << what << ", station " << i;
    ASSERT_EQ(ours.highest(), *plain.rbegin()) << what << ", station " << i;
  }
  // Members, and the numbers between and beside them, are told apart.
  for (const float s : stations) {
    // For large stations such as 1e20f, s + 0.5f rounds back to s itself, so a probe can be a
    // member. nextafter gives the nearest float above s, which tells members apart from their
    // closest neighbours.
    for (const float probe : {s, s + 0.5f, s - 1.0f, s + 12.5f, std::nextafter(s, 1e30f)}) {
      ASSERT_EQ(ours.contains(probe), plain.count(probe) != 0) << what << ", probe " << probe;
    }
  }
}

// Each station is computed from i rather than summed, so rounding does not build up. For example,
// stepping(1000, -25, 400) runs from 1000 down to 1000 - 25*399 = -8975.
std::vector<float> stepping(float first, float step, int n) {
  std::vector<float> v;
  for (int i = 0; i < n; ++i) v.push_back(first + step * static_cast<float>(i));
  return v;
}

// a is taken by value and b is appended to it, so repeats and out-of-order runs come from joining
// two ranges.
std::vector<float> joined(std::vector<float> a, const std::vector<float>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(StationSet, AgreesWithAPlainSetOfStations) {
  // The fixed seed gives the same order on every run. The 2000 draws from 401 values, times 12.5,
  // fall between -2500 and 2500 and repeat many times.
  std::mt19937 random(17);
  std::uniform_int_distribution<int> pick(-200, 200);
  std::vector<float> shuffled;
  for (int i = 0; i < 2000; ++i) shuffled.push_back(static_cast<float>(pick(random)) * 12.5f);
  std::vector<float> decimals;
  // i % 120 makes the 300 entries go round 0.0 to 11.9 two and a half times, so each inexact 0.1f
  // multiple comes back as the same float.
  for (int i = 0; i < 300; ++i) decimals.push_back(0.1f * static_cast<float>(i % 120));

  const struct {
    const char* what;
    std::vector<float> stations;
  } cases[] = {
      {"one station", {100.0f}},
      {"a line read forwards", stepping(0.0f, 25.0f, 500)},
      {"a line read backwards", stepping(1000.0f, -25.0f, 400)},
      {"repeats of every station", joined(stepping(0.0f, 50.0f, 80), stepping(0.0f, 50.0f, 80))},
      {"half steps and negative stations", stepping(-300.5f, 12.5f, 100)},
      {"two directions from the middle", joined(stepping(500.0f, 25.0f, 20),
                                               stepping(475.0f, -25.0f, 20))},
      {"a second step between the first", joined(stepping(0.0f, 100.0f, 30),
                                                 stepping(50.0f, 100.0f, 30))},
      {"a change of step", joined(stepping(0.0f, 10.0f, 30), stepping(300.0f, 40.0f, 30))},
      {"a gap filled later", joined(joined(stepping(0.0f, 25.0f, 10), stepping(500.0f, 25.0f, 10)),
                                    stepping(250.0f, 25.0f, 10))},
      {"stations in any order", shuffled},
      {"decimal fractions", decimals},
      {"zero and negative zero", {-0.0f, 0.0f, 25.0f, -25.0f, -0.0f}},
      {"large and infinite numbers", {1e20f, -1e20f, 3e38f, INFINITY, -INFINITY, 1e20f, 0.0f}},
  };
  for (const auto& c : cases) expect_like_a_set(c.what, c.stations);
}

// std::set counts -0.0f and 0.0f as equal, so the second form is a repeat, and the sign that was
// inserted first must be the one stored.
TEST(StationSet, TheFirstFormOfZeroIsTheOneKept) {
  StationSet s;
  s.insert(-0.0f);
  EXPECT_FALSE(s.insert(0.0f));
  EXPECT_TRUE(std::signbit(s.lowest()));
  s.clear();
  // clear has to empty the set so that the second half starts with positive zero.
  EXPECT_TRUE(s.empty());
  s.insert(0.0f);
  EXPECT_FALSE(s.insert(-0.0f));
  // contains answers for both zeros whichever sign is stored.
  EXPECT_TRUE(s.contains(-0.0f));
  EXPECT_FALSE(std::signbit(s.highest()));
}

}  // namespace
}  // namespace veldar::import
