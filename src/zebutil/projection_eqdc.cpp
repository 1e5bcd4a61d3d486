// Equidistant conic with two standard parallels (Snyder, Map Projections: A Working Manual,
// eqs. 16-1 to 16-5 and 3-26, ellipsoid). Distances along the meridians are true.
#include <math.h>

#include "projection_internal.hpp"

namespace zeb::geodesy {

ConeConstants equidistant_setup(const double* p, double phi0, double phi1, double phi2) {
  const bool tangent = tangent_cone(phi1, phi2);
  const double a = at(p, kA);
  const double e2 = at(p, kE2);
  const MeridianSeries series(e2);
  const double m1 = cone_m(phi1, e2);
  const double M1 = series.arc(a, phi1);
  double n;
  if (tangent) {
    n = sin(phi1);
  } else {
    n = a * (m1 - cone_m(phi2, e2)) / (series.arc(a, phi2) - M1);
  }
  const double G = m1 / n + M1 / a;
  return {n, G, a * G - series.arc(a, phi0)};
}

double equidistant_rho(const double* p, double phi) {
  const double a = at(p, kA);
  return a * at(p, kConeConst) - MeridianSeries(at(p, kE2)).arc(a, phi);
}

bool equidistant_latitude(const double* p, double rho, double& phi) {
  const double a = at(p, kA);
  // The arc from the equator is aG - rho; its latitude by the footpoint series (Snyder 3-26).
  const double lat = FootpointSeries(a, at(p, kE2)).latitude(a * at(p, kConeConst) - rho);
  if (!(fabs(lat) <= M_PI / 2.0)) return false;  // beyond a pole, or not a number
  phi = lat;
  return true;
}

}  // namespace zeb::geodesy
