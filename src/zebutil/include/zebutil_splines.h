/* libzebutil.so — cubic splines and interval search.
 *
 * Calling convention (zebutil_export.h): every argument is passed by address; arrays
 * are column-major with first subscript 1, so C(i,j) of an array C(4,N) is c[(j-1)*4 + (i-1)].
 * All arithmetic is IEEE double. Each routine is exported under its plain name and under the
 * decorated alias _NAME_<4 x slots> (slots given with each routine).
 *
 * Persistent state: INTERV keeps its last interval as the start of the next search (initially 1);
 * CUBVAL shares that hint with INTERV. RINTERV keeps its own hint, and TCUBVAL a third one. A hint
 * changes only the speed of a search, never its result. TCUBSPL stores the scaled tension in
 * C(3,1) for TCUBVAL. Because of this state the routines are not reentrant: call them from one
 * thread at a time.
 *
 * Units: abscissae and ordinates are in the caller's units; slopes are ordinate units per abscissa
 * unit, second derivatives per abscissa unit squared.
 *
 * Bad input (callers never do it): no routine
 * reads or writes outside the extents passed (N, LXT), and none of them allocates, raises or
 * prints. Abscissae that are not strictly monotonic are not detected by CUBSPL, CUBVAL, INTERV or
 * RINTERV; the results are then undefined (but finite loops, no access outside the arrays).
 */
#ifndef ZEBUTIL_SPLINES_H
#define ZEBUTIL_SPLINES_H

#include "zebutil_export.h"

/* CUBSPL — interpolating cubic spline, as CUBSPL of C. de Boor, "A Practical Guide to Splines",
 * with N moved to the first argument. Slots: 5 (decorated _CUBSPL_20).
 *
 *   N       in      number of data points, N >= 2.
 *   TAU(N)  in      abscissae, strictly increasing.
 *   C(4,N)  in/out  on entry C(1,i) = data value at TAU(i), and C(2,1), C(2,N) carry the end
 *                   condition data named by IBCBEG, IBCEND. On return, for i = 1..N-1, C(2,i),
 *                   C(3,i), C(4,i) are the first, second and third derivative at TAU(i) of the
 *                   cubic piece on [TAU(i), TAU(i+1)]:
 *                     s(x) = C(1,i) + h*C(2,i) + h^2/2*C(3,i) + h^3/6*C(4,i),  h = x - TAU(i).
 *                   C(2,N) is the slope at TAU(N); C(3,N) and C(4,N) hold working values.
 *                   C(1,.) is not changed.
 *   IBCBEG  in      condition at TAU(1): <= 0 not-a-knot (third derivative continuous across
 *                   TAU(2)); 1 slope C(2,1) given; >= 2 second derivative C(2,1) given.
 *   IBCEND  in      the same at TAU(N), with C(2,N) and continuity across TAU(N-1).
 *
 * With N = 2 and not-a-knot at both ends the result is the straight line; with N = 3 and
 * not-a-knot at both ends it is the parabola through the three points (de Boor's special
 * cases). Differs from de Boor's routine in: the argument order; an end code <= 0 (not only 0)
 * counts as not-a-knot in every branch, the N = 3 branch of the right end included.
 * Errors: none reported. N < 2: C is left unchanged.
 */
ZEB_API void CUBSPL(const int* N, const double* TAU, double* C, const int* IBCBEG,
                    const int* IBCEND);

/* CUBVAL — value of a spline made by CUBSPL (DOUBLE function). Slots: 4 (_CUBVAL_16).
 *
 *   N, TAU(N), C(4,N)  in  as returned by CUBSPL.
 *   X                  in  the abscissa.
 *
 * Result: X <= TAU(1) gives C(1,1) and X >= TAU(N) gives C(1,N) (the end pieces are NOT
 * extended, unlike de Boor's PPVALU); otherwise the piece LEFT found by INTERV over
 * TAU(1..N-1) is evaluated. No derivatives. Uses and updates INTERV's hint.
 * Errors: none reported. N = 1 gives C(1,1); N < 1 gives a quiet NaN (nothing read).
 */
ZEB_API double CUBVAL(const int* N, const double* TAU, const double* C, const double* X);

