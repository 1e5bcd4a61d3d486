#include "processing/interpolation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "database/data_binary.hpp"
#include "common/null_values.hpp"
#include "database/recordset.hpp"
#include "review/review_fixture.hpp"
#include "support/run_cli.hpp"
#include "support/scripted_interaction.hpp"
#include "survey/time_windows.hpp"

namespace veldar::processing {
namespace {

using review::testing::FixtureReading;
using review::testing::ReviewDatabase;
using veldar::testing::ScriptedInteraction;

constexpr float B = veldar::kBlank;

// The reference: the not-a-knot cubic spline through (x, y) as one dense linear system for the
// four coefficients of every piece, s_i(x) = a + b h + c h² + d h³ with h = x - x_i: values at
// both ends of each piece, first and second derivatives continuous at the interior knots, and
// the third derivative continuous across the second and the last but one knot. Two knots give
// the straight line and three the parabola through them. Outside the knots: the end values.
class ReferenceSpline {
 public:
  ReferenceSpline(std::vector<double> x, const std::vector<double>& y) : x_(std::move(x)) {
    const std::size_t n = x_.size();
    const std::size_t pieces = n - 1;
    const std::size_t m = 4 * pieces;
    std::vector<std::vector<double>> a(m, std::vector<double>(m + 1, 0.0));
    std::size_t row = 0;
    // Adds scale × (the given derivative of piece `piece` at h) to the current row.
    const auto put = [&](std::size_t piece, double h, int derivative, double scale) {
      const double value[4] = {1, h, h * h, h * h * h};
      const double first[4] = {0, 1, 2 * h, 3 * h * h};
      const double second[4] = {0, 0, 2, 6 * h};
      const double third[4] = {0, 0, 0, 6};
      const double* c = derivative == 0 ? value
                         : derivative == 1 ? first
                         : derivative == 2 ? second
                                           : third;
      for (int k = 0; k < 4; ++k) a[row][4 * piece + k] += scale * c[k];
    };
    for (std::size_t i = 0; i < pieces; ++i) {
      const double h = x_[i + 1] - x_[i];
      put(i, 0.0, 0, 1.0);
      a[row++][m] = y[i];
      put(i, h, 0, 1.0);
      a[row++][m] = y[i + 1];
    }
    for (std::size_t i = 0; i + 1 < pieces; ++i) {
      const double h = x_[i + 1] - x_[i];
      for (int derivative = 1; derivative <= 2; ++derivative) {
        put(i, h, derivative, 1.0);
        put(i + 1, 0.0, derivative, -1.0);
        ++row;
      }
    }
    if (pieces == 1) {  // the straight line
      put(0, 0.0, 2, 1.0);
      ++row;
      put(0, 0.0, 3, 1.0);
      ++row;
    } else if (pieces == 2) {  // the parabola
      put(0, 0.0, 3, 1.0);
      ++row;
      put(1, 0.0, 3, 1.0);
      ++row;
    } else {
      put(0, 0.0, 3, 1.0);
      put(1, 0.0, 3, -1.0);
      ++row;
      put(pieces - 2, 0.0, 3, 1.0);
      put(pieces - 1, 0.0, 3, -1.0);
      ++row;
    }
    // Gaussian elimination with partial pivoting.
    for (std::size_t col = 0; col < m; ++col) {
      std::size_t pivot = col;
      for (std::size_t r = col + 1; r < m; ++r) {
        if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
      }
      std::swap(a[col], a[pivot]);
      for (std::size_t r = col + 1; r < m; ++r) {
        const double f = a[r][col] / a[col][col];
        for (std::size_t c = col; c <= m; ++c) a[r][c] -= f * a[col][c];
      }
    }
    coefficients_.assign(m, 0.0);
    for (std::size_t col = m; col-- > 0;) {
      double sum = a[col][m];
      for (std::size_t c = col + 1; c < m; ++c) sum -= a[col][c] * coefficients_[c];
      coefficients_[col] = sum / a[col][col];
    }
  }

