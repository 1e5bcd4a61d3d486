// IBMTOSINGLE, SINGLETOIBM, SINGLETOIBM_OLD, called through dlopen/dlsym.
//
// Where the library defines its own rule (exponent 0 or 127 read as integers, zero and
// unnormalised fractions, the 16777215 bound, overflow and underflow) the expected values come
// from its tables and rules. For ordinary normalised words in the REAL range the independent
// reference is libsegyio's segy_to_native / segy_from_native.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "zebutil/zeb_loader.hpp"

#if __has_include(<segyio/segy.h>)
#include <segyio/segy.h>
// The segyio comparison tests below are compiled only when this macro is set, so a build without
// the segyio header still runs every table- and rule-based test.
#define ZEB_HAVE_SEGYIO 1
#endif

namespace {

using ConvertIn = void (*)(const int*, const void*, float*);
using ConvertOut = void (*)(const int*, const float*, void*);

using Word = std::array<std::uint8_t, 4>;  // bytes in storage order

// Each call looks the routine up again by its exported name through zebtest::routine, and every
// test checks the pointer for null before calling it.
ConvertIn ibm_to_single() { return zebtest::routine<ConvertIn>("IBMTOSINGLE"); }
ConvertOut single_to_ibm() { return zebtest::routine<ConvertOut>("SINGLETOIBM"); }
ConvertOut single_to_ibm_old() { return zebtest::routine<ConvertOut>("SINGLETOIBM_OLD"); }

// Tests compare bit patterns rather than float values, so +0 and -0 count as different results
// (0x00000000 vs 0x80000000) even though they compare equal as floats.
std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }
float from_bits(std::uint32_t b) { return std::bit_cast<float>(b); }

// Converts one word with a count of 1. The output starts at -12345 so that a routine that writes
// nothing produces a mismatch instead of passing by accident.
float convert_word(ConvertIn fn, const Word& w) {
  const int n = 1;
  float out = -12345.0f;
  fn(&n, w.data(), &out);
  return out;
}

// The four bytes are preset to 0xAA so that any byte the routine does not write shows up in the
// comparison.
Word convert_value(ConvertOut fn, float x) {
  const int n = 1;
  Word w{0xAA, 0xAA, 0xAA, 0xAA};
  fn(&n, &x, w.data());
  return w;
}

