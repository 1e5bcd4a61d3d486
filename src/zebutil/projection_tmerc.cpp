// Transverse Mercator by Redfearn's series: the forward series to the 8th power of the
// longitude difference, and the inverse from the foot-point latitude. Within 3 degrees of the
// central meridian the series agree with the exact projection to well under a millimetre.
#include <math.h>

#include "projection_internal.hpp"

namespace zeb::geodesy {

namespace {

// Residual of the foot-point search, metres (a single-precision 1.0e-6).
constexpr double kFootPointTolerance = 1.0e-6f;

// Constants derived from the ellipsoid, scale and origin of a PARAMS array. They are kept in
// static storage between calls (the library's working storage is static and its routines are
// not reentrant) and rebuilt whenever a call brings other values.
struct TmConstants {
  double a = NAN, e2 = NAN, k0 = NAN, lat0 = NAN;  // what they were derived from
  MeridianSeries series{0.0};
  FootpointSeries foot{0.0, 0.0};
  double origin_arc = 0.0;  // M0
  double one_minus_e2 = 1.0;
  double rho_factor = 0.0;  // a (1 - e^2)
};

const TmConstants& constants(const double* p) {
  static TmConstants c;
  const double a = at(p, kA), e2 = at(p, kE2), k0 = at(p, kTmK0), lat0 = at(p, kTmLat0);
  if (a != c.a || e2 != c.e2 || k0 != c.k0 || lat0 != c.lat0) {
    c.a = a;
    c.e2 = e2;
    c.k0 = k0;
    c.lat0 = lat0;
    c.series = MeridianSeries(e2);
    c.foot = FootpointSeries(a, e2);
    c.origin_arc = lat0 == 0.0 ? 0.0 : c.series.arc(a, lat0);
    c.one_minus_e2 = 1.0 - e2;
    c.rho_factor = a * (1.0 - e2);
  }
  return c;
}

}  // namespace

void tm_forward(const double* p, double omega, double phi, double& x, double& y) {
  const TmConstants& k = constants(p);
  const double a = k.a;
  const double e2 = k.e2;

  const double s = sin(phi);
  const double c = cos(phi);
  const double w = 1.0 - e2 * s * s;
  const double nu = a / sqrt(w);
  const double psi = w / k.one_minus_e2;
  const double t = s / c;
  const double t2 = t * t;
  const double t4 = t2 * t2;
  const double t6 = t4 * t2;
  const double psi2 = psi * psi;
  const double psi3 = psi2 * psi;
  const double wc = omega * omega * c * c;  // (omega cos phi)^2

  const double b4 = 4.0 * psi3 * (1.0 - 6.0 * t2) + psi2 * (1.0 + 8.0 * t2) - 2.0 * psi * t2 + t4;
  const double easting =
      nu * omega * c *
      (1.0 + (wc / 6.0) * ((psi - t2) + (wc / 20.0) * (b4 + (wc / 42.0) * (61.0 - 479.0 * t2 +
                                                                           179.0 * t4 - t6))));

  const double b6 = 8.0 * psi2 * psi2 * (11.0 - 24.0 * t2) - 28.0 * psi3 * (1.0 - 6.0 * t2) +
                    psi2 * (1.0 - 32.0 * t2) - 2.0 * psi * t2 + t4;
  const double arc = k.series.arc(a, phi, s, c) - k.origin_arc;
  const double northing =
      arc +
      (nu * s * c * omega * omega / 2.0) *
          (1.0 + (wc / 12.0) *
                     ((4.0 * psi2 + psi - t2) +
                      (wc / 30.0) * (b6 + (wc / 56.0) * (1385.0 - 3111.0 * t2 + 543.0 * t4 - t6))));
  x = easting * k.k0;
  y = northing * k.k0;
}

bool tm_inverse(const double* p, double x, double y, double& omega, double& phi) {
  const TmConstants& k = constants(p);
  const double a = k.a;
  const double e2 = k.e2;
  const double k0 = k.k0;

  // Foot-point latitude: the latitude whose meridian arc is the northing. Newton's method
  // (the derivative of the arc is the meridian radius rho'), started from the footpoint series,
  // which is within 1e-3 m already, so that one correction settles it.
  const double target = y / k0 + k.origin_arc;
  double fp = k.foot.latitude(target);
  double s = sin(fp);
  double c = cos(fp);
  double residual = target - k.series.arc(a, fp, s, c);
  if (!(fabs(residual) <= kFootPointTolerance)) {
    double w = 1.0 - e2 * s * s;
    double step = residual * w * sqrt(w) / k.rho_factor;
    if (fabs(residual) <= 1e-2) {
      // Newton's error after one step is about rho'' r^2 / rho^2: far below the tolerance for a
      // start this close, so the step is taken without evaluating the arc again, and sin and
      // cos move by the step's rotation.
      const double cs = 1.0 - 0.5 * step * step;
      const double ns = s * cs + c * step;
      c = c * cs - s * step;
      s = ns;
      fp += step;
      residual = 0.0;
    } else {
      int count = 1;
      while (count < kMaxIterations && !(fabs(residual) <= kFootPointTolerance)) {
        fp += step;
        s = sin(fp);
        c = cos(fp);
        residual = target - k.series.arc(a, fp, s, c);
        w = 1.0 - e2 * s * s;
        step = residual * w * sqrt(w) / k.rho_factor;
        ++count;
      }
      if (!(fabs(residual) <= kFootPointTolerance)) return false;
    }
  }
  // A northing beyond the meridian quadrant has no foot point on the ellipsoid; the iteration
  // would still settle, on a "latitude" past the pole.
  if (!(fabs(fp) <= M_PI / 2.0)) return false;

  const double w = 1.0 - e2 * s * s;
  const double nu = a / sqrt(w);
  const double psi = w / k.one_minus_e2;  // nu' / rho'
  const double t = s / c;
  const double t2 = t * t;
  const double t4 = t2 * t2;
  const double t6 = t4 * t2;
  const double xk = x / (nu * k0);  // x / (nu' k0)
  const double X = xk * xk;

  const double lat_terms =
      360.0 * t4 +
      psi * (180.0 * t2 * (5.0 - 3.0 * t2) +
             psi * (15.0 * (15.0 - 98.0 * t2 + 15.0 * t4) +
                    psi * (8.0 * psi * (11.0 - 24.0 * t2) - 12.0 * (21.0 - 71.0 * t2))));
  // t x^2 / (2 rho' nu' k0^2) = t xk^2 nu' / (2 rho') = t X psi / 2
  phi = fp - (t * X * psi / 2.0) *
                 (1.0 - (X / 12.0) *
                            (12.0 * t2 + psi * (9.0 * (1.0 - t2) - 4.0 * psi) -
                             (X / 30.0) * (lat_terms - (X / 56.0) * (1385.0 + 3633.0 * t2 +
                                                                     4095.0 * t4 + 1575.0 * t6))));

  const double lon_terms =
      24.0 * t4 + psi * (72.0 * t2 + psi * (9.0 - 68.0 * t2 + psi * (24.0 * t2 - 4.0)));
  omega = (xk / c) *
          (1.0 - (X / 6.0) * (2.0 * t2 + psi -
                              (X / 20.0) * (lon_terms - (X / 42.0) * (61.0 + 662.0 * t2 +
                                                                      1320.0 * t4 + 720.0 * t6))));
  return true;
}

}  // namespace zeb::geodesy
