// Map grids: SETGRT chooses a grid (tick) interval for a range at a map scale; CLCEST, CLCNTH,
// CLCLAT and CLCLON find where a line of one constant coordinate meets a window's edges given
// in the other coordinate system (for drawing a graticule over a grid map and the reverse).
#include <math.h>

#include "zebutil_geodesy.h"

namespace {

constexpr int kConversions = 10;

// Which conversion an edge search uses and which of its outputs it compares.
enum class Through { kLongitude, kLatitude, kNorthing, kEasting };

// One value V, corrected by the window's mean slope until (V, FIXED) converts to within the
// tolerance of the target.
void edge_search(Through through, int zone, const double* params, double fixed, double target,
                 double slope, double tolerance, double* V) {
  for (int k = 0; k < kConversions; ++k) {
    double result = 0.0;
    double out1 = 0.0;
    double out2 = 0.0;
    int z = zone;
    int ier = 0;
    switch (through) {
      case Through::kLongitude:  // (easting V, northing FIXED)
        EN2LL(V, &fixed, &z, &out1, &out2, params, &ier);
        result = out1;
        break;
      case Through::kLatitude:  // (easting FIXED, northing V)
        EN2LL(&fixed, V, &z, &out1, &out2, params, &ier);
        result = out2;
        break;
      case Through::kNorthing:  // (longitude FIXED, latitude V)
        LL2EN(&fixed, V, &z, &out1, &out2, params, &ier);
        result = out2;
        break;
      case Through::kEasting:  // (longitude V, latitude FIXED)
        LL2EN(V, &fixed, &z, &out1, &out2, params, &ier);
        result = out1;
        break;
    }
    if (ier != 0) return;  // no result to steer by: keep the last good value
    const double miss = result - target;
    if (fabs(miss) <= tolerance) return;
    *V -= miss * slope;
  }
}

// Searches V1 towards lo and V2 towards hi. slope is d(V)/d(result) over the window; an empty
// or reversed window gives no usable slope and leaves V1, V2 alone.
void edge_pair(Through through, const int* ZONE, const double* PARAMS, double fixed, double lo,
               double hi, double slope, double tolerance, double* V1, double* V2) {
  if (!(slope > 0.0) || !isfinite(slope)) return;
  edge_search(through, *ZONE, PARAMS, fixed, lo, slope, tolerance, V1);
  edge_search(through, *ZONE, PARAMS, fixed, hi, slope, tolerance, V2);
}

// TOL * 10^-4 in grid units (metres).
double grid_tolerance(const float* TOL) { return *TOL * 0.01 / 100.0; }

int next_mantissa(int k) { return k == 1 ? 2 : k == 2 ? 5 : 1; }

}  // namespace

ZEB_API void CLCEST(const double* W, const float* TOL, const int* ZONE, const double* PARAMS,
                    const double* FIXED, double* V1, double* V2) {
  const double slope = (W[1] - W[0]) / (W[5] - W[4]);
  edge_pair(Through::kLongitude, ZONE, PARAMS, *FIXED, W[4], W[5], slope,
            grid_tolerance(TOL) / slope, V1, V2);
}
ZEB_DECORATED(CLCEST, 28);

ZEB_API void CLCNTH(const double* W, const float* TOL, const int* ZONE, const double* PARAMS,
                    const double* FIXED, double* V1, double* V2) {
  const double slope = (W[3] - W[2]) / (W[7] - W[6]);
  edge_pair(Through::kLatitude, ZONE, PARAMS, *FIXED, W[6], W[7], slope,
            grid_tolerance(TOL) / slope, V1, V2);
}
ZEB_DECORATED(CLCNTH, 28);

ZEB_API void CLCLAT(const double* W, const float* TOL, const int* ZONE, const double* PARAMS,
                    const double* FIXED, double* V1, double* V2) {
  const double slope = (W[7] - W[6]) / (W[3] - W[2]);
  edge_pair(Through::kNorthing, ZONE, PARAMS, *FIXED, W[2], W[3], slope, grid_tolerance(TOL), V1,
            V2);
}
ZEB_DECORATED(CLCLAT, 28);

ZEB_API void CLCLON(const double* W, const float* TOL, const int* ZONE, const double* PARAMS,
                    const double* FIXED, double* V1, double* V2) {
  const double slope = (W[5] - W[4]) / (W[1] - W[0]);
  edge_pair(Through::kEasting, ZONE, PARAMS, *FIXED, W[0], W[1], slope, grid_tolerance(TOL), V1,
            V2);
}
ZEB_DECORATED(CLCLON, 28);

ZEB_API void SETGRT(double* STEP, const double* V1, const double* V2, const float* SCALE,
                    double* START, double* END) {
  const double v1 = *V1;
  const double v2 = *V2;
  const double scale = fabs(static_cast<double>(*SCALE));
  const double range = fabs(v2 - v1);
  if (!isfinite(v1) || !isfinite(v2) || !(scale >= 0.001) || !isfinite(scale) ||
      range / scale < 0.01) {
    *STEP = 1.0;
    return;
  }
  double step = *STEP;
  if (fabs(step) >= 0.01) {
    if (step < 0.0) step = -scale * step / 100.0;  // centimetres on the map
  } else {
    // At most one grid line per 5 cm of map, between 3 and 20 intervals.
    const double nmax = fmin(round(fmax(100.0 * range / (5.0 * scale), 3.0)), 20.0);
    step = 1.0;
    int k = 1;
    while (round(range / (k * step)) > nmax) {
      k = next_mantissa(k);
      if (k == 1) step *= 10.0;
    }
    step *= k;
    k = 1;
    while (range / (k * step) < 2.0) {
      k = next_mantissa(k);
      if (k == 1) step /= 10.0;
    }
    step /= k;
    if (round(range / step) > nmax) step *= 2.0;
    if (round(range / step) > nmax) step *= 2.5;
    if (round(range / step) < 2.0) step = range;
  }
  *STEP = step;

  const double lo = fmin(v1, v2);
  const double hi = fmax(v1, v2);
  double start = lo;
  double end = hi;
  if (!(0.51f * range <= step)) {
    start = trunc(lo / step) * step;
    if (start < lo - 0.01f * step) start += step;
    end = round(hi / step) * step;
    if (end > hi + 0.01f * step) end -= step;
  }
  *START = start;
  *END = end;
}
ZEB_DECORATED(SETGRT, 24);