  double operator()(double x) const {
    if (x <= x_.front()) return coefficients_[0];
    if (x >= x_.back()) {
      const std::size_t last = x_.size() - 2;
      const double h = x_.back() - x_[last];
      const double* c = &coefficients_[4 * last];
      return c[0] + h * (c[1] + h * (c[2] + h * c[3]));
    }
    std::size_t i = 0;
    while (x >= x_[i + 1]) ++i;
    const double h = x - x_[i];
    const double* c = &coefficients_[4 * i];
    return c[0] + h * (c[1] + h * (c[2] + h * c[3]));
  }

 private:
  std::vector<double> x_;
  std::vector<double> coefficients_;
};

struct Channel {
  std::string name;
  std::vector<float> centres;
  float antenna_delay = 0.0f;
  float tx_delay = 0.0f;
  float alias_delay = 0.0f;
};

class InterpolationTest : public ::testing::Test {
 protected:
  void add_channel(long long id, const Channel& c) {
    f.db.execute("INSERT INTO [Antenna Data Table] (ID, SurveyAntName, SurveyAntUnits, "
                 "SurveyAntDelay, SurveyAntTxDelay, SurveyAntAliasDelay) VALUES (?, ?, 'V/A', ?, "
                 "?, ?)",
                 {id, c.name, c.antenna_delay, c.tx_delay, c.alias_delay});
    survey::TimeWindows windows;
    for (float t : c.centres) windows.push_back({t, t / 10.0f});
    bool write = true;
    bool pending = false;
    ASSERT_TRUE(survey::store_windows(f.db, c.name, write, windows, pending, ui));
  }

  InterpolationResult run(const std::string& origin, const std::string& target, int method,
                          const std::string& scale = "1") {
    InterpolationSettings s{origin, target, method, scale};
    return interpolate_time_base(f.db, s, ui);
  }

  struct Stored {
    long long id;
    float station;
    std::string line;
    std::string mask_b;
    std::string from;
    float multiplier;
    db::WindowData data;
  };
  // The readings of `channel` that were interpolated from `origin`, in ID order.
  std::vector<Stored> interpolated(const std::string& channel, const std::string& origin,
                                   std::size_t windows) {
    std::vector<Stored> out;
    db::Recordset rs = f.db.open_recordset(
        "SELECT ID, Station, SurveyLine, Mask_B, InterpolatedFrom, DataMultiplier, DataBinary "
        "FROM [Readings Data Table] WHERE ReadingDataType = ? AND InterpolatedFrom = ? ORDER BY ID",
        db::RecordsetKind::Snapshot, {channel, origin});
    for (; !rs.eof(); rs.move_next()) {
      out.push_back({rs.field("ID").as_int(), rs.field("Station").as_float(),
                     rs.field("SurveyLine").as_text(), rs.field("Mask_B").as_text(),
                     rs.field("InterpolatedFrom").as_text(), rs.field("DataMultiplier").as_float(),
                     db::decode_data_binary(rs.field("DataBinary").as_bytes(), windows)});
    }
    return out;
  }

  long long count(const std::string& where, const std::vector<db::Value>& params = {}) {
    return f.db.scalar("SELECT COUNT(*) FROM [Readings Data Table] WHERE " + where, params).as_int();
  }

