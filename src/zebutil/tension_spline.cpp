// TCUBSPL and TCUBVAL: the interpolating spline under tension of A. K. Cline
// (FITPACK routines CURV1 and CURV2 with their helpers CEEZ, TERMS, SNHCSH and INTRVL), with
// Y, YP and TEMP packed into the columns of C(3,N) and the scaled tension kept in C(3,1).
#include <math.h>
#include <stddef.h>

#include "zebutil_splines.h"

namespace {

// C(i,j) of the column-major array C(3,N), 1-based.
struct Columns {
  double* c;
  double& operator()(int i, int j) const { return c[3 * static_cast<ptrdiff_t>(j - 1) + (i - 1)]; }
};

// Cline's SNHCSH: rational approximations (relative error below 4e-14) of
//   sinhm(x) = sinh(x)/x - 1   and   coshm(x) = cosh(x) - 1.
double sinhm(double x) {
  const double ax = fabs(x);
  if (ax > 6.1) {
    const double expx = exp(ax);
    return (expx - 1.0 / expx) / (ax + ax) - 1.0;
  }
  const double xs = ax * ax;
  if (ax <= 2.2) {
    return xs *
           ((((.227581660976348e-7 * xs + .612189863171694e-5) * xs + .715314759211209e-3) * xs +
             .398088289992973e-1) *
                xs +
            1.0) /
           ((.206382701413725e-3 * xs + -.611470260009508e-1) * xs + .599999999999986e+1);
  }
  if (ax <= 3.9) {
    return xs *
           (((((.129094158037272e-9 * xs + .473731823101666e-7) * xs + .849213455598455e-5) * xs +
              .833264803327242e-3) *
                 xs +
             .425024142813226e-1) *
                xs +
            1.0) /
           ((.106008515744821e-3 * xs + -.449855169512505e-1) * xs + .600000000268619e+1);
  }
  if (ax <= 5.1) {
    return xs *
           (((((.155193945864942e-9 * xs + .511529451668737e-7) * xs + .884775635776784e-5) * xs +
              .850447617691392e-3) *
                 xs +
             .428888148791777e-1) *
                xs +
            1.0) /
           ((.933128831061610e-4 * xs + -.426677570538507e-1) * xs + .600000145086489e+1);
  }
  return xs *
         (((((.188070632058331e-9 * xs + .545792817714192e-7) * xs + .920119535795222e-5) * xs +
            .866559391672985e-3) *
               xs +
           .432535234960858e-1) *
              xs +
          1.0) /
         ((.824891748820670e-4 * xs + -.404938841672262e-1) * xs + .600005006283834e+1);
}

double coshm(double x) {
  const double ax = fabs(x);
  if (ax > 2.2) {
    const double expx = exp(ax);
    return (expx + 1.0 / expx) / 2.0 - 1.0;
  }
  const double xs = ax * ax;
  return xs *
         (((((.552200614584744e-9 * xs + .181666923620944e-6) * xs + .270540125846525e-4) * xs +
            .206270719503934e-2) *
               xs +
           .744437205569040e-1) *
              xs +
          1.0) /
         ((.514609638642689e-4 * xs + -.177792255528382e-1) * xs + .200000000000000e+1);
}

// SNHCSH with ISW = 0: both sinhm and coshm, computed as Cline does (sinhm from the first-range
// formula below 2.2, from exp above).
void sinhm_coshm(double x, double& sm, double& cm) {
  const double ax = fabs(x);
  cm = coshm(x);
  if (ax > 2.2) {
    const double expx = exp(ax);
    sm = (expx - 1.0 / expx) / (ax + ax) - 1.0;
  } else {
    sm = sinhm(x);
  }
}

// Cline's TERMS: diagonal and superdiagonal of the tridiagonal system for an interval of length
// del under tension sigma.
void terms(double sigma, double del, double& diag, double& sdiag) {
  if (sigma == 0.0) {
    diag = del / 3.0;
    sdiag = del / 6.0;
    return;
  }
  const double sigdel = sigma * del;
  double sm = 0.0;
  double cm = 0.0;
  sinhm_coshm(sigdel, sm, cm);
  const double denom = sigma * sigdel * (1.0 + sm);
  diag = (cm - sm) / denom;
  sdiag = sm / denom;
}

// Cline's CEEZ: weights c1, c2, c3 such that c1*y1 + c2*y2 + c3*y3 is the slope at x1 of the
// curve under tension through (x1,y1), (x2,y2), (x3,y3) whose third derivative vanishes at x1;
// del1 = x2 - x1, del2 = x3 - x1. With n = 2 only c1, c2 (the chord slope).
void ceez(double del1, double del2, double sigma, int n, double& c1, double& c2, double& c3) {
  c3 = 0.0;
  if (n == 2) {
    c1 = -1.0 / del1;
    c2 = -c1;
    return;
  }
  if (sigma == 0.0) {
    const double del = del2 - del1;
    c1 = -(del1 + del2) / (del1 * del2);
    c2 = del2 / (del1 * del);
    c3 = -del1 / (del2 * del);
    return;
  }
  const double coshm1 = coshm(sigma * del1);
  const double coshm2 = coshm(sigma * del2);
  const double delp = sigma * (del2 + del1) / 2.0;
  const double delm = sigma * (del2 - del1) / 2.0;
  const double sinhmp = sinhm(delp);
  const double sinhmm = sinhm(delm);
  const double denom =
      coshm1 * (del2 - del1) - 2.0 * del1 * delp * delm * (1.0 + sinhmp) * (1.0 + sinhmm);
  c1 = 2.0 * delp * delm * (1.0 + sinhmp) * (1.0 + sinhmm) / denom;
  c2 = -coshm2 / denom;
  c3 = coshm1 / denom;
}

// Cline's INTRVL keeps its last answer between calls: TCUBVAL's search hint.
int intrvl_hint = 1;

// Cline's INTRVL: i = 1 when t < x(2), i = n-1 when t >= x(n-1), otherwise x(i) <= t <= x(i+1).
// n >= 2. The bisection ends also when the bracket closes, which only a table that is not
// increasing can cause; every index read stays in 1..n.
int intrvl(double t, const double* X, int n) {
  auto x = [X](int i) { return X[i - 1]; };
  int& i = intrvl_hint;
  if (i >= n || i < 1) i = n / 2 > 0 ? n / 2 : 1;
  int il = 0;
  int ih = 0;
  if (t < x(i)) {
    if (t <= x(2)) {
      i = 1;
      return 1;
    }
    il = 2;
    ih = i;
  } else if (t <= x(i + 1)) {
    return i;
  } else if (t >= x(n - 1)) {
    i = n - 1;
    return i;
  } else {
    il = i + 1;
    ih = n - 1;
  }
  for (;;) {
    i = il + (ih - il) / 2;
    if (il >= ih) return i;  // not reached with an increasing table
    if (t < x(i)) {
      ih = i;
    } else if (t > x(i + 1)) {
      il = i + 1;
    } else {
      return i;
    }
  }
}

}  // namespace

