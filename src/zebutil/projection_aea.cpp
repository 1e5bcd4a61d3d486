// Albers equal-area conic with two standard parallels (Snyder, Map Projections: A Working
// Manual, eqs. 14-1 to 14-6 and 3-16, ellipsoid).
#include <math.h>

#include "projection_internal.hpp"

namespace zeb::geodesy {

ConeConstants albers_setup(const double* p, double phi0, double phi1, double phi2) {
  const bool tangent = tangent_cone(phi1, phi2);
  const double a = at(p, kA);
  const double e = at(p, kE);
  const double e2 = at(p, kE2);
  const double m1 = cone_m(phi1, e2);
  const double q1 = cone_q(phi1, e, e2);
  double n;
  if (tangent) {
    n = sin(phi1);
  } else {
    const double m2 = cone_m(phi2, e2);
    n = (m1 * m1 - m2 * m2) / (cone_q(phi2, e, e2) - q1);
  }
  const double C = m1 * m1 + n * q1;
  return {n, C, a * sqrt(C - n * cone_q(phi0, e, e2)) / n};
}

double albers_rho(const double* p, double phi) {
  const double n = at(p, kConeN);
  return at(p, kA) * sqrt(at(p, kConeConst) - n * cone_q(phi, at(p, kE), at(p, kE2))) / n;
}

bool albers_latitude(const double* p, double rho, double& phi) {
  const double a = at(p, kA);
  const double e = at(p, kE);
  const double e2 = at(p, kE2);
  const double n = at(p, kConeN);
  const double rn = rho * n / a;
  const double q = (at(p, kConeConst) - rn * rn) / n;
  // q at the poles; beyond it the position lies outside the projected area.
  const double q_pole = cone_q(M_PI / 2.0, e, e2);
  if (!(fabs(q) <= q_pole + 1e-12)) return false;
  if (fabs(q) >= q_pole - 1e-12) {
    phi = copysign(M_PI / 2.0, q);
    return true;
  }
  // Newton's method on q(phi) = q (Snyder 3-16).
  double lat = asin(q / 2.0);
  for (int i = 1; i < kMaxIterations; ++i) {
    const double s = sin(lat);
    const double es = e * s;
    const double w = 1.0 - e2 * s * s;
    const double change = (w * w / (2.0 * cos(lat))) *
                          (q / (1.0 - e2) - s / w + log((1.0 - es) / (1.0 + es)) / (2.0 * e));
    lat += change;
    if (!(fabs(change) > kConeTolerance)) break;
  }
  if (!isfinite(lat)) return false;
  phi = lat;
  return true;
}

}  // namespace zeb::geodesy
