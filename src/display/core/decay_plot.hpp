#pragma once
// The decay graphs of one station: the plot matrix of its repeats and reduced decay in one of the
// six plot kinds, and the description the graph control draws. No drawing and no database here:
// the caller hands in the repeat set as the repeats panel holds it.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "display/core/plot_description.hpp"
#include "review/output_values.hpp"
#include "review/reduction.hpp"

namespace veldar::display {

// The entries of the plot-kind list, in list order.
enum class PlotKind {
  ObservedResponse = 0,
  RateOfDecay,
  PercentVariation,
  LogPercentVariation,
  ResponseVariation,
  LogResponseVariation,
};
inline constexpr std::array<std::string_view, 6> kPlotKindNames{
    "Observed Response", "Rate of Decay",       "% Variation",
    "Log % Variation",   "Response Variation",  "Log Response Variation"};

// The plot defaults ("Defaults for Plotting Data").
struct PlotDefaults {
  bool display_skipped = false;  // plot every repeat, not only accepted ones
  bool auto_response = true;
  double response_min = 0.0;
  double response_max = 0.0;
  double linear_cutoff = 1.0;
  bool auto_decay = true;
  double decay_min = -5.0;
  double decay_max = 0.0;
};

// One station of one channel as the repeats panel holds it.
struct StationDecay {
  std::span<const float> window_times;  // window centres, ms, one per window
  float antenna_delay = 0.0f;           // ms
  bool merged = false;
  // Raw channel: every repeat (fields, use flags, panel B states). Merged channel: the merged
  // reading; its last reading's window values are plotted.
  review::RepeatSetView repeats;
  // Merged channel: the stored window errors of the merged reading (empty when none are stored).
  std::span<const float> merged_errors;
  review::OutputValue value = review::OutputValue::Mean;  // the figure of the reduced curve
};

struct MatrixColumn {
  std::vector<double> y;   // one per window; -1e32 where missing
  std::vector<int> style;  // kPointNormal or kPointHighlighted, one per window
  int code = kSeriesPlain;
  int repeat = 0;  // the repeat (1-based) a column shows; 0 for a reduced or merged curve
};

// Rows are windows; x is shared by every column.
struct PlotMatrix {
  std::vector<double> x;  // window time minus antenna delay, ms
  std::vector<MatrixColumn> columns;
  int accepted = 0;  // accepted repeats; for a merged channel 1 when every error is present
  double ymin = 0.0;
  double ymax = 0.0;
};

// The number of repeats whose panel B state accepts them ("PASS" or "USE…").
int accepted_repeats(std::span<const std::string> b_states);

// The plot matrix of one station in the chosen kind, values in µV/A (stored V/A × 1,000,000),
// with its y range: a fixed range where the kind and the defaults give one, else the smallest
// and largest values present (-1 to 1 when there is none).
PlotMatrix station_plot_matrix(const StationDecay& station, PlotKind kind,
                               const PlotDefaults& defaults);

// Rate of decay of one column: the slope of log|y| against log t between each window and the
// next; a gap where either value is missing or zero, where a time is not positive or times do not
// increase, and at the last window.
std::vector<double> rate_of_decay(std::span<const double> x, std::span<const double> y);

// The graph description of a station's matrix: axes by kind, title, tick steps, ranges and series
// colours. `station` is the station position shown in the title.
PlotDescription station_plot_description(const PlotMatrix& matrix, PlotKind kind,
                                         const PlotDefaults& defaults, std::string_view line,
                                         double station);

// The station graph of one kind, as the repeats panel, veldar-cli plot and the batch draw it:
// its matrix and that matrix's description.
PlotDescription station_plot(const StationDecay& station, PlotKind kind,
                             const PlotDefaults& defaults, std::string_view line, double position);

// The axes of a decay graph of the given kind: x logarithmic from decay_axis_start(x) to x_max
// with tick step 1; y linear for "Rate of Decay", "% Variation" and "Response Variation", else
// logarithmic with the defaults' linear cut-off; y range ymin .. ymax and the kind's tick step.
void set_decay_axes(PlotDescription& p, PlotKind kind, const PlotDefaults& defaults,
                    std::span<const double> x, double x_max, double ymin, double ymax);

// The y range a kind fixes (Rate of Decay, the % kinds, a fixed response range); false when the
// range comes from the data.
bool fixed_y_range(PlotKind kind, const PlotDefaults& defaults, double& ymin, double& ymax);

// The smallest and largest values present in the columns; -1 and 1 when none is.
void present_range(std::span<const std::vector<double>> columns, double& ymin, double& ymax);

// The lower end of the decay graphs' logarithmic time axis: the largest power of ten not above
// the first positive time (1 when no time is positive).
double decay_axis_start(std::span<const double> x);

// Pointer read-outs of the decay graphs (x in ms) and of the profile graph.
std::string decay_readout_x(double x_ms);  // "1.25 ms", or "85.00 us" below 0.1 ms
std::string readout_value(double y);        // "0.0000"
std::string profile_readout_x(double x);    // "0.0"

}  // namespace veldar::display