ZEB_API void TCUBSPL(const int* N, const double* X, double* C, const double* SLP1,
                     const double* SLPN, const int* ISLPSW, const double* SIGMA, int* IER) {
  const int n = *N;
  if (n < 2) {
    *IER = 1;
    return;
  }
  auto x = [X](int i) { return X[i - 1]; };
  const Columns c{C};
  auto y = [&c](int i) { return c(1, i); };
  auto yp = [&c](int i) -> double& { return c(2, i); };
  auto temp = [&c](int i) -> double& { return c(3, i); };
  const int nm1 = n - 1;
  const int islpsw = *ISLPSW;

  if (!(x(n) > x(1))) {
    *IER = 2;
    return;
  }
  // Scaled ("denormalised") tension.
  const double sigmap = fabs(*SIGMA) * static_cast<double>(n - 1) / (x(n) - x(1));

  // End slopes, given or estimated.
  double slpp1 = *SLP1;
  if (islpsw >= 2) {
    const double delx1 = x(2) - x(1);
    const double delx2 = n > 2 ? x(3) - x(1) : delx1 + delx1;
    if (!(delx1 > 0.0) || !(delx2 > delx1)) {
      *IER = 2;
      return;
    }
    double c1 = 0.0, c2 = 0.0, c3 = 0.0;
    ceez(delx1, delx2, sigmap, n, c1, c2, c3);
    slpp1 = c1 * y(1) + c2 * y(2);
    if (n > 2) slpp1 += c3 * y(3);
  }
  double slppn = *SLPN;
  if (islpsw == 1 || islpsw == 3) {
    const double delxn = x(n) - x(nm1);
    const double delxnm = n > 2 ? x(n) - x(n - 2) : delxn + delxn;
    if (!(delxn > 0.0) || !(delxnm > delxn)) {
      *IER = 2;
      return;
    }
    double c1 = 0.0, c2 = 0.0, c3 = 0.0;
    ceez(-delxn, -delxnm, sigmap, n, c1, c2, c3);
    slppn = c1 * y(n) + c2 * y(nm1);
    if (n > 2) slppn += c3 * y(n - 2);
  }

  // Right-hand side and tridiagonal system for the second derivatives, forward elimination.
  double delx1 = x(2) - x(1);
  if (!(delx1 > 0.0)) {
    *IER = 2;
    return;
  }
  double dx1 = (y(2) - y(1)) / delx1;
  double diag1 = 0.0, sdiag1 = 0.0;
  terms(sigmap, delx1, diag1, sdiag1);
  yp(1) = (dx1 - slpp1) / diag1;
  temp(1) = sdiag1 / diag1;
  for (int i = 2; i <= nm1; ++i) {
    const double delx2 = x(i + 1) - x(i);
    if (!(delx2 > 0.0)) {
      *IER = 2;
      return;
    }
    const double dx2 = (y(i + 1) - y(i)) / delx2;
    double diag2 = 0.0, sdiag2 = 0.0;
    terms(sigmap, delx2, diag2, sdiag2);
    const double diag = diag1 + diag2 - sdiag1 * temp(i - 1);
    yp(i) = (dx2 - dx1 - sdiag1 * yp(i - 1)) / diag;
    temp(i) = sdiag2 / diag;
    dx1 = dx2;
    diag1 = diag2;
    sdiag1 = sdiag2;
  }
  const double diag = diag1 - sdiag1 * temp(nm1);
  yp(n) = (slppn - dx1 - sdiag1 * yp(nm1)) / diag;

  // Back substitution.
  for (int i = nm1; i >= 1; --i) yp(i) = yp(i) - temp(i) * yp(i + 1);

  // The scaled tension goes where TCUBVAL reads it.
  temp(1) = sigmap;
  *IER = 0;
}
ZEB_DECORATED(TCUBSPL, 32);

