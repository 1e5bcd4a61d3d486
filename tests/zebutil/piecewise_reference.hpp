#pragma once
// An independent reference for the interpolating splines of the library: the spline is written
// piece by piece in a local basis and every condition (interpolation, continuity of the first
// and second derivatives, end conditions) becomes one row of a dense linear system of order
// 4(N-1), solved with GSL's LU decomposition with partial pivoting. Nothing of de Boor's or
// Cline's tridiagonal elimination is used.
//
// Basis on the piece [x(i), x(i+1)] of length h, s = x - x(i), tension sigma >= 0:
//   sigma = 0:  1, s, s^2/2, s^3/6                                        (cubic spline)
//   sigma > 0:  1, s, sinh(sigma (h - s))/(sigma^2 sinh(sigma h)), sinh(sigma s)/(sigma^2
//   sinh(sigma h))
// The second family spans the solutions of f'''' = sigma^2 f'' (spline under tension); it is
// scaled so that every function and derivative stays bounded at high tension.
#include <gsl/gsl_linalg.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace zebtest {

enum class EndKind { not_a_knot, slope, second_derivative };

struct EndCondition {
  EndKind kind = EndKind::not_a_knot;
  double value = 0.0;
};

class PiecewiseReference {
 public:
  PiecewiseReference(std::vector<double> x, std::vector<double> y, EndCondition left,
                     EndCondition right, double sigma = 0.0)
      : x_(std::move(x)), sigma_(sigma) {
    const int n = static_cast<int>(x_.size());
    const int pieces = n - 1;
    const int order = 4 * pieces;
    gsl_matrix* a = gsl_matrix_calloc(order, order);
    gsl_vector* b = gsl_vector_calloc(order);
    int row = 0;
    auto put = [&](int piece, double s, int d, double factor) {
      for (int k = 0; k < 4; ++k) {
        double* e = gsl_matrix_ptr(a, row, 4 * piece + k);
        *e += factor * basis(k, d, s, h(piece));
      }
    };
    for (int i = 0; i < pieces; ++i) {  // interpolation at both ends of each piece
      put(i, 0.0, 0, 1.0);
      gsl_vector_set(b, row++, y[i]);
      put(i, h(i), 0, 1.0);
      gsl_vector_set(b, row++, y[i + 1]);
    }
    for (int j = 1; j < pieces; ++j) {  // continuity of f' and f'' at interior knots
      for (int d = 1; d <= 2; ++d) {
        put(j - 1, h(j - 1), d, 1.0);
        put(j, 0.0, d, -1.0);
        gsl_vector_set(b, row++, 0.0);
      }
    }
    auto end = [&](const EndCondition& c, bool at_left) {
      const int piece = at_left ? 0 : pieces - 1;
      const double s = at_left ? 0.0 : h(pieces - 1);
      if (c.kind == EndKind::not_a_knot) {
        // third derivative continuous across x(2), resp. x(N-1)
        if (pieces < 2) throw std::invalid_argument("not-a-knot needs N >= 3");
        const int k = at_left ? 1 : pieces - 1;  // the knot between pieces k-1 and k
        put(k - 1, h(k - 1), 3, 1.0);
        put(k, 0.0, 3, -1.0);
        gsl_vector_set(b, row++, 0.0);
      } else {
        put(piece, s, c.kind == EndKind::slope ? 1 : 2, 1.0);
        gsl_vector_set(b, row++, c.value);
      }
    };
    end(left, true);
    end(right, false);
    if (row != order) throw std::logic_error("reference system is not square");

    gsl_permutation* p = gsl_permutation_alloc(order);
    gsl_vector* sol = gsl_vector_alloc(order);
    int signum = 0;
    gsl_linalg_LU_decomp(a, p, &signum);
    gsl_linalg_LU_solve(a, p, b, sol);
    coef_.resize(order);
    for (int i = 0; i < order; ++i) coef_[i] = gsl_vector_get(sol, i);
    gsl_vector_free(sol);
    gsl_permutation_free(p);
    gsl_vector_free(b);
    gsl_matrix_free(a);
  }

  // d-th derivative (0..3) at t; the end pieces are extended outside [x(1), x(N)].
  double operator()(double t, int d = 0) const {
    const int pieces = static_cast<int>(x_.size()) - 1;
    int i = static_cast<int>(std::upper_bound(x_.begin(), x_.end(), t) - x_.begin()) - 1;
    i = std::clamp(i, 0, pieces - 1);
    return at_piece(i, t - x_[i], d);
  }

  // d-th derivative of piece i (0-based) at local abscissa s.
  double at_piece(int i, double s, int d) const {
    double v = 0.0;
    for (int k = 0; k < 4; ++k) v += coef_[4 * i + k] * basis(k, d, s, h(i));
    return v;
  }

 private:
  double h(int i) const { return x_[i + 1] - x_[i]; }

  double basis(int k, int d, double s, double h) const {
    if (k == 0) return d == 0 ? 1.0 : 0.0;
    if (k == 1) return d == 0 ? s : (d == 1 ? 1.0 : 0.0);
    const double g = sigma_;
    if (g == 0.0) {
      if (k == 2) {
        const double v[4] = {s * s / 2.0, s, 1.0, 0.0};
        return v[d];
      }
      const double v[4] = {s * s * s / 6.0, s * s / 2.0, s, 1.0};
      return v[d];
    }
    const double sh = std::sinh(g * h);
    if (k == 2) {  // sinh(g (h - s)) / (g^2 sinh(g h))
      const double u = g * (h - s);
      const double v[4] = {std::sinh(u) / (g * g * sh), -std::cosh(u) / (g * sh), std::sinh(u) / sh,
                           -g * std::cosh(u) / sh};
      return v[d];
    }
    const double u = g * s;  // sinh(g s) / (g^2 sinh(g h))
    const double v[4] = {std::sinh(u) / (g * g * sh), std::cosh(u) / (g * sh), std::sinh(u) / sh,
                         g * std::cosh(u) / sh};
    return v[d];
  }

  std::vector<double> x_;
  double sigma_;
  std::vector<double> coef_;
};

}  // namespace zebtest
