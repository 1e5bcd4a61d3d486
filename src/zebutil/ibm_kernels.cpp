// Bulk IBM-to-IEEE conversion for IBMTOSINGLE and READ_SEGY_TRACES, optionally with the
// smallest and largest result of READ_SEGY_TRACES' range rule, and that rule for plain floats.
//
// For a word whose result is a normal REAL (the usual case) F * 16^(E-70) is exact: F (24 bits)
// converts exactly to a float, and multiplying by 2^(4E-280) only adds 4E-280 to its exponent
// field. The vector kernels do that for 4, 8 or 16 words at a time (SSE2, AVX2 or AVX-512,
// chosen once from what the processor offers), with the integer reading of E = 0 and E = 127
// and the zero fraction done by masks. The rare words whose result underflows or overflows are
// redone by the scalar rule, which rounds through a double (exact for every IBM value).
// AVX2 and AVX-512 first try the shorter path that covers real traces: when every word has
// E in 39..101 (or is all zero), 2^(4E-280) is itself a normal REAL and the signed fraction
// times it is the result (exact, or an overflow rounded to infinity as the scalar rule does);
// only a vector holding another word takes the full masked steps.
//
// Range rule: start from the first value and take a later one only when strictly
// smaller (larger). MIN/MAX instructions keep their second operand unless the first is strictly
// smaller/larger, which is that rule lane by lane; the lanes can only disagree with the sequence
// on which zero, +0 or -0, comes first, so a zero extreme is replaced by the first zero.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "zeb_ibm_float.hpp"

#if defined(__x86_64__) || defined(__i386__)
// GCC 12 warns about its own AVX-512 headers (_mm512_undefined_* in inlined intrinsics,
// GCC bug 105593); the warnings point into the header, so they are silenced there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#define ZEB_X86 1
#endif