ZEB_API double TCUBVAL(const int* N, const double* X, const double* C, const double* T) {
  const int n = *N;
  if (n < 1) return NAN;
  if (n == 1) return C[0];
  const double t = *T;
  auto x = [X](int i) { return X[i - 1]; };
  auto y = [C](int i) { return C[3 * static_cast<ptrdiff_t>(i - 1)]; };
  auto yp = [C](int i) { return C[3 * static_cast<ptrdiff_t>(i - 1) + 1]; };
  const double sigmap = C[2];  // C(3,1)

  const int im1 = intrvl(t, X, n);
  const int i = im1 + 1;
  const double del1 = t - x(im1);
  const double del2 = x(i) - t;
  const double dels = x(i) - x(im1);
  const double sum = (y(i) * del1 + y(im1) * del2) / dels;
  if (sigmap == 0.0) {
    return sum - del1 * del2 * (yp(i) * (del1 + dels) + yp(im1) * (del2 + dels)) / (6.0 * dels);
  }
  const double sigdel = sigmap * dels;
  const double ss = sinhm(sigdel);
  const double s1 = sinhm(sigmap * del1);
  const double s2 = sinhm(sigmap * del2);
  return sum +
         (yp(i) * del1 * (s1 - ss) + yp(im1) * del2 * (s2 - ss)) / (sigdel * sigmap * (1.0 + ss));
}
ZEB_DECORATED(TCUBVAL, 16);
