// Nonlinear least squares: the Levenberg-Marquardt code of MINPACK (More, Garbow,
// Hillstrom, Argonne 1980) in REAL (IEEE single) arithmetic. LMDIF1 drives an internal LMDIF with
// a forward-difference Jacobian (FDJAC2); LMPAR, QRFAC, QRSOLV and ENORM are exported with
// MINPACK's argument lists. LMDIF1 differs from MINPACK's in the ways listed (see zebutil_lsq.h).
#include <float.h>
#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "zebutil_lsq.h"

namespace {

// MINPACK's machine constants for REAL: dpmpar(1), the machine precision, and dpmpar(2), the
// smallest positive normalised magnitude.
constexpr float kEpsmch = FLT_EPSILON;
constexpr float kDwarf = FLT_MIN;

inline float square(float v) { return v * v; }

// Column-major m-by-n matrix with leading dimension ld, 1-based.
struct Matrix {
  float* a;
  ptrdiff_t ld;
  float& operator()(int i, int j) const { return a[(j - 1) * ld + (i - 1)]; }
  float* column(int i, int j) const { return &(*this)(i, j); }  // address of a(i,j)
};

// ENORM: Euclidean norm of x(1..n) with three scaled sums, so that neither overflow nor
// destructive underflow occurs.
float enorm(int n, const float* x) {
  constexpr float rdwarf = 3.834e-20f;
  constexpr float rgiant = 1.304e19f;
  if (n <= 0) return 0.0f;
  float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
  float x1max = 0.0f, x3max = 0.0f;
  const float agiant = rgiant / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    const float xabs = fabsf(x[i]);
    if (xabs > rdwarf && xabs < agiant) {
      s2 += xabs * xabs;          // intermediate components
    } else if (xabs <= rdwarf) {  // small components
      if (xabs > x3max) {
        s3 = 1.0f + s3 * square(x3max / xabs);
        x3max = xabs;
      } else if (xabs != 0.0f) {
        s3 += square(xabs / x3max);
      }
    } else {  // large components
      if (xabs > x1max) {
        s1 = 1.0f + s1 * square(x1max / xabs);
        x1max = xabs;
      } else {
        s1 += square(xabs / x1max);
      }
    }
  }
  if (s1 != 0.0f) return x1max * sqrtf(s1 + (s2 / x1max) / x1max);
  if (s2 != 0.0f) {
    if (s2 >= x3max) return sqrtf(s2 * (1.0f + (x3max / s2) * (x3max * s3)));
    return sqrtf(x3max * ((s2 / x3max) + (x3max * s3)));
  }
  return x3max * sqrtf(s3);
}

// QRFAC: Householder QR factorisation with optional column pivoting of the m-by-n matrix a.
void qrfac(int m, int n, Matrix a, bool pivot, int* ipvt, float* rdiag, float* acnorm, float* wa) {
  constexpr float p05 = 5.0e-2f;
  for (int j = 1; j <= n; ++j) {
    acnorm[j - 1] = enorm(m, a.column(1, j));
    rdiag[j - 1] = acnorm[j - 1];
    wa[j - 1] = rdiag[j - 1];
    if (pivot) ipvt[j - 1] = j;
  }
  const int minmn = m < n ? m : n;
  for (int j = 1; j <= minmn; ++j) {
    if (pivot) {
      // Bring the column of largest norm into the pivot position.
      int kmax = j;
      for (int k = j; k <= n; ++k) {
        if (rdiag[k - 1] > rdiag[kmax - 1]) kmax = k;
      }
      if (kmax != j) {
        for (int i = 1; i <= m; ++i) {
          const float temp = a(i, j);
          a(i, j) = a(i, kmax);
          a(i, kmax) = temp;
        }
        rdiag[kmax - 1] = rdiag[j - 1];
        wa[kmax - 1] = wa[j - 1];
        const int k = ipvt[j - 1];
        ipvt[j - 1] = ipvt[kmax - 1];
        ipvt[kmax - 1] = k;
      }
    }
    // Householder transformation reducing column j to a multiple of the j-th unit vector.
    float ajnorm = enorm(m - j + 1, a.column(j, j));
    if (ajnorm != 0.0f) {
      if (a(j, j) < 0.0f) ajnorm = -ajnorm;
      for (int i = j; i <= m; ++i) a(i, j) /= ajnorm;
      a(j, j) += 1.0f;
      // Apply it to the remaining columns and update their norms.
      for (int k = j + 1; k <= n; ++k) {
        float sum = 0.0f;
        for (int i = j; i <= m; ++i) sum += a(i, j) * a(i, k);
        const float temp = sum / a(j, j);
        for (int i = j; i <= m; ++i) a(i, k) -= temp * a(i, j);
        if (!pivot || rdiag[k - 1] == 0.0f) continue;
        const float t = a(j, k) / rdiag[k - 1];
        rdiag[k - 1] *= sqrtf(fmaxf(0.0f, 1.0f - t * t));
        if (p05 * square(rdiag[k - 1] / wa[k - 1]) > kEpsmch) continue;
        rdiag[k - 1] = enorm(m - j, a.column(j + 1, k));
        wa[k - 1] = rdiag[k - 1];
      }
    }
    rdiag[j - 1] = -ajnorm;
  }
}