namespace zebutil {

float ibm_word_to_single(std::uint32_t word) {
  const bool negative = (word >> 31) != 0;
  const int exponent = static_cast<int>((word >> 24) & 0x7f);
  const std::int32_t fraction = static_cast<std::int32_t>(word & 0x00ffffff);
  if (exponent == 0 || exponent == 127) {
    // Not IBM floating point: a 24-bit two's complement integer stored as 32 bits.
    return static_cast<float>(negative ? fraction - 16777216 : fraction);
  }
  if (fraction == 0) return 0.0f;
  // The usual case, a normal REAL: the float of F with 4E-280 added to its exponent field.
  const int shift = 4 * exponent - 280;
  std::uint32_t f_bits;
  const float f = static_cast<float>(fraction);
  std::memcpy(&f_bits, &f, 4);
  const int field = static_cast<int>(f_bits >> 23) + shift;
  if (field >= 1 && field <= 254) {
    const std::uint32_t result =
        (f_bits + (static_cast<std::uint32_t>(shift) << 23)) | (word & 0x80000000u);
    float r;
    std::memcpy(&r, &result, 4);
    return r;
  }
  // Underflow or overflow: round once from the exact double.
  const float magnitude =
      static_cast<float>(std::ldexp(static_cast<double>(fraction), 4 * (exponent - 70)));
  return negative ? -magnitude : magnitude;
}

namespace {

inline std::uint32_t load_word(const unsigned char* p, bool stored_order) {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return stored_order ? __builtin_bswap32(w) : w;
#else
  return stored_order ? w : __builtin_bswap32(w);
#endif
}

inline void take(float v, float* lo, float* hi) {
  if (v < *lo) {
    *lo = v;
  } else if (v > *hi) {
    *hi = v;
  }
}

// Combines the lanes of vector minima and maxima into *lo and *hi.
inline void combine_lanes(const float* lanes_lo, const float* lanes_hi, int count, float* lo,
                          float* hi) {
  for (int k = 0; k < count; ++k) {
    if (lanes_lo[k] < *lo) *lo = lanes_lo[k];
    if (lanes_hi[k] > *hi) *hi = lanes_hi[k];
  }
}

void first_zero_fixup(const float* x, float* lo, float* hi) {
  if (*lo != 0.0f && *hi != 0.0f) return;
  std::size_t first = 0;
  while (x[first] != 0.0f) ++first;
  if (*lo == 0.0f) *lo = x[first];
  if (*hi == 0.0f) *hi = x[first];
}

// A kernel converts the first words of `in` (a multiple of its width, or all n) and returns
// how many; with kRange it also folds their results into *lo and *hi (which hold the first
// result on entry).
using Kernel = std::size_t (*)(const unsigned char*, float*, std::size_t, float*, float*);

template <bool kStored, bool kRange>
std::size_t kernel_none(const unsigned char*, float*, std::size_t, float*, float*) {
  return 0;
}

#if defined(ZEB_X86)

// Redoes, by the scalar rule, the lanes whose result is not a normal REAL.
inline void redo_lanes(unsigned mask, const unsigned char* in, float* lanes, std::size_t i,
                       bool stored_order) {
  while (mask != 0) {
    const int lane = __builtin_ctz(mask);
    mask &= mask - 1;
    lanes[lane] = ibm_word_to_single(load_word(in + 4 * (i + lane), stored_order));
  }
}

#if defined(__SSE2__)
template <bool kStored, bool kRange>
std::size_t kernel_sse2(const unsigned char* in, float* out, std::size_t n, float* lo, float* hi) {
  const __m128i sign_bit = _mm_set1_epi32(static_cast<int>(0x80000000u));
  const __m128i fraction_mask = _mm_set1_epi32(0x00ffffff);
  const __m128i exponent_mask = _mm_set1_epi32(0x7f);
  const __m128i bias = _mm_set1_epi32(280);  // 16^(E-70) = 2^(4E-280)
  const __m128i zero = _mm_setzero_si128();
  const __m128i max_field = _mm_set1_epi32(255);
  const __m128i two_24 = _mm_set1_epi32(16777216);
  __m128 vlo = _mm_set1_ps(kRange ? *lo : 0.0f);
  __m128 vhi = vlo;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * i));
    if (kStored) {  // byte swap of each word without SSSE3
      const __m128i halves = _mm_or_si128(_mm_slli_epi16(w, 8), _mm_srli_epi16(w, 8));
      w = _mm_shufflehi_epi16(_mm_shufflelo_epi16(halves, 0xB1), 0xB1);
    }
    const __m128i fraction = _mm_and_si128(w, fraction_mask);
    const __m128i exponent = _mm_and_si128(_mm_srli_epi32(w, 24), exponent_mask);
    const __m128i sign = _mm_and_si128(w, sign_bit);
    const __m128i f_bits = _mm_castps_si128(_mm_cvtepi32_ps(fraction));
    const __m128i shift = _mm_sub_epi32(_mm_slli_epi32(exponent, 2), bias);
    const __m128i field = _mm_add_epi32(_mm_srli_epi32(f_bits, 23), shift);
    const __m128i in_range =
        _mm_and_si128(_mm_cmpgt_epi32(field, zero), _mm_cmplt_epi32(field, max_field));
    const __m128i scaled = _mm_or_si128(_mm_add_epi32(f_bits, _mm_slli_epi32(shift, 23)), sign);
    const __m128i integer =
        _mm_or_si128(_mm_cmpeq_epi32(exponent, zero), _mm_cmpeq_epi32(exponent, exponent_mask));
    const __m128i integer_value = _mm_castps_si128(
        _mm_cvtepi32_ps(_mm_sub_epi32(fraction, _mm_and_si128(_mm_srai_epi32(w, 31), two_24))));
    const __m128i zero_fraction = _mm_cmpeq_epi32(fraction, zero);
    const __m128i result =
        _mm_or_si128(_mm_and_si128(integer, integer_value),
                     _mm_andnot_si128(integer, _mm_andnot_si128(zero_fraction, scaled)));
    const __m128i handled = _mm_or_si128(integer, _mm_or_si128(zero_fraction, in_range));
    const int redo = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(handled, zero)));
    __m128 v = _mm_castsi128_ps(result);
    if (__builtin_expect(redo != 0, 0)) {
      float lanes[4];
      _mm_storeu_ps(lanes, v);
      redo_lanes(static_cast<unsigned>(redo), in, lanes, i, kStored);
      v = _mm_loadu_ps(lanes);
    }
    _mm_storeu_ps(out + i, v);
    if (kRange) {
      vlo = _mm_min_ps(v, vlo);
      vhi = _mm_max_ps(v, vhi);
    }
  }
  if (kRange && i > 0) {
    float lanes_lo[4];
    float lanes_hi[4];
    _mm_storeu_ps(lanes_lo, vlo);
    _mm_storeu_ps(lanes_hi, vhi);
    combine_lanes(lanes_lo, lanes_hi, 4, lo, hi);
  }
  return i;
}
#endif

