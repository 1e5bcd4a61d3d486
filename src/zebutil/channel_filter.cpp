// FILTER_DATA_CHANNEL: running-mean low-pass filter of one channel of raw 16-bit samples.
#include <stddef.h>
#include <stdint.h>

#include "zebutil_filters.h"

namespace {

// Largest half-width: the INTEGER range. Beyond it the window dwarfs any record anyway, and the
// running sum stays an exact integer in DOUBLE (|S| < 2^31 * 2^15 * 2).
constexpr int64_t kMaxHalfWidth = 2147483647;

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

  const double first = raw[0];
  const double last = raw[(ns - 1) * stride];
  // Sample at position p (1-based), held at the first and last sample's value outside 1..NS.
  auto at = [&](int64_t p) -> double {
    if (p < 1) return first;
    if (p > ns) return last;
    return raw[(p - 1) * stride];
  };

  // Window of sample 1: positions 1-H .. H, i.e. H copies of sample 1 and samples 1..H (held
  // at the last value past NS).
  const int64_t inside = h < ns ? h : ns;
  double s = static_cast<double>(h) * first;
  for (int64_t p = 1; p <= inside; ++p) s += raw[(p - 1) * stride];
  s += static_cast<double>(h - inside) * last;

  const double width = static_cast<double>(h);
  for (int64_t i = 1; i <= ns; ++i) {
    out[(i - 1) * stride] = static_cast<float>(s / width / 2.0);
    s += at(i + h) - at(i - h);
  }
}
ZEB_DECORATED(FILTER_DATA_CHANNEL, 32);
