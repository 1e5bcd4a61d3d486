// FILTER_DATA_CHANNEL: running-mean low-pass filter of one channel of raw 16-bit samples.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <type_traits>

#include "zebutil_filters.h"

namespace {

// Largest half-width: the INTEGER range. Beyond it the window dwarfs any record anyway, and the
// running sum stays an exact integer in DOUBLE (|S| < 2^31 * 2^15 * 2).
constexpr int64_t kMaxHalfWidth = 2147483647;

// OUT = S/H/2 rounded to REAL, S the window's sum. S/H/2 is round(S/(2H)) in DOUBLE (halving
// is exact), and rounding that to REAL gives the correctly rounded quotient whenever the quotient
// is not exactly halfway between two REALs. The product with the rounded 1/(2H) lies within 2
// DOUBLE units of the quotient, and a quotient that is not halfway lies at least 2^-26/H REAL
// units (more than 2 DOUBLE units while H < 2^26) from every halfway point, so the product
// rounds to the same REAL. A halfway quotient is an odd multiple of 2^-25 REAL units, which for
// |S| <= 2H * 2^15 needs 2H divisible by 2^10; so unless H is a multiple of 256 (and not a power
// of two, whose reciprocal is exact) the product alone is exact. Otherwise, with 2H = D 2^t (D
// odd), a halfway quotient needs |S| >= D 2^24, and only such a product within 4 units of a
// halfway point (low 29 bits of its significand near 2^28) takes the division.
enum class Rounding { kProduct, kCheckedProduct, kDivide };

template <Rounding kMode>
inline float window_mean(int64_t sum, double width, double inv, uint64_t halfway_limit) {
  const double sd = static_cast<double>(sum);
  if constexpr (kMode != Rounding::kDivide) {
    const double q = sd * inv;
    if constexpr (kMode == Rounding::kProduct) return static_cast<float>(q);
    // -limit < sum < limit in one comparison
    if (static_cast<uint64_t>(sum) + halfway_limit - 1 < 2 * halfway_limit - 1)
      return static_cast<float>(q);
    uint64_t bits;
    memcpy(&bits, &q, sizeof bits);
    if (((bits - ((uint64_t{1} << 28) - 4)) & ((uint64_t{1} << 29) - 1)) > 8)
      return static_cast<float>(q);
  }
  return static_cast<float>(sd / width / 2.0);
}

// One channel's samples (1-based positions, `stride` apart) and the half-width.
struct Window {
  const int16_t* raw;
  ptrdiff_t stride;
  int64_t ns, h, first, last;
  int64_t at(int64_t p) const {  // held at the first and last sample outside 1..NS
    if (p < 1) return first;
    if (p > ns) return last;
    return raw[(p - 1) * stride];
  }
};

// Writes the NS means from the running sum s of sample 1's window. Sample i's window is
// i-H .. i+H-1; after writing it, sample i-H leaves and i+H enters. Only the first H and the
// last H samples need the held end values.
template <Rounding kMode>
void run(const Window& w, int64_t s, float* out) {
  const int64_t ns = w.ns, h = w.h;
  const ptrdiff_t stride = w.stride;
  const int16_t* raw = w.raw;
  const double width = static_cast<double>(h);
  const double inv = 1.0 / (2.0 * width);
  const uint64_t two_h = static_cast<uint64_t>(2 * h);
  const uint64_t halfway_limit = (two_h >> __builtin_ctzll(two_h)) << 24;  // D 2^24
  const int64_t head_end = h < ns ? h : ns;
  const int64_t middle_end = ns - h;
  int64_t i = 1;
  for (; i <= head_end; ++i) {
    out[(i - 1) * stride] = window_mean<kMode>(s, width, inv, halfway_limit);
    s += w.at(i + h) - w.first;
  }
  auto middle = [&](auto mode, int64_t end) {
#pragma GCC unroll 4
    for (; i <= end; ++i) {
      out[(i - 1) * stride] = window_mean<decltype(mode)::value>(s, width, inv, halfway_limit);
      s += raw[(i + h - 1) * stride] - raw[(i - h - 1) * stride];
    }
  };
  if constexpr (kMode == Rounding::kCheckedProduct) {
    // A step moves S by at most 65535, so a stretch of sums that cannot reach the halfway
    // limit is known in advance and takes the bare product.
    constexpr int64_t kStretch = 256;
    while (i <= middle_end) {
      const int64_t end = i + kStretch - 1 < middle_end ? i + kStretch - 1 : middle_end;
      const uint64_t reach = static_cast<uint64_t>(s < 0 ? -s : s) +
                             static_cast<uint64_t>(end - i + 1) * 65535u;
      if (reach < halfway_limit) {
        middle(std::integral_constant<Rounding, Rounding::kProduct>{}, end);
      } else {
        middle(std::integral_constant<Rounding, Rounding::kCheckedProduct>{}, end);
      }
    }
  } else {
    middle(std::integral_constant<Rounding, kMode>{}, middle_end);
  }
  for (; i <= ns; ++i) {
    out[(i - 1) * stride] = window_mean<kMode>(s, width, inv, halfway_limit);
    s += w.last - w.at(i - h);
  }
}

}  // namespace

ZEB_API void FILTER_DATA_CHANNEL(const void* /*UNUSED*/, const float* FREQ, const int* RATE,
                                 const int* NCH, const int* NS, const int* ICH, const int16_t* RAW,
                                 float* OUT) {
  const int nch = *NCH;
  const int ns = *NS;
  const int ich = *ICH;
  if (nch < 1 || ns < 1 || ich < 1 || ich > nch) return;

  const ptrdiff_t stride = nch;
  const int16_t* raw = RAW + (ich - 1);
  float* out = OUT + (ich - 1);

  // Half-width in samples, from the REAL quotient truncated toward zero. A window narrower
  // than one sample (H = 0: FREQ above the Nyquist frequency, or a rate <= 0) and a frequency
  // that is not a number leave the samples as they are, like FREQ <= 0.
  const float freq = *FREQ;
  int64_t h = 0;
  if (freq > 0.0f) {
    const float q = static_cast<float>(*RATE) / freq / 2.0f;
    if (q >= 1.0f)
      h = q >= static_cast<float>(kMaxHalfWidth) ? kMaxHalfWidth : static_cast<int64_t>(q);
  }
  if (h < 1) {
    for (ptrdiff_t i = 0; i < ns; ++i) out[i * stride] = static_cast<float>(raw[i * stride]);
    return;
  }

  // The window sums are integers of at most 2^47 in magnitude: exact in int64 and in DOUBLE.
  const int64_t first = raw[0];
  const int64_t last = raw[(ns - 1) * stride];
  // Window of sample 1: H copies of sample 1, then samples 1..H (held at the last past NS).
  const int64_t inside = h < ns ? h : ns;
  int64_t s = h * first;
  for (int64_t p = 1; p <= inside; ++p) s += raw[(p - 1) * stride];
  s += (h - inside) * last;

  const Window w{raw, stride, ns, h, first, last};
  if (h >= (int64_t{1} << 26)) {
    run<Rounding::kDivide>(w, s, out);
  } else if (h % 256 != 0 || (h & (h - 1)) == 0) {
    run<Rounding::kProduct>(w, s, out);
  } else {
    run<Rounding::kCheckedProduct>(w, s, out);
  }
}
ZEB_DECORATED(FILTER_DATA_CHANNEL, 32);
