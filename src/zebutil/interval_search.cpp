// INTERV and RINTERV: interval search in an increasing and in a decreasing table, as
// de Boor's INTERV, each with its own persistent search hint.
#include "interval_search.hpp"

#include "zebutil_splines.h"

namespace zeb::detail {
int interv_hint = 1;
}  // namespace zeb::detail

namespace {
// RINTERV's own hint, in the numbering of the table read backwards.
int rinterv_hint = 1;
}  // namespace

ZEB_API void INTERV(const double* XT, const int* LXT, const double* X, int* LEFT, int* MFLAG) {
  const int lxt = *LXT;
  int left = 1;
  int mflag = -1;
  zeb::detail::interv_search([XT](int i) { return XT[i - 1]; }, lxt, *X, zeb::detail::interv_hint,
                             left, mflag);
  *LEFT = left;
  *MFLAG = mflag;
}
ZEB_DECORATED(INTERV, 20);

ZEB_API void RINTERV(const double* XT, const int* LXT, const double* X, int* LEFT, int* MFLAG) {
  const int lxt = *LXT;
  if (lxt < 1) {  // no table: answered as INTERV does, nothing read
    *LEFT = 1;
    *MFLAG = -1;
    return;
  }
  // The i-th element of the reversed table is XT(LXT - i + 1); it increases when XT decreases.
  int left = 1;
  int mflag = -1;
  zeb::detail::interv_search([XT, lxt](int i) { return XT[lxt - i]; }, lxt, *X, rinterv_hint, left,
                             mflag);
  // Back to the table's own numbering: XT(LEFT) > X >= XT(LEFT+1).
  if (mflag < 0) {  // X below the smallest value, XT(LXT)
    *LEFT = lxt;
    *MFLAG = 1;
  } else if (mflag > 0) {  // X at or above the largest value, XT(1)
    *LEFT = 1;
    *MFLAG = -1;
  } else {
    *LEFT = lxt - left;
    *MFLAG = 0;
  }
}
ZEB_DECORATED(RINTERV, 20);
