/* libzebutil.so — nonlinear least squares.
 *
 * The Levenberg-Marquardt code of MINPACK (J. J. More, B. S. Garbow, K. E. Hillstrom, Argonne
 * National Laboratory, 1980) in REAL arithmetic: every REAL is an IEEE single (float), every
 * INTEGER a 32-bit int, every argument passed by address, arrays column-major with first
 * subscript 1 (A(i,j) of an array with leading dimension LDA is a[(j-1)*LDA + (i-1)]).
 * Machine constants are those of IEEE single: precision 2^-23, smallest magnitude 2^-126.
 *
 * Exported: LMDIF1 (14 slots, decorated _LMDIF1_56), LMPAR (12, _LMPAR_48), QRFAC (10,
 * _QRFAC_40), QRSOLV (9, _QRSOLV_36), ENORM (2, _ENORM_8). LMDIF itself and the
 * forward-difference Jacobian FDJAC2 are internal.
 *
 * Not reentrant: one thread at a time, and the user function must not call LMDIF1.
 * No routine allocates anything of the caller's, raises, or prints; LMDIF1 allocates its own work
 * space and frees it before returning.
 */
#ifndef ZEBUTIL_LSQ_H
#define ZEBUTIL_LSQ_H

#include "zebutil_export.h"

/* The user function of LMDIF1: MINPACK's FCN(M, N, X, FVEC, IFLAG) followed by the seven
 * pass-through arguments of the LMDIF1 call, all by address:
 *
 *   M        in   number of functions.
 *   N        in   number of variables.
 *   X(N)     in   the point at which to evaluate. It is LMDIF1's X (with one component
 *                 perturbed while the Jacobian is formed) or a work array: do not keep the
 *                 address and do not write through it.
 *   FVEC(M)  out  the M function values (the residuals) at X.
 *   IFLAG    in/out  1 for an evaluation of the functions, 2 for a column of the Jacobian.
 *                 Leave it unchanged, or set it negative to stop the fit: LMDIF1 then returns
 *                 at once with INFO = that negative value.
 *   IUSER1, IUSER2 (INTEGER) and RUSER1 ... RUSER5 (REAL): the addresses the caller gave
 *                 LMDIF1, passed unchanged. They may be single values or arrays (data to fit,
 *                 weights, counters); LMDIF1 itself never reads or writes them.
 *
 * The function is called with the platform's C calling convention.
 */
typedef void (*zeb_lsq_fcn)(const int* M, const int* N, const float* X, float* FVEC, int* IFLAG,
                            int* IUSER1, int* IUSER2, float* RUSER1, float* RUSER2, float* RUSER3,
                            float* RUSER4, float* RUSER5);

/* LMDIF1 — minimise the sum of squares of M nonlinear functions of N variables by
 * Levenberg-Marquardt with a forward-difference Jacobian. Slots: 14 (_LMDIF1_56).
 *
 *   FCN      in   the user function (its address, as above).
 *   M        in   number of functions, M >= N.
 *   N        in   number of variables, N >= 1.
 *   X(N)     in/out  initial estimate; on return the final estimate (the last accepted iterate).
 *   FVEC(M)  out  the functions at the returned X.
 *   TOL      in   >= 0: termination when the relative reduction of the sum of squares (actual
 *                 and predicted) or the relative change of X is at most TOL. sqrt(2^-23), about
 *                 3.45e-4, is a sensible value in REAL.
 *   INFO     out  0  improper input (FCN null, N < 1, M < N, TOL < 0), or the work space
 *                    (N INTEGERs and M*N + 5*N + M REALs) could not be allocated; X, FVEC and
 *                    the user arguments are not touched and FCN is not called;
 *                 1  actual and predicted relative reductions of the sum of squares <= TOL;
 *                 2  relative error between two consecutive iterates <= TOL;
 *                 3  both 1 and 2 hold;
 *                 4  FVEC is orthogonal to the columns of the Jacobian (to machine precision,
 *                    MINPACK's INFO 8, reported as 4), e.g. a start that is already a zero
 *                    of the functions or a stationary point;
 *                 5  the number of calls of FCN reached 200*(N+1);
 *                 6  TOL too small: no further reduction of the sum of squares is possible;
 *                 7  TOL too small: no further improvement of X is possible;
 *                 < 0  the user function set IFLAG to this value.
 *   IUSER1, IUSER2 (INTEGER), RUSER1 ... RUSER5 (REAL)  in/out  passed on to FCN unchanged.
 *
 * Settings (the differences from MINPACK's LMDIF1): the seven pass-through arguments replace
 * MINPACK's work arrays IWA, WA, LWA; at most 200*(N+1) calls of FCN; FTOL = XTOL = TOL;
 * GTOL = 0; EPSFCN = 0 (forward-difference step sqrt(2^-23)*|X(j)|, or sqrt(2^-23) when
 * X(j) = 0); scaling mode 1 (by the column norms of the Jacobian); initial step bound factor 1
 * (MINPACK's LMDIF1 uses 100); no printing calls (IFLAG is never 0); INFO 8 becomes 4. When
 * FCN stops the fit during a Jacobian evaluation, X is restored to the current iterate.
 *
 * Caution (a property of MINPACK's forward differences, not of this build): the difference step
 * is relative to |X(j)|, so a component that becomes tiny but not zero (say 1e-7 where the
 * functions are of order 1) gets a step too small to change the functions in REAL; its Jacobian
 * column vanishes and the fit may stop with INFO 4 away from the minimum. With the step-bound
 * factor 1 a first step can land there: MINPACK's linear test function from x0 = (1,...,1)
 * does. Offset or scale variables whose solution or path passes near 0.
 */
