// INWIN and WINDOW_LINE: out-codes against a rectangular window, and clipping a line into the
// pieces that lie inside a window given in grid (MODE 1) or geographic coordinates.
#include <math.h>

#include "zebutil_geodesy.h"

namespace {

struct Window {
  double xmin, xmax, ymin, ymax;
  // Edges count as inside; a NaN coordinate is inside nothing.
  bool inside(double x, double y) const { return x >= xmin && x <= xmax && y >= ymin && y <= ymax; }
};

constexpr int kBisections = 20;
constexpr double kEdgeTolerance = 1e-5;

// Moves A, which lies on the other side of the window's edge from B, onto that edge by
// bisection; A stays on its own side, within 2^-20 of the segment (or 1e-5) of the edge.
void to_edge(const Window& w, double& ax, double& ay, double bx, double by) {
  for (int k = 0; k < kBisections; ++k) {
    if (hypot(ax - bx, ay - by) <= kEdgeTolerance) break;
    const double mx = 0.5 * (ax + bx);
    const double my = 0.5 * (ay + by);
    if (w.inside(mx, my) != w.inside(bx, by)) {
      ax = mx;
      ay = my;
    } else {
      bx = mx;
      by = my;
    }
  }
}

// MODE 1: the window in the line's own coordinates. A point with a NaN coordinate is outside,
// cannot be put on an edge and is never part of a piece: a run next to it starts or ends at
// its own inside point, and no join reaches across it.
int clip_grid(int n, float* X, float* Y, const Window& w, int* ISTART, int* IEND) {
  auto inside = [&](int i) { return w.inside(X[i - 1], Y[i - 1]); };
  auto placeable = [&](int i) { return isfinite(X[i - 1]) && isfinite(Y[i - 1]); };
  auto move_to_edge = [&](int a, int b) {
    double ax = X[a - 1];
    double ay = Y[a - 1];
    to_edge(w, ax, ay, X[b - 1], Y[b - 1]);
    X[a - 1] = static_cast<float>(ax);
    Y[a - 1] = static_cast<float>(ay);
  };
  int nseg = 0;
  bool joinable = false;  // the last piece ended on an outside point moved onto the edge
  float saved_x = 0.0f;   // where that point was before it moved
  float saved_y = 0.0f;
  int i = 1;
  for (;;) {
    while (i < n && !inside(i)) ++i;
    if (i >= n) break;  // an inside run starting at point N gives no piece
    int start = i;
    if (i > 1 && placeable(i - 1)) {
      if (joinable && i - IEND[nseg - 1] <= 2) {
        // One or two points outside between two inside runs: one piece, and the point that
        // ended the earlier run goes back where it was.
        X[IEND[nseg - 1] - 1] = saved_x;
        Y[IEND[nseg - 1] - 1] = saved_y;
        --nseg;
        start = ISTART[nseg];
      } else {
        start = i - 1;
        move_to_edge(i - 1, i);
      }
    }
    int j = i + 1;
    while (j <= n && inside(j)) ++j;
    const bool left = j <= n;  // an outside point ended the run
    const int end = !left ? n : placeable(j) ? j : j - 1;
    joinable = false;
    if (start < end) {
      ISTART[nseg] = start;
      IEND[nseg] = end;
      ++nseg;
      if (left && end == j) {
        saved_x = X[j - 1];
        saved_y = Y[j - 1];
        move_to_edge(j, j - 1);
        joinable = true;
      }
    }
    if (!left) break;
    i = j + 1;  // point j is outside where it was; the next run starts after it
  }
  return nseg;
}

// Any other MODE: the window in longitude and latitude, the line in grid coordinates.
int clip_geographic(int n, float* X, float* Y, const Window& g, int zone, const double* params,
                    int* ISTART, int* IEND) {
  // Moves grid point a (geographic position alon, alat, outside) onto the window's edge
  // towards (blon, blat); false when the point cannot be converted back.
  auto move_to_edge = [&](int a, double& alon, double& alat, double blon, double blat) {
    double lon = alon;
    double lat = alat;
    to_edge(g, lon, lat, blon, blat);
    double e = 0.0;
    double north = 0.0;
    int z = zone;
    int ier = 0;
    LL2EN(&lon, &lat, &z, &e, &north, params, &ier);
    if (ier != 0) return;
    X[a - 1] = static_cast<float>(e);
    Y[a - 1] = static_cast<float>(north);
    alon = lon;
    alat = lat;
  };
  int nseg = 0;
  bool in_piece = false;
  int start = 0;
  bool prev_ok = false;
  double prev_lon = 0.0;
  double prev_lat = 0.0;
  for (int i = 1; i <= n; ++i) {
    const double e = X[i - 1];
    const double north = Y[i - 1];
    double lon = 0.0;
    double lat = 0.0;
    int ier = 0;
    EN2LL(&e, &north, &zone, &lon, &lat, params, &ier);
    const bool ok = ier == 0;
    const bool in = ok && g.inside(lon, lat);
    if (!in_piece && in) {
      if (i == n) break;  // as in MODE 1: no piece from an entry at the last point
      if (i == 1) {
        start = 1;
      } else if (prev_ok) {
        start = i - 1;
        move_to_edge(i - 1, prev_lon, prev_lat, lon, lat);
      } else {
        start = i;  // the point before could not be placed
      }
      in_piece = true;
    } else if (in_piece && !in) {
      int end = i - 1;  // a point that does not convert cannot be put on the edge
      if (ok) {
        move_to_edge(i, lon, lat, prev_lon, prev_lat);
        end = i;
      }
      if (end > start) {
        ISTART[nseg] = start;
        IEND[nseg] = end;
        ++nseg;
      }
      in_piece = false;
    }
    prev_ok = ok;
    prev_lon = lon;
    prev_lat = lat;
  }
  if (in_piece && n > start) {
    ISTART[nseg] = start;
    IEND[nseg] = n;
    ++nseg;
  }
  return nseg;
}

}  // namespace

ZEB_API int INWIN(const float* X, const float* Y, const float* WIN) {
  const float x = *X;
  const float y = *Y;
  int code = 0;
  if (!(x >= WIN[0])) code += 1;
  if (!(x <= WIN[1])) code += 2;
  if (!(y >= WIN[2])) code += 4;
  if (!(y <= WIN[3])) code += 8;
  return code;
}
ZEB_DECORATED(INWIN, 12);

ZEB_API void WINDOW_LINE(const int* N, float* X, float* Y, const int* MODE, const double* W,
                         int* NSEG, int* ISTART, int* IEND, const void* UNUSED1,
                         const void* UNUSED2, const int* ZONE, const double* PARAMS) {
  (void)UNUSED1;
  (void)UNUSED2;
  const int n = *N;
  if (n < 1) {
    *NSEG = 0;
    return;
  }
  if (*MODE == 1) {
    *NSEG = clip_grid(n, X, Y, Window{W[0], W[1], W[2], W[3]}, ISTART, IEND);
  } else {
    *NSEG = clip_geographic(n, X, Y, Window{W[4], W[5], W[6], W[7]}, *ZONE, PARAMS, ISTART, IEND);
  }
}
ZEB_DECORATED(WINDOW_LINE, 48);