  ReviewDatabase f;
  ScriptedInteraction ui;
};

std::vector<float> log_spaced(float first, float last, int n) {
  std::vector<float> t;
  for (int i = 0; i < n; ++i) {
    t.push_back(first * std::pow(last / first, static_cast<float>(i) / static_cast<float>(n - 1)));
  }
  return t;
}

std::vector<double> corrected(const Channel& c) {
  std::vector<double> t;
  for (float centre : c.centres) {
    t.push_back(static_cast<double>(centre) - c.antenna_delay + c.tx_delay + c.alias_delay);
  }
  return t;
}

double transform(int method, double v) {
  if (method == 1) return v * 1e6;
  const double u = v * 1e6;
  if (std::fabs(u) <= 1) return u;
  return u > 0 ? std::log10(u) + 1 : -(std::log10(-u) + 1);
}

double untransform(int method, double y) {
  if (method == 1) return y / 1e6;
  if (std::fabs(y) <= 1) return y / 1e6;
  return y > 0 ? std::pow(10.0, y - 1) / 1e6 : -std::pow(10.0, -y - 1) / 1e6;
}

// The stored value against the reference within single precision: the value is kept as a
// single, the two splines differ only by rounding of doubles.
void expect_single(float got, double want, const std::string& label) {
  EXPECT_NEAR(got, want, 4.0 * std::numeric_limits<float>::epsilon() * std::fabs(want) + 1e-30)
      << label;
}

const Channel kOrigin{"EARLY", log_spaced(0.05f, 5.0f, 12), 0.01f, 0.02f, 0.005f};
const Channel kTarget{"LATE", log_spaced(0.08f, 8.0f, 10), 0.03f, 0.0f, 0.01f};

// Decays of a transient: positive, with a sign change, and one so small that the log transform
// works on it linearly (|u| <= 1).
std::vector<std::vector<float>> decays(const Channel& c) {
  std::vector<std::vector<float>> out(3);
  for (float t : c.centres) {
    out[0].push_back(2e-3f * std::pow(t, -1.5f));
    out[1].push_back(5e-5f * std::pow(t, -1.2f) - 4e-5f);
    out[2].push_back(8e-7f * std::exp(-t));
  }
  return out;
}

TEST_F(InterpolationTest, EqualsTheNotAKnotSplineAtTheCorrectedTimes) {
  add_channel(1, kOrigin);
  add_channel(2, kTarget);
  const auto values = decays(kOrigin);
  for (std::size_t k = 0; k < values.size(); ++k) {
    f.add_reading({static_cast<long long>(k + 1), "L1", 100.0 + 10.0 * k, "EARLY", values[k],
                   std::vector<float>(12, 0.0f)});
  }
  for (int method : {0, 1}) {
    SCOPED_TRACE(method == 0 ? "log transformed" : "linear");
    const InterpolationResult r = run("EARLY", "LATE", method);
    ASSERT_TRUE(r.completed) << ::testing::PrintToString(ui.messages());
    EXPECT_TRUE(r.resampled);
    EXPECT_EQ(r.written, 3);
    const std::vector<Stored> got = interpolated("LATE", "EARLY", 10);
    ASSERT_EQ(got.size(), 3u);
    const std::vector<double> target_times = corrected(kTarget);
    for (std::size_t k = 0; k < got.size(); ++k) {
      std::vector<double> y;
      for (float v : values[k]) y.push_back(transform(method, v));
      const ReferenceSpline spline(corrected(kOrigin), y);
      for (std::size_t j = 0; j < target_times.size(); ++j) {
        expect_single(got[k].data.values[j], untransform(method, spline(target_times[j])),
                      "reading " + std::to_string(k) + ", window " + std::to_string(j + 1));
      }
      EXPECT_FLOAT_EQ(got[k].station, 100.0f + 10.0f * k);
      EXPECT_EQ(got[k].mask_b, "RAW");  // as the fixture stores it
      EXPECT_EQ(got[k].multiplier, 1.0f);
      // The channels have different window counts: every target window is usable.
      EXPECT_EQ(got[k].data.second, std::vector<float>(10, 0.0f));
    }
  }
  // The second run replaced the first.
  EXPECT_EQ(count("InterpolatedFrom IS NOT NULL"), 3);
  EXPECT_NE(std::find(ui.log().begin(), ui.log().end(),
                      "Number of previous interpolated data deleted : 3"),
            ui.log().end());
}

// A blank window is no knot: the spline runs through the values present, a reading with fewer
// than two present values gives blanks, and a gap at the origin's end is not filled.
TEST_F(InterpolationTest, BlankWindowsAreNotKnots) {
  add_channel(1, kOrigin);
  add_channel(2, kTarget);
  const std::vector<float> full = decays(kOrigin)[0];
  std::vector<float> gap = full;
  gap[4] = B;
  gap[5] = B;
  std::vector<float> single(12, B);
  single[3] = full[3];
  std::vector<float> short_tail = full;
  for (std::size_t i = 8; i < 12; ++i) short_tail[i] = B;
  // Two values, at the origin's ends: the straight line between them.
  std::vector<float> two(12, B);
  two.front() = full.front();
  two.back() = full.back();
  const std::vector<std::vector<float>> readings = {gap, single, short_tail, two};
  for (std::size_t k = 0; k < readings.size(); ++k) {
    f.add_reading({static_cast<long long>(k + 1), "L1", 100.0 + k, "EARLY", readings[k],
                   std::vector<float>(12, 0.0f)});
  }
  ASSERT_TRUE(run("EARLY", "LATE", 0).completed);
  const std::vector<Stored> got = interpolated("LATE", "EARLY", 10);
  ASSERT_EQ(got.size(), 4u);
  const std::vector<double> tau = corrected(kOrigin);
  const std::vector<double> x = corrected(kTarget);

  for (std::size_t r : {0u, 2u, 3u}) {
    std::vector<double> knots, y;
    for (std::size_t i = 0; i < 12; ++i) {
      if (readings[r][i] > -1e30f) {
        knots.push_back(tau[i]);
        y.push_back(transform(0, readings[r][i]));
      }
    }
    const ReferenceSpline spline(knots, y);
    for (std::size_t j = 0; j < x.size(); ++j) {
      const std::string label = "reading " + std::to_string(r) + ", window " + std::to_string(j + 1);
      if (r == 2 && x[j] > knots.back()) {
        EXPECT_EQ(got[r].data.values[j], B) << label;  // no origin value there
      } else {
        expect_single(got[r].data.values[j], untransform(0, spline(x[j])), label);
      }
    }
  }
  EXPECT_EQ(got[1].data.values, std::vector<float>(10, B));
}

TEST_F(InterpolationTest, SameWindowsCopyTheDataAndAScaleMultipliesIt) {
  Channel a{"A", {0.1f, 0.2f, 0.4f, 0.8f}, 0.01f, 0.0f, 0.0f};
  Channel b = a;
  b.name = "B";
  b.centres[2] = 0.4f * 1.004f + 0.004f;  // within 0.5 % of (|t| + 1): the same window
  add_channel(1, a);
  add_channel(2, b);
  const std::vector<float> values = {1e-3f, B, 2e-4f, -3e-6f};
  const std::vector<float> flags = {0.0f, 0.0f, 1.0f, 0.0f};
  f.add_reading({1, "L1", 10.0, "A", values, flags});

  InterpolationResult r = run("A", "B", 0);
  ASSERT_TRUE(r.completed);
  EXPECT_FALSE(r.resampled);
  std::vector<Stored> got = interpolated("B", "A", 4);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].data.values, values);
  EXPECT_EQ(got[0].data.second, flags);

