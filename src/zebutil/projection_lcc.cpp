// Lambert conformal conic with two standard parallels (Snyder, Map Projections: A Working
// Manual, eqs. 15-1 to 15-11, ellipsoid).
#include <math.h>

#include "projection_internal.hpp"

namespace zeb::geodesy {

ConeConstants lambert_setup(const double* p, double phi0, double phi1, double phi2) {
  const bool tangent = tangent_cone(phi1, phi2);
  const double a = at(p, kA);
  const double e = at(p, kE);
  const double e2 = at(p, kE2);
  const double m1 = cone_m(phi1, e2);
  const double t1 = cone_t(phi1, e);
  double n;
  if (tangent) {
    n = sin(phi1);
  } else {
    n = (log(m1) - log(cone_m(phi2, e2))) / (log(t1) - log(cone_t(phi2, e)));
  }
  const double F = m1 / (n * pow(t1, n));
  return {n, F, a * F * pow(cone_t(phi0, e), n)};
}

double lambert_rho(const double* p, double phi) {
  // a F t^n with ln t = ln tan(pi/4 - phi/2) + e atanh(e sin phi): one exponential instead of
  // two powers.
  const double e = at(p, kE);
  const double log_t = log(tan(M_PI / 4.0 - phi / 2.0)) + e * atanh(e * sin(phi));
  return at(p, kA) * at(p, kConeConst) * exp(at(p, kConeN) * log_t);
}

bool lambert_latitude(const double* p, double rho, double& phi) {
  const double e = at(p, kE);
  const double n = at(p, kConeN);
  const double t = pow(rho / (at(p, kA) * at(p, kConeConst)), 1.0 / n);
  // The conformal latitude chi, its series for the geodetic latitude (Snyder 3-5, to e^8: about
  // 1e-11 rad), then the fixed-point iteration of Snyder 7-9, which gains a factor of about e^2
  // per step, to settle the last digits.
  const double chi = M_PI / 2.0 - 2.0 * atan(t);
  const double e2 = at(p, kE2);
  const double e4 = e2 * e2;
  const double e6 = e4 * e2;
  const double e8 = e4 * e4;
  const double s2 = sin(2.0 * chi);
  const double c2 = cos(2.0 * chi);
  const double s4 = 2.0 * s2 * c2;
  const double c4 = 1.0 - 2.0 * s2 * s2;
  const double s6 = s4 * c2 + c4 * s2;
  const double s8 = 2.0 * s4 * c4;
  double lat = chi + (e2 / 2.0 + 5.0 * e4 / 24.0 + e6 / 12.0 + 13.0 * e8 / 360.0) * s2 +
               (7.0 * e4 / 48.0 + 29.0 * e6 / 240.0 + 811.0 * e8 / 11520.0) * s4 +
               (7.0 * e6 / 120.0 + 81.0 * e8 / 1120.0) * s6 + (4279.0 * e8 / 161280.0) * s8;
  for (int i = 1; i < kMaxIterations; ++i) {
    const double es = e * sin(lat);
    const double next = M_PI / 2.0 - 2.0 * atan(t * pow((1.0 - es) / (1.0 + es), e / 2.0));
    const double change = fabs(next - lat);
    lat = next;
    if (!(change > kConeTolerance)) break;
  }
  if (!isfinite(lat)) return false;
  phi = lat;
  return true;
}

}  // namespace zeb::geodesy