ZEB_API void LMDIF1(zeb_lsq_fcn FCN, const int* M, const int* N, float* X, float* FVEC,
                    const float* TOL, int* INFO, int* IUSER1, int* IUSER2, float* RUSER1,
                    float* RUSER2, float* RUSER3, float* RUSER4, float* RUSER5);

/* LMPAR — MINPACK's Levenberg-Marquardt parameter. Slots: 12 (_LMPAR_48).
 * Given the QR factorisation with column pivoting A*P = Q*R of an M-by-N matrix A, a diagonal
 * D and Q'*B, finds PAR >= 0 such that X solving A*X = B, sqrt(PAR)*D*X = 0 in the least-squares
 * sense has either PAR = 0 and ||D*X|| <= 1.1*DELTA, or |(||D*X|| - DELTA)| <= 0.1*DELTA.
 *
 *   N          in      order of R, N >= 1.
 *   R(LDR,N)   in/out  full upper triangle of R on entry, unchanged; on return the strict lower
 *                      triangle holds the strict upper triangle (transposed) of S with
 *                      P'*(A'*A + PAR*D*D)*P = S'*S.
 *   LDR        in      leading dimension of R, >= N.
 *   IPVT(N)    in      the permutation: column j of P is column IPVT(j) of the identity.
 *   DIAG(N)    in      diagonal of D (nonzero).
 *   QTB(N)     in      first N elements of Q'*B.
 *   DELTA      in      bound on ||D*X||, > 0.
 *   PAR        in/out  initial estimate (>= 0); final estimate (at most 10 iterations).
 *   X(N)       out     the least-squares solution for the returned PAR.
 *   SDIAG(N)   out     diagonal of S.
 *   WA1(N), WA2(N)     work arrays.
 * Improper input (N < 1, LDR < N, an IPVT entry outside 1..N): nothing is read or written.
 */
ZEB_API void LMPAR(const int* N, float* R, const int* LDR, const int* IPVT, const float* DIAG,
                   const float* QTB, const float* DELTA, float* PAR, float* X, float* SDIAG,
                   float* WA1, float* WA2);

/* QRFAC — MINPACK's Householder QR factorisation with optional column pivoting, A*P = Q*R.
 * Slots: 10 (_QRFAC_40).
 *
 *   M, N        in      rows and columns of A, >= 1.
 *   A(LDA,N)    in/out  the matrix; on return the strict upper trapezoid holds that of R and
 *                       the lower trapezoid the Householder vectors (factored form of Q).
 *   LDA         in      leading dimension of A, >= M.
 *   PIVOT       in      LOGICAL as a 32-bit INTEGER: nonzero enforces column pivoting.
 *   IPVT(LIPVT) out     with pivoting: column j of P is column IPVT(j) of the identity.
 *                       Not referenced without pivoting.
 *   LIPVT       in      length of IPVT: >= N with pivoting (may be 1 without).
 *   RDIAG(N)    out     diagonal of R.
 *   ACNORM(N)   out     norms of the columns of the input A (may coincide with RDIAG).
 *   WA(N)       work    (may coincide with RDIAG without pivoting).
 * Improper input (M < 1, N < 1, LDA < M, pivoting with LIPVT < N): nothing is written.
 */
ZEB_API void QRFAC(const int* M, const int* N, float* A, const int* LDA, const int* PIVOT,
                   int* IPVT, const int* LIPVT, float* RDIAG, float* ACNORM, float* WA);

/* QRSOLV — MINPACK's solution of A*X = B, D*X = 0 in the least-squares sense from the QR
 * factorisation with pivoting of A. Slots: 9 (_QRSOLV_36).
 *
 *   N          in      order of R, >= 1.
 *   R(LDR,N)   in/out  full upper triangle of R, unchanged; strict lower triangle receives the
 *                      strict upper triangle (transposed) of S, P'*(A'*A + D*D)*P = S'*S.
 *   LDR        in      leading dimension, >= N.
 *   IPVT(N)    in      the permutation of QRFAC.
 *   DIAG(N)    in      diagonal of D.
 *   QTB(N)     in      first N elements of Q'*B.
 *   X(N)       out     the least-squares solution.
 *   SDIAG(N)   out     diagonal of S.
 *   WA(N)      work.
 * Improper input (N < 1, LDR < N, an IPVT entry outside 1..N): nothing is read or written.
 */
ZEB_API void QRSOLV(const int* N, float* R, const int* LDR, const int* IPVT, const float* DIAG,
                    const float* QTB, float* X, float* SDIAG, float* WA);

/* ENORM — Euclidean norm of X(1..N), REAL function, computed with MINPACK's three scaled sums so
 * that no overflow or destructive underflow occurs for any representable X. Slots: 2
 * (_ENORM_8). N < 1 gives 0.
 */
ZEB_API float ENORM(const int* N, const float* X);

#endif /* ZEBUTIL_LSQ_H */
