// The bulk IBM-to-IEEE kernels behind IBMTOSINGLE and READ_SEGY_TRACES, every instruction-set
// variant this processor offers (the library itself only ever uses the best one), against the
// scalar rule of the library and the sequential range rule. The kernels are internal to the
// library, so their source is compiled into this test directly.
#include "../../src/zebutil/ibm_kernels.cpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using zebutil::IbmWordOrder;
using zebutil::SimdLevel;

std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }

struct Level {
  SimdLevel level;
  const char* name;
};
constexpr Level kLevels[] = {{SimdLevel::scalar, "scalar"},
                             {SimdLevel::sse2, "SSE2"},
                             {SimdLevel::avx2, "AVX2"},
                             {SimdLevel::avx512, "AVX-512"}};

// Restores the library's own choice when a test ends.
struct BestLevelAfterwards {
  ~BestLevelAfterwards() {
    for (SimdLevel l : {SimdLevel::avx512, SimdLevel::avx2, SimdLevel::sse2}) {
      if (zebutil::select_simd_level(l)) return;
    }
  }
};

// Words that exercise every lane path: ordinary, integer readings (E = 0, 127), zero fractions,
// underflow (subnormal, +-0) and overflow.
std::uint32_t random_word(std::mt19937& rng) {
  const std::uint32_t r = rng();
  switch (rng() % 10) {
    case 0:
      return (r & 0x80FFFFFFu) | (rng() % 2 ? 0u : 0x7F000000u);  // E = 0 or 127
    case 1:
      return r & 0xFF000000u;  // F = 0
    case 2:
      return (r & 0x80FFFFFFu) | ((rng() % 34) << 24);  // underflow region
    case 3:
      return (r & 0x80FFFFFFu) | ((96 + rng() % 31) << 24);  // overflow region
    case 4:
      return (r & 0xFF0FFFFFu);  // unnormalised
    default:
      return r;
  }
}

std::vector<std::uint8_t> storage_bytes(const std::vector<std::uint32_t>& words, bool stored) {
  std::vector<std::uint8_t> b;
  for (std::uint32_t w : words) {
    const std::uint8_t be[4] = {static_cast<std::uint8_t>(w >> 24),
                                static_cast<std::uint8_t>(w >> 16),
                                static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w)};
    if (stored) {
      b.insert(b.end(), be, be + 4);
    } else {
      b.insert(b.end(), {be[3], be[2], be[1], be[0]});
    }
  }
  return b;
}

void reference_range(const std::vector<float>& x, float* lo, float* hi) {
  *lo = x[0];
  *hi = x[0];
  for (std::size_t i = 1; i < x.size(); ++i) {
    if (x[i] < *lo) {
      *lo = x[i];
    } else if (x[i] > *hi) {
      *hi = x[i];
    }
  }
}