// QRSOLV: solves a*x = b, d*x = 0 in the least-squares sense from the QR factorisation of a.
void qrsolv(int n, Matrix r, const int* ipvt, const float* diag, const float* qtb, float* x,
            float* sdiag, float* wa) {
  // Copy r and (q transpose)*b to preserve the input and initialise s; keep r's diagonal in x.
  for (int j = 1; j <= n; ++j) {
    for (int i = j; i <= n; ++i) r(i, j) = r(j, i);
    x[j - 1] = r(j, j);
    wa[j - 1] = qtb[j - 1];
  }
  // Eliminate the diagonal matrix d with Givens rotations.
  for (int j = 1; j <= n; ++j) {
    const int l = ipvt[j - 1];
    if (diag[l - 1] != 0.0f) {
      for (int k = j; k <= n; ++k) sdiag[k - 1] = 0.0f;
      sdiag[j - 1] = diag[l - 1];
      // The rotations change only one element of (q transpose)*b beyond the first n.
      float qtbpj = 0.0f;
      for (int k = j; k <= n; ++k) {
        if (sdiag[k - 1] == 0.0f) continue;
        float sin = 0.0f, cos = 0.0f;
        if (fabsf(r(k, k)) < fabsf(sdiag[k - 1])) {
          const float cotan = r(k, k) / sdiag[k - 1];
          sin = 0.5f / sqrtf(0.25f + 0.25f * cotan * cotan);
          cos = sin * cotan;
        } else {
          const float tan = sdiag[k - 1] / r(k, k);
          cos = 0.5f / sqrtf(0.25f + 0.25f * tan * tan);
          sin = cos * tan;
        }
        r(k, k) = cos * r(k, k) + sin * sdiag[k - 1];
        const float temp = cos * wa[k - 1] + sin * qtbpj;
        qtbpj = -sin * wa[k - 1] + cos * qtbpj;
        wa[k - 1] = temp;
        for (int i = k + 1; i <= n; ++i) {
          const float t = cos * r(i, k) + sin * sdiag[i - 1];
          sdiag[i - 1] = -sin * r(i, k) + cos * sdiag[i - 1];
          r(i, k) = t;
        }
      }
    }
    // Keep the diagonal element of s and restore that of r.
    sdiag[j - 1] = r(j, j);
    r(j, j) = x[j - 1];
  }
  // Solve the triangular system for z; least-squares solution when it is singular.
  int nsing = n;
  for (int j = 1; j <= n; ++j) {
    if (sdiag[j - 1] == 0.0f && nsing == n) nsing = j - 1;
    if (nsing < n) wa[j - 1] = 0.0f;
  }
  for (int j = nsing; j >= 1; --j) {
    float sum = 0.0f;
    for (int i = j + 1; i <= nsing; ++i) sum += r(i, j) * wa[i - 1];
    wa[j - 1] = (wa[j - 1] - sum) / sdiag[j - 1];
  }
  // Permute the components of z back to components of x.
  for (int j = 1; j <= n; ++j) x[ipvt[j - 1] - 1] = wa[j - 1];
}