// Big-endian storage of a 32-bit word (b1 = most significant byte).
Word word_of(std::uint32_t v) {
  // For example, 0x41100000 becomes {0x41, 0x10, 0x00, 0x00}, the storage order the IBM routines
  // read and write.
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// ---- IBM to IEEE: the library's own table ----------------------------------------------

struct IbmCase {
  // The four bytes in storage order, with sign and exponent in the first byte and the 24-bit
  // fraction F in the other three.
  Word word;
  float expected;
  const char* source;
};

// Exponent bytes 0 and 127 are read as integers, and the sign then gives F - 16777216. For FF FF
// FF FF, F = 16777215, so the result is 16777215 - 16777216 = -1. The subnormal rows check
// round-to-nearest with ties to even.
const IbmCase kIbmCases[] = {
    {{0x41, 0x10, 0x00, 0x00}, 1.0f, "41 10 00 00 is 1.0"},
    {{0xC1, 0x10, 0x00, 0x00}, -1.0f, "C1 10 00 00 is -1.0"},
    {{0x40, 0x80, 0x00, 0x00}, 0.5f, "40 80 00 00 is 0.5"},
    {{0x00, 0x00, 0x00, 0x01}, 1.0f, "E = 0 read as an integer"},
    {{0xFF, 0xFF, 0xFF, 0xFF}, -1.0f, "E = 127, sign set: F - 16777216"},
    {{0x80, 0x00, 0x00, 0x00}, -16777216.0f, "80 00 00 00"},
    {{0x41, 0x00, 0x00, 0x00}, 0.0f, "F = 0 gives 0.0"},
    {{0xC1, 0x00, 0x00, 0x00}, 0.0f, "F = 0 gives positive zero, sign ignored"},
    {{0x00, 0x00, 0x00, 0x00}, 0.0f, "E = 0, F = 0: integer 0"},
    {{0x00, 0xFF, 0xFF, 0xFF}, 16777215.0f, "E = 0 largest integer"},
    {{0x7F, 0xFF, 0xFF, 0xFF}, 16777215.0f, "E = 127, sign clear: F"},
    {{0x7F, 0x00, 0x00, 0x00}, 0.0f, "E = 127, F = 0: integer 0"},
    {{0xFF, 0x00, 0x00, 0x00}, -16777216.0f, "E = 127, sign set, F = 0"},
    {{0x80, 0x00, 0x00, 0x05}, -16777211.0f, "E = 0, sign set: F - 16777216"},
    {{0x41, 0x01, 0x00, 0x00}, 0.0625f, "unnormalised: 0x010000 * 16^-5"},
    {{0x41, 0x00, 0x00, 0x01}, 0x1p-20f, "unnormalised: 1 * 16^-5"},
    {{0x46, 0x00, 0x00, 0x07}, 7.0f, "unnormalised: 7 * 16^0"},
    {{0x42, 0x64, 0x00, 0x00}, 100.0f, "0x640000 * 16^-4"},
    {{0xC2, 0x76, 0xA0, 0x00}, -118.625f, "IBM System/360 manual example -118.625"},
    {{0x60, 0xFF, 0xFF, 0xFF}, 0x1.fffffep127f, "(2^24 - 1) * 16^26 is FLT_MAX"},
    {{0x61, 0x10, 0x00, 0x00},
     std::numeric_limits<float>::infinity(),
     "overflow: 0x100000 * 16^27 = 2^128 becomes infinity"},
    {{0xE1, 0x10, 0x00, 0x00}, -std::numeric_limits<float>::infinity(), "overflow, negative"},
    {{0x7E, 0xFF, 0xFF, 0xFF}, std::numeric_limits<float>::infinity(), "largest IBM float"},
    {{0x21, 0x40, 0x00, 0x00}, 0x1p-126f, "2^22 * 16^-37 = 2^-126, smallest normal"},
    {{0x21, 0x7F, 0xFF, 0xFF}, 0x1.fffffcp-126f, "(2^23 - 1) * 2^-148, exact"},
    {{0x21, 0x20, 0x00, 0x00}, 0x1p-127f, "underflow to a subnormal, exact"},
    {{0x1B, 0x80, 0x00, 0x00}, 0x1p-149f, "2^23 * 16^-43 = 2^-149, smallest subnormal"},
    {{0x1B, 0x60, 0x00, 0x00}, 0x1p-149f, "0.75 * 2^-149 rounds to nearest: 2^-149"},
    {{0x1B, 0xC0, 0x00, 0x00}, 0x1p-148f, "1.5 * 2^-149: tie, to even: 2^-148"},
    {{0x1B, 0x40, 0x00, 0x00}, 0.0f, "2^-150: tie, to even: +0"},
    {{0x9B, 0x40, 0x00, 0x00}, -0.0f, "-2^-150: tie, to even: -0"},
    {{0x1B, 0x10, 0x00, 0x00}, 0.0f, "2^-152: below half the smallest subnormal: +0"},
    {{0x01, 0x10, 0x00, 0x00}, 0.0f, "complete underflow: +0"},
    {{0x81, 0x10, 0x00, 0x00}, -0.0f, "complete underflow, sign set: -0"},
};

}  // namespace

// The same table is run against the plain symbol and against the name zebtest::decorated builds
// from it with 3, and both must give identical bits.
TEST(IbmToSingle, SpecificationTable) {
  ConvertIn plain = ibm_to_single();
  ConvertIn decorated = zebtest::routine<ConvertIn>(zebtest::decorated("IBMTOSINGLE", 3));
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(decorated, nullptr);
  for (const IbmCase& c : kIbmCases) {
    EXPECT_EQ(bits(convert_word(plain, c.word)), bits(c.expected)) << c.source;
    EXPECT_EQ(bits(convert_word(decorated, c.word)), bits(c.expected)) << c.source;
  }
}

