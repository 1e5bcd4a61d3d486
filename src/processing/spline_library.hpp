#pragma once
// The cubic splines of the utility library, bound at their first use: libzebutil.so is looked
// for by name (the dynamic loader's search), then beside the executable, then where this build
// made it; CUBSPL and CUBVAL are taken by their decorated export names.
#include <string>

namespace veldar::processing {

struct SplineLibrary {
  // CUBSPL(N, TAU(N), C(4,N), IBCBEG, IBCEND) and CUBVAL(N, TAU(N), C(4,N), X); C column-major.
  void (*cubspl)(const int*, const double*, double*, const int*, const int*) = nullptr;
  double (*cubval)(const int*, const double*, const double*, const double*) = nullptr;
};

// The bound routines, loaded on the first call and kept for the life of the program. nullptr
// when the library or one of its two entry points cannot be found; `problem` then says which
// and why, and the next call tries again.
const SplineLibrary* spline_library(std::string& problem);

}  // namespace veldar::processing