// LMPAR: the Levenberg-Marquardt parameter par for which ||d*x|| is within 10% of delta (or
// par = 0 and ||d*x|| <= 1.1 delta), with x the least-squares solution of a*x = b,
// sqrt(par)*d*x = 0.
void lmpar(int n, Matrix r, const int* ipvt, const float* diag, const float* qtb, float delta,
           float& par, float* x, float* sdiag, float* wa1, float* wa2) {
  constexpr float p1 = 1.0e-1f;
  constexpr float p001 = 1.0e-3f;

  // Gauss-Newton direction; a least-squares solution when the Jacobian is rank-deficient.
  int nsing = n;
  for (int j = 1; j <= n; ++j) {
    wa1[j - 1] = qtb[j - 1];
    if (r(j, j) == 0.0f && nsing == n) nsing = j - 1;
    if (nsing < n) wa1[j - 1] = 0.0f;
  }
  for (int j = nsing; j >= 1; --j) {
    wa1[j - 1] /= r(j, j);
    const float temp = wa1[j - 1];
    for (int i = 1; i <= j - 1; ++i) wa1[i - 1] -= r(i, j) * temp;
  }
  for (int j = 1; j <= n; ++j) x[ipvt[j - 1] - 1] = wa1[j - 1];

  // Evaluate the function at the origin and test for acceptance of the Gauss-Newton direction.
  int iter = 0;
  for (int j = 0; j < n; ++j) wa2[j] = diag[j] * x[j];
  float dxnorm = enorm(n, wa2);
  float fp = dxnorm - delta;
  if (fp <= p1 * delta) {
    par = 0.0f;
    return;
  }

  // Lower bound parl for the zero of the function (from the Newton step when the Jacobian has
  // full rank, else zero).
  float parl = 0.0f;
  if (nsing >= n) {
    for (int j = 1; j <= n; ++j) {
      const int l = ipvt[j - 1];
      wa1[j - 1] = diag[l - 1] * (wa2[l - 1] / dxnorm);
    }
    for (int j = 1; j <= n; ++j) {
      float sum = 0.0f;
      for (int i = 1; i <= j - 1; ++i) sum += r(i, j) * wa1[i - 1];
      wa1[j - 1] = (wa1[j - 1] - sum) / r(j, j);
    }
    const float temp = enorm(n, wa1);
    parl = ((fp / delta) / temp) / temp;
  }

  // Upper bound paru.
  for (int j = 1; j <= n; ++j) {
    float sum = 0.0f;
    for (int i = 1; i <= j; ++i) sum += r(i, j) * qtb[i - 1];
    const int l = ipvt[j - 1];
    wa1[j - 1] = sum / diag[l - 1];
  }
  const float gnorm = enorm(n, wa1);
  float paru = gnorm / delta;
  if (paru == 0.0f) paru = kDwarf / fminf(delta, p1);

  // Bring the input par into (parl, paru).
  par = fmaxf(par, parl);
  par = fminf(par, paru);
  if (par == 0.0f) par = gnorm / dxnorm;

  for (;;) {
    ++iter;
    // Evaluate the function at the current par.
    if (par == 0.0f) par = fmaxf(kDwarf, p001 * paru);
    const float sq = sqrtf(par);
    for (int j = 0; j < n; ++j) wa1[j] = sq * diag[j];
    qrsolv(n, r, ipvt, wa1, qtb, x, sdiag, wa2);
    for (int j = 0; j < n; ++j) wa2[j] = diag[j] * x[j];
    dxnorm = enorm(n, wa2);
    const float temp = fp;
    fp = dxnorm - delta;

    // Accept par when the function is small enough; also stop in the exceptional cases where
    // parl is zero or after 10 iterations.
    if (fabsf(fp) <= p1 * delta || (parl == 0.0f && fp <= temp && temp < 0.0f) || iter == 10) break;

    // Newton correction.
    for (int j = 1; j <= n; ++j) {
      const int l = ipvt[j - 1];
      wa1[j - 1] = diag[l - 1] * (wa2[l - 1] / dxnorm);
    }
    for (int j = 1; j <= n; ++j) {
      wa1[j - 1] /= sdiag[j - 1];
      const float t = wa1[j - 1];
      for (int i = j + 1; i <= n; ++i) wa1[i - 1] -= r(i, j) * t;
    }
    const float tn = enorm(n, wa1);
    const float parc = ((fp / delta) / tn) / tn;

    // Depending on the sign of the function, update parl or paru, then improve par.
    if (fp > 0.0f) parl = fmaxf(parl, par);
    if (fp < 0.0f) paru = fminf(paru, par);
    par = fmaxf(parl, par + parc);
  }
  if (iter == 0) par = 0.0f;
}