// Covers exponents 0 and 127 with the sign both clear and set, converting all words in a single
// call.
TEST(IbmToSingle, ExponentZeroAndOneTwentySevenAreIntegersOverTheWholeFraction) {
  ConvertIn fn = ibm_to_single();
  ASSERT_NE(fn, nullptr);
  std::vector<std::uint8_t> words;
  std::vector<float> expected;
  for (std::uint32_t head : {0x00u, 0x7Fu, 0x80u, 0xFFu}) {
    // A stride of 4099 gives fractions 0 .. 16777207, which is 4093 per head byte, spread over the
    // whole 24-bit range.
    for (std::uint32_t f = 0; f < (1u << 24); f += 4099) {
      const Word w = word_of((head << 24) | f);
      words.insert(words.end(), w.begin(), w.end());
      const std::int32_t fr = static_cast<std::int32_t>(f);
      // The int32 result lies in -16777216 .. 16777215. Every value of that size is exact in a
      // float, so the expected value carries no rounding.
      expected.push_back(static_cast<float>((head & 0x80) ? fr - 16777216 : fr));
    }
  }
  std::vector<float> out(expected.size());
  const int n = static_cast<int>(expected.size());
  fn(&n, words.data(), out.data());
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(bits(out[i]), bits(expected[i])) << i;
}

TEST(IbmToSingle, EveryExponentAgainstTheExactRule) {
  // All 256 sign/exponent bytes with a spread of fractions, in one call (the vector kernel and
  // its tail), against F * 16^(E-70) rounded once from a double (exact for every IBM value).
  ConvertIn fn = ibm_to_single();
  ASSERT_NE(fn, nullptr);
  std::mt19937 rng(9301);
  std::vector<std::uint8_t> words;
  std::vector<float> expected;
  for (std::uint32_t head = 0; head < 256; ++head) {
    // Each head byte gets 257 words, so the single call converts 65792 words.
    for (int j = 0; j < 257; ++j) {
      std::uint32_t f = rng() & 0xffffff;
      // About one word in 17 has F shifted right by 0 to 23 bits, giving leading hex digits of 0.
      // For j == 0 that shift is then overridden, so every head byte also gets F = 0.
      if (j % 17 == 0) f >>= (rng() % 24);  // unnormalised fractions
      if (j == 0) f = 0;
      const std::uint32_t w = (head << 24) | f;
      const Word bytes = word_of(w);
      words.insert(words.end(), bytes.begin(), bytes.end());
      const int e = static_cast<int>(head & 0x7f);
      const bool negative = (head & 0x80) != 0;
      float x;
      // Same integer rule as the previous test, applied regardless of the fraction.
      if (e == 0 || e == 127) {
        x = static_cast<float>(negative ? static_cast<std::int32_t>(f) - 16777216
                                        : static_cast<std::int32_t>(f));
      } else if (f == 0) {
        x = 0.0f;
      } else {
        // F * 16^(E-70) = F * 2^(4(E-70)). The double holds this exactly, since F has 24 bits and
        // the exponent stays within -276 .. 224. The cast then rounds once, overflowing to
        // infinity or going subnormal. Example: E = 65 and F = 2^20 give 2^20 * 2^-20 = 1.0.
        x = static_cast<float>(std::ldexp(static_cast<double>(f), 4 * (e - 70)));
        // The sign is applied after rounding. Because rounding to nearest is symmetric this gives
        // the same magnitude, and a word that underflows with the sign set yields -0.0f as the
        // table expects.
        if (negative) x = -x;
      }
      expected.push_back(x);
    }
  }
  std::vector<float> out(expected.size());
  const int n = static_cast<int>(expected.size());
  fn(&n, words.data(), out.data());
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_EQ(bits(out[i]), bits(expected[i]))
        << "word " << std::hex << int{words[4 * i]} << " " << int{words[4 * i + 1]} << " "
        << int{words[4 * i + 2]} << " " << int{words[4 * i + 3]};
  }
}