// The full rule for 8 words, as general_avx512.
__attribute__((target("avx2"), noinline)) __m256 general_avx2(const unsigned char* in, __m256i w,
                                                              std::size_t i, bool stored_order) {
  const __m256i sign_bit = _mm256_set1_epi32(static_cast<int>(0x80000000u));
  const __m256i fraction_mask = _mm256_set1_epi32(0x00ffffff);
  const __m256i exponent_mask = _mm256_set1_epi32(0x7f);
  const __m256i bias = _mm256_set1_epi32(280);  // 16^(E-70) = 2^(4E-280)
  const __m256i zero = _mm256_setzero_si256();
  const __m256i max_field = _mm256_set1_epi32(255);
  const __m256i two_24 = _mm256_set1_epi32(16777216);
  const __m256i fraction = _mm256_and_si256(w, fraction_mask);
  const __m256i exponent = _mm256_and_si256(_mm256_srli_epi32(w, 24), exponent_mask);
  const __m256i sign = _mm256_and_si256(w, sign_bit);
  const __m256i f_bits = _mm256_castps_si256(_mm256_cvtepi32_ps(fraction));
  const __m256i shift = _mm256_sub_epi32(_mm256_slli_epi32(exponent, 2), bias);
  const __m256i field = _mm256_add_epi32(_mm256_srli_epi32(f_bits, 23), shift);
  const __m256i in_range =
      _mm256_and_si256(_mm256_cmpgt_epi32(field, zero), _mm256_cmpgt_epi32(max_field, field));
  const __m256i scaled =
      _mm256_or_si256(_mm256_add_epi32(f_bits, _mm256_slli_epi32(shift, 23)), sign);
  const __m256i integer = _mm256_or_si256(_mm256_cmpeq_epi32(exponent, zero),
                                          _mm256_cmpeq_epi32(exponent, exponent_mask));
  const __m256i integer_value = _mm256_castps_si256(_mm256_cvtepi32_ps(
      _mm256_sub_epi32(fraction, _mm256_and_si256(_mm256_srai_epi32(w, 31), two_24))));
  const __m256i zero_fraction = _mm256_cmpeq_epi32(fraction, zero);
  const __m256i result =
      _mm256_blendv_epi8(_mm256_andnot_si256(zero_fraction, scaled), integer_value, integer);
  const __m256i handled = _mm256_or_si256(integer, _mm256_or_si256(zero_fraction, in_range));
  const int redo = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(handled, zero)));
  __m256 v = _mm256_castsi256_ps(result);
  if (redo != 0) {
    float lanes[8];
    _mm256_storeu_ps(lanes, v);
    redo_lanes(static_cast<unsigned>(redo), in, lanes, i, stored_order);
    v = _mm256_loadu_ps(lanes);
  }
  return v;
}