// The user function of LMDIF1 with its seven pass-through arguments.
struct UserFunction {
  zeb_lsq_fcn fcn;
  int* i1;
  int* i2;
  float* r1;
  float* r2;
  float* r3;
  float* r4;
  float* r5;
  void operator()(int m, int n, const float* x, float* fvec, int& iflag) const {
    fcn(&m, &n, x, fvec, &iflag, i1, i2, r1, r2, r3, r4, r5);
  }
};

// FDJAC2: forward-difference approximation of the m-by-n Jacobian at x. On user termination x
// is restored before returning (MINPACK leaves the perturbed component in place).
void fdjac2(const UserFunction& fcn, int m, int n, float* x, const float* fvec, Matrix fjac,
            int& iflag, float epsfcn, float* wa) {
  const float eps = sqrtf(fmaxf(epsfcn, kEpsmch));
  for (int j = 1; j <= n; ++j) {
    const float temp = x[j - 1];
    float h = eps * fabsf(temp);
    if (h == 0.0f) h = eps;
    x[j - 1] = temp + h;
    fcn(m, n, x, wa, iflag);
    x[j - 1] = temp;
    if (iflag < 0) return;
    for (int i = 1; i <= m; ++i) fjac(i, j) = (wa[i - 1] - fvec[i - 1]) / h;
  }
}

