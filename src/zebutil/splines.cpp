// CUBSPL and CUBVAL: de Boor's interpolating cubic spline (A Practical Guide to
// Splines, routine CUBSPL) and its evaluator, in DOUBLE.
#include <math.h>
#include <stddef.h>

#include "interval_search.hpp"
#include "zebutil_splines.h"

namespace {

// C(i,j) of the column-major array C(4,N), 1-based.
struct Coefficients {
  double* c;
  double& operator()(int i, int j) const { return c[4 * static_cast<ptrdiff_t>(j - 1) + (i - 1)]; }
};

}  // namespace

ZEB_API void CUBSPL(const int* N, const double* TAU, double* C, const int* IBCBEG,
                    const int* IBCEND) {
  const int n = *N;
  if (n < 2) return;  // left to the implementer: nothing to fit, C untouched
  const int ibcbeg = *IBCBEG;
  const int ibcend = *IBCEND;
  const Coefficients c{C};
  auto tau = [TAU](int i) { return TAU[i - 1]; };
  const int l = n - 1;

  // A tridiagonal system for the slopes s(i) at TAU(i) is built and solved by Gauss elimination
  // without pivoting, s(i) ending in C(2,i). C(3,.) and C(4,.) serve as temporary storage.
  // (1) first differences of TAU in C(3,.), first divided differences of the data in C(4,.).
  for (int m = 2; m <= n; ++m) {
    c(3, m) = tau(m) - tau(m - 1);
    c(4, m) = (c(1, m) - c(1, m - 1)) / c(3, m);
  }

  // (2) first equation, C(4,1)*s(1) + C(3,1)*s(2) = C(2,1), from the left end condition.
  const bool left_not_a_knot = ibcbeg <= 0;
  if (left_not_a_knot) {
    if (n > 2) {
      c(4, 1) = c(3, 3);
      c(3, 1) = c(3, 2) + c(3, 3);
      c(2, 1) =
          ((c(3, 2) + 2.0 * c(3, 1)) * c(4, 2) * c(3, 3) + c(3, 2) * c(3, 2) * c(4, 3)) / c(3, 1);
    } else {  // no condition at the left end and N = 2
      c(4, 1) = 1.0;
      c(3, 1) = 1.0;
      c(2, 1) = 2.0 * c(4, 2);
    }
  } else if (ibcbeg == 1) {  // slope given
    c(4, 1) = 1.0;
    c(3, 1) = 0.0;
  } else {  // second derivative given
    c(4, 1) = 2.0;
    c(3, 1) = 1.0;
    c(2, 1) = 3.0 * c(4, 2) - c(3, 2) / 2.0 * c(2, 1);
  }

  // (3) interior equations and forward elimination: afterwards the m-th equation reads
  // C(4,m)*s(m) + C(3,m)*s(m+1) = C(2,m). (No interior knots when N = 2.)
  for (int m = 2; m <= l; ++m) {
    const double g = -c(3, m + 1) / c(4, m - 1);
    c(2, m) = g * c(2, m - 1) + 3.0 * (c(3, m) * c(4, m + 1) + c(3, m + 1) * c(4, m));
    c(4, m) = g * c(3, m - 1) + 2.0 * (c(3, m) + c(3, m + 1));
  }

  // (4) last equation, (-g*C(4,N-1))*s(N-1) + C(4,N)*s(N) = C(2,N), from the right end
  // condition, then completion of the forward pass.
  bool complete = true;  // complete the elimination with g
  double g = 0.0;
  if (ibcend == 1) {
    complete = false;        // slope given: the array is already set up for back substitution
  } else if (ibcend >= 2) {  // second derivative given
    c(2, n) = 3.0 * c(4, n) + c(3, n) / 2.0 * c(2, n);
    c(4, n) = 2.0;
    g = -1.0 / c(4, n - 1);
  } else if ((n == 3 && left_not_a_knot) || (n == 2 && !left_not_a_knot)) {
    // Not-a-knot at the right with N = 3 and not-a-knot at the left (the parabola through the
    // three points), or N = 2 without not-a-knot at the left.
    c(2, n) = 2.0 * c(4, n);
    c(4, n) = 1.0;
    g = -1.0 / c(4, n - 1);
  } else if (n > 2) {
    // Not-a-knot at the right with N > 3, or N = 3 without not-a-knot at the left.
    g = c(3, n - 1) + c(3, n);
    c(2, n) = ((c(3, n) + 2.0 * g) * c(4, n) * c(3, n - 1) +
               c(3, n) * c(3, n) * (c(1, n - 1) - c(1, n - 2)) / c(3, n - 1)) /
              g;
    g = -g / c(4, n - 1);
    c(4, n) = c(3, n - 1);
  } else {
    // Not-a-knot at both ends and N = 2: the straight line, no elimination.
    c(2, n) = c(4, n);
    complete = false;
  }
  if (complete) {
    c(4, n) = g * c(3, n - 1) + c(4, n);
    c(2, n) = (g * c(2, n - 1) + c(2, n)) / c(4, n);
  }

  // Back substitution.
  for (int j = l; j >= 1; --j) c(2, j) = (c(2, j) - c(3, j) * c(2, j + 1)) / c(4, j);

  // (5) cubic coefficients of each piece (derivatives at its left end) from the values and
  // slopes at its two ends.
  for (int i = 2; i <= n; ++i) {
    const double dtau = c(3, i);
    const double divdf1 = (c(1, i) - c(1, i - 1)) / dtau;
    const double divdf3 = c(2, i - 1) + c(2, i) - 2.0 * divdf1;
    c(3, i - 1) = 2.0 * (divdf1 - c(2, i - 1) - divdf3) / dtau;
    c(4, i - 1) = (divdf3 / dtau) * (6.0 / dtau);
  }
}
ZEB_DECORATED(CUBSPL, 20);

