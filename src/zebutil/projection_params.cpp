// CRDPRM: ellipsoid and projection set-up into PARAMS(20); MERID: the meridian arc.
#include <math.h>

#include "projection_internal.hpp"
#include "zebutil_geodesy.h"

namespace {

using namespace zeb::geodesy;

// Defining constants of one ellipsoid: the semi-major axis a in metres and the inverse flattening
// 1/f, from which CRDPRM derives b, e^2, e and e'^2.
struct Ellipsoid {
  double a;
  double inverse_flattening;
};

// Codes 1..22. 12 is GRS 80, 20 WGS 84, 19 WGS 72, 3 Clarke 1866, 6 Airy 1830.
constexpr Ellipsoid kEllipsoids[22] = {
    {6378160.0, 298.25},        {6378388.0, 297.0},         {6378206.4, 294.9786982},
    {6378249.145, 293.465},     {6377397.155, 299.1528128}, {6377563.396, 299.3249646},
    {6377276.345, 300.8017},    {6378166.0, 298.3},         {6378150.0, 298.3},
    {6378160.0, 298.247167427}, {6378140.0, 298.257},       {6378137.0, 298.257222101},
    {6378388.0, 297.0},         {6378270.0, 297.0},         {6378245.0, 298.3},
    {6378160.0, 298.25},        {6378165.0, 298.3},         {6378145.0, 298.25},
    {6378135.0, 298.26},        {6378137.0, 298.257223563}, {6377298.556, 300.8017},
    {6377304.063, 300.8017},
};

constexpr double kRadPerDeg = M_PI / 180.0;

}  // namespace

// Fills PARAMS through its named slots for one ellipsoid and one projection, and the projection
// routines read those slots back, so it must run before them. Angles arrive in degrees and are
// stored in radians, except the transverse Mercator central meridian and zone width, which are
// kept as given.
ZEB_API void CRDPRM(int* ELLIPSOID, const int* PROJECTION, const int* OPTION,
                    const double* CENTRAL_MERIDIAN, const double* ORIGIN_LAT,
                    const double* PARALLEL1, const double* PARALLEL2, const double* FALSE_EASTING,
                    const double* FALSE_NORTHING, const double* SCALE_FACTOR,
                    const double* ZONE_WIDTH, double* PARAMS) {
  double* p = PARAMS;
  const int projection = *PROJECTION;
  at(p, kCode) = projection;
  at(p, kOption) = *OPTION;
  at(p, kPi) = M_PI;
  at(p, kDegPerRad) = 180.0 / M_PI;

  // An ellipsoid code outside 1..22 falls back to code 1 and is written back, so the caller sees
  // the code actually used.
  if (*ELLIPSOID < 1 || *ELLIPSOID > 22) *ELLIPSOID = 1;
  const Ellipsoid& ell = kEllipsoids[*ELLIPSOID - 1];
  const double f = 1.0 / ell.inverse_flattening;
  at(p, kA) = ell.a;
  at(p, kF) = f;
  at(p, kB) = (1.0 - f) * ell.a;
  // e^2 = 1 - (1 - f)^2 = 2f - f^2; for code 20, 1/f = 298.257223563 gives e^2 of about 0.0066944.
  at(p, kE2) = 1.0 - (1.0 - f) * (1.0 - f);
  at(p, kE) = sqrt(at(p, kE2));
  at(p, kEp2) = 1.0 / ((1.0 - f) * (1.0 - f)) - 1.0;
  at(p, kFalseEasting) = *FALSE_EASTING;
  at(p, kFalseNorthing) = *FALSE_NORTHING;

  // Every code other than the three cones takes this branch and returns before the cone slots are
  // written.
  if (projection != kLambert && projection != kAlbers && projection != kEquidistant) {
    at(p, kTmMeridian1) = *CENTRAL_MERIDIAN;
    at(p, kTmZoneWidth) = *ZONE_WIDTH;
    at(p, kTmLat0) = *ORIGIN_LAT * kRadPerDeg;
    at(p, kTmK0) = *SCALE_FACTOR;
    return;
  }

  at(p, kConeLam0) = *CENTRAL_MERIDIAN * kRadPerDeg;
  // The parallels are ordered so that the setup routines always see phi1 <= phi2, whichever order
  // the caller gives.
  const double phi1 = fmin(*PARALLEL1, *PARALLEL2) * kRadPerDeg;
  const double phi2 = fmax(*PARALLEL1, *PARALLEL2) * kRadPerDeg;
  const double phi0 = *ORIGIN_LAT * kRadPerDeg;
  ConeConstants cone{};
  switch (projection) {
    case kLambert:
      cone = lambert_setup(p, phi0, phi1, phi2);
      break;
    case kAlbers:
      cone = albers_setup(p, phi0, phi1, phi2);
      break;
    default:
      cone = equidistant_setup(p, phi0, phi1, phi2);
      break;
  }
  at(p, kConeN) = cone.n;
  at(p, kConeConst) = cone.k;
  at(p, kConeRho0) = cone.rho0;
}
ZEB_DECORATED(CRDPRM, 48);

ZEB_API void MERID(const double* A, const double* E2, const double* PHI, double* M) {
  *M = MeridianSeries(*E2).arc(*A, *PHI);
}
ZEB_DECORATED(MERID, 16);
