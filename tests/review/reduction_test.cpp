#include "review/reduction.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "review/output_values.hpp"

namespace veldar::review {
namespace {

constexpr float B = kBlank;

struct Expected {
  int n;
  double min, max, mean, median, stddev, relerr;
};

void expect_summary(const RepeatSummary& s, const Expected& e, const std::string& label) {
  SCOPED_TRACE(label);
  EXPECT_EQ(s.n, e.n);
  const double got[] = {s.min, s.max, s.mean, s.median, s.stddev, s.relerr};
  const double want[] = {e.min, e.max, e.mean, e.median, e.stddev, e.relerr};
  const char* names[] = {"min", "max", "mean", "median", "stddev", "relerr"};
  for (int k = 0; k < 6; ++k) {
    // Single-precision inputs: compare to a relative 1e-6 (exact for blanks and zeros).
    EXPECT_NEAR(got[k], want[k], std::fabs(want[k]) * 1e-6) << names[k];
  }
}

const Expected kNothing{0, B, B, B, B, B, B};

// One column of values and flags, one value per reading.
struct ColumnCase {
  const char* label;
  std::vector<float> values;
  std::vector<float> flags;
  Expected general;  // reduce_window_statistics
  Expected panel;    // reduce_repeat_field with every reading "PASS"
};

const ColumnCase kColumnCases[] = {
    {"one repeat", {5.0f}, {0}, {1, 5, 5, 5, 5, 0, 0}, {1, 5, 5, 5, 5, 0, 0}},
    {"1.0 and 3.0", {1.0f, 3.0f}, {0, 0}, {2, 1, 3, 2, 2, 1, 50}, {2, 1, 3, 2, 2, 1, 50}},
    // The two floors of the relative deviation.
    {"mean 0", {-1.0f, 1.0f}, {0, 0}, {2, -1, 1, 0, 0, 1, 1e8}, {2, -1, 1, 0, 0, 1, 1e5}},
    {"absent value left out", {1.0f, B, 3.0f}, {0, 0, 0}, {2, 1, 3, 2, 2, 1, 50},
     {2, 1, 3, 2, 2, 1, 50}},
    // Present means above -1e30: -5e30 is missing, -1e29 is a value.
    {"presence threshold", {-5e30f, -1e29f}, {0, 0}, {1, -1e29, -1e29, -1e29, -1e29, 0, 0},
     {1, -1e29, -1e29, -1e29, -1e29, 0, 0}},
    {"switched-off window left out", {1.0f, 100.0f, 3.0f}, {0, 1, 0}, {2, 1, 3, 2, 2, 1, 50},
     {2, 1, 3, 2, 2, 1, 50}},
    {"any non-zero flag switches off", {1.0f, 100.0f, 3.0f}, {0, -2.5f, 0},
     {2, 1, 3, 2, 2, 1, 50}, {2, 1, 3, 2, 2, 1, 50}},
    {"nothing present", {B, B}, {0, 0}, kNothing, kNothing},
    {"everything switched off", {1.0f, 2.0f}, {1, 1}, kNothing, kNothing},
    {"no readings", {}, {}, kNothing, kNothing},
    {"odd median unsorted", {4.0f, 1.0f, 3.0f}, {0, 0, 0},
     {3, 1, 4, 8.0 / 3, 3, std::sqrt(14.0 / 9), 100 * std::sqrt(14.0 / 9) / (8.0 / 3)},
     {3, 1, 4, 8.0 / 3, 3, std::sqrt(14.0 / 9), 100 * std::sqrt(14.0 / 9) / (8.0 / 3)}},
    {"even median unsorted", {4.0f, 1.0f, 3.0f, 2.0f}, {0, 0, 0, 0},
     {4, 1, 4, 2.5, 2.5, std::sqrt(1.25), 100 * std::sqrt(1.25) / 2.5},
     {4, 1, 4, 2.5, 2.5, std::sqrt(1.25), 100 * std::sqrt(1.25) / 2.5}},
    // Equal values: in single precision the sums give a variance of -1.6e-10 here; it is
    // clamped to 0 rather than giving NaN.
    {"equal values", {0.0411f, 0.0411f, 0.0411f}, {0, 0, 0},
     {3, 0.0411f, 0.0411f, 0.0411f, 0.0411f, 0, 0}, {3, 0.0411f, 0.0411f, 0.0411f, 0.0411f, 0, 0}},
};

TEST(ReduceWindowStatistics, Cases) {
  ReductionWork work;
  for (const auto& c : kColumnCases) {
    const RepeatSummary s = reduce_window_statistics({c.values.data(), 1}, {c.flags.data(), 1},
                                                     c.values.size(), 0, 1, work);
    expect_summary(s, c.general, c.label);
  }
}

TEST(ReduceRepeatField, CasesWithEveryRepeatAccepted) {
  ReductionWork work;
  for (const auto& c : kColumnCases) {
    const std::vector<std::string> states(c.values.size(), "PASS");
    const RepeatSetView set{{c.values.data(), 1}, {c.flags.data(), 1}, 1, states};
    expect_summary(reduce_repeat_field(set, 0, work), c.panel, c.label);
  }
}

// Each reading of the matrix holds three columns; a reading missing or switched off in one
// column still takes part in the others.
TEST(ReduceWindowStatistics, ExclusionIsPerColumnOnly) {
  const std::vector<float> values = {1, B, 10,   //
                                     3, 7, 20,   //
                                     5, 9, 30};
  const std::vector<float> flags = {0, 0, 0,  //
                                    0, 0, 1,  //
                                    0, 0, 0};
  const ReadingMatrix v{values.data(), 3};
  const ReadingMatrix f{flags.data(), 3};
  expect_summary(reduce_window_statistics(v, f, 3, 0, 3), {3, 1, 5, 3, 3, std::sqrt(8.0 / 3),
                                                           100 * std::sqrt(8.0 / 3) / 3},
                 "column 0");
  expect_summary(reduce_window_statistics(v, f, 3, 1, 3), {2, 7, 9, 8, 8, 1, 12.5}, "column 1");
  expect_summary(reduce_window_statistics(v, f, 3, 2, 3), {2, 10, 30, 20, 20, 10, 50},
                 "column 2");
  // A sub-matrix starts at a later reading.
  expect_summary(reduce_window_statistics(v.from(1), f.from(1), 2, 0, 3),
                 {2, 3, 5, 4, 4, 1, 25}, "from reading 1");
  EXPECT_THROW(reduce_window_statistics(v, f, 3, 3, 3), std::out_of_range);
}

// Small and large sets are ordered by different means; both must give the order of a plain
// sort, ties and signed zeros included.
TEST(ReduceWindowStatistics, OrderFiguresMatchAPlainSort) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> level(-3, 3);  // few distinct values: many ties
  ReductionWork work;
  for (std::size_t count = 1; count <= 70; ++count) {
    std::vector<float> values(count);
    std::vector<float> flags(count, 0.0f);
    for (auto& v : values) {
      const int l = level(rng);
      v = l == 0 ? (rng() % 2 ? 0.0f : -0.0f) : static_cast<float>(l) * 0.25f;
    }
    std::vector<float> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const double median = count % 2 ? sorted[count / 2]
                                    : (static_cast<double>(sorted[count / 2 - 1]) +
                                       sorted[count / 2]) / 2;
    const RepeatSummary s =
        reduce_window_statistics({values.data(), 1}, {flags.data(), 1}, count, 0, 1, work);
    EXPECT_EQ(s.min, sorted.front()) << count;
    EXPECT_EQ(s.max, sorted.back()) << count;
    EXPECT_EQ(s.median, median) << count;
  }
}

// A merged channel's stored error words must not exclude values: the callers pass zero flags,
// which a stride of 0 provides without a matrix of zeros.
TEST(ReduceWindowStatistics, SharedZeroFlagRow) {
  const std::vector<float> values = {2, 0.3f, 4, 0.1f};  // value, error per reading
  const std::vector<float> zeros = {0, 0};
  const ReadingMatrix v{values.data(), 2};
  expect_summary(reduce_window_statistics(v, {zeros.data(), 0}, 2, 0, 2),
                 {2, 2, 4, 3, 3, 1, 100.0 / 3}, "zero flags");
  // With the error words taken as flags nothing would take part.
  expect_summary(reduce_window_statistics(v, {values.data() + 1, 2}, 2, 0, 2), kNothing,
                 "errors as flags");
}

TEST(ReduceRepeatField, OnlyPassAndUseStatesTakePart) {
  struct StateCase {
    const char* state;
    bool takes_part;
  };
  const StateCase cases[] = {{"PASS", true},  {"USEA", true},  {"USEB", true},
                             {"SKIP", false}, {"SKPA", false}, {"SKPB", false},
                             {"SKPF", false}, {"RAW ", false}, {"    ", false}};
  // Reading 0 always takes part (value 1); reading 1 (value 3) carries the state under test.
  const std::vector<float> values = {1, 3};
  const std::vector<float> flags = {0, 0};
  for (const auto& c : cases) {
    const std::vector<std::string> states = {"PASS", c.state};
    const RepeatSetView set{{values.data(), 1}, {flags.data(), 1}, 1, states};
    const RepeatSummary s = reduce_repeat_field(set, 0);
    EXPECT_EQ(s.n, c.takes_part ? 2 : 1) << c.state;
    EXPECT_EQ(s.max, c.takes_part ? 3.0 : 1.0) << c.state;
  }
  // A set whose repeats are all skipped gives blanks.
  const std::vector<std::string> skipped = {"SKIP", "SKPB"};
  const RepeatSetView set{{values.data(), 1}, {flags.data(), 1}, 1, skipped};
  expect_summary(reduce_repeat_field(set, 0), kNothing, "all skipped");
}

// More accepted repeats than the panel's 64 positions: every one takes part.
TEST(ReduceRepeatField, MoreThan64AcceptedRepeatsAllTakePart) {
  std::vector<float> values;
  for (int i = 100; i >= 1; --i) values.push_back(static_cast<float>(i));
  const std::vector<float> flags(values.size(), 0.0f);
  const std::vector<std::string> states(values.size(), "USEB");
  const RepeatSetView set{{values.data(), 1}, {flags.data(), 1}, 1, states};
  const RepeatSummary s = reduce_repeat_field(set, 0);
  EXPECT_EQ(s.n, 100);
  EXPECT_EQ(s.min, 1.0);
  EXPECT_EQ(s.max, 100.0);
  EXPECT_FLOAT_EQ(s.mean, 50.5f);
  EXPECT_FLOAT_EQ(s.median, 50.5f);
  EXPECT_NEAR(s.stddev, std::sqrt((100.0 * 100 - 1) / 12), 1e-3);  // population, 1..100
  // The general routine agrees on the same set.
  const RepeatSummary g = reduce_window_statistics({values.data(), 1}, {flags.data(), 1},
                                                   values.size(), 0, 1);
  EXPECT_EQ(g.n, 100);
  EXPECT_DOUBLE_EQ(g.median, 50.5);
  EXPECT_NEAR(g.stddev, s.stddev, 1e-3);
}

TEST(OutputValues, CodesOfEachChoice) {
  struct Row {
    const char* name;
    SummaryRow row;
    int merge;
    int output;
  };
  const Row rows[] = {{"Mean", SummaryRow::Mean, 1, 0},
                      {"Median", SummaryRow::Med, 2, 1},
                      {"Minimum", SummaryRow::Min, 3, 2},
                      {"Maximum", SummaryRow::Max, 4, 3}};
  // Figures 1..6 in summary-row order, so the chosen figure names its row.
  RepeatSummary s;
  s.n = 2;
  s.min = 1;
  s.max = 2;
  s.mean = 3;
  s.median = 4;
  s.stddev = 5;
  s.relerr = 6;
  for (const auto& r : rows) {
    const auto v = output_value_from_name(r.name);
    ASSERT_TRUE(v.has_value()) << r.name;
    EXPECT_EQ(output_value_codes(*v).summary_row, r.row) << r.name;
    EXPECT_EQ(output_value_from_merge_code(r.merge), v) << r.name;
    EXPECT_EQ(output_value_from_output_code(r.output), v) << r.name;
    EXPECT_EQ(chosen_figure(s, *v), static_cast<double>(static_cast<int>(r.row))) << r.name;
  }
  EXPECT_FALSE(output_value_from_name("RAW"));
  EXPECT_FALSE(output_value_from_merge_code(0));
  EXPECT_FALSE(output_value_from_output_code(4));
  EXPECT_EQ(output_value_list(),
            (std::array<std::string_view, 4>{"Mean", "Median", "Minimum", "Maximum"}));
  EXPECT_EQ(output_frame_value_list(),
            (std::array<std::string_view, 5>{"RAW", "Mean", "Median", "Minimum", "Maximum"}));
}

}  // namespace
}  // namespace veldar::review
