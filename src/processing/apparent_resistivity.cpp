#include "processing/apparent_resistivity.hpp"

#include <cmath>

#include "common/null_values.hpp"

namespace veldar::processing {
namespace {

constexpr float kSqrtPi = 1.772453851f;
constexpr float kPi = 3.141592654f;
constexpr float kMu0Over4 = 3.14159251502133e-7f;
// One scan step: five per decade.
const float kScanStep = std::pow(10.0f, 0.2f);

// A series of the corner term for small arguments; `p2` multiplies the second and third terms
// from one order to the next (α² for the first series, β² for the second). Added orders stop
// once they change the sum by no more than 0.1 %.
template <typename Sum>
Sum corner_series(float s2, float p2, float first, float second, float third) {
  constexpr double c = 0.13333333333333333;  // 2/15
  Sum t1 = static_cast<Sum>(c * s2 * first);
  Sum t2 = static_cast<Sum>(-c * p2 * second);
  Sum t3 = static_cast<Sum>(third);
  Sum sum = t1 + t2 + t3;
  // (u·R)² < 1 and α², β² <= (u·R)²: the orders fall at least as 2/(2m + 3), so a few dozen
  // always suffice; the bound only guards against a NaN argument.
  for (int m = 2; m < 200; ++m) {
    const Sum k = static_cast<Sum>(2.0) / static_cast<Sum>(2 * m + 3);
    t1 *= s2 * k;
    t2 *= p2 * k;
    t3 *= p2 * k;
    const Sum added = static_cast<Sum>(m) * t3 + t2 + t1;
    sum += added;
    if (!(std::fabs(added) > static_cast<Sum>(0.001) * std::fabs(sum))) break;
  }
  return sum;
}

// The error function given e^(-z²), which the corner term needs anyway.
float error_function_with(float z, float exp_minus_z2) {
  const float x = std::fabs(z);
  const float s = 1.0f / (1.0f + 0.3275911f * x);
  const float poly =
      s * (0.2548295855f +
           s * (-0.2844967246f + s * (1.4214137793f + s * (-1.4531520605f + s * 1.0614054203f))));
  const float e = 1.0f - poly * exp_minus_z2;
  return z < 0.0f ? -e : e;
}

}  // namespace

float error_function(float z) { return error_function_with(z, std::exp(-z * z)); }

float corner_term(float u, float a, float b) {
  const float r = std::sqrt(a * a + b * b);
  const float p = a * b * r;
  if (std::fabs(p) < 1e-20f) return 0.0f;
  const float s = u * r;
  const float s2 = s * s;
  const float alpha = a * u;
  const float beta = b * u;
  const float alpha2 = alpha * alpha;
  const float beta2 = beta * beta;
  const float a3 = a * a * a;
  const float b3 = b * b * b;
  if (s2 >= 1.0f) {
    // Three exponentials serve the three error functions and the three damping factors.
    const float e_s = std::exp(-s2);
    const float e_alpha = std::exp(-alpha2);
    const float e_beta = std::exp(-beta2);
    const float q = (b * b) / (a * a);
    const float whole = (error_function_with(s, e_s) * (q + 1.0f / q + 0.5f) - s * e_s / kSqrtPi) / p;
    const float edge_b = error_function_with(alpha, e_alpha) * (1.0f + beta2) * e_beta / b3;
    const float edge_a = error_function_with(beta, e_beta) * (1.0f + alpha2) * e_alpha / a3;
    return 2.0f * (whole - edge_b - edge_a);
  }
  constexpr double c = 0.13333333333333333;
  const float third = static_cast<float>(-2.0 * c * alpha2 * beta2);
  const double sum1 = corner_series<double>(s2, alpha2, 2.0f * s2 + beta2, beta2 + 2.0f * s2, third);
  const float sum2 = corner_series<float>(s2, beta2, 2.0f * s2 + alpha2, alpha2 + 2.0f * s2, third);
  return static_cast<float>(4.0 * std::exp(-s2) * (sum1 * alpha / b3 + sum2 * beta / a3) /
                            kSqrtPi);
}

float loop_response(float rho, float t_s, float lx, float ly, float c, float x, float y) {
  const float theta = std::sqrt(kMu0Over4 / (t_s * rho));
  const float r = std::sqrt(std::fabs(x * x - lx * lx / kPi) + std::fabs(y * y - ly * ly / kPi));
  const float u = theta * r;
  float dx = x - lx / 2.0f;
  float dy = y - ly / 2.0f;
  // A receiver within a millimetre of a side is on it.
  if (std::fabs(dx) < 0.001f) dx = 0.0f;
  if (std::fabs(dy) < 0.001f) dy = 0.0f;
  const float a1 = (x + lx / 2.0f) / r;
  const float a2 = dx / r;
  const float b1 = (y + ly / 2.0f) / r;
  const float b2 = dy / r;
  // The corner term is odd in each coordinate, so a receiver on a centre line of the loop needs
  // two corners and one at the centre (where both callers put it) only one.
  float d;
  if (a2 == -a1 && b2 == -b1) {
    d = 4.0f * corner_term(u, a1, b1);
  } else if (a2 == -a1) {
    d = 2.0f * (corner_term(u, a1, b1) - corner_term(u, a1, b2));
  } else if (b2 == -b1) {
    d = 2.0f * (corner_term(u, a1, b1) - corner_term(u, a2, b1));
  } else {
    d = corner_term(u, a1, b1) + corner_term(u, a2, b2) - corner_term(u, a1, b2) -
        corner_term(u, a2, b1);
  }
  return c * d / (u * u * t_s * r);
}

float apparent_resistivity(float t, float v, float lx, float ly, float x, float y, float a) {
  const float c = 0.05f * a;
  const float t_s = t / 1000.0f;
  const float ax = std::fabs(x);
  const float ay = std::fabs(y);
  const bool inside = ax <= lx / 2.0f && ay <= ly / 2.0f;
  if (inside && v <= 0.0f) return 0.0f;
  const auto misfit = [&](float rho) { return v - loop_response(rho, t_s, lx, ly, c, ax, ay); };

  // Scan down from 10^6 Ω·m, five steps a decade, to the first sign change of the misfit.
  float lo = 0.0f;
  float hi = 0.0f;
  float f_hi = 0.0f;
  bool bracketed = false;
  float previous = 1.0e6f;
  float f_previous = misfit(previous);
  float best = previous;
  float f_best = 0.0f;
  int best_step = 0;
  for (int i = 1; i <= 40; ++i) {
    const float rho = previous / kScanStep;
    const float f = misfit(rho);
    if (best_step == 0 || std::fabs(f) < std::fabs(f_best)) {
      best = rho;
      f_best = f;
      best_step = i;
    }
    if (f * f_previous <= 0.0f) {
      lo = rho;
      hi = previous;
      f_hi = f_previous;
      bracketed = true;
      break;
    }
    previous = rho;
    f_previous = f;
  }

  if (!bracketed) {
    // The misfit is smallest at an end of the scan: the half-space lies outside it.
    if (best_step == 1 || best_step == 40) return 0.0f;
    // A misfit that comes close to zero without crossing it: walk down from the best value
    // while the misfit falls, doubling the step; when it grows, the lower end moves up and the
    // walk restarts from the upper end. A crossing on the way gives a bracket.
    float low_end = best / kScanStep;
    float high_end = best * kScanStep;
    float current = best;
    float f_current = f_best;
    float step = 0.001f * (high_end - low_end);
    for (int i = 0; i < 20 && !bracketed; ++i) {
      const float next = std::fmax(current - step, low_end);
      const float f_next = misfit(next);
      if (f_next * f_current <= 0.0f) {
        lo = next;
        hi = current;
        f_hi = f_current;
        bracketed = true;
      } else if (std::fabs(f_next) < std::fabs(f_current)) {
        high_end = current;
        current = next;
        f_current = f_next;
        step = std::fmin(2.0f * step, 0.5f * (current - low_end));
      } else {
        low_end = next;
        current = high_end;
        f_current = misfit(current);
        step = 0.001f * (high_end - low_end);
      }
    }
    if (!bracketed) return 0.5f * (low_end + high_end);
  }

  // Bisection of the bracket: at most 20 halvings, down to a relative width of 10^-6.
  float rho = 0.5f * (lo + hi);
  for (int halvings = 0; halvings < 20 && hi - lo > 1e-6f * hi; ++halvings) {
    rho = 0.5f * (lo + hi);
    const float f = misfit(rho);
    if (f * f_hi <= 0.0f) {
      lo = rho;
    } else {
      hi = rho;
      f_hi = f;
    }
  }
  return rho;
}

float converted_depth(float t, float rho, float k) {
  return -100.0f * std::sqrt(t * rho / 3.1415926f) * k;
}

float apparent_conductivity(float rho) { return rho > 0.0f ? 1.0f / rho : kBlank; }

}  // namespace veldar::processing