  r = run("A", "B", 0, "2");
  ASSERT_TRUE(r.completed);
  EXPECT_TRUE(r.resampled);
  got = interpolated("B", "A", 4);
  ASSERT_EQ(got.size(), 1u);
  // At the origin's own times the spline returns its values, twice; the blank second window is
  // filled from its neighbours, and the third target window lies later than the origin's.
  EXPECT_NEAR(got[0].data.values[0], 2e-3f, 2e-3 * 1e-5);
  EXPECT_NEAR(got[0].data.values[3], -6e-6f, 6e-6 * 1e-5);
  EXPECT_GT(got[0].data.values[1], 4e-4f);
  EXPECT_GT(got[0].data.values[2], 0.0f);
  EXPECT_LT(got[0].data.values[2], 4e-4f);
  EXPECT_EQ(got[0].data.second, (std::vector<float>{0.0f, 0.0f, 2.0f, 0.0f}));
}

TEST_F(InterpolationTest, ScaleText) {
  EXPECT_EQ(channel_scale("abc"), 1.0);
  EXPECT_EQ(channel_scale("0"), 1.0);
  EXPECT_EQ(channel_scale(" 2.5 "), 2.5);
  EXPECT_EQ(channel_scale(""), 1.0);
}

// Interpolated readings are never origins: re-interpolating, or interpolating a channel that
// holds interpolated readings onward, resamples the measured readings only.
TEST_F(InterpolationTest, OnlyMeasuredReadingsAreOrigins) {
  add_channel(1, kOrigin);
  add_channel(2, kTarget);
  add_channel(3, Channel{"THIRD", log_spaced(0.1f, 4.0f, 8)});
  const auto values = decays(kOrigin);
  const auto target_values = decays(kTarget);
  f.add_reading({1, "L1", 100.0, "EARLY", values[0], std::vector<float>(12, 0.0f)});
  f.add_reading({2, "L1", 100.0, "LATE", target_values[0], std::vector<float>(10, 0.0f)});
  ASSERT_TRUE(run("EARLY", "LATE", 0).completed);
  ASSERT_TRUE(run("EARLY", "LATE", 0).completed);
  EXPECT_EQ(count("ReadingDataType = 'LATE'"), 2);  // one measured, one interpolated
  const InterpolationResult r = run("LATE", "THIRD", 1);
  ASSERT_TRUE(r.completed);
  EXPECT_EQ(r.written, 1);
  EXPECT_EQ(interpolated("THIRD", "LATE", 8).size(), 1u);
}

