// CONVR2Z, CONVZ2R, CONVZ2P, CONVR2C: conversions between apparent
// resistivity, phase and magnetotelluric impedance, by their defining formulas.
#include <math.h>

#include "zebutil_modelling.h"

namespace {

constexpr double kMu0 = 1.2566368e-6;  // H/m, the value the toolset has always used
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

// Angular frequency of a period; NaN when the period is not positive and finite.
double omega_of(float period) {
  const double t = period;
  if (!(t > 0.0) || !isfinite(t)) return NAN;
  return 2.0 * kPi / t;
}

// Z = |Z| e^{i phase}, |Z| = sqrt(rho omega mu0); NaN parts for a negative resistivity.
void impedance(float rho, float phase, double omega, double& re, double& im) {
  const double r = rho;
  if (!(r >= 0.0)) {
    re = im = NAN;
    return;
  }
  const double modulus = sqrt(r * omega * kMu0);
  const double p = static_cast<double>(phase) * kDegree;
  re = modulus * cos(p);
  im = modulus * sin(p);
}

}  // namespace

ZEB_API void CONVR2Z(const float* RHO, const float* PHASE, const float* PERIOD, float Z[2]) {
  double re = 0.0, im = 0.0;
  impedance(*RHO, *PHASE, omega_of(*PERIOD), re, im);
  Z[0] = static_cast<float>(re);
  Z[1] = static_cast<float>(im);
}
ZEB_DECORATED(CONVR2Z, 16);

ZEB_API float CONVZ2R(const float Z[2], const float* PERIOD) {
  const double omega = omega_of(*PERIOD);
  const double re = Z[0];
  const double im = Z[1];
  return static_cast<float>((re * re + im * im) / (omega * kMu0));
}
ZEB_DECORATED(CONVZ2R, 8);

ZEB_API float CONVZ2P(const float Z[2], const float* /*PERIOD*/) {
  const double re = Z[0];
  const double im = Z[1];
  if (re == 0.0 && im == 0.0) return 0.0f;
  return static_cast<float>(atan2(im, re) / kDegree);
}
ZEB_DECORATED(CONVZ2P, 8);

ZEB_API void CONVR2C(const float* RHO, const float* PHASE, const float* PERIOD, float C[2]) {
  const double omega = omega_of(*PERIOD);
  double re = 0.0, im = 0.0;
  impedance(*RHO, *PHASE, omega, re, im);
  // Z/(i omega) = (Im Z - i Re Z)/omega.
  C[0] = static_cast<float>(im / omega);
  C[1] = static_cast<float>(-re / omega);
}
ZEB_DECORATED(CONVR2C, 16);
