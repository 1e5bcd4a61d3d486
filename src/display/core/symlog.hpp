#pragma once
// The symmetric-log scale of the graphs' logarithmic value axes: magnitudes from the linear
// cut-off c up are logarithmic (one unit a decade), magnitudes below it linear around zero, so
// signed values and zero have a place on a "log" axis.
#include <string>
#include <vector>

namespace veldar::display {

// Axis units of a value: v / c below the cut-off, sign(v) · (1 + log10(|v| / c)) from it up.
// A cut-off that is not positive counts as 1.
double symlog_forward(double v, double cutoff);
// The value at a position of the axis.
double symlog_inverse(double u, double cutoff);

struct AxisTick {
  double position;  // in axis units
  std::string label;
};

// Ticks of a symmetric-log axis over the values min .. max: 0 when it lies inside, and ±c · 10^k
// every `decades` decades (at least 1). Labels in the general number format.
std::vector<AxisTick> symlog_ticks(double min, double max, double cutoff, double decades = 1.0);

}  // namespace veldar::display
