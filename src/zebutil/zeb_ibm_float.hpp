// IBM System/360 single precision to IEEE single, shared by IBMTOSINGLE and READ_SEGY_TRACES,
// and the smallest/largest-sample rule of READ_SEGY_TRACES. Internal to libzebutil.so.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zebutil {

// How the 4 bytes of each IBM word lie in memory.
enum class IbmWordOrder {
  stored,    // byte 1 (sign and exponent) first: SEG-Y format 1
  reversed,  // least significant fraction byte first: format 7
};

// The value of one IBM word given as the 32-bit number b1 b2 b3 b4 (b1 most significant),
// by the rules of IBMTOSINGLE.
float ibm_word_to_single(std::uint32_t word);

// Converts n words starting at `in` into out[0..n). `in` and `out` may be the same array (each
// word is loaded before its result is stored) but must not overlap otherwise.
void ibm_words_to_single(const unsigned char* in, float* out, std::size_t n, IbmWordOrder order);

// The same, n >= 1, also giving the smallest and largest result by the library's rule: start
// from out[0] and take a later value only when it is strictly smaller (larger).
void ibm_words_to_single_range(const unsigned char* in, float* out, std::size_t n,
                               IbmWordOrder order, float* lo, float* hi);

// The vector instructions of the bulk kernels. The best the processor offers is chosen on first
// use; tests select each in turn. False when the processor lacks it.
enum class SimdLevel { scalar, sse2, avx2, avx512 };
bool select_simd_level(SimdLevel level);

// That rule over x[0..n), n >= 1.
void sequential_range(const float* x, std::size_t n, float* lo, float* hi);

}  // namespace zebutil