// LMDIF with the settings of LMDIF1 fixed by the caller (nprint = 0: no printing calls).
// Work arrays: diag, qtf, wa1, wa2, wa3 of length n; wa4 of length m; fjac m-by-n; ipvt n.
int lmdif(const UserFunction& fcn, int m, int n, float* x, float* fvec, float ftol, float xtol,
          float gtol, int maxfev, float epsfcn, float* diag, int mode, float factor, Matrix fjac,
          int* ipvt, float* qtf, float* wa1, float* wa2, float* wa3, float* wa4) {
  constexpr float p1 = 1.0e-1f, p5 = 5.0e-1f, p25 = 2.5e-1f, p75 = 7.5e-1f, p0001 = 1.0e-4f;
  int info = 0;
  int iflag = 0;
  int nfev = 0;

  if (n <= 0 || m < n || fjac.ld < m || ftol < 0.0f || xtol < 0.0f || gtol < 0.0f || maxfev <= 0 ||
      factor <= 0.0f)
    return 0;
  if (mode == 2) {
    for (int j = 0; j < n; ++j) {
      if (diag[j] <= 0.0f) return 0;
    }
  }

  // Evaluate the function at the starting point and its norm.
  iflag = 1;
  fcn(m, n, x, fvec, iflag);
  nfev = 1;
  if (iflag < 0) return iflag;
  float fnorm = enorm(m, fvec);

  float par = 0.0f;
  int iter = 1;
  float delta = 0.0f;
  float xnorm = 0.0f;

  for (;;) {  // outer loop
    // Jacobian.
    iflag = 2;
    fdjac2(fcn, m, n, x, fvec, fjac, iflag, epsfcn, wa4);
    nfev += n;
    if (iflag < 0) return iflag;

    // QR factorisation of the Jacobian.
    qrfac(m, n, fjac, true, ipvt, wa1, wa2, wa3);

    // On the first iteration, scale by the column norms of the initial Jacobian (mode 1), and
    // set the step bound from the scaled x.
    if (iter == 1) {
      if (mode != 2) {
        for (int j = 0; j < n; ++j) diag[j] = wa2[j] == 0.0f ? 1.0f : wa2[j];
      }
      for (int j = 0; j < n; ++j) wa3[j] = diag[j] * x[j];
      xnorm = enorm(n, wa3);
      delta = factor * xnorm;
      if (delta == 0.0f) delta = factor;
    }

    // (q transpose)*fvec, first n components in qtf.
    for (int i = 0; i < m; ++i) wa4[i] = fvec[i];
    for (int j = 1; j <= n; ++j) {
      if (fjac(j, j) != 0.0f) {
        float sum = 0.0f;
        for (int i = j; i <= m; ++i) sum += fjac(i, j) * wa4[i - 1];
        const float temp = -sum / fjac(j, j);
        for (int i = j; i <= m; ++i) wa4[i - 1] += fjac(i, j) * temp;
      }
      fjac(j, j) = wa1[j - 1];
      qtf[j - 1] = wa4[j - 1];
    }

    // Norm of the scaled gradient.
    float gnorm = 0.0f;
    if (fnorm != 0.0f) {
      for (int j = 1; j <= n; ++j) {
        const int l = ipvt[j - 1];
        if (wa2[l - 1] == 0.0f) continue;
        float sum = 0.0f;
        for (int i = 1; i <= j; ++i) sum += fjac(i, j) * (qtf[i - 1] / fnorm);
        gnorm = fmaxf(gnorm, fabsf(sum / wa2[l - 1]));
      }
    }

    // Convergence of the gradient norm.
    if (gnorm <= gtol) return 4;

    // Rescale if necessary.
    if (mode != 2) {
      for (int j = 0; j < n; ++j) diag[j] = fmaxf(diag[j], wa2[j]);
    }

    float ratio = 0.0f;
    do {  // inner loop
      // Levenberg-Marquardt parameter and direction.
      lmpar(n, fjac, ipvt, diag, qtf, delta, par, wa1, wa2, wa3, wa4);

      // Direction p, x + p, norm of p.
      for (int j = 0; j < n; ++j) {
        wa1[j] = -wa1[j];
        wa2[j] = x[j] + wa1[j];
        wa3[j] = diag[j] * wa1[j];
      }
      const float pnorm = enorm(n, wa3);

      // On the first iteration, adjust the initial step bound.
      if (iter == 1) delta = fminf(delta, pnorm);

      // Function at x + p and its norm.
      iflag = 1;
      fcn(m, n, wa2, wa4, iflag);
      ++nfev;
      if (iflag < 0) return iflag;
      const float fnorm1 = enorm(m, wa4);

      // Scaled actual reduction.
      float actred = -1.0f;
      if (p1 * fnorm1 < fnorm) actred = 1.0f - square(fnorm1 / fnorm);

      // Scaled predicted reduction and scaled directional derivative.
      for (int j = 1; j <= n; ++j) {
        wa3[j - 1] = 0.0f;
        const float temp = wa1[ipvt[j - 1] - 1];
        for (int i = 1; i <= j; ++i) wa3[i - 1] += fjac(i, j) * temp;
      }
      const float temp1 = enorm(n, wa3) / fnorm;
      const float temp2 = (sqrtf(par) * pnorm) / fnorm;
      const float prered = temp1 * temp1 + temp2 * temp2 / p5;
      const float dirder = -(temp1 * temp1 + temp2 * temp2);

      // Ratio of the actual to the predicted reduction.
      ratio = 0.0f;
      if (prered != 0.0f) ratio = actred / prered;

      // Update the step bound. (Comparisons are written as MINPACK's, so that a NaN ratio takes
      // the same branches.)
      if (!(ratio > p25)) {
        float temp = 0.0f;
        if (actred >= 0.0f) temp = p5;
        if (actred < 0.0f) temp = p5 * dirder / (dirder + p5 * actred);
        if (p1 * fnorm1 >= fnorm || temp < p1) temp = p1;
        delta = temp * fminf(delta, pnorm / p1);
        par = par / temp;
      } else if (!(par != 0.0f && ratio < p75)) {
        delta = pnorm / p5;
        par = p5 * par;
      }

      // Successful iteration: update x, fvec and their norms.
      if (!(ratio < p0001)) {
        for (int j = 0; j < n; ++j) {
          x[j] = wa2[j];
          wa2[j] = diag[j] * x[j];
        }
        for (int i = 0; i < m; ++i) fvec[i] = wa4[i];
        xnorm = enorm(n, wa2);
        fnorm = fnorm1;
        ++iter;
      }

      // Tests for convergence.
      const bool reduction_small = fabsf(actred) <= ftol && prered <= ftol && p5 * ratio <= 1.0f;
      if (reduction_small) info = 1;
      if (delta <= xtol * xnorm) info = 2;
      if (reduction_small && info == 2) info = 3;
      if (info != 0) return info;

      // Tests for termination and stringent tolerances.
      if (nfev >= maxfev) info = 5;
      if (fabsf(actred) <= kEpsmch && prered <= kEpsmch && p5 * ratio <= 1.0f) info = 6;
      if (delta <= kEpsmch * xnorm) info = 7;
      if (gnorm <= kEpsmch) info = 8;
      if (info != 0) return info;
    } while (ratio < p0001);  // repeat the inner loop while the iteration is unsuccessful
  }
}

// Extents of the caller's arrays that LMPAR and QRSOLV index through IPVT: every entry must
// lie in 1..n, otherwise nothing is done.
bool permutation_in_range(int n, const int* ipvt) {
  for (int j = 0; j < n; ++j) {
    if (ipvt[j] < 1 || ipvt[j] > n) return false;
  }
  return true;
}

}  // namespace