TEST(IbmToSingle, InPlaceConversionAndCountsBelowOne) {
  ConvertIn fn = ibm_to_single();
  ASSERT_NE(fn, nullptr);
  // IN and OUT the same array, longer than the internal block, with an odd tail.
  std::vector<std::uint32_t> storage(5003);
  std::vector<float> expected(storage.size());
  for (std::size_t i = 0; i < storage.size(); ++i) {
    const float x = static_cast<float>(i) - 2500.0f;
    const Word w = convert_value(single_to_ibm(), x);
    std::memcpy(&storage[i], w.data(), 4);
    expected[i] = x;
  }
  const int n = static_cast<int>(storage.size());
  // The input and output are the same buffer, so each word is overwritten by its own float.
  fn(&n, storage.data(), reinterpret_cast<float*>(storage.data()));
  for (std::size_t i = 0; i < storage.size(); ++i) {
    ASSERT_EQ(std::bit_cast<float>(storage[i]), expected[i]) << i;
  }

  // Counts of 0, -1 and INT_MIN must leave the output untouched. INT_MIN is written as -2147483647
  // - 1 because the literal 2147483648 does not fit in an int.
  for (int count : {0, -1, -2147483647 - 1}) {
    const Word w{0x41, 0x10, 0x00, 0x00};
    float out = 7.0f;
    fn(&count, w.data(), &out);
    EXPECT_EQ(out, 7.0f) << "N = " << count << " converts nothing";
  }
}