template <bool kStored, bool kRange>
__attribute__((target("avx2"))) std::size_t kernel_avx2(const unsigned char* in, float* out,
                                                        std::size_t n, float* lo, float* hi) {
  const __m256i byte_swap = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,
                                             3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
  const __m256i fraction_mask = _mm256_set1_epi32(0x00ffffff);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i exponent_bits = _mm256_set1_epi32(0x7f000000);
  const __m256i scale_bias = _mm256_set1_epi32(153 << 23);  // (4E - 280 + 127) << 23
  const __m256i below_common = _mm256_set1_epi32(38 << 24);
  const __m256i above_common = _mm256_set1_epi32(102 << 24);
  std::size_t i = 0;
  __m256 vlo = _mm256_set1_ps(kRange ? *lo : 0.0f);
  __m256 vhi = vlo;
  for (; i + 8 <= n; i += 8) {
    __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * i));
    if (kStored) w = _mm256_shuffle_epi8(w, byte_swap);
    // The common case as in kernel_avx512; a zero word's scale is negative, so its -0 is cleared.
    const __m256i exponent = _mm256_and_si256(w, exponent_bits);
    const __m256i scale_bits = _mm256_sub_epi32(_mm256_slli_epi32(exponent, 1), scale_bias);
    const __m256i signed_fraction = _mm256_sign_epi32(_mm256_and_si256(w, fraction_mask), w);
    const __m256i zero_word = _mm256_cmpeq_epi32(w, zero);
    const __m256i common = _mm256_and_si256(_mm256_cmpgt_epi32(exponent, below_common),
                                            _mm256_cmpgt_epi32(above_common, exponent));
    __m256 v = _mm256_andnot_ps(
        _mm256_castsi256_ps(zero_word),
        _mm256_mul_ps(_mm256_cvtepi32_ps(signed_fraction), _mm256_castsi256_ps(scale_bits)));
    if (__builtin_expect(
            _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(common, zero_word))) != 0xff,
            0)) {
      v = general_avx2(in, w, i, kStored);
    }
    _mm256_storeu_ps(out + i, v);
    if (kRange) {
      vlo = _mm256_min_ps(v, vlo);
      vhi = _mm256_max_ps(v, vhi);
    }
  }
  if (kRange && i > 0) {
    float lanes_lo[8];
    float lanes_hi[8];
    _mm256_storeu_ps(lanes_lo, vlo);
    _mm256_storeu_ps(lanes_hi, vhi);
    combine_lanes(lanes_lo, lanes_hi, 8, lo, hi);
  }
  return i;
}

// Every word by the full rule: integer readings, zero fractions, and the results that are not
// normal REALs redone by the scalar rule. `w` holds the 16 words as numbers b1 b2 b3 b4.
template <bool kStored>
__attribute__((target("avx512f,avx512bw"), noinline)) __m512 general_avx512(
    const unsigned char* in, __m512i w, __m512i fraction, __mmask16 negative, std::size_t i) {
  const __m512i sign_bit = _mm512_set1_epi32(static_cast<int>(0x80000000u));
  const __m512i exponent_mask = _mm512_set1_epi32(0x7f);
  const __m512i bias = _mm512_set1_epi32(280);  // 16^(E-70) = 2^(4E-280)
  const __m512i one = _mm512_set1_epi32(1);
  const __m512i fields = _mm512_set1_epi32(254);  // biased exponents 1 .. 254
  const __m512i zero = _mm512_setzero_si512();
  const __m512i two_24 = _mm512_set1_epi32(16777216);
  const __m512i exponent = _mm512_and_si512(_mm512_srli_epi32(w, 24), exponent_mask);
  const __m512i sign = _mm512_and_si512(w, sign_bit);
  const __m512i f_bits = _mm512_castps_si512(_mm512_cvtepi32_ps(fraction));
  const __m512i shift = _mm512_sub_epi32(_mm512_slli_epi32(exponent, 2), bias);
  const __m512i field = _mm512_add_epi32(_mm512_srli_epi32(f_bits, 23), shift);
  const __mmask16 in_range = _mm512_cmplt_epu32_mask(_mm512_sub_epi32(field, one), fields);
  const __m512i scaled =
      _mm512_or_si512(_mm512_add_epi32(f_bits, _mm512_slli_epi32(shift, 23)), sign);
  const __mmask16 integer = static_cast<__mmask16>(
      _mm512_cmpeq_epi32_mask(exponent, zero) | _mm512_cmpeq_epi32_mask(exponent, exponent_mask));
  const __mmask16 zero_fraction = _mm512_testn_epi32_mask(fraction, fraction);
  const __m512i integer_value = _mm512_castps_si512(
      _mm512_cvtepi32_ps(_mm512_mask_sub_epi32(fraction, negative, fraction, two_24)));
  __m512i result = _mm512_maskz_mov_epi32(static_cast<__mmask16>(~zero_fraction), scaled);
  result = _mm512_mask_mov_epi32(result, integer, integer_value);
  const unsigned redo = static_cast<__mmask16>(~(integer | zero_fraction | in_range));
  __m512 v = _mm512_castsi512_ps(result);
  if (redo != 0) {
    float lanes[16];
    _mm512_storeu_ps(lanes, v);
    redo_lanes(redo, in, lanes, i, kStored);
    v = _mm512_loadu_ps(lanes);
  }
  return v;
}