TEST(IbmKernels, EveryLevelMatchesTheScalarRuleAtEveryLengthAndAlignment) {
  BestLevelAfterwards restore;
  std::mt19937 rng(4711);
  constexpr std::size_t kGuard = 32;
  constexpr std::uint32_t kFill = 0x7FC0DEAD;
  for (const Level& level : kLevels) {
    if (!zebutil::select_simd_level(level.level)) {
      std::printf("  (%s not offered by this processor)\n", level.name);
      continue;
    }
    for (std::size_t n = 1; n <= 90; ++n) {
      std::vector<std::uint32_t> words(n);
      for (auto& w : words) w = random_word(rng);
      std::vector<float> expected(n);
      for (std::size_t i = 0; i < n; ++i) expected[i] = zebutil::ibm_word_to_single(words[i]);
      float want_lo;
      float want_hi;
      reference_range(expected, &want_lo, &want_hi);
      for (bool stored : {true, false}) {
        const IbmWordOrder order = stored ? IbmWordOrder::stored : IbmWordOrder::reversed;
        const std::vector<std::uint8_t> bytes = storage_bytes(words, stored);
        for (std::size_t in_shift : {0u, 1u, 3u}) {
          std::vector<std::uint8_t> in(bytes.size() + in_shift);
          std::memcpy(in.data() + in_shift, bytes.data(), bytes.size());
          for (std::size_t out_shift = 0; out_shift < 17; out_shift += (n > 40 ? 5 : 1)) {
            for (int mode = 0; mode < 2; ++mode) {
              std::vector<float> out(n + 2 * kGuard + 16, std::bit_cast<float>(kFill));
              float* o = out.data() + kGuard + out_shift;
              float lo = 0;
              float hi = 0;
              if (mode == 0) {
                zebutil::ibm_words_to_single(in.data() + in_shift, o, n, order);
              } else {
                zebutil::ibm_words_to_single_range(in.data() + in_shift, o, n, order, &lo, &hi);
              }
              const std::string where = std::string(level.name) + " n=" + std::to_string(n) +
                                        (stored ? " stored" : " reversed") + " in+" +
                                        std::to_string(in_shift) + " out+" +
                                        std::to_string(out_shift) + " mode " + std::to_string(mode);
              for (std::size_t i = 0; i < out.size(); ++i) {
                const bool inside = i >= kGuard + out_shift && i < kGuard + out_shift + n;
                const std::uint32_t want = inside ? bits(expected[i - kGuard - out_shift]) : kFill;
                ASSERT_EQ(bits(out[i]), want) << where << " element " << i;
              }
              if (mode != 0) {
                ASSERT_EQ(bits(lo), bits(want_lo)) << where;
                ASSERT_EQ(bits(hi), bits(want_hi)) << where;
              }
            }
          }
        }
      }
    }
  }
}

TEST(IbmKernels, SameArrayForWordsAndResults) {
  BestLevelAfterwards restore;
  std::mt19937 rng(99);
  for (const Level& level : kLevels) {
    if (!zebutil::select_simd_level(level.level)) continue;
    for (std::size_t n : {1u, 15u, 16u, 17u, 1000u, 1001u}) {
      std::vector<std::uint32_t> words(n);
      for (auto& w : words) w = random_word(rng);
      std::vector<std::uint8_t> bytes = storage_bytes(words, true);
      std::vector<float> array(n);
      std::memcpy(array.data(), bytes.data(), 4 * n);
      zebutil::ibm_words_to_single(reinterpret_cast<const unsigned char*>(array.data()),
                                   array.data(), n, IbmWordOrder::stored);
      for (std::size_t i = 0; i < n; ++i) {
        ASSERT_EQ(bits(array[i]), bits(zebutil::ibm_word_to_single(words[i])))
            << level.name << " n=" << n << " element " << i;
      }
    }
  }
}

TEST(IbmKernels, SignedZerosInDifferentLanes) {
  // Every placement of a -0 and a +0 among positive (for the minimum) or negative (for the
  // maximum) values: the first zero is the extreme, whichever lanes they fall in.
  BestLevelAfterwards restore;
  const std::uint32_t plus_zero = 0x40000000;   // E = 64, F = 0
  const std::uint32_t minus_zero = 0x81100000;  // negative complete underflow
  for (const Level& level : kLevels) {
    if (!zebutil::select_simd_level(level.level)) continue;
    for (const std::uint32_t filler : {0x41500000u, 0xC1500000u}) {  // 5.0 and -5.0
      constexpr std::size_t n = 40;
      for (std::size_t a = 1; a < n; a += 3) {
        for (std::size_t b = 1; b < n; b += 5) {
          if (a == b) continue;
          std::vector<std::uint32_t> words(n, filler);
          words[a] = minus_zero;
          words[b] = plus_zero;
          std::vector<float> expected(n);
          for (std::size_t i = 0; i < n; ++i) expected[i] = zebutil::ibm_word_to_single(words[i]);
          float want_lo;
          float want_hi;
          reference_range(expected, &want_lo, &want_hi);
          const auto bytes = storage_bytes(words, true);
          std::vector<float> out(n + 16);
          float lo;
          float hi;
          zebutil::ibm_words_to_single_range(bytes.data(), out.data() + 1, n, IbmWordOrder::stored,
                                             &lo, &hi);
          ASSERT_EQ(bits(lo), bits(want_lo)) << level.name << " " << a << " " << b;
          ASSERT_EQ(bits(hi), bits(want_hi)) << level.name << " " << a << " " << b;
        }
      }
    }
  }
}