/* INTERV — locate X in a nondecreasing table, as de Boor's INTERV. Slots: 5 (_INTERV_20).
 *
 *   XT(LXT)  in   the table, nondecreasing (breakpoints may repeat).
 *   LXT      in   its length.
 *   X        in   the value sought.
 *   LEFT     out  interval index, MFLAG out  position flag:
 *                   X <  XT(1):    LEFT = 1,   MFLAG = -1
 *                   X >= XT(LXT):  LEFT = LXT, MFLAG = 1   (X = XT(LXT) included)
 *                   otherwise      XT(LEFT) <= X < XT(LEFT+1), MFLAG = 0.
 *
 * The search starts from the interval found by the previous call (INTERV's persistent hint,
 * initially 1), widens the bracket in doubling steps and bisects. LXT = 1 answers LEFT = 1 with
 * MFLAG = 1 when X >= XT(1), else MFLAG = -1. LXT < 1: LEFT = 1, MFLAG = -1, XT is not read.
 */
ZEB_API void INTERV(const double* XT, const int* LXT, const double* X, int* LEFT, int* MFLAG);

/* RINTERV — locate X in a decreasing table: INTERV's search applied to XT read backwards, with
 * its own persistent hint (initially 1). Slots: 5 (_RINTERV_20). Arguments as INTERV; answers in
 * the table's own numbering:
 *                   X >= XT(1):    LEFT = 1,   MFLAG = -1
 *                   X <  XT(LXT):  LEFT = LXT, MFLAG = 1
 *                   otherwise      XT(LEFT) > X >= XT(LEFT+1), MFLAG = 0.
 * Example: XT = 5, 4, 3, 2 and X = 3.5 give LEFT = 2, MFLAG = 0.
 * LXT < 1: LEFT = 1, MFLAG = -1, XT is not read.
 */
ZEB_API void RINTERV(const double* XT, const int* LXT, const double* X, int* LEFT, int* MFLAG);

/* TCUBSPL — interpolating spline under tension, as A. K. Cline's CURV1 (FITPACK), with Y, YP
 * and TEMP packed into the columns of C. Slots: 8 (_TCUBSPL_32).
 *
 *   N        in      number of points, N >= 2.
 *   X(N)     in      abscissae, strictly increasing.
 *   C(3,N)   in/out  on entry C(1,i) = data value at X(i). On return (IER = 0) C(2,i) is the
 *                    second derivative of the spline under tension at X(i); C(3,i), i >= 2,
 *                    holds working values; C(3,1) holds the scaled tension
 *                    sigma' = |SIGMA|*(N-1)/(X(N)-X(1)), which TCUBVAL reads. C(1,.) unchanged.
 *   SLP1     in      slope at X(1), used when ISLPSW is 0 or 1.
 *   SLPN     in      slope at X(N), used when ISLPSW is 0 or 2.
 *   ISLPSW   in      end slopes: 0 both given, 1 SLP1 given and SLPN estimated, 2 SLPN given and
 *                    SLP1 estimated, 3 both estimated. (As CURV1: >= 2 estimates the left slope,
 *                    1 or 3 the right one; any other value uses both given slopes.) An estimated
 *                    slope is Cline's CEEZ weighted sum of the first (last) three values, two
 *                    when N = 2: the slope at the end of the curve under tension through those
 *                    points whose third derivative vanishes there.
 *   SIGMA    in      tension factor; its sign is ignored. 0 gives the ordinary cubic spline with
 *                    the given end slopes; near 0 (e.g. 0.001) almost a cubic spline; large
 *                    (e.g. 50) almost the polygon. About 1 is the usual value. The scaled tension
 *                    times an interval length is the argument of sinh/cosh: keep it below ~700.
 *   IER      out     0 normal; 1 N < 2 (C not touched); 2 abscissae not strictly increasing
 *                    (C undefined).
 */
ZEB_API void TCUBSPL(const int* N, const double* X, double* C, const double* SLP1,
                     const double* SLPN, const int* ISLPSW, const double* SIGMA, int* IER);

/* TCUBVAL — value of a spline under tension made by TCUBSPL (DOUBLE function), as Cline's CURV2
 * with the tension read from C(3,1). Slots: 4 (_TCUBVAL_16).
 *
 *   N, X(N), C(3,N)  in  as returned by TCUBSPL with IER = 0.
 *   T                in  the abscissa.
 *
 * Result: the spline under tension at T. The piece is found with Cline's INTRVL search (its own
 * persistent hint): piece 1 when T <= X(2), piece N-1 when T >= X(N-1); outside [X(1), X(N)] the
 * end piece is extended. With sigma' = 0 the value is the ordinary cubic spline value.
 * Errors: none reported. N = 1 gives C(1,1); N < 1 gives a quiet NaN (nothing read).
 */
ZEB_API double TCUBVAL(const int* N, const double* X, const double* C, const double* T);

#endif /* ZEBUTIL_SPLINES_H */