// What stops a run stops it before the earlier results are touched.
TEST_F(InterpolationTest, RefusalsKeepTheEarlierResults) {
  add_channel(1, kOrigin);
  add_channel(2, kTarget);
  add_channel(3, Channel{"ONE", {0.5f}});
  f.add_reading({1, "L1", 100.0, "EARLY", decays(kOrigin)[0], std::vector<float>(12, 0.0f)});
  f.add_reading({2, "L1", 100.0, "ONE", {3e-4f}, {0.0f}});
  ASSERT_TRUE(run("EARLY", "LATE", 0).completed);
  ASSERT_TRUE(run("ONE", "LATE", 0).completed == false);
  EXPECT_EQ(ui.messages().back(),
            "The originating channel needs at least two time windows to be interpolated");

  // A previous run of the pair ONE -> LATE: its readings stay when the next run is refused.
  f.db.execute("UPDATE [Readings Data Table] SET InterpolatedFrom = 'ONE' WHERE "
               "InterpolatedFrom = 'EARLY'");
  ASSERT_FALSE(run("ONE", "LATE", 0).completed);
  EXPECT_EQ(count("InterpolatedFrom = 'ONE'"), 1);

  // A channel without windows.
  ASSERT_FALSE(run("NOWINDOWS", "LATE", 0).completed);
  EXPECT_EQ(ui.messages().back(),
            "The time windows have not been defined for the originating channel");
  ui.answer(Answer::No);
  ASSERT_FALSE(run("EARLY", "NOWINDOWS", 0).completed);
  EXPECT_EQ(ui.messages().back(), "No time windows have been defined for the target channel");
}

// An engine error part-way keeps the earlier results: deletion and new readings are one
// transaction.
TEST_F(InterpolationTest, AnEngineErrorKeepsTheEarlierResults) {
  add_channel(1, kOrigin);
  add_channel(2, kTarget);
  for (long long k = 1; k <= 4; ++k) {
    f.add_reading({k, "L1", 100.0 * k, "EARLY", decays(kOrigin)[0], std::vector<float>(12, 0.0f)});
  }
  ASSERT_TRUE(run("EARLY", "LATE", 0).completed);
  const std::vector<Stored> before = interpolated("LATE", "EARLY", 10);
  ASSERT_EQ(before.size(), 4u);
  f.db.execute("CREATE TRIGGER fail_third BEFORE INSERT ON [Readings Data Table] WHEN "
               "NEW.InterpolatedFrom IS NOT NULL AND NEW.Station = 300 BEGIN "
               "SELECT RAISE(ABORT, 'disk is full'); END");
  const InterpolationResult r = run("EARLY", "LATE", 1);
  EXPECT_FALSE(r.completed);
  ASSERT_FALSE(ui.messages().empty());
  EXPECT_EQ(ui.messages().back().rfind("An error occurred while interpolating the data: ", 0), 0u);
  const std::vector<Stored> after = interpolated("LATE", "EARLY", 10);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t k = 0; k < after.size(); ++k) {
    EXPECT_EQ(after[k].id, before[k].id);
    EXPECT_EQ(after[k].data.values, before[k].data.values);
  }
}

// Line and channel names go to the engine as values: a quote in a line name is stored intact.
TEST_F(InterpolationTest, NamesAreValues) {
  add_channel(1, kOrigin);
  add_channel(2, kTarget);
  f.add_reading({1, "L'1 \"x\"", 100.0, "EARLY", decays(kOrigin)[0], std::vector<float>(12, 0.0f)});
  ASSERT_TRUE(run("EARLY", "LATE", 0).completed);
  const std::vector<Stored> got = interpolated("LATE", "EARLY", 10);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(review::testing::padded_line("L'1 \"x\""), got[0].line);
  // A channel name with a quote has no windows to be found, and says so.
  EXPECT_FALSE(run("EAR'LY", "LATE", 0).completed);
  EXPECT_EQ(ui.messages().back(),
            "The time windows have not been defined for the originating channel");
}

