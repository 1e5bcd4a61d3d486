// EN2LL_LINE and LL2EN_LINE: whole lines (REAL arrays) through EN2LL and LL2EN, in place.
#include "zebutil_geodesy.h"

namespace {

// A point the conversion refuses is marked with the system's null value rather than left
// half-converted (its input units) or given a neighbour's result.
constexpr float kNull = -1e32f;

}  // namespace

ZEB_API void EN2LL_LINE(const int* N, float* X, float* Y, const int* ZONE, const double* PARAMS) {
  const int n = *N;
  for (int i = 0; i < n; ++i) {
    const double e = X[i];
    const double north = Y[i];
    double lon = 0.0;
    double lat = 0.0;
    int ier = 0;
    EN2LL(&e, &north, ZONE, &lon, &lat, PARAMS, &ier);
    X[i] = ier == 0 ? static_cast<float>(lon) : kNull;
    Y[i] = ier == 0 ? static_cast<float>(lat) : kNull;
  }
}
ZEB_DECORATED(EN2LL_LINE, 20);

ZEB_API void LL2EN_LINE(const int* N, float* X, float* Y, int* ZONE, const double* PARAMS) {
  const int n = *N;
  for (int i = 0; i < n; ++i) {
    const double lon = X[i];
    const double lat = Y[i];
    double e = 0.0;
    double north = 0.0;
    int ier = 0;
    // ZONE goes through: once a point has fixed it, every later point uses it.
    LL2EN(&lon, &lat, ZONE, &e, &north, PARAMS, &ier);
    X[i] = ier == 0 ? static_cast<float>(e) : kNull;
    Y[i] = ier == 0 ? static_cast<float>(north) : kNull;
  }
}
ZEB_DECORATED(LL2EN_LINE, 20);