ZEB_API void LMDIF1(zeb_lsq_fcn FCN, const int* M, const int* N, float* X, float* FVEC,
                    const float* TOL, int* INFO, int* IUSER1, int* IUSER2, float* RUSER1,
                    float* RUSER2, float* RUSER3, float* RUSER4, float* RUSER5) {
  *INFO = 0;
  const int m = *M;
  const int n = *N;
  const float tol = *TOL;
  if (FCN == nullptr || n <= 0 || m < n || tol < 0.0f) return;

  // Work space, allocated and freed within the call: N integers and M*N + 5*N + M reals.
  const size_t nn = static_cast<size_t>(n);
  const size_t mm = static_cast<size_t>(m);
  if (mm > (SIZE_MAX / sizeof(float) - 6 * nn) / (nn + 1)) return;  // size not representable
  const size_t lwa = mm * nn + 5 * nn + mm;
  int* iwa = static_cast<int*>(malloc(nn * sizeof(int)));
  float* wa = static_cast<float*>(malloc(lwa * sizeof(float)));
  if (iwa == nullptr || wa == nullptr) {  // no work space: reported as improper input
    free(iwa);
    free(wa);
    return;
  }

  const UserFunction fcn{FCN, IUSER1, IUSER2, RUSER1, RUSER2, RUSER3, RUSER4, RUSER5};
  const int maxfev = 200 * (n + 1);
  const float ftol = tol;
  const float xtol = tol;
  const float gtol = 0.0f;
  const float epsfcn = 0.0f;
  const int mode = 1;
  const float factor = 1.0f;
  // wa = diag(n) | qtf(n) | wa1(n) | wa2(n) | wa3(n) | fjac(m*n) | wa4(m), as MINPACK lays it out.
  float* diag = wa;
  float* qtf = wa + nn;
  float* wa1 = wa + 2 * nn;
  float* wa2 = wa + 3 * nn;
  float* wa3 = wa + 4 * nn;
  float* fjac = wa + 5 * nn;
  float* wa4 = fjac + mm * nn;
  int info = lmdif(fcn, m, n, X, FVEC, ftol, xtol, gtol, maxfev, epsfcn, diag, mode, factor,
                   Matrix{fjac, static_cast<ptrdiff_t>(m)}, iwa, qtf, wa1, wa2, wa3, wa4);
  if (info == 8) info = 4;
  *INFO = info;
  free(wa);
  free(iwa);
}
ZEB_DECORATED(LMDIF1, 56);

ZEB_API void LMPAR(const int* N, float* R, const int* LDR, const int* IPVT, const float* DIAG,
                   const float* QTB, const float* DELTA, float* PAR, float* X, float* SDIAG,
                   float* WA1, float* WA2) {
  const int n = *N;
  const int ldr = *LDR;
  if (n <= 0 || ldr < n || !permutation_in_range(n, IPVT)) return;
  float par = *PAR;
  lmpar(n, Matrix{R, ldr}, IPVT, DIAG, QTB, *DELTA, par, X, SDIAG, WA1, WA2);
  *PAR = par;
}
ZEB_DECORATED(LMPAR, 48);

ZEB_API void QRFAC(const int* M, const int* N, float* A, const int* LDA, const int* PIVOT,
                   int* IPVT, const int* LIPVT, float* RDIAG, float* ACNORM, float* WA) {
  const int m = *M;
  const int n = *N;
  const int lda = *LDA;
  const bool pivot = *PIVOT != 0;
  if (m <= 0 || n <= 0 || lda < m || (pivot && *LIPVT < n)) return;
  qrfac(m, n, Matrix{A, lda}, pivot, IPVT, RDIAG, ACNORM, WA);
}
ZEB_DECORATED(QRFAC, 40);

ZEB_API void QRSOLV(const int* N, float* R, const int* LDR, const int* IPVT, const float* DIAG,
                    const float* QTB, float* X, float* SDIAG, float* WA) {
  const int n = *N;
  const int ldr = *LDR;
  if (n <= 0 || ldr < n || !permutation_in_range(n, IPVT)) return;
  qrsolv(n, Matrix{R, ldr}, IPVT, DIAG, QTB, X, SDIAG, WA);
}
ZEB_DECORATED(QRSOLV, 36);

ZEB_API float ENORM(const int* N, const float* X) { return enorm(*N, X); }
ZEB_DECORATED(ENORM, 8);