ZEB_API double CUBVAL(const int* N, const double* TAU, const double* C, const double* X) {
  const int n = *N;
  if (n < 1) return NAN;
  const double x = *X;
  if (x <= TAU[0]) return C[0];
  const double* last = C + 4 * static_cast<ptrdiff_t>(n - 1);
  if (x >= TAU[n - 1] || n == 1) return last[0];

  // LEFT of INTERV over TAU(1..N-1): as TAU(1) < X < TAU(N), the largest i <= N-1 with
  // TAU(i) <= X. INTERV's hint is tried first, then the interval after it (points in increasing
  // order); otherwise a binary search without branches on the data, which costs the same for
  // points in any order. Either condition is evaluated whole, so that its branch follows the
  // order of the points and not the comparisons.
  const int lxt = n - 1;
  int& hint = zeb::detail::interv_hint;
  const int i = hint;
  int left;
  // (X < TAU(N) already, so TAU(LXT+1) bounds the last interval like any other.)
  if (i >= 1 && i <= lxt && ((TAU[i - 1] <= x) & (x < TAU[i]))) {
    left = i;
  } else if (i >= 1 && i < lxt && ((TAU[i] <= x) & (x < TAU[i + 1]))) {
    left = i + 1;
  } else {
    // base[0] <= X stays true, and LEFT lies among base[0 .. len-1].
    const double* base = TAU;
    int len = lxt;
    while (len > 1) {
      const int half = len / 2;
      base = base[half] <= x ? base + half : base;
      len -= half;
    }
    left = static_cast<int>(base - TAU) + 1;
  }
  hint = left;
  const double* p = C + 4 * static_cast<ptrdiff_t>(left - 1);
  const double h = x - TAU[left - 1];
  return p[0] + h * (p[1] + h / 2.0 * (p[2] + h / 3.0 * p[3]));
}
ZEB_DECORATED(CUBVAL, 16);
