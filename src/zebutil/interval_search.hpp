// Internal to libzebutil.so: de Boor's INTERV search (A Practical Guide to Splines), shared by
// INTERV, RINTERV and CUBVAL. Not installed, not exported.
#pragma once

namespace zeb::detail {

// The search hint of INTERV (its ILO), initially 1. CUBVAL shares it with INTERV.
extern int interv_hint __attribute__((visibility("hidden")));

// Locates x in the nondecreasing sequence xt(1..lxt), where xt(i) is read through the accessor
// (1-based), starting from the hint ilo, which is updated to the interval found:
//   x <  xt(1):                     left = 1,   mflag = -1
//   x >= xt(lxt):                   left = lxt, mflag = 1
//   otherwise xt(left) <= x < xt(left+1), mflag = 0.
// lxt < 1 (no table) answers left = 1, mflag = -1 and reads nothing. The hint changes only the
// speed of the search: the bracket is widened in doubling steps from the hint, then bisected.
// Every element read has an index in 1..lxt, whatever the hint, the table or x (NaN included).
template <class At>
inline void interv_search(const At& xt, int lxt, double x, int& ilo, int& left, int& mflag) {
  if (lxt < 1) {
    left = 1;
    mflag = -1;
    return;
  }
  int ihi = 0;
  if (ilo >= lxt - 1) {  // ihi = ilo + 1 would reach lxt: look at the last interval
    if (x >= xt(lxt)) {
      left = lxt;
      mflag = 1;
      return;
    }
    if (lxt <= 1) {
      left = 1;
      mflag = -1;
      return;
    }
    ilo = lxt - 1;
    ihi = lxt;
  } else {
    ihi = ilo + 1;
  }

  if (x >= xt(ihi)) {
    // x >= xt(ihi): move up in doubling steps until x < xt(ihi) or the end is reached.
    long long istep = 1;
    for (;;) {
      ilo = ihi;
      if (istep >= static_cast<long long>(lxt) - ilo) {  // ihi = ilo + istep >= lxt
        if (x >= xt(lxt)) {
          left = lxt;
          mflag = 1;
          return;
        }
        ihi = lxt;
        break;
      }
      ihi = ilo + static_cast<int>(istep);
      if (x < xt(ihi)) break;
      istep *= 2;
    }
  } else {
    if (x >= xt(ilo)) {
      left = ilo;
      mflag = 0;
      return;
    }
    // x < xt(ilo): move down in doubling steps until xt(ilo) <= x or the start is reached.
    long long istep = 1;
    for (;;) {
      ihi = ilo;
      if (istep >= static_cast<long long>(ihi) - 1) {  // ilo = ihi - istep <= 1
        ilo = 1;
        if (x < xt(1)) {
          left = 1;
          mflag = -1;
          return;
        }
        break;
      }
      ilo = ihi - static_cast<int>(istep);
      if (x >= xt(ilo)) break;
      istep *= 2;
    }
  }

  // Now xt(ilo) <= x < xt(ihi): bisect until ihi = ilo + 1.
  for (;;) {
    const int middle = ilo + (ihi - ilo) / 2;
    if (middle == ilo) {
      left = ilo;
      mflag = 0;
      return;
    }
    if (x < xt(middle)) {
      ihi = middle;
    } else {
      ilo = middle;
    }
  }
}

}  // namespace zeb::detail
