// EVALUATE_TELLURIC and EVALUATE_TELLURIC_QUADRATIC: the background ("telluric") curve of a
// channel from three points per cycle — a spline over the first part of each cycle and a
// quadratic over the rest.
#include <stddef.h>
#include <stdint.h>

#include "zebutil_filters.h"
#include "zebutil_splines.h"

namespace {

// Builds one channel's background curve in OUT, where sample i of channel ich sits at (i-1)*NCH +
// ich-1. EVALUATE_TELLURIC reads three (position, value) pairs per cycle from PTS and fits a cubic
// spline through all 3*NCYC of them. It stores the spline's coefficients in CSAVE. For each cycle
// it writes spline values over IA..IB (only when IMODE is 0), then a quadratic through the cycle's
// three values up to IC. EVALUATE_TELLURIC_QUADRATIC writes just one such quadratic span. The
// cycle tables IA, IB and IC hold 32 channels per cycle.
constexpr int kTableChannels = 32;
constexpr int kTableCycles = 256;

// Fills out[(i-1)*stride] for i = i1..i3 (all inside the record) with the quadratic through
// (i1,y1), (i2,y2), (i3,y3).
void fill_quadratic(float* out, ptrdiff_t stride, int64_t i1, int64_t i2, int64_t i3, double y1,
                    double y2, double y3) {
  const double u2 = static_cast<double>(i2 - i1);
  const double u3 = static_cast<double>(i3 - i1);
  const double den = static_cast<double>(i3 - i2) * u2 * u3;
  double a = 0.0;
  double b = 0.0;
  if (den != 0.0) {
    // Solves y = y1 + a*u + b*u*u through the three points with u = i - i1; e.g. i = 1, 2, 3 with
    // y = 0, 1, 4 gives den = 2, a = 0, b = 1.
    a = ((y2 - y1) * u3 * u3 - (y3 - y1) * u2 * u2) / den;
    b = -(u3 * (y2 - y1) - u2 * (y3 - y1)) / den;
  } else if (u3 != 0.0) {
    // The middle point coincides with an end: no parabola, the line through the ends.
    a = (y3 - y1) / u3;
  }
  const float af = static_cast<float>(a);
  const float bf = static_cast<float>(b);
  const float y1f = static_cast<float>(y1);
  // Every sample from i1 to i3 inclusive is written; i2 only shapes the curve and is never checked
  // against the record.
  for (int64_t i = i1; i <= i3; ++i) {
    const float u = static_cast<float>(i - i1);
    out[(i - 1) * stride] = (u * bf + af) * u + y1f;
  }
}

}  // namespace

ZEB_API void EVALUATE_TELLURIC_QUADRATIC(const int* ICH, const int* I1, const int* I2,
                                         const int* I3, const double* Y1, const double* Y2,
                                         const double* Y3, const int* NCH, const int* NS,
                                         float* OUT) {
  const int nch = *NCH;
  const int ns = *NS;
  const int ich = *ICH;
  // Bad sizes or a bad channel return without writing anything.
  if (nch < 1 || ns < 1 || ich < 1 || ich > nch) return;
  const int i1 = *I1;
  const int i3 = *I3;
  if (i3 < i1) return;
  if (i1 < 1 || i3 > ns) return;
  fill_quadratic(OUT + (ich - 1), nch, i1, *I2, i3, *Y1, *Y2, *Y3);
}
ZEB_DECORATED(EVALUATE_TELLURIC_QUADRATIC, 40);

ZEB_API void EVALUATE_TELLURIC(const int* IMODE, const void* /*UNUSED*/, const int* ICH,
                               const int* NCYC, const int* NCH, const int* NS, const int* IA,
                               const int* IB, const int* IC, const int* NK, double* TAU, double* C,
                               const float* PTS, double* CSAVE, float* OUT) {
  const int nch = *NCH;
  const int ns = *NS;
  const int ich = *ICH;
  const int ncyc = *NCYC;
  const bool spline_part = *IMODE == 0;
  if (nch < 1 || ns < 1 || ich < 1 || ich > nch || ich > kTableChannels) return;
  // NK is the knot capacity of TAU and C, which get three knots per cycle.
  if (ncyc < 1 || ncyc > kTableCycles || *NK < 3 * ncyc) return;

  auto cycle = [ich](const int* table, int k) {
    return static_cast<int64_t>(table[(k - 1) * kTableChannels + (ich - 1)]);
  };
  auto in_record = [ns](int64_t i) { return i >= 1 && i <= ns; };
  // All cycles are checked before TAU, C, CSAVE or OUT is touched, so one bad index leaves all of
  // them as they were.
  for (int k = 1; k <= ncyc; ++k) {
    if (!in_record(cycle(IA, k)) || !in_record(cycle(IC, k))) return;
    if (spline_part && !in_record(cycle(IB, k))) return;
  }

  // PTS(m, ICH, k) of PTS(6, NCH, NCYC); CSAVE(m, ICH, j) of CSAVE(4, NCH, 3*NCYC).
  auto point = [&](int m, int64_t k) {
    return static_cast<double>(PTS[((k - 1) * nch + (ich - 1)) * 6 + (m - 1)]);
  };
  const int nknots = 3 * ncyc;
  for (int k = 1; k <= ncyc; ++k) {
    for (int p = 0; p < 3; ++p) {
      const int64_t j = 3 * k - 2 + p;
      // Knot j takes its position from PTS entry 1, 3 or 5 and its value from entry 2, 4 or 6; C
      // keeps four numbers per knot, with the value first.
      TAU[j - 1] = point(2 * p + 1, k);
      C[4 * (j - 1)] = point(2 * p + 2, k);
    }
  }
  const int free_end = 0;
  CUBSPL(&nknots, TAU, C, &free_end, &free_end);
  for (int64_t j = 1; j <= nknots; ++j) {
    // CSAVE keeps each channel's coefficients in its own slot, so a call for another channel does
    // not overwrite them.
    for (int m = 0; m < 4; ++m) CSAVE[((j - 1) * nch + (ich - 1)) * 4 + m] = C[4 * (j - 1) + m];
  }

  float* out = OUT + (ich - 1);
  const ptrdiff_t stride = nch;
  for (int k = 1; k <= ncyc; ++k) {
    int64_t i1 = cycle(IA, k);
    if (spline_part) {
      const int64_t ib = cycle(IB, k);
      for (int64_t i = i1; i <= ib; ++i) {
        const double x = static_cast<double>(i);
        out[(i - 1) * stride] = static_cast<float>(CUBVAL(&nknots, TAU, C, &x));
      }
      // The quadratic starts right after the spline part; when IB >= IC it writes nothing.
      i1 = ib + 1;
    }
    const int64_t i3 = cycle(IC, k);
    // Midpoint by integer division, e.g. 10 and 15 give 12.
    const int64_t i2 = (i1 + i3) / 2;
    fill_quadratic(out, stride, i1, i2, i3, point(2, k), point(4, k), point(6, k));
  }
}
ZEB_DECORATED(EVALUATE_TELLURIC, 60);