// 16 words (as loaded, in storage order for kStored) to REALs. Common case first: E in
// 39..101 (or an all-zero word), where the result is the signed fraction times the REAL
// 2^(4E-280), a normal number, exact or overflowing to infinity; the rest by general_avx512.
template <bool kStored>
__attribute__((target("avx512f,avx512bw"), always_inline)) inline __m512 convert_avx512(
    const unsigned char* in, __m512i w, std::size_t i) {
  const __m512i byte_swap =
      _mm512_broadcast_i32x4(_mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
  const __m512i fraction_mask = _mm512_set1_epi32(0x00ffffff);
  const __m512i zero = _mm512_setzero_si512();
  const __m512i exponent_bits = _mm512_set1_epi32(0x7f000000);
  const __m512i scale_bias = _mm512_set1_epi32(153 << 23);  // (4E - 280 + 127) << 23
  const __m512i one_field = _mm512_set1_epi32(1 << 23);
  const __m512i normal_fields = _mm512_set1_epi32(254 << 23);
  if (kStored) w = _mm512_shuffle_epi8(w, byte_swap);
  const __m512i fraction = _mm512_and_si512(w, fraction_mask);
  const __mmask16 nonzero = _mm512_test_epi32_mask(w, w);
  const __mmask16 negative = _mm512_cmplt_epi32_mask(w, zero);
  const __m512i scale_bits =
      _mm512_sub_epi32(_mm512_slli_epi32(_mm512_and_si512(w, exponent_bits), 1), scale_bias);
  const __mmask16 common =
      _mm512_cmplt_epu32_mask(_mm512_sub_epi32(scale_bits, one_field), normal_fields);
  __m512 v = _mm512_maskz_mul_ps(
      nonzero, _mm512_cvtepi32_ps(_mm512_mask_sub_epi32(fraction, negative, zero, fraction)),
      _mm512_castsi512_ps(scale_bits));
  if (__builtin_expect(_kandn_mask16(common, nonzero) != 0, 0)) {
    v = general_avx512<kStored>(in, w, fraction, negative, i);
  }
  return v;
}

template <bool kStored, bool kRange>
__attribute__((target("avx512f,avx512bw"))) std::size_t kernel_avx512(const unsigned char* in,
                                                                      float* out, std::size_t n,
                                                                      float* lo, float* hi) {
  std::size_t i = 0;
  __m512 vlo = _mm512_set1_ps(kRange ? *lo : 0.0f);
  __m512 vhi = vlo;
  for (; i + 16 <= n; i += 16) {
    const __m512 v = convert_avx512<kStored>(in, _mm512_loadu_si512(in + 4 * i), i);
    _mm512_storeu_ps(out + i, v);
    if (kRange) {
      vlo = _mm512_min_ps(v, vlo);
      vhi = _mm512_max_ps(v, vhi);
    }
  }
  // The last words by masked loads and stores (kept out of the loop: masked stores are slow on
  // some processors); the lanes beyond n read as zero words, which take the common path.
  if (i < n) {
    const auto lanes = static_cast<__mmask16>((1u << (n - i)) - 1);
    const __m512 v = convert_avx512<kStored>(in, _mm512_maskz_loadu_epi32(lanes, in + 4 * i), i);
    _mm512_mask_storeu_ps(out + i, lanes, v);
    if (kRange) {
      vlo = _mm512_mask_min_ps(vlo, lanes, v, vlo);
      vhi = _mm512_mask_max_ps(vhi, lanes, v, vhi);
    }
  }
  if (kRange && n > 0) {
    float lanes_lo[16];
    float lanes_hi[16];
    _mm512_storeu_ps(lanes_lo, vlo);
    _mm512_storeu_ps(lanes_hi, vhi);
    combine_lanes(lanes_lo, lanes_hi, 16, lo, hi);
  }
  return n;
}

#endif  // ZEB_X86

// The kernels for each word order (reversed, stored), chosen for this processor: without and
// with the range.
struct KernelSet {
  Kernel plain[2];
  Kernel range[2];
};

#define ZEB_KERNEL_SET(name)                                                         \
  KernelSet {                                                                        \
    {name<false, false>, name<true, false>}, { name<false, true>, name<true, true> } \
  }

bool supports(SimdLevel level) {
  switch (level) {
    case SimdLevel::scalar:
      return true;
#if defined(ZEB_X86)
    case SimdLevel::sse2:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case SimdLevel::avx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2");
    case SimdLevel::avx512:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#else
    default:
      return false;
#endif
  }
  return false;
}

KernelSet kernel_set(SimdLevel level) {
  switch (level) {
#if defined(ZEB_X86)
    case SimdLevel::avx512:
      return ZEB_KERNEL_SET(kernel_avx512);
    case SimdLevel::avx2:
      return ZEB_KERNEL_SET(kernel_avx2);
#if defined(__SSE2__)
    case SimdLevel::sse2:
      return ZEB_KERNEL_SET(kernel_sse2);
#endif
#endif
    default:
      return ZEB_KERNEL_SET(kernel_none);
  }
}

KernelSet best_kernels() {
  for (SimdLevel level : {SimdLevel::avx512, SimdLevel::avx2, SimdLevel::sse2}) {
    if (supports(level)) return kernel_set(level);
  }
  return kernel_set(SimdLevel::scalar);
}

KernelSet& kernels() {
  static KernelSet set = best_kernels();
  return set;
}

}  // namespace