#ifdef ZEB_HAVE_SEGYIO
// Exponents 34 .. 96 with a leading hex digit of at least 1 keep results normal. The smallest is
// 2^20 * 16^-36 = 2^-124 and the largest is below 2^24 * 16^26 = 2^128.
TEST(IbmToSingle, AgreesWithSegyioOnRandomNormalisedWordsInRange) {
  // Normalised (first hex digit of F not 0), E = 34 .. 96: the results are normal REALs, where
  // IBM to IEEE is exact and segyio's conversion is the independent reference.
  ConvertIn fn = ibm_to_single();
  ASSERT_NE(fn, nullptr);
  constexpr std::size_t kWords = 4'000'000;
  std::mt19937_64 rng(20240607);
  std::uniform_int_distribution<std::uint32_t> exponent(34, 96);
  std::uniform_int_distribution<std::uint32_t> fraction(0x100000, 0xFFFFFF);
  std::vector<std::uint8_t> words(4 * kWords);
  for (std::size_t i = 0; i < kWords; ++i) {
    const std::uint32_t w =
        static_cast<std::uint32_t>(rng() & 1) << 31 | exponent(rng) << 24 | fraction(rng);
    const Word b = word_of(w);
    std::memcpy(&words[4 * i], b.data(), 4);
  }
  std::vector<float> ours(kWords);
  const int n = static_cast<int>(kWords);
  fn(&n, words.data(), ours.data());

  // segy_to_native converts in place, so it works on a copy and words stays intact for the failure
  // messages.
  std::vector<std::uint8_t> theirs = words;
  ASSERT_EQ(segy_to_native(SEGY_IBM_FLOAT_4_BYTE, static_cast<long long>(kWords), theirs.data()),
            SEGY_OK);
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < kWords; ++i) {
    float t;
    std::memcpy(&t, &theirs[4 * i], 4);
    // Only the first five mismatches are reported, but every mismatch is counted.
    if (bits(t) != bits(ours[i]) && ++mismatches <= 5) {
      ADD_FAILURE() << "word " << std::hex << int{words[4 * i]} << int{words[4 * i + 1]}
                    << int{words[4 * i + 2]} << int{words[4 * i + 3]} << ": ours " << ours[i]
                    << ", segyio " << t;
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(SingleToIbm, AgreesWithSegyioOnValuesIbmHoldsExactly) {
  // REALs whose 3 lowest significand bits are 0 fit a 24-bit hexadecimal fraction whatever the
  // alignment, so no truncation rule is involved and segyio's conversion is the reference.
  ConvertOut fn = single_to_ibm();
  ConvertOut old_fn = single_to_ibm_old();
  ASSERT_NE(fn, nullptr);
  ASSERT_NE(old_fn, nullptr);
  constexpr std::size_t kValues = 1'000'000;
  std::mt19937 rng(77);
  std::uniform_int_distribution<std::uint32_t> biased(1, 254);
  std::vector<float> values(kValues);
  for (float& v : values) {
    // Biased exponents 1 .. 254 exclude zero, subnormals, infinities and NaN. Clearing the three
    // low significand bits leaves at most 21 significant bits, which fit a 24-bit hex fraction
    // after any alignment shift of 0 to 3 bits.
    const std::uint32_t b = (rng() & 0x80000000u) | biased(rng) << 23 | (rng() & 0x7FFFF8u);
    v = from_bits(b);
  }
  std::vector<std::uint8_t> ours(4 * kValues);
  std::vector<std::uint8_t> ours_old(4 * kValues);
  const int n = static_cast<int>(kValues);
  fn(&n, values.data(), ours.data());
  old_fn(&n, values.data(), ours_old.data());
  std::vector<float> theirs = values;
  ASSERT_EQ(segy_from_native(SEGY_IBM_FLOAT_4_BYTE, static_cast<long long>(kValues), theirs.data()),
            SEGY_OK);
  // segy_from_native wrote IBM bytes over the float copy in place, so comparing bytes checks both
  // conversions word for word.
  ASSERT_EQ(std::memcmp(ours.data(), theirs.data(), ours.size()), 0);
  // Cleared low bits rule out the all-ones fraction on which the two conversions differ, so the
  // old routine must match too.
  ASSERT_EQ(std::memcmp(ours_old.data(), theirs.data(), ours.size()), 0);

  // And back: IBMTOSINGLE restores every one of them exactly.
  std::vector<float> back(kValues);
  ibm_to_single()(&n, ours.data(), back.data());
  ASSERT_EQ(std::memcmp(back.data(), values.data(), 4 * kValues), 0);
}
#endif

// ---- IEEE to IBM: the library's rules ------------------------------------------------

struct ToIbmCase {
  float value;
  Word expected;      // SINGLETOIBM
  Word expected_old;  // SINGLETOIBM_OLD
  const char* source;
};

// In the 16777215 rows the routines differ. For 0x1.fffffep-1, SINGLETOIBM gives exponent byte
// 0x41 with fraction 0x0FFFFF, while SINGLETOIBM_OLD gives 0x40 with 0xFFFFFF. The last two rows
// show infinity and a subnormal still producing ordinary-looking words.
const ToIbmCase kToIbmCases[] = {
    {1.0f, {0x41, 0x10, 0, 0}, {0x41, 0x10, 0, 0}, "1.0"},
    {2.0f, {0x41, 0x20, 0, 0}, {0x41, 0x20, 0, 0}, "2.0"},
    {0.5f, {0x40, 0x80, 0, 0}, {0x40, 0x80, 0, 0}, "0.5"},
    {-0.0f, {0, 0, 0, 0}, {0, 0, 0, 0}, "-0.0 gives four zero bytes"},
    {0.0f, {0, 0, 0, 0}, {0, 0, 0, 0}, "0"},
    {-1.0f, {0xC1, 0x10, 0, 0}, {0xC1, 0x10, 0, 0}, "sign bit"},
    {-118.625f, {0xC2, 0x76, 0xA0, 0}, {0xC2, 0x76, 0xA0, 0}, "IBM System/360 manual example"},
    {0x1.fffffep-1f,
     {0x41, 0x0F, 0xFF, 0xFF},
     {0x40, 0xFF, 0xFF, 0xFF},
     "largest REAL below 1.0, the 16777215 case"},
    {-0x1.fffffep-1f,
     {0xC1, 0x0F, 0xFF, 0xFF},
     {0xC0, 0xFF, 0xFF, 0xFF},
     "the 16777215 case, negative"},
    {0x1.fffffep-5f,
     {0x40, 0x0F, 0xFF, 0xFF},
     {0x3F, 0xFF, 0xFF, 0xFF},
     "the 16777215 case four binary exponents lower"},
    {0x1.fffffep0f,
     {0x41, 0x1F, 0xFF, 0xFF},
     {0x41, 0x1F, 0xFF, 0xFF},
     "k = 0: 1.fffffe truncates to 1F FF FF"},
    {0x1.000002p0f,
     {0x41, 0x10, 0x00, 0x00},
     {0x41, 0x10, 0x00, 0x00},
     "k = 0: the last significand bits are truncated"},
    {0x1.fffffep127f,
     {0x61, 0x0F, 0xFF, 0xFF},
     {0x60, 0xFF, 0xFF, 0xFF},
     "FLT_MAX is a 16777215 case too (e = 127, k = 1, all fraction bits set)"},
    {0x1p-126f, {0x21, 0x40, 0x00, 0x00}, {0x21, 0x40, 0x00, 0x00}, "smallest normal"},
    {std::numeric_limits<float>::infinity(),
     {0x61, 0x10, 0, 0},
     {0x61, 0x10, 0, 0},
     "infinity: biased exponent 255 passes through the steps as 2^128"},
    {from_bits(0x00000001),
     {0x21, 0x20, 0x00, 0x00},
     {0x21, 0x20, 0x00, 0x00},
     "subnormal: biased exponent 0 passes through the steps as 1.f * 2^-127"},
};

// Checks both routines under their plain and decorated names against the expected and expected_old
// columns.
TEST(SingleToIbm, SpecificationTable) {
  ConvertOut plain = single_to_ibm();
  ConvertOut plain_old = single_to_ibm_old();
  ConvertOut decorated = zebtest::routine<ConvertOut>(zebtest::decorated("SINGLETOIBM", 3));
  ConvertOut decorated_old = zebtest::routine<ConvertOut>(zebtest::decorated("SINGLETOIBM_OLD", 3));
  ASSERT_TRUE(plain && plain_old && decorated && decorated_old);
  for (const ToIbmCase& c : kToIbmCases) {
    EXPECT_EQ(convert_value(plain, c.value), c.expected) << c.source;
    EXPECT_EQ(convert_value(decorated, c.value), c.expected) << c.source;
    EXPECT_EQ(convert_value(plain_old, c.value), c.expected_old) << c.source;
    EXPECT_EQ(convert_value(decorated_old, c.value), c.expected_old) << c.source;
  }
}

// Uses random normal finite values. The round trip must never grow in magnitude, must lose at most
// x * 2^-20, and must keep the sign.
TEST(SingleToIbm, TruncatesTowardZeroWithinTwoToTheMinusTwenty) {
  ConvertOut fn = single_to_ibm();
  ConvertIn back_fn = ibm_to_single();
  ASSERT_TRUE(fn && back_fn);
  std::mt19937 rng(5);
  std::uniform_int_distribution<std::uint32_t> biased(1, 254);
  constexpr int kValues = 200'000;
  std::vector<float> values(kValues);
  for (float& v : values)
    v = from_bits((rng() & 0x80000000u) | biased(rng) << 23 | (rng() & 0x7FFFFFu));
  std::vector<std::uint32_t> words(kValues);
  std::vector<float> back(kValues);
  // The uint32_t vector is only storage for the IBM bytes, which IBMTOSINGLE then reads back in
  // the same byte order.
  fn(&kValues, values.data(), words.data());
  back_fn(&kValues, words.data(), back.data());
  for (int i = 0; i < kValues; ++i) {
    const double x = std::fabs(static_cast<double>(values[i]));
    const double y = std::fabs(static_cast<double>(back[i]));
    ASSERT_LE(y, x) << values[i];
    ASSERT_LE(x - y, x * 0x1p-20) << values[i];
    ASSERT_EQ(std::signbit(back[i]), std::signbit(values[i])) << values[i];
  }
}

TEST(SingleToIbm, OldConversionDiffersOnlyInTheSixteenMillionCase) {
  // Over random bit patterns (subnormals, infinities and NaNs included) the two conversions agree
  // except where the significand after alignment is 16777215 (k = 1, all fraction bits set).
  ConvertOut fn = single_to_ibm();
  ConvertOut old_fn = single_to_ibm_old();
  ASSERT_TRUE(fn && old_fn);
  constexpr int kValues = 2'000'000;
  std::mt19937 rng(11);
  std::vector<float> values(kValues);
  for (int i = 0; i < kValues; ++i) {
    std::uint32_t b = rng();
    // Forcing an all-ones fraction into every 64th pattern gives about 31250 candidates. Roughly
    // one exponent in four satisfies the case, which gives around 7800 special values, well above
    // the threshold checked at the end.
    if (i % 64 == 0) b |= 0x007FFFFFu;  // plenty of all-ones fractions
    values[i] = from_bits(b);
  }
  std::vector<std::uint8_t> a(4 * kValues);
  std::vector<std::uint8_t> b(4 * kValues);
  fn(&kValues, values.data(), a.data());
  old_fn(&kValues, values.data(), b.data());
  int special = 0;
  for (int i = 0; i < kValues; ++i) {
    const std::uint32_t v = bits(values[i]);
    const int e = static_cast<int>((v >> 23) & 0xff) - 127;
    const bool zero = (v & 0x7fffffffu) == 0;
    // With e unbiased, ((-e) & 3) == 1 selects e = -1, -5, ... and also e = 127, since -127 & 3 is
    // 1. Together with an all-ones fraction, these are exactly the table's 16777215 rows.
    const bool case_16777215 = !zero && ((-e) & 3) == 1 && (v & 0x7FFFFFu) == 0x7FFFFFu;
    const bool same = std::memcmp(&a[4 * i], &b[4 * i], 4) == 0;
    if (case_16777215) {
      ++special;
      ASSERT_FALSE(same) << std::hex << v;
      // In this case the new exponent byte is one higher and its first fraction byte is 0x0F where
      // the old one is 0xFF, matching the table rows.
      ASSERT_EQ(a[4 * i] & 0x7f, (b[4 * i] & 0x7f) + 1) << std::hex << v;
      ASSERT_EQ(a[4 * i + 1], 0x0F) << std::hex << v;
      ASSERT_EQ(b[4 * i + 1], 0xFF) << std::hex << v;
    } else {
      ASSERT_TRUE(same) << std::hex << v;
    }
  }
  EXPECT_GT(special, 1000);
}

TEST(SingleToIbm, InPlaceAndCountsBelowOne) {
  ConvertOut fn = single_to_ibm();
  ASSERT_NE(fn, nullptr);
  float values[3] = {1.0f, 2.0f, 0.5f};
  const int n = 3;
  // Converting in place overwrites the three floats with their IBM bytes.
  fn(&n, values, values);
  const std::uint8_t expected[12] = {0x41, 0x10, 0, 0, 0x41, 0x20, 0, 0, 0x40, 0x80, 0, 0};
  EXPECT_EQ(std::memcmp(values, expected, 12), 0);

  const int zero = 0;
  const float x = 1.0f;
  Word w{1, 2, 3, 4};
  // A count of zero must leave all four preset bytes in place for both routines.
  fn(&zero, &x, w.data());
  single_to_ibm_old()(&zero, &x, w.data());
  EXPECT_EQ(w, (Word{1, 2, 3, 4}));
}
