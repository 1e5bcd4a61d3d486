/*
 * Tests the number texts: format_general writes the shortest text that reads back to the same
 * float or double, format_fixed rounds to a set number of decimals, round_half_even rounds to a
 * whole number, and parse_number and parse_single accept whole numeric texts only. The round-trip
 * test ties the writer to both from_chars and parse_number, and the null checks require the blank
 * marker to survive a write and a read.
 */
#include "common/numbers.hpp"

#include "common/null_values.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace veldar {
namespace {

// Builds a float from raw IEEE-754 bits, to reach singles that no short decimal literal names.
float float_from_bits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// Either zero writes as "0", whole values up to 1234567 stay without an exponent, and 1e-05 and
// 1e+20 switch to exponent form.
TEST(FormatGeneral, SingleTexts) {
  const std::vector<std::pair<float, std::string>> cases = {
      {0.0f, "0"},
      {-0.0f, "0"},
      {1.0f, "1"},
      {0.1f, "0.1"},
      {-2.5f, "-2.5"},
      {100000.0f, "100000"},
      {1234567.0f, "1234567"},
      {0.0001f, "0.0001"},
      {1e-05f, "1e-05"},
      {1e+20f, "1e+20"},
      {kBlank, "-1e+32"},
      {1.0f / 3.0f, "0.33333334"},
      // Singles whose shortest reading-back text needs all nine significant digits.
      {float_from_bits(0x4120004c), "10.0000725"},
      {float_from_bits(0x447a0006), "1000.00037"},
      {float_from_bits(0x47c35007), "100000.055"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(format_general(value), text) << text;
}

TEST(FormatGeneral, DoubleTexts) {
  const std::vector<std::pair<double, std::string>> cases = {
      {-0.0, "0"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {1e-05, "1e-05"},
      {1e16, "1e+16"},
      {123456789012.5, "123456789012.5"},
      {-1e32, "-1e+32"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(format_general(value), text) << text;
}

// The general form must read back to the very same value: checked over singles spread across
// the whole finite range and random doubles.
TEST(FormatGeneral, ReadsBackToTheSameValue) {
  std::mt19937 rng(20040915);
  std::uniform_int_distribution<std::uint32_t> bits(0, 0x7f7fffff);
  for (int i = 0; i < 20000; ++i) {
    for (const float f : {float_from_bits(bits(rng)), -float_from_bits(bits(rng))}) {
      const std::string text = format_general(f);
      float back = 0;
      const auto r = std::from_chars(text.data(), text.data() + text.size(), back);
      // The whole text must be consumed, so a trailing character that from_chars would stop at
      // still fails.
      ASSERT_TRUE(r.ec == std::errc() && r.ptr == text.data() + text.size()) << text;
      ASSERT_EQ(back, f) << text;
      // And our own numeric test accepts it.
      ASSERT_TRUE(parse_number(text).has_value()) << text;
    }
  }
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-300, 300);
  for (int i = 0; i < 20000; ++i) {
    // ldexp scales a value in -10 to 10 by 2 to the power -300 to 300, so magnitudes reach about
    // 1e91 and fall to about 1e-90 and below.
    const double d = std::ldexp(mantissa(rng), exponent(rng));
    const std::string text = format_general(d);
    const auto back = parse_number(text);
    ASSERT_TRUE(back.has_value()) << text;
    ASSERT_EQ(*back, d) << text;
  }
}

TEST(FormatFixed, RoundsTheValueAsWrittenHalvesAwayFromZero) {
  struct Case {
    double value;
    bool single;
    int decimals;
    std::string text;
  };
  // Rounding follows the decimal text, not the binary value: the single 2.675 and the double 1.005
  // both round up. A result that rounds to zero drops its minus sign, and 99.95 carries into a new
  // digit as 100.0.
  const std::vector<Case> cases = {
      {50.0, true, 1, "50.0"},
      {0.25, true, 1, "0.3"},
      {-0.25, true, 1, "-0.3"},
      {2.675, true, 2, "2.68"},  // the single is 2.67499995...: rounded as it reads
      {2.675, false, 2, "2.68"},
      {1.005, false, 2, "1.01"},
      {0.05, true, 1, "0.1"},
      {-0.04, false, 1, "0.0"},  // no "-0.0"
      {-0.05, false, 1, "-0.1"},
      {99.95, false, 1, "100.0"},
      {9.9996, false, 3, "10.000"},
      {0.0005, false, 3, "0.001"},
      {0.00049, false, 3, "0.000"},
      {1e-05, true, 4, "0.0000"},
      {1.2345678e-7, false, 4, "0.0000"},
      {123.456, false, 0, "123"},
      {0.5, false, 0, "1"},
      {-1.5, false, 0, "-2"},
      {-0.0, false, 2, "0.00"},
      {1e20, true, 1, "100000000000000000000.0"},
      {12.5, true, 4, "12.5000"},
  };
  for (const auto& c : cases) {
    const std::string got = c.single ? format_fixed(static_cast<float>(c.value), c.decimals)
                                     : format_fixed(c.value, c.decimals);
    EXPECT_EQ(got, c.text) << c.value << (c.single ? "f" : "") << " with " << c.decimals;
  }
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  // Exact halves go to the even neighbour, and values one unit off a half round to the nearest
  // whole as usual. NaN gives 0, and out-of-range magnitudes clamp to the limits of long long.
  const std::vector<std::pair<double, long long>> cases = {
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {3.5, 4},
      {-0.5, 0},
      {-1.5, -2},
      {-2.5, -2},
      {3.7, 4},
      {-3.7, -4},
      {2.4999999999999996, 2},
      {2.5000000000000004, 3},
      {0.49999999999999994, 0},
      {1e15 + 0.5, 1000000000000000},
      {4503599627370497.0, 4503599627370497},  // 2^52 + 1, already whole
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {1e300, std::numeric_limits<long long>::max()},
      {-1e300, std::numeric_limits<long long>::min()},
  };
  for (const auto& [value, whole] : cases) EXPECT_EQ(round_half_even(value), whole) << value;
}

TEST(ParseNumber, AcceptsWholeNumericTextsOnly) {
  // Blanks and tabs around the number are allowed, D or d may stand for E, and a plus sign, a bare
  // leading or trailing dot and leading zeros are read. An exponent too small for a double gives
  // 0.
  const std::vector<std::pair<std::string, double>> good = {
      {"1", 1.0},       {" 1.5 ", 1.5},   {"\t-2e3\t", -2000.0}, {"+.5", 0.5},
      {"5.", 5.0},      {"1e+05", 1e5},   {"1D3", 1000.0},       {"1.0d-2", 0.01},
      {"-1E32", -1e32}, {"007", 7.0},     {"1e-999", 0.0},       {"0e999999999999999999999", 0.0},
  };
  for (const auto& [text, value] : good) {
    const auto got = parse_number(text);
    ASSERT_TRUE(got.has_value()) << "[" << text << "]";
    EXPECT_EQ(*got, value) << "[" << text << "]";
  }
  // Refused: empty or sign-only texts, dangling exponents, thousands separators, hex, inf and nan,
  // inner blanks, stray characters, a fractional exponent, and 1e999, which is too large for a
  // double.
  const std::vector<std::string> bad = {
      "",    " ",     "-",      ".",    "1e",   "1e+",  "1,000", "0x10", "inf",    "nan",
      "1 2", "12a",   "a12",    "--1",  "1..2", "1e5.5", "1e999", "$5",  "1e99999999999999999999",
      "1-",  "+-1",   "12V",
  };
  for (const auto& text : bad) EXPECT_FALSE(parse_number(text).has_value()) << "[" << text << "]";
}

// Exponents anywhere in the range of the exponent's own arithmetic: the decimal magnitude decides
// between beyond a double (refused) and below its smallest value (zero of the value's sign), also
// where magnitude plus exponent would not fit a whole number.
TEST(ParseNumber, ExponentsAtTheLimitsOfWholeNumbers) {
  // Each reads as zero with the mantissa's sign, even where the exponent overflows a 64-bit
  // integer, or would overflow once the mantissa's decimal places are added.
  const std::vector<std::pair<std::string, double>> zero = {
      {"1e-999999999999", 0.0},
      {"-1e-999999999999", -0.0},
      {"3e-9223372036854775807", 0.0},
      {"0.001e-9223372036854775807", 0.0},
      {"0.001e-9223372036854775808", 0.0},
      {"1e-99999999999999999999999", 0.0},
      {"0e9223372036854775807", 0.0},
      {"2.4703282292062327e-324", 0.0},  // just below half the smallest subnormal
  };
  for (const auto& [text, value] : zero) {
    const auto got = parse_number(text);
    ASSERT_TRUE(got.has_value()) << text;
    EXPECT_EQ(*got, value) << text;
    // EXPECT_EQ counts -0.0 equal to 0.0, so the sign is checked separately.
    EXPECT_EQ(std::signbit(*got), std::signbit(value)) << text;
  }
  // Close to the limits the value is still read, subnormals included.
  EXPECT_EQ(parse_number("2.4703282292062328e-324"), std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(parse_number("0.0001e312"), 1e308);
  EXPECT_EQ(parse_number("100000e-328"), 1e-323);
  // A non-zero mantissa with an exponent near or past the 64-bit limit is refused, as is
  // 1.7976931348623159e308, which is beyond the largest double.
  const std::vector<std::string> beyond = {
      "3e9223372036854775807",     "-3e9223372036854775807", "100e9223372036854775806",
      "1e9223372036854775808",     "1.7976931348623159e308", "0.01e9223372036854775807",
      "12345e9223372036854775803",
  };
  for (const auto& text : beyond) {
    EXPECT_FALSE(parse_number(text).has_value()) << text;
    EXPECT_FALSE(parse_single(text).has_value()) << text;
  }
}

TEST(NullValues, PresenceAndThresholdMarkers) {
  // The cases put the boundary between -1e30, absent like kBlank, and -9.9e29, present; kBlank
  // widened to double is absent too.
  EXPECT_FALSE(is_present(kBlank));
  EXPECT_FALSE(is_present(static_cast<double>(kBlank)));
  EXPECT_FALSE(is_present(-1e30f));
  EXPECT_TRUE(is_present(-9.9e29f));
  EXPECT_TRUE(is_present(0.0f));
  // The blank written out and read back is still the blank.
  EXPECT_FALSE(is_present(*parse_number(format_general(kBlank))));
  // Zero and -99998 count as set thresholds; kThresholdNull does not.
  EXPECT_FALSE(is_threshold_set(kThresholdNull));
  EXPECT_TRUE(is_threshold_set(0.0f));
  EXPECT_TRUE(is_threshold_set(-99998.0f));
}

}  // namespace
}  // namespace veldar

namespace veldar {
namespace {

TEST(ParseSingle, RangeOfASingle) {
  // The shortest text of the largest single reads back exactly, and 1e-50 underflows to 0. But
  // 3.41e38 and 1e39 exceed a single and are refused, though a double could hold them.
  EXPECT_EQ(parse_single("3.4028235e+38"), std::numeric_limits<float>::max());  // shortest text
  EXPECT_EQ(parse_single("-3.4028235e+38"), -std::numeric_limits<float>::max());
  EXPECT_EQ(parse_single("1e-50"), 0.0f);
  EXPECT_EQ(parse_single(" 2.5 "), 2.5f);
  EXPECT_FALSE(parse_single("3.41e38"));
  EXPECT_FALSE(parse_single("1e39"));
  EXPECT_FALSE(parse_single("x"));
}

}  // namespace
}  // namespace veldar
