// DEFINE_DATUM and CONVERT_DATUM: seven-parameter (Helmert) datum shifts through earth-centred
// Cartesian coordinates, rotations in the coordinate-frame convention and used exactly.
#include <math.h>

#include "projection_internal.hpp"
#include "zebutil_geodesy.h"

namespace {

using namespace zeb::geodesy;

// 648000 is the number of arc seconds in 180 degrees.
constexpr double kRadPerArcSecond = M_PI / 648000.0;
constexpr double kRadPerDeg = M_PI / 180.0;

struct Cartesian {
  double x, y, z;
};

// nu is the prime-vertical radius of curvature at the latitude; the polar axis uses the (1 - e2)
// factor.
Cartesian to_cartesian(const double* p, double lon_deg, double lat_deg, double h) {
  const double a = at(p, kA);
  const double e2 = at(p, kE2);
  const double phi = lat_deg * kRadPerDeg;
  const double lam = lon_deg * kRadPerDeg;
  const double s = sin(phi);
  const double c = cos(phi);
  const double nu = a / sqrt(1.0 - e2 * s * s);
  return {(nu + h) * c * cos(lam), (nu + h) * c * sin(lam), ((1.0 - e2) * nu + h) * s};
}

// Bowring's closed form: one parametric-latitude estimate, then the geodetic latitude.
void to_geographic(const double* p, const Cartesian& v, double& lon_deg, double& lat_deg,
                   double& h) {
  const double a = at(p, kA);
  const double b = at(p, kB);
  const double e2 = at(p, kE2);
  const double ep2 = at(p, kEp2);
  const double f = at(p, kF);
  const double pr = sqrt(v.x * v.x + v.y * v.y);
  const double r = sqrt(pr * pr + v.z * v.z);
  // The parametric latitude is estimated once, and the geodetic latitude is then computed from it
  // without iterating.
  const double u = atan((v.z / pr) * ((1.0 - f) + e2 * a / r));
  const double su = sin(u);
  const double cu = cos(u);
  const double phi = atan2(v.z + ep2 * b * su * su * su, pr - e2 * a * cu * cu * cu);
  const double s = sin(phi);
  // The height is measured along the normal: the point's projection on the normal, minus the
  // prime-vertical radius expressed in a.
  h = pr * cos(phi) + v.z * s - a * sqrt(1.0 - e2 * s * s);
  lat_deg = phi / kRadPerDeg;
  lon_deg = atan2(v.y, v.x) / kRadPerDeg;
}

}  // namespace

ZEB_API void DEFINE_DATUM(const double* DX, const double* DY, const double* DZ, const double* RX,
                          const double* RY, const double* RZ, const double* SCALE_PPM,
                          double* DATUM) {
  // Read every argument before writing: a caller may pass DATUM's own entries.
  const double args[7] = {*DX, *DY, *DZ, *RX, *RY, *RZ, *SCALE_PPM};
  // Layout: entries 0-2 are translations, 3-5 rotations in arc seconds, 6 the scale in ppm, 7 the
  // scale factor, and 8-16 the rotation matrix.
  for (int i = 0; i < 7; ++i) DATUM[i] = args[i];
  // Example: a scale of 2 ppm gives a factor of 1.000002.
  DATUM[7] = 1.0 + args[6] * 1e-6;
  const double cx = cos(args[3] * kRadPerArcSecond), sx = sin(args[3] * kRadPerArcSecond);
  const double cy = cos(args[4] * kRadPerArcSecond), sy = sin(args[4] * kRadPerArcSecond);
  const double cz = cos(args[5] * kRadPerArcSecond), sz = sin(args[5] * kRadPerArcSecond);
  // R = R1(RX) R2(RY) R3(RZ), row by row into DATUM(9..17).
  double* R = DATUM + 8;
  R[0] = cy * cz;
  R[1] = cy * sz;
  R[2] = -sy;
  R[3] = sx * sy * cz - cx * sz;
  R[4] = sx * sy * sz + cx * cz;
  R[5] = sx * cy;
  R[6] = cx * sy * cz + sx * sz;
  R[7] = cx * sy * sz - sx * cz;
  R[8] = cx * cy;
}
ZEB_DECORATED(DEFINE_DATUM, 32);

ZEB_API void CONVERT_DATUM(const int* DIRECTION, double* LON1, double* LAT1, double* H1,
                           const double* PARAMS1, double* LON2, double* LAT2, double* H2,
                           const double* PARAMS2, double* DATUM) {
  // A zero factor marks an array whose first seven entries were filled without DEFINE_DATUM; the
  // factor and matrix are then derived in place from those entries.
  if (DATUM[7] == 0.0) {
    DEFINE_DATUM(&DATUM[0], &DATUM[1], &DATUM[2], &DATUM[3], &DATUM[4], &DATUM[5], &DATUM[6],
                 DATUM);
  }
  const double* T = DATUM;
  const double s = DATUM[7];
  const double* R = DATUM + 8;
  // Forward: points on the PARAMS1 ellipsoid become s R v + T, which is then read back as
  // geographic coordinates on the PARAMS2 ellipsoid.
  if (*DIRECTION >= 0) {
    const Cartesian v = to_cartesian(PARAMS1, *LON1, *LAT1, *H1);
    const Cartesian w{s * (R[0] * v.x + R[1] * v.y + R[2] * v.z) + T[0],
                      s * (R[3] * v.x + R[4] * v.y + R[5] * v.z) + T[1],
                      s * (R[6] * v.x + R[7] * v.y + R[8] * v.z) + T[2]};
    to_geographic(PARAMS2, w, *LON2, *LAT2, *H2);
  } else {
    // Inverse: T is subtracted, the result is multiplied by the transpose of R (the inverse of a
    // rotation), and then divided by s, undoing the forward step exactly.
    const Cartesian v = to_cartesian(PARAMS2, *LON2, *LAT2, *H2);
    const double dx = v.x - T[0], dy = v.y - T[1], dz = v.z - T[2];
    const Cartesian w{(R[0] * dx + R[3] * dy + R[6] * dz) / s,
                      (R[1] * dx + R[4] * dy + R[7] * dz) / s,
                      (R[2] * dx + R[5] * dy + R[8] * dz) / s};
    to_geographic(PARAMS1, w, *LON1, *LAT1, *H1);
  }
}
ZEB_DECORATED(CONVERT_DATUM, 40);
