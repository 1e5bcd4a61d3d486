#pragma once
// Shared pieces of the projection routines: the layout of PARAMS(20), the meridian arc, the
// auxiliary functions of the conics, and the per-projection forward and inverse functions.
// Internal to libzebutil.so (hidden visibility); angles here are radians.
#include <math.h>

namespace zeb::geodesy {

// 1-based entries of PARAMS(20).
enum Entry : int {
  kCode = 1,
  kOption = 2,
  kPi = 3,
  kDegPerRad = 4,  // 0 while the array was never set up
  kTmMeridian1 = 5,
  kTmZoneWidth = 6,
  kTmLat0 = 7,
  kA = 8,
  kB = 9,
  kE = 10,
  kE2 = 11,
  kEp2 = 12,
  kF = 13,
  kTmK0 = 14,
  kFalseEasting = 15,
  kFalseNorthing = 16,
  kConeLam0 = 17,
  kConeN = 18,
  kConeConst = 19,  // F (Lambert), C (Albers), G (equidistant)
  kConeRho0 = 20,
};

enum Projection : int { kLambert = 3, kAlbers = 4, kEquidistant = 5 };

inline double at(const double* params, Entry e) { return params[e - 1]; }
inline double& at(double* params, Entry e) { return params[e - 1]; }

// Coefficients of the meridian arc series to e^6:
// M = a (c0 phi - c2 sin 2phi + c4 sin 4phi - c6 sin 6phi).
struct MeridianSeries {
  double c0, c2, c4, c6;
  explicit MeridianSeries(double e2) {
    const double e4 = e2 * e2;
    const double e6 = e4 * e2;
    c0 = 1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0;
    c2 = 3.0 * e2 / 8.0 + 3.0 * e4 / 32.0 + 45.0 * e6 / 1024.0;
    c4 = 15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0;
    c6 = 35.0 * e6 / 3072.0;
  }
  // Arc from the equator to phi, given sin and cos of phi (the multiple angles come from
  // them, which keeps the per-point cost to one sincos).
  double arc(double a, double phi, double s, double c) const {
    const double s2 = 2.0 * s * c;
    const double c2v = 1.0 - 2.0 * s * s;
    const double s4 = 2.0 * s2 * c2v;
    const double c4v = 1.0 - 2.0 * s2 * s2;
    const double s6 = s4 * c2v + c4v * s2;
    return a * (c0 * phi - c2 * s2 + c4 * s4 - c6 * s6);
  }
  double arc(double a, double phi) const { return arc(a, phi, sin(phi), cos(phi)); }
};

// Inverse of the meridian arc by the footpoint series in e1 = (1 - sqrt(1-e^2))/(1 + sqrt(1-e^2))
// (Snyder 3-26): the latitude whose arc is `arc`, within 1e-13 rad of the exact arc's inverse
// (so within about 1e-4 m of the e^6 series' inverse).
struct FootpointSeries {
  double f2, f4, f6, f8, scale;
  FootpointSeries(double a, double e2) {
    const double r = sqrt(1.0 - e2);
    const double e1 = (1.0 - r) / (1.0 + r);
    const double e1_2 = e1 * e1;
    const double e1_3 = e1_2 * e1;
    const double e1_4 = e1_2 * e1_2;
    f2 = 3.0 * e1 / 2.0 - 27.0 * e1_3 / 32.0;
    f4 = 21.0 * e1_2 / 16.0 - 55.0 * e1_4 / 32.0;
    f6 = 151.0 * e1_3 / 96.0;
    f8 = 1097.0 * e1_4 / 512.0;
    scale = a * MeridianSeries(e2).c0;
  }
  double latitude(double arc) const {
    const double mu = arc / scale;  // rectifying latitude
    const double s = sin(2.0 * mu);
    const double c = cos(2.0 * mu);
    const double s4 = 2.0 * s * c;
    const double c4 = 1.0 - 2.0 * s * s;
    const double s6 = s4 * c + c4 * s;
    const double s8 = 2.0 * s4 * c4;
    return mu + f2 * s + f4 * s4 + f6 * s6 + f8 * s8;
  }
};

// Snyder's auxiliary functions of the conics.
inline double cone_m(double phi, double e2) {
  const double s = sin(phi);
  return cos(phi) / sqrt(1.0 - e2 * s * s);
}
inline double cone_t(double phi, double e) {
  const double es = e * sin(phi);
  return tan(M_PI / 4.0 - phi / 2.0) / pow((1.0 - es) / (1.0 + es), e / 2.0);
}
inline double cone_q(double phi, double e, double e2) {
  const double s = sin(phi);
  const double es = e * s;
  return (1.0 - e2) * (s / (1.0 - e2 * s * s) - log((1.0 - es) / (1.0 + es)) / (2.0 * e));
}

// Conic constants from the parallels (radians, phi1 <= phi2) and the latitude of origin; they
// go into PARAMS(18..20). Equal parallels give the tangent cone, n = sin phi (the limit of
// each projection's two-parallel formula). Parallels closer than kTangentParallels count as
// equal and meet at their middle: there the two-parallel quotient loses more digits to
// cancellation (1e-16 / separation) than the tangent form is off (separation squared).
constexpr double kTangentParallels = 1e-5;  // radians, 2 arc-seconds
inline bool tangent_cone(double& phi1, double& phi2) {
  if (!(phi2 - phi1 < kTangentParallels)) return false;
  phi1 = phi2 = 0.5 * (phi1 + phi2);
  return true;
}

struct ConeConstants {
  double n, k, rho0;  // k is F, C or G
};
ConeConstants lambert_setup(const double* params, double phi0, double phi1, double phi2);
ConeConstants albers_setup(const double* params, double phi0, double phi1, double phi2);
ConeConstants equidistant_setup(const double* params, double phi0, double phi1, double phi2);

// Radius rho of the parallel phi (before the cone's rotation).
double lambert_rho(const double* params, double phi);
double albers_rho(const double* params, double phi);
double equidistant_rho(const double* params, double phi);

// Latitude from the radius rho (signed as the forward's) ; false when none is found.
bool lambert_latitude(const double* params, double rho, double& phi);
bool albers_latitude(const double* params, double rho, double& phi);
bool equidistant_latitude(const double* params, double rho, double& phi);

// Transverse Mercator by Redfearn's series. omega is the longitude from the zone's central
// meridian; x, y are the grid offsets from the false origin. tm_inverse returns false when
// the foot-point latitude does not settle or lies beyond a pole.
void tm_forward(const double* params, double omega, double phi, double& x, double& y);
bool tm_inverse(const double* params, double x, double y, double& omega, double& phi);

// Convergence limit of the conic latitude iterations, radians (about 6 micrometres).
constexpr double kConeTolerance = 1.0e-12;
constexpr int kMaxIterations = 100;

}  // namespace zeb::geodesy
