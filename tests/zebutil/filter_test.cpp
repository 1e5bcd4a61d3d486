// FILTER_DATA_CHANNEL through dlopen/dlsym. References: the window mean computed straight from
// its definition (the 2H samples i-H .. i+H-1, held at the first/last sample outside the record),
// in DOUBLE — exact, since sums of 16-bit integers are exact — and GSL's moving-window mean
// (gsl_movstat_mean, window H before and H-1 after, ends padded with the end values).
#include <gsl/gsl_movstat.h>
#include <gsl/gsl_vector.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "zeb_loader.hpp"
#include "zebutil_filters.h"

namespace {

using Filter = decltype(&FILTER_DATA_CHANNEL);

Filter filter() {
  static const Filter f = zebtest::routine<Filter>("FILTER_DATA_CHANNEL");
  return f;
}

constexpr float kUntouched = -9.875e20f;
constexpr int kGuard = 16;

// OUT(NCH, NS) with guard words on both sides, all set to kUntouched.
struct Output {
  int nch, ns;
  std::vector<float> v;
  Output(int nch_, int ns_)
      : nch(nch_),
        ns(ns_),
        v(static_cast<size_t>(std::max(nch_, 0) * std::max(ns_, 0)) + 2 * kGuard, kUntouched) {}
  float* data() { return v.data() + kGuard; }
  float at(int ich, int i) const { return v[kGuard + (i - 1) * nch + (ich - 1)]; }
  bool all_untouched() const {
    return std::all_of(v.begin(), v.end(), [](float x) { return x == kUntouched; });
  }
  // Everything except channel ich (guards included) still holds kUntouched.
  bool only_channel_written(int ich) const {
    for (size_t k = 0; k < v.size(); ++k) {
      const bool in_array = k >= kGuard && k < kGuard + static_cast<size_t>(nch) * ns;
      if (in_array && static_cast<int>((k - kGuard) % nch) == ich - 1) continue;
      if (v[k] != kUntouched) return false;
    }
    return true;
  }
};

// RAW(NCH, NS), random 16-bit samples over the whole range.
std::vector<int16_t> random_raw(int nch, int ns, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> u(-32768, 32767);
  std::vector<int16_t> raw(static_cast<size_t>(nch) * ns);
  for (auto& r : raw) r = static_cast<int16_t>(u(rng));
  return raw;
}

// Mean of the 2H samples i-H .. i+H-1 of channel ich, held at the end values; H < 1 copies.
std::vector<float> reference(const std::vector<int16_t>& raw, int nch, int ns, int ich,
                             long long h) {
  auto at = [&](long long p) {
    p = std::clamp<long long>(p, 1, ns);
    return static_cast<double>(raw[(p - 1) * nch + (ich - 1)]);
  };
  std::vector<float> out(ns);
  for (int i = 1; i <= ns; ++i) {
    if (h < 1) {
      out[i - 1] = static_cast<float>(at(i));
      continue;
    }
    double sum = 0.0;
    for (long long p = i - h; p <= i + h - 1; ++p) sum += at(p);
    out[i - 1] = static_cast<float>(sum / static_cast<double>(2 * h));
  }
  return out;
}

struct FilterCase {
  const char* what;
  float freq;
  int rate;
  long long expected_h;  // 0: the samples are copied
};

// The half-width comes from a REAL quotient: 3/0.1f/2 is 15 in single precision (14.99999998
// in double), 1000/0.1f/2 is 5000 (4999.9999 in double).
const FilterCase kCases[] = {
    {"FREQ 0 copies", 0.0f, 1000, 0},
    {"negative FREQ copies", -10.0f, 1000, 0},
    {"RATE 1000, FREQ 100: 10-sample mean", 100.0f, 1000, 5},
    {"FREQ = RATE/2: H = 1", 500.0f, 1000, 1},
    {"FREQ above RATE/2: H = 0, copies", 501.0f, 1000, 0},
    {"RATE 0: H = 0, copies", 10.0f, 0, 0},
    {"negative RATE: copies", 10.0f, -1000, 0},
    {"NaN FREQ copies", std::numeric_limits<float>::quiet_NaN(), 1000, 0},
    {"truncated quotient", 3.0f, 1000, 166},
    {"REAL quotient rounds up to 15", 0.1f, 3, 15},
    {"half-width wider than the record", 1.0f, 1000, 500},
    {"REAL quotient rounds up to 5000", 0.1f, 1000, 5000},
};

TEST(FilterDataChannel, MatchesTheWindowMeanOfItsDefinition) {
  const int nch = 3, ns = 41, ich = 2;
  const std::vector<int16_t> raw = random_raw(nch, ns, 7);
  for (const FilterCase& c : kCases) {
    SCOPED_TRACE(c.what);
    Output out(nch, ns);
    filter()(nullptr, &c.freq, &c.rate, &nch, &ns, &ich, raw.data(), out.data());
    const std::vector<float> ref = reference(raw, nch, ns, ich, c.expected_h);
    for (int i = 1; i <= ns; ++i) EXPECT_EQ(out.at(ich, i), ref[i - 1]) << "sample " << i;
    EXPECT_TRUE(out.only_channel_written(ich));
  }
}

TEST(FilterDataChannel, ImpulseSpreadsOverTenSamplesAtRate1000Freq100) {
  const int nch = 1, ns = 30, ich = 1, rate = 1000;
  const float freq = 100.0f;
  std::vector<int16_t> raw(ns, 0);
  raw[14] = 1000;  // sample 15
  Output out(nch, ns);
  filter()(nullptr, &freq, &rate, &nch, &ns, &ich, raw.data(), out.data());
  // Sample 15 lies in the windows i-5 .. i+4 of i = 11 .. 20.
  for (int i = 1; i <= ns; ++i) {
    EXPECT_EQ(out.at(ich, i), (i >= 11 && i <= 20) ? 100.0f : 0.0f) << "sample " << i;
  }
}

TEST(FilterDataChannel, ConstantInputStaysConstantEndsIncluded) {
  const int nch = 2, ns = 25, ich = 1, rate = 1000;
  const std::vector<int16_t> raw(static_cast<size_t>(nch) * ns, -1234);
  // H = 5, 1, 166, 50000, and beyond the INTEGER range (held at 2^31 - 1)
  for (const float freq : {100.0f, 500.0f, 3.0f, 0.01f, 1e-30f}) {
    SCOPED_TRACE(freq);
    Output out(nch, ns);
    filter()(nullptr, &freq, &rate, &nch, &ns, &ich, raw.data(), out.data());
    for (int i = 1; i <= ns; ++i) EXPECT_EQ(out.at(ich, i), -1234.0f) << "sample " << i;
  }
}

TEST(FilterDataChannel, AgreesWithGslMovingMeanWithPaddedEnds) {
  const int nch = 2, ns = 20000, ich = 2, rate = 2000;
  const std::vector<int16_t> raw = random_raw(nch, ns, 11);
  gsl_vector* x = gsl_vector_alloc(ns);
  gsl_vector* y = gsl_vector_alloc(ns);
  for (int i = 0; i < ns; ++i) gsl_vector_set(x, i, raw[i * nch + (ich - 1)]);
  double worst = 0.0;
  for (const float freq : {1000.0f, 200.0f, 27.0f, 4.0f}) {  // H = 1, 5, 37, 250
    SCOPED_TRACE(freq);
    const size_t h = static_cast<size_t>(static_cast<float>(rate) / freq / 2.0f);
    gsl_movstat_workspace* w = gsl_movstat_alloc2(h, h - 1);
    gsl_movstat_mean(GSL_MOVSTAT_END_PADVALUE, x, y, w);
    gsl_movstat_free(w);
    Output out(nch, ns);
    filter()(nullptr, &freq, &rate, &nch, &ns, &ich, raw.data(), out.data());
    for (int i = 1; i <= ns; ++i) {
      const double g = gsl_vector_get(y, i - 1);
      const double d = std::fabs(out.at(ich, i) - g);
      worst = std::max(worst, d / std::max(1.0, std::fabs(g)));
      ASSERT_LE(d, 1e-6 * std::max(1.0, std::fabs(g))) << "sample " << i;
    }
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", worst);
  RecordProperty("max_relative_difference_to_gsl", text);
  gsl_vector_free(y);
  gsl_vector_free(x);
}

// Window means that fall exactly halfway between two REALs must round as S/H/2 in DOUBLE does
// (to even). With H = 53760 = 105 * 2^9 and samples near 32571.7 the mean S/(2H) is halfway
// (an odd multiple of 2^-10) whenever S is an odd multiple of 105; there a product with the
// rounded reciprocal 1/(2H) rounds the wrong way about every second time.
TEST(FilterDataChannel, HalfwayMeansRoundLikeTheDivision) {
  const int nch = 1, ns = 20000, ich = 1, rate = 107520;
  const float freq = 1.0f;  // H = 53760
  const long long h = 53760;
  for (const int sign : {1, -1}) {
    SCOPED_TRACE(sign);
    std::mt19937 rng(5);
    std::vector<int16_t> raw(ns);
    for (int16_t& r : raw) r = static_cast<int16_t>(sign * (rng() % 10 < 7 ? 32572 : 32571));
    Output out(nch, ns);
    filter()(nullptr, &freq, &rate, &nch, &ns, &ich, raw.data(), out.data());
    // The definition with an exact integer window sum (the window is too wide to re-add).
    auto at = [&](long long p) { return raw[std::clamp<long long>(p, 1, ns) - 1]; };
    long long sum = 0;  // of the window i-H .. i+H-1
    for (long long p = 1 - h; p <= h; ++p) sum += at(p);
    int halfway = 0;
    for (int i = 1; i <= ns; ++i) {
      const float expected = static_cast<float>(static_cast<double>(sum) / (2.0 * h));
      EXPECT_EQ(out.at(ich, i), expected) << "sample " << i;
      if (std::llabs(sum) % 210 == 105) ++halfway;
      sum += at(i + h) - at(i - h);
    }
    EXPECT_GT(halfway, 20);  // the fixture really reaches the case
  }
}

struct BadCall {
  const char* what;
  int nch, ns, ich;
};

TEST(FilterDataChannel, BadExtentsWriteNothing) {
  const BadCall calls[] = {
      {"NS = 0", 2, 0, 1},   {"NS < 0", 2, -5, 1},    {"NCH = 0", 0, 10, 1},
      {"ICH = 0", 2, 10, 0}, {"ICH > NCH", 2, 10, 3}, {"negative ICH", 2, 10, -1},
  };
  const std::vector<int16_t> raw(64, 7);
  const float freq = 100.0f;
  const int rate = 1000;
  for (const BadCall& c : calls) {
    SCOPED_TRACE(c.what);
    Output out(2, 10);
    filter()(nullptr, &freq, &rate, &c.nch, &c.ns, &c.ich, raw.data(), out.data());
    EXPECT_TRUE(out.all_untouched());
  }
}

}  // namespace