void ibm_words_to_single(const unsigned char* in, float* out, std::size_t n, IbmWordOrder order) {
  const bool stored = order == IbmWordOrder::stored;
  std::size_t i = kernels().plain[stored](in, out, n, nullptr, nullptr);
  for (; i < n; ++i) out[i] = ibm_word_to_single(load_word(in + 4 * i, stored));
}

void ibm_words_to_single_range(const unsigned char* in, float* out, std::size_t n,
                               IbmWordOrder order, float* lo, float* hi) {
  const bool stored = order == IbmWordOrder::stored;
  float low = ibm_word_to_single(load_word(in, stored));
  float high = low;
  std::size_t i = kernels().range[stored](in, out, n, &low, &high);
  for (; i < n; ++i) {
    out[i] = ibm_word_to_single(load_word(in + 4 * i, stored));
    take(out[i], &low, &high);
  }
  first_zero_fixup(out, &low, &high);
  *lo = low;
  *hi = high;
}

bool select_simd_level(SimdLevel level) {
  if (!supports(level)) return false;
  kernels() = kernel_set(level);
  return true;
}

void sequential_range(const float* x, std::size_t n, float* lo, float* hi) {
  float low = x[0];
  float high = x[0];
  std::size_t i = 0;
#if defined(__SSE2__)
  // NaN (possible here, unlike in IBM results): a NaN first value stays in every lane, and a
  // later NaN is never taken, lane by lane as in the sequence.
  __m128 vlo = _mm_set1_ps(x[0]);
  __m128 vhi = vlo;
  for (; i + 4 <= n; i += 4) {
    const __m128 v = _mm_loadu_ps(x + i);
    vlo = _mm_min_ps(v, vlo);
    vhi = _mm_max_ps(v, vhi);
  }
  if (i > 0) {
    float lanes_lo[4];
    float lanes_hi[4];
    _mm_storeu_ps(lanes_lo, vlo);
    _mm_storeu_ps(lanes_hi, vhi);
    combine_lanes(lanes_lo, lanes_hi, 4, &low, &high);
  }
#endif
  for (; i < n; ++i) take(x[i], &low, &high);
  first_zero_fixup(x, &low, &high);
  *lo = low;
  *hi = high;
}

}  // namespace zebutil
