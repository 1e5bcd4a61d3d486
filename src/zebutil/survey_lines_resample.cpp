// INTERP_LINE: resample a line at equal distances along it. Between two points the path is
// a cubic in the distance along the chord whose tangent at each point is the distance-weighted
// mean of the neighbouring chord slopes, so consecutive pieces join with a continuous tangent
// and pass through every (thinned) point.
#include <math.h>

#include "zebutil_geodesy.h"

namespace {

constexpr int kMaxSamples = 4095;
constexpr double kShortestChord = 0.0001;  // coordinate units, keeps the slopes finite
constexpr float kContinuationMark = -99999.0f;

struct Point {
  double x, y, z;
};

double chord(const Point& a, const Point& b) { return hypot(b.x - a.x, b.y - a.y); }

// One coordinate of the piece from p1 to p2 (neighbours p0, p3; chords h1, h2, h3).
struct Cubic {
  double p, d, c, e, h;
  Cubic(double p0, double p1, double p2, double p3, double h1, double h2, double h3) {
    const double s1 = (p1 - p0) / h1;
    const double s2 = (p2 - p1) / h2;
    const double s3 = (p3 - p2) / h3;
    const double c1 = (s2 - s1) / (h1 + h2);
    const double c2 = (s3 - s2) / (h2 + h3);
    p = p1;
    d = (s1 * h2 + s2 * h1) / (h1 + h2);
    c = c1;
    e = (c2 - c1) / h2;
    h = h2;
  }
  double at(double u) const { return p + u * (d + u * (c + e * (u - h))); }
};

}  // namespace

ZEB_API void INTERP_LINE(int* N, float* X, float* Y, float* Z, const float* SPACING,
                         const float* UNIT, float* XO, float* YO, float* ZO) {
  const int n = *N;
  const double spacing = *SPACING;
  const double unit = *UNIT;
  if (n < 1 || !(spacing > 0.0) || !(unit > 0.0)) {
    *N = 0;
    return;
  }
  // Continuation: the caller carries the distance already walked past point 1. A negative
  // offset would put the first sample before the line's start, so it is refused.
  const bool continuation = XO[0] != 0.0f && ZO[0] == kContinuationMark;
  const double offset = continuation ? XO[0] : 0.0;
  if (!(offset >= -kShortestChord)) {
    *N = 0;
    return;
  }

  const Point first{X[0], Y[0], Z[0]};
  const Point last{X[n - 1], Y[n - 1], Z[n - 1]};
  const bool closed = chord(first, last) < spacing * 0.01 * unit;

  // Thin out points closer than a thousandth of UNIT to the last kept one; the last kept slot
  // then takes the line's own end (its start for a closed line).
  const double min_step = unit * 0.001;
  int m = 1;
  for (int i = 1; i < n; ++i) {
    if (chord({X[m - 1], Y[m - 1], 0.0}, {X[i], Y[i], 0.0}) < min_step) continue;
    X[m] = X[i];
    Y[m] = Y[i];
    Z[m] = Z[i];
    ++m;
  }
  const Point end = closed ? first : last;
  X[m - 1] = static_cast<float>(end.x);
  Y[m - 1] = static_cast<float>(end.y);
  Z[m - 1] = static_cast<float>(end.z);

  double length = 0.0;
  for (int i = 1; i < m; ++i) length += chord({X[i - 1], Y[i - 1], 0.0}, {X[i], Y[i], 0.0});
  const double span = length - offset;
  const double intervals = span * 100.0 / unit / spacing;
  // nint(intervals) + 1 >= 4 samples, i.e. intervals >= 2.5 (also false for NaN).
  if (!(intervals >= 2.5) || !isfinite(intervals)) {
    *N = 0;
    return;
  }
  const int npts =
      intervals >= kMaxSamples - 1 ? kMaxSamples : static_cast<int>(lround(intervals)) + 1;
  const double step = span / (npts - 1);

  // P(0) .. P(m+1), 1-based; the two end neighbours extend an open line straight, or wrap
  // round a closed one.
  auto point = [&](int k) -> Point {
    if (k == 0) {
      if (closed) return {X[m - 2], Y[m - 2], Z[m - 2]};
      return {2.0 * X[0] - X[1], 2.0 * Y[0] - Y[1], 2.0 * Z[0] - Z[1]};
    }
    if (k == m + 1) {
      if (closed) return {X[1], Y[1], Z[1]};
      return {2.0 * X[m - 1] - X[m - 2], 2.0 * Y[m - 1] - Y[m - 2], 2.0 * Z[m - 1] - Z[m - 2]};
    }
    return {X[k - 1], Y[k - 1], Z[k - 1]};
  };

  int written = 0;
  auto emit = [&](double x, double y, double z) {
    XO[written] = static_cast<float>(x);
    YO[written] = static_cast<float>(y);
    ZO[written] = static_cast<float>(z);
    ++written;
  };
  int j = 0;  // next sample; sample j lies at offset + j * step along the line
  if (!continuation) {
    emit(X[0], Y[0], Z[0]);
    j = 1;
  }
  double start = 0.0;  // distance of P(i) along the line
  for (int i = 1; i < m && j < npts; ++i) {
    const Point p0 = point(i - 1), p1 = point(i), p2 = point(i + 1), p3 = point(i + 2);
    const double h = chord(p1, p2);
    const double h1 = fmax(chord(p0, p1), kShortestChord);
    const double h2 = fmax(h, kShortestChord);
    const double h3 = fmax(chord(p2, p3), kShortestChord);
    const Cubic cx(p0.x, p1.x, p2.x, p3.x, h1, h2, h3);
    const Cubic cy(p0.y, p1.y, p2.y, p3.y, h1, h2, h3);
    const Cubic cz(p0.z, p1.z, p2.z, p3.z, h1, h2, h3);
    for (; j < npts; ++j) {
      const double u = offset + j * step - start;
      if (u > h) break;
      emit(cx.at(u), cy.at(u), cz.at(u));
    }
    start += h;
  }
  // The last sample can fall a rounding error beyond the end: then the end itself is used.
  if (written < npts) emit(X[m - 1], Y[m - 1], Z[m - 1]);

  for (int k = 0; k < written; ++k) {
    X[k] = XO[k];
    Y[k] = YO[k];
    Z[k] = ZO[k];
    ZO[k] = static_cast<float>(k * step * 100.0 / unit);
  }
  *N = written;
}
ZEB_DECORATED(INTERP_LINE, 36);
