// IBMTOSINGLE, SINGLETOIBM, SINGLETOIBM_OLD: IBM System/360 single precision to and
// from IEEE single precision. The bulk IBM-to-IEEE kernels are in ibm_kernels.cpp.
#include <cstdint>
#include <cstring>

#include "zeb_ibm_float.hpp"
#include "zebutil_segy.h"

namespace zebutil {
namespace {

// Working storage of IBMTOSINGLE when IN and OUT overlap shifted: each block of words is taken
// in hand before its results are stored.
constexpr std::size_t kBlockWords = 1024;
unsigned char words_in_hand[4 * kBlockWords];

bool overlaps(const void* a, const void* b, std::size_t bytes) {
  const auto pa = reinterpret_cast<std::uintptr_t>(a);
  const auto pb = reinterpret_cast<std::uintptr_t>(b);
  return pa < pb + bytes && pb < pa + bytes;
}

std::uint32_t float_bits(float x) {
  std::uint32_t b;
  std::memcpy(&b, &x, 4);
  return b;
}

void store_word(void* out, std::size_t i, unsigned x, unsigned d1, unsigned d2, unsigned d3) {
  const unsigned char bytes[4] = {static_cast<unsigned char>(x), static_cast<unsigned char>(d1),
                                  static_cast<unsigned char>(d2), static_cast<unsigned char>(d3)};
  std::memcpy(static_cast<unsigned char*>(out) + 4 * i, bytes, 4);
}

// SINGLETOIBM for one value (integer significand).
void single_to_ibm(float value, void* out, std::size_t i) {
  const std::uint32_t bits = float_bits(value);
  if ((bits & 0x7fffffffu) == 0) {
    store_word(out, i, 0, 0, 0, 0);
    return;
  }
  const unsigned sign = bits >> 31;
  const int e = static_cast<int>((bits >> 23) & 0xff) - 127;
  const std::uint32_t f = bits & 0x007fffffu;
  const int k = (-e) & 3;  // smallest k >= 0 with e + k a multiple of 4
  int x = (e + k) / 4 + 64;
  std::uint32_t m = (16777216u + 2u * f) >> k;
  while (m >= 16777215u) {  // 16777215, not 16777216: the specified bound
    m >>= 4;
    ++x;
  }
  while (m < 65536u) {
    m <<= 4;
    --x;
  }
  store_word(out, i, static_cast<unsigned>(x) + 128u * sign, (m >> 16) & 0xff, (m >> 8) & 0xff,
             m & 0xff);
}

// SINGLETOIBM_OLD for one value (REAL arithmetic).
void single_to_ibm_old(float value, void* out, std::size_t i) {
  const std::uint32_t bits = float_bits(value);
  if ((bits & 0x7fffffffu) == 0) {
    store_word(out, i, 0, 0, 0, 0);
    return;
  }
  const unsigned sign = bits >> 31;
  const int e = static_cast<int>((bits >> 23) & 0xff) - 127;
  const std::uint32_t f = bits & 0x007fffffu;
  const int k = (4 - (e < 0 ? -e : e) % 4) % 4;
  int x = e == 0 ? 64 : (e >= 1 ? (e + k) / 4 + 64 : (e - k) / 4 + 64);
  float g = 1.0f + static_cast<float>(f) / 8388608.0f;
  if (k >= 1) {
    const float scale = static_cast<float>(1 << k);
    g = e >= 1 ? g / scale : g * scale;
  }
  while (g >= 1.0f) {
    g = g * 0.0625f;
    ++x;
  }
  while (g < 0.0625f) {
    g = g * 16.0f;
    --x;
  }
  g = 256.0f * g;
  const unsigned d1 = static_cast<unsigned>(g);
  g = 256.0f * (g - static_cast<float>(d1));
  const unsigned d2 = static_cast<unsigned>(g);
  g = 256.0f * (g - static_cast<float>(d2));
  const unsigned d3 = static_cast<unsigned>(g);
  store_word(out, i, static_cast<unsigned>(x) + 128u * sign, d1, d2, d3);
}

}  // namespace
}  // namespace zebutil

ZEB_API void IBMTOSINGLE(const int* n, const void* in, float* out) {
  if (*n < 1) return;
  const std::size_t count = static_cast<std::size_t>(*n);
  const auto* words = static_cast<const unsigned char*>(in);
  // The kernels load every word before they store its result, so the same array for IN and OUT
  // needs no copy; only arrays that overlap shifted do.
  if (in == out || !zebutil::overlaps(in, out, 4 * count)) {
    zebutil::ibm_words_to_single(words, out, count, zebutil::IbmWordOrder::stored);
    return;
  }
  for (std::size_t i = 0; i < count; i += zebutil::kBlockWords) {
    const std::size_t m = count - i < zebutil::kBlockWords ? count - i : zebutil::kBlockWords;
    std::memcpy(zebutil::words_in_hand, words + 4 * i, 4 * m);
    zebutil::ibm_words_to_single(zebutil::words_in_hand, out + i, m, zebutil::IbmWordOrder::stored);
  }
}
ZEB_DECORATED(IBMTOSINGLE, 12);

ZEB_API void SINGLETOIBM(const int* n, const float* in, void* out) {
  for (int i = 0; i < *n; ++i) zebutil::single_to_ibm(in[i], out, static_cast<std::size_t>(i));
}
ZEB_DECORATED(SINGLETOIBM, 12);

ZEB_API void SINGLETOIBM_OLD(const int* n, const float* in, void* out) {
  for (int i = 0; i < *n; ++i) {
    zebutil::single_to_ibm_old(in[i], out, static_cast<std::size_t>(i));
  }
}
ZEB_DECORATED(SINGLETOIBM_OLD, 12);