TEST(IbmKernels, OrdinaryExponentsWithOneUnusualWordAnywhere) {
  // Real traces are mostly words with E in the middle of its range, which the vector kernels
  // convert by a shorter path than the rest; one unusual word among them (at each position of
  // a vector and of the tail) must still come out as by the scalar rule, and so must the
  // ordinary words nearest the ends of that path (E = 39 with the smallest fractions, E = 101
  // overflowing to infinity).
  BestLevelAfterwards restore;
  const std::uint32_t unusual[] = {
      0x00000000u,  // all zero: integer reading, +0
      0x80000000u,  // integer reading, -16777216
      0xC0000000u,  // E = 64, F = 0, sign set: +0, not -0
      0x7F000005u,  // E = 127: integer reading
      0x26FFFFFFu,  // E = 38
      0x27000001u,  // E = 39, F = 1: 2^-124
      0xA7000003u,  // E = 39, negative
      0x65FFFFFFu,  // E = 101: overflow to +infinity
      0xE5000001u,  // E = 101, F = 1: -2^124
      0x66000001u,  // E = 102
      0x20FFFFFFu,  // E = 32: a subnormal
      0x81000001u,  // E = 1: underflows to -0
  };
  std::mt19937 rng(20240611);
  for (const Level& level : kLevels) {
    if (!zebutil::select_simd_level(level.level)) continue;
    for (std::uint32_t odd : unusual) {
      constexpr std::size_t n = 37;  // two vectors of 16 and a tail, or four of 8 and a tail
      for (std::size_t at = 0; at < n; ++at) {
        std::vector<std::uint32_t> words(n);
        for (auto& w : words) w = (rng() & 0x80FFFFFFu) | ((39 + rng() % 63) << 24);
        words[at] = odd;
        std::vector<float> expected(n);
        for (std::size_t i = 0; i < n; ++i) expected[i] = zebutil::ibm_word_to_single(words[i]);
        float want_lo;
        float want_hi;
        reference_range(expected, &want_lo, &want_hi);
        for (bool stored : {true, false}) {
          const auto bytes = storage_bytes(words, stored);
          std::vector<float> out(n);
          float lo;
          float hi;
          zebutil::ibm_words_to_single_range(bytes.data(), out.data(), n,
                                             stored ? IbmWordOrder::stored : IbmWordOrder::reversed,
                                             &lo, &hi);
          char word[16];
          std::snprintf(word, sizeof word, "%08X", odd);
          const std::string where = std::string(level.name) + " word " + word + " at " +
                                    std::to_string(at) + (stored ? " stored" : " reversed");
          for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(bits(out[i]), bits(expected[i])) << where << " element " << i;
          }
          ASSERT_EQ(bits(lo), bits(want_lo)) << where;
          ASSERT_EQ(bits(hi), bits(want_hi)) << where;
        }
      }
    }
  }
}

TEST(IbmKernels, SequentialRangeOfFloatsWithNansAndZeros) {
  std::mt19937 rng(3);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float specials[] = {0.0f, -0.0f, nan, 1.0f, -1.0f, std::numeric_limits<float>::infinity()};
  for (int round = 0; round < 3000; ++round) {
    const std::size_t n = 1 + rng() % 40;
    std::vector<float> x(n);
    for (float& v : x) {
      v = rng() % 3 == 0 ? specials[rng() % 6]
                         : static_cast<float>(static_cast<int>(rng() % 7) - 3);
    }
    float want_lo;
    float want_hi;
    reference_range(x, &want_lo, &want_hi);
    float lo;
    float hi;
    zebutil::sequential_range(x.data(), n, &lo, &hi);
    ASSERT_EQ(bits(lo), bits(want_lo)) << "round " << round;
    ASSERT_EQ(bits(hi), bits(want_hi)) << "round " << round;
  }
}

}  // namespace
