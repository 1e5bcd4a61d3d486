// LL2EN and EN2LL: single-point conversions between geographic and grid coordinates with a
// PARAMS array from CRDPRM; the refusals (IER) live here, the projections in projection_*.cpp.
#include <math.h>

#include "projection_internal.hpp"
#include "zebutil_geodesy.h"

namespace {

using namespace zeb::geodesy;

constexpr double kRadPerDeg = M_PI / 180.0;

enum class Kind { kRefused, kTransverseMercator, kLambert, kAlbers, kEquidistant };

// PARAMS(1) is read as the nearest integer, halves away from zero (round()); it rounds to a
// positive k exactly when k - 0.5 <= v < k + 0.5, which is tested without rounding per point.
bool rounds_to(double v, double k) { return v >= k - 0.5 && v < k + 0.5; }

// The projection named by PARAMS(1).
Kind kind_of(const double* p) {
  const double code = at(p, kCode);
  if (rounds_to(code, 3.0)) return Kind::kLambert;
  if (rounds_to(code, 4.0)) return Kind::kAlbers;
  if (rounds_to(code, 5.0)) return Kind::kEquidistant;
  return Kind::kTransverseMercator;
}

// A cone that CRDPRM could not set up (parallels symmetric about the equator, at a pole...)
// has n = 0 or constants that are not finite.
bool cone_usable(const double* p) {
  const double n = at(p, kConeN);
  return n != 0.0 && isfinite(n) && isfinite(at(p, kConeConst)) && isfinite(at(p, kConeRho0)) &&
         isfinite(at(p, kConeLam0));
}

double cone_rho(Kind kind, const double* p, double phi) {
  switch (kind) {
    case Kind::kLambert:
      return lambert_rho(p, phi);
    case Kind::kAlbers:
      return albers_rho(p, phi);
    default:
      return equidistant_rho(p, phi);
  }
}

}  // namespace

ZEB_API void LL2EN(const double* LON, const double* LAT, int* ZONE, double* E, double* N,
                   const double* PARAMS, int* IER) {
  const double* p = PARAMS;
  const double lon = *LON;
  const double lat = *LAT;
  *IER = 1;
  // Written so that a NaN argument is refused as well.
  if (!(fabs(lat) <= 89.0) || !(fabs(lon) <= 180.0) || *ZONE >= 61) return;
  if (at(p, kDegPerRad) == 0.0) return;
  // A code that rounds to 0 (|code| < 0.5), or is not a finite number, names no projection.
  const double code = at(p, kCode);
  if (!(fabs(code) >= 0.5) || !isfinite(code)) return;

  const Kind kind = kind_of(p);
  double x;
  double y;
  if (kind == Kind::kTransverseMercator) {
    const double width = at(p, kTmZoneWidth);
    if (code < 2.5 && !(width > 0.0)) return;  // codes that round below 3
    int zone = *ZONE;
    if (zone < 1) {
      // trunc(z) must come out in 0..60; the comparison on z also keeps an infinite or NaN z
      // (zone width 0 with a code above 5) away from the integer conversion.
      const double z = (lon - at(p, kTmMeridian1)) / width + 1.5;
      if (!(z > -1.0 && z < 61.0)) return;
      zone = static_cast<int>(trunc(z));
      *ZONE = zone;
    }
    const double omega = (lon - at(p, kTmMeridian1) - (zone - 1) * width) * kRadPerDeg;
    tm_forward(p, omega, lat * kRadPerDeg, x, y);
  } else {
    if (!cone_usable(p)) return;
    const double n = at(p, kConeN);
    const double theta = n * (lon * kRadPerDeg - at(p, kConeLam0));
    const double rho = cone_rho(kind, p, lat * kRadPerDeg);
    x = rho * sin(theta);
    y = at(p, kConeRho0) - rho * cos(theta);
  }
  const double e = x + at(p, kFalseEasting);
  const double north = y + at(p, kFalseNorthing);
  if (!isfinite(e) || !isfinite(north)) return;
  *E = e;
  *N = north;
  *IER = 0;
}
ZEB_DECORATED(LL2EN, 28);

ZEB_API void EN2LL(const double* E, const double* N, const int* ZONE, double* LON, double* LAT,
                   const double* PARAMS, int* IER) {
  const double* p = PARAMS;
  *IER = 1;
  if (at(p, kDegPerRad) == 0.0 || !isfinite(*E) || !isfinite(*N)) return;
  const double x = *E - at(p, kFalseEasting);
  const double y = *N - at(p, kFalseNorthing);
  const double deg = at(p, kDegPerRad);

  const Kind kind = kind_of(p);
  double lon;
  double lat;
  if (kind == Kind::kTransverseMercator) {
    const int zone = *ZONE;
    if (zone < 1 || zone > 60) return;
    double omega;
    if (!tm_inverse(p, x, y, omega, lat)) {
      *IER = 3;
      return;
    }
    lon = omega * deg + at(p, kTmMeridian1) + (zone - 1) * at(p, kTmZoneWidth);
    lat *= deg;
  } else {
    if (!cone_usable(p)) return;
    const double n = at(p, kConeN);
    const double dy = at(p, kConeRho0) - y;
    double rho = sqrt(x * x + dy * dy);
    double theta = atan2(x, dy);
    if (n < 0.0) {  // the cone opens southwards: rho and the angle take the sign of n
      theta = atan2(-x, -dy);
      if (kind != Kind::kAlbers) rho = -rho;  // Albers uses rho squared only
    }
    double phi;
    bool found;
    switch (kind) {
      case Kind::kLambert:
        found = lambert_latitude(p, rho, phi);
        break;
      case Kind::kAlbers:
        found = albers_latitude(p, rho, phi);
        break;
      default:
        found = equidistant_latitude(p, rho, phi);
        break;
    }
    if (!found) {
      *IER = 3;
      return;
    }
    lon = (theta / n + at(p, kConeLam0)) * deg;
    lat = phi * deg;
  }
  if (!isfinite(lon) || !isfinite(lat)) {
    *IER = 3;
    return;
  }
  *LON = lon;
  *LAT = lat;
  *IER = 0;
}
ZEB_DECORATED(EN2LL, 28);
