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
  // Reciprocals for the inverse, whose results are defined only to the foot-point tolerance
  // (the forward keeps its divisions).
  double inv_one_minus_e2 = 1.0;
  double inv_rho_factor = 0.0;
  double inv_a_k0 = 0.0;  // 1 / (a k0)
};

TmConstants tm_constants;

inline const TmConstants& constants(const double* p) {
  TmConstants& c = tm_constants;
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
    c.inv_one_minus_e2 = 1.0 / c.one_minus_e2;
    c.inv_rho_factor = 1.0 / c.rho_factor;
    c.inv_a_k0 = 1.0 / (a * k0);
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
  // The series' multiple angles come from the sine and cosine of the rectifying latitude mu,
  // and those of the foot point by turning them through the series' small correction d
  // (|d| < 0.003 rad, so the sine and cosine of d to d^7 are exact in DOUBLE): one sincos.
  const double target = y / k0 + k.origin_arc;
  const double mu = target / k.foot.scale;
  const double sm = sin(mu);
  const double cm = cos(mu);
  const double s2 = 2.0 * sm * cm;
  const double c2 = 1.0 - 2.0 * sm * sm;
  const double s4 = 2.0 * s2 * c2;
  const double c4 = 1.0 - 2.0 * s2 * s2;
  const double s6 = s4 * c2 + c4 * s2;
  const double s8 = 2.0 * s4 * c4;
  const double d = k.foot.f2 * s2 + k.foot.f4 * s4 + k.foot.f6 * s6 + k.foot.f8 * s8;
  const double dd = d * d;
  const double cos_d = 1.0 - dd * (1.0 / 2.0 - dd * (1.0 / 24.0 - dd * (1.0 / 720.0)));
  const double sin_d = d * (1.0 - dd * (1.0 / 6.0 - dd * (1.0 / 120.0 - dd * (1.0 / 5040.0))));
  double fp = mu + d;
  double s = sm * cos_d + cm * sin_d;
  double c = cm * cos_d - sm * sin_d;
  double residual = target - k.series.arc(a, fp, s, c);
  if (!(fabs(residual) <= kFootPointTolerance)) {
    double w = 1.0 - e2 * s * s;
    double step = residual * w * sqrt(w) * k.inv_rho_factor;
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
        step = residual * w * sqrt(w) * k.inv_rho_factor;
        ++count;
      }
      if (!(fabs(residual) <= kFootPointTolerance)) return false;
    }
  }
  // A northing beyond the meridian quadrant has no foot point on the ellipsoid; the iteration
  // would still settle, on a "latitude" past the pole.
  if (!(fabs(fp) <= M_PI / 2.0)) return false;

  // The divisions of the series by constants are products with their reciprocals: they
  // change only the last bits of terms that are themselves corrections below 10^-3 of the result.
  const double w = 1.0 - e2 * s * s;
  const double psi = w * k.inv_one_minus_e2;  // nu' / rho'
  const double t = s / c;
  const double t2 = t * t;
  const double t4 = t2 * t2;
  const double t6 = t4 * t2;
  const double xk = x * sqrt(w) * k.inv_a_k0;  // x / (nu' k0), nu' = a / sqrt(w)
  const double X = xk * xk;
  constexpr double k1_2 = 1.0 / 2.0, k1_6 = 1.0 / 6.0, k1_12 = 1.0 / 12.0, k1_20 = 1.0 / 20.0,
                   k1_30 = 1.0 / 30.0, k1_42 = 1.0 / 42.0, k1_56 = 1.0 / 56.0;

  const double lat_terms =
      360.0 * t4 +
      psi * (180.0 * t2 * (5.0 - 3.0 * t2) +
             psi * (15.0 * (15.0 - 98.0 * t2 + 15.0 * t4) +
                    psi * (8.0 * psi * (11.0 - 24.0 * t2) - 12.0 * (21.0 - 71.0 * t2))));
  // t x^2 / (2 rho' nu' k0^2) = t xk^2 nu' / (2 rho') = t X psi / 2
  phi = fp - (t * X * psi * k1_2) *
                 (1.0 - (X * k1_12) *
                            (12.0 * t2 + psi * (9.0 * (1.0 - t2) - 4.0 * psi) -
                             (X * k1_30) * (lat_terms - (X * k1_56) * (1385.0 + 3633.0 * t2 +
                                                                       4095.0 * t4 + 1575.0 * t6))));

  const double lon_terms =
      24.0 * t4 + psi * (72.0 * t2 + psi * (9.0 - 68.0 * t2 + psi * (24.0 * t2 - 4.0)));
  omega = (xk / c) *
          (1.0 - (X * k1_6) * (2.0 * t2 + psi -
                              (X * k1_20) * (lon_terms - (X * k1_42) * (61.0 + 662.0 * t2 +
                                                                        1320.0 * t4 + 720.0 * t6))));
  return true;
}

}  // namespace zeb::geodesy