TEST(InterpolationSettingsTest, FirstFailingCheckIsShown) {
  struct Case {
    InterpolationSettings settings;
    const char* message;  // nullptr: passes
  };
  const Case cases[] = {
      {{"", "B", 0, "1"}, "No originating data channel has been selected"},
      {{"A", " ", 0, "1"}, "No target data channel has been selected"},
      {{"A ", "a", 0, "1"}, "The originating and target time channels must be distinct"},
      {{"merged1", "B", 0, "1"}, "The origin channel cannot be a merged data channel"},
      {{"A", "Merged x", 0, "1"}, "The target channel cannot be a merged data channel"},
      {{"A", "B", -1, "1"}, "No interpolation method has been selected"},
      {{"A", "B", 1, "abc"}, nullptr},
  };
  for (const Case& c : cases) {
    ScriptedInteraction ui;
    const bool ok = validate_interpolation_settings(c.settings, ui);
    if (c.message == nullptr) {
      EXPECT_TRUE(ok);
      EXPECT_TRUE(ui.messages().empty());
    } else {
      EXPECT_FALSE(ok) << c.message;
      EXPECT_EQ(ui.messages(), std::vector<std::string>{c.message});
    }
  }
}

TEST(SignedLog, ContinuousAtOneAndInvertible) {
  for (double v : {-3e-2, -2e-6, -1e-6, -0.5e-6, 0.0, 0.5e-6, 1e-6, 1.000001e-6, 4e-3}) {
    EXPECT_NEAR(inverse_signed_log(signed_log(v)), v, 1e-12 * std::max(1.0, std::fabs(v) * 1e6))
        << v;
  }
  EXPECT_DOUBLE_EQ(signed_log(0.5e-6), 0.5);
  EXPECT_NEAR(signed_log(1.0000001e-6), 1.0, 1e-6);
  EXPECT_NEAR(signed_log(-1.0000001e-6), -1.0, 1e-6);
}

// veldar-cli interpolate, with the target's windows taken from another channel.
TEST_F(InterpolationTest, Cli) {
  add_channel(1, kOrigin);
  add_channel(2, kTarget);
  f.db.execute("INSERT INTO [Antenna Data Table] (ID, SurveyAntName, SurveyAntUnits) VALUES "
               "(3, 'BARE', 'V/A')");
  f.add_reading({1, "L1", 100.0, "EARLY", decays(kOrigin)[0], std::vector<float>(12, 0.0f)});
  const std::string path = f.db.path();
  f.db.close();
  using veldar::testing::quoted;
  using veldar::testing::run_cli;

  auto r = run_cli("interpolate " + quoted(path) + " --origin EARLY --target BARE --method log");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("No time windows have been defined for the target channel"),
            std::string::npos)
      << r.out;

  r = run_cli("interpolate " + quoted(path) +
              " --origin EARLY --target BARE --method linear --scale 2 --windows-from LATE");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Processing station :  100"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 interpolated readings of EARLY stored under BARE"), std::string::npos)
      << r.out;

  r = run_cli("interpolate " + quoted(path) + " --origin EARLY --target BARE --method cubic");
  EXPECT_EQ(r.status, 2) << r.out;

  f.db = db::Database::open(path);
  const std::vector<Stored> got = interpolated("BARE", "EARLY", 10);
  ASSERT_EQ(got.size(), 1u);
  const std::vector<float> origin_values = decays(kOrigin)[0];
  std::vector<double> y;
  for (float v : origin_values) y.push_back(transform(1, v));
  const ReferenceSpline spline(corrected(kOrigin), y);
  // BARE has LATE's windows now, and no delays of its own.
  Channel bare = kTarget;
  bare.antenna_delay = bare.tx_delay = bare.alias_delay = 0.0f;
  const std::vector<double> x = corrected(bare);
  for (std::size_t j = 0; j < x.size(); ++j) {
    expect_single(got[0].data.values[j], 2.0 * untransform(1, spline(x[j])),
                  "window " + std::to_string(j + 1));
  }
}

}  // namespace
}  // namespace veldar::processing
