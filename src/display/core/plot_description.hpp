#pragma once
// What a graph shows, described without any drawing toolkit: the core builds it, the graph
// control (or a file writer) draws it. Every series carries its own x and y columns of equal
// length; a value at or below the description's null value is a gap in its series.
#include <cstdint>
#include <string>
#include <vector>

namespace veldar::display {

// The series codes of the plot matrix.
inline constexpr int kSeriesPlain = 0;
inline constexpr int kSeriesMerged = -3;  // the curves of a merged channel

// Point styles: a highlighted point is a window or repeat that is turned off.
inline constexpr int kPointNormal = 1;
inline constexpr int kPointHighlighted = 2;

// An axis range or tick step left to the graph.
inline constexpr double kAutomatic = -99999.0;

struct PlotSeries {
  std::vector<double> x;
  std::vector<double> y;
  std::vector<int> style;  // one per point; empty means every point is normal
  int code = kSeriesPlain;
  std::uint32_t colour = 0;  // 24-bit RGB, 0xRRGGBB
  int marker = 1;            // marker shape number, 1 to 6
  std::string label;         // legend text; empty for no legend entry
  int repeat = 0;            // the repeat a decay series shows; 0 for reduced curves
};

struct PlotAxis {
  bool log = false;
  // On a logarithmic axis, magnitudes below the cut-off are drawn on a linear scale around 0,
  // so that signed values and zero have a place (a symmetric-log axis).
  double linear_cutoff = 1.0;
  double min = kAutomatic;
  double max = kAutomatic;
  double tick_step = kAutomatic;
};

struct PlotDescription {
  std::string title;
  double null_value = -1e32;
  PlotAxis x;
  PlotAxis y;
  int marker_size = 35;  // in the graph's own units: 35 for decays, 15 for profiles
  std::vector<PlotSeries> series;

  bool empty() const { return series.empty(); }
};

// Whether a value of a series is a point rather than a gap.
inline bool is_point(const PlotDescription& d, double v) { return v > d.null_value; }

}  // namespace veldar::display
