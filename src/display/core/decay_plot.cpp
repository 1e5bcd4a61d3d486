/*
 * Builds the decay graphs of one station. station_plot_matrix turns window times into x values and
 * fills columns from the merged reading, or from the reduced curve plus each repeat. It then
 * transforms them for the chosen PlotKind and takes a fixed y range or one found in the data.
 * station_plot_description then maps each column to a coloured series, and set_decay_axes picks
 * the axes. Values are scaled to µV/A, and missing values carry kBlank throughout.
 */
#include "display/core/decay_plot.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/null_values.hpp"
#include "common/numbers.hpp"
#include "common/text.hpp"
#include "display/core/nice_scale.hpp"
#include "display/core/palette.hpp"

namespace veldar::display {
namespace {

constexpr double kMicro = 1'000'000.0;

// A missing value keeps the blank marker instead of being multiplied, so later is_present checks
// still treat it as missing.
double scaled(float v) { return is_present(v) ? static_cast<double>(v) * kMicro : kBlank; }

// Every row starts blank with normal style, so windows without a matching field stay gaps.
MatrixColumn blank_column(std::size_t rows, int code, int repeat) {
  MatrixColumn c;
  c.y.assign(rows, kBlank);
  c.style.assign(rows, kPointNormal);
  c.code = code;
  c.repeat = repeat;
  return c;
}

// Window w (0-based) reads field window_field(w + 1) of the last reading and is skipped when that
// field lies beyond the set's columns. Column 0 is always the values. An error column is appended
// as column 1 only when accepted is 1, and to_variation and the colouring rely on that position.
void fill_merged(const StationDecay& s, PlotMatrix& m) {
  const std::size_t rows = m.x.size();
  const std::size_t readings = s.repeats.b_states.size();
  MatrixColumn values = blank_column(rows, kSeriesMerged, 0);
  if (readings > 0 && s.repeats.fields.data != nullptr) {
    const std::size_t last = readings - 1;
    for (std::size_t w = 0; w < rows; ++w) {
      const std::size_t field = review::window_field(static_cast<int>(w) + 1);
      if (field < s.repeats.columns) values.y[w] = scaled(s.repeats.fields.at(last, field));
    }
  }
  // Every row needs a present error; with 10 windows and 9 stored errors, accepted stays 0 and no
  // error column is added.
  bool every_error = !s.merged_errors.empty() && s.merged_errors.size() >= rows;
  for (std::size_t w = 0; every_error && w < rows; ++w) every_error = is_present(s.merged_errors[w]);
  m.accepted = every_error ? 1 : 0;
  m.columns.push_back(std::move(values));
  if (m.accepted >= 1) {
    MatrixColumn errors = blank_column(rows, kSeriesMerged, 0);
    for (std::size_t w = 0; w < rows; ++w) errors.y[w] = scaled(s.merged_errors[w]);
    m.columns.push_back(std::move(errors));
  }
}

// With at least one accepted repeat, column 0 is the reduced curve: the chosen figure of each
// window's reduction, all highlighted. Then one column per repeat follows, skipping unaccepted
// ones unless display_skipped is set. Each repeat column carries its 1-based repeat number so its
// colour matches its toggle.
void fill_raw(const StationDecay& s, const PlotDefaults& d, PlotMatrix& m) {
  const std::size_t rows = m.x.size();
  const auto& set = s.repeats;
  m.accepted = accepted_repeats(set.b_states);
  if (m.accepted >= 1) {
    MatrixColumn reduced = blank_column(rows, kSeriesPlain, 0);
    // One work buffer is reused for every window's reduction.
    review::ReductionWork work;
    for (std::size_t w = 0; w < rows; ++w) {
      const std::size_t field = review::window_field(static_cast<int>(w) + 1);
      if (field >= set.columns) continue;
      const auto summary = review::reduce_repeat_field(set, field, work);
      const double figure = review::chosen_figure(summary, s.value);
      reduced.y[w] = is_present(figure) ? figure * kMicro : kBlank;
      reduced.style[w] = kPointHighlighted;
    }
    m.columns.push_back(std::move(reduced));
  }
  for (std::size_t r = 0; r < set.b_states.size(); ++r) {
    if (!d.display_skipped && !review::panel_state_accepts(set.b_states[r])) continue;
    MatrixColumn c = blank_column(rows, kSeriesPlain, static_cast<int>(r) + 1);
    for (std::size_t w = 0; w < rows; ++w) {
      const std::size_t field = review::window_field(static_cast<int>(w) + 1);
      if (field >= set.columns) continue;
      c.y[w] = scaled(set.fields.at(r, field));
      // A nonzero use flag highlights that repeat's point.
      c.style[w] = set.flags.at(r, field) != 0.0f ? kPointHighlighted : kPointNormal;
    }
    m.columns.push_back(std::move(c));
  }
}

// Deviations of every column from the first: in percent of max(|first|, 1), or as they are.
void to_variation(PlotMatrix& m, bool merged, bool percent) {
  // Percent example: a value of 12 against a reference of 10 gives 20. A reference of 0.5 divides
  // by 1 instead, so tiny references do not inflate the result.
  auto deviation = [percent](double v, double ref) {
    if (!is_present(v) || !is_present(ref)) return static_cast<double>(kBlank);
    return percent ? (v - ref) * 100.0 / std::max(std::fabs(ref), 1.0) : v - ref;
  };
  auto& cols = m.columns;
  // Column 0 becomes the error relative to the value, and the error column is zeroed. Without an
  // error column, every value is blanked.
  if (merged) {
    if (cols.size() >= 2) {
      for (std::size_t w = 0; w < m.x.size(); ++w) {
        const double ref = cols[0].y[w];
        const double err = cols[1].y[w];
        // The error of a merged window relative to its value.
        cols[0].y[w] = (is_present(err) && is_present(ref))
                           ? (percent ? err * 100.0 / std::max(std::fabs(ref), 1.0) : err)
                           : static_cast<double>(kBlank);
        cols[1].y[w] = 0.0;
      }
    } else {
      for (auto& c : cols) std::fill(c.y.begin(), c.y.end(), static_cast<double>(kBlank));
    }
    return;
  }
  // Without accepted repeats, column 0 is a repeat rather than a reduced curve, so there is
  // nothing to deviate from and all values are blanked.
  if (m.accepted == 0) {
    for (auto& c : cols) std::fill(c.y.begin(), c.y.end(), static_cast<double>(kBlank));
    return;
  }
  // Deviations are taken before column 0 is zeroed, because each column uses column 0 as its
  // reference.
  for (std::size_t j = 1; j < cols.size(); ++j)
    for (std::size_t w = 0; w < m.x.size(); ++w) cols[j].y[w] = deviation(cols[j].y[w], cols[0].y[w]);
  std::fill(cols[0].y.begin(), cols[0].y.end(), 0.0);
}

// The y vectors are copied because present_range takes a span of whole vectors.
void data_range(PlotMatrix& m) {
  std::vector<std::vector<double>> ys;
  for (const auto& c : m.columns) ys.push_back(c.y);
  present_range(ys, m.ymin, m.ymax);
}

bool linear_y(PlotKind kind) {
  return kind == PlotKind::RateOfDecay || kind == PlotKind::PercentVariation ||
         kind == PlotKind::ResponseVariation;
}

}  // namespace

int accepted_repeats(std::span<const std::string> b_states) {
  return static_cast<int>(std::count_if(b_states.begin(), b_states.end(),
                                        [](const std::string& s) { return review::panel_state_accepts(s); }));
}

// The output matches y in size and leaves the last window blank. For example, times 1 and 10 with
// values 100 and 10 give (1 − 2) / (1 − 0) = −1.
std::vector<double> rate_of_decay(std::span<const double> x, std::span<const double> y) {
  const std::size_t n = std::min(x.size(), y.size());
  std::vector<double> out(y.size(), kBlank);
  for (std::size_t j = 0; j + 1 < n; ++j) {
    const double y0 = y[j], y1 = y[j + 1], t0 = x[j], t1 = x[j + 1];
    if (!is_present(y0) || !is_present(y1) || y0 == 0.0 || y1 == 0.0) continue;
    if (!(t0 > 0.0) || !(t1 > t0)) continue;
    out[j] = (std::log10(std::fabs(y1)) - std::log10(std::fabs(y0))) /
             (std::log10(t1) - std::log10(t0));
  }
  return out;
}

PlotMatrix station_plot_matrix(const StationDecay& s, PlotKind kind, const PlotDefaults& d) {
  PlotMatrix m;
  m.x.reserve(s.window_times.size());
  // x is the window centre minus the antenna delay; a 0.5 ms window with a 0.1 ms delay plots at
  // 0.4.
  for (float t : s.window_times) m.x.push_back(static_cast<double>(t) - s.antenna_delay);
  if (s.merged)
    fill_merged(s, m);
  else
    fill_raw(s, d, m);

  switch (kind) {
    case PlotKind::RateOfDecay:
      // Each column, the reduced curve included, becomes its own slope series.
      for (auto& c : m.columns) c.y = rate_of_decay(m.x, c.y);
      break;
    case PlotKind::PercentVariation:
    case PlotKind::LogPercentVariation:
      to_variation(m, s.merged, true);
      break;
    case PlotKind::ResponseVariation:
    case PlotKind::LogResponseVariation:
      to_variation(m, s.merged, false);
      break;
    case PlotKind::ObservedResponse:
      break;
  }
  // A fixed range overrides the data, so values outside it are not widened into view.
  if (!fixed_y_range(kind, d, m.ymin, m.ymax)) data_range(m);
  return m;
}

// Rate of Decay falls back to −5 .. 0 when the range is automatic or its maximum is not above its
// minimum. Observed Response is fixed only for a valid manual range, and the Response Variation
// kinds always take the data range.
bool fixed_y_range(PlotKind kind, const PlotDefaults& d, double& ymin, double& ymax) {
  switch (kind) {
    case PlotKind::RateOfDecay:
      if (!d.auto_decay && d.decay_max > d.decay_min) {
        ymin = d.decay_min;
        ymax = d.decay_max;
      } else {
        ymin = -5.0;
        ymax = 0.0;
      }
      return true;
    case PlotKind::PercentVariation:
    case PlotKind::LogPercentVariation:
      ymin = -100.0;
      ymax = 100.0;
      return true;
    case PlotKind::ObservedResponse:
      if (!d.auto_response && d.response_max > d.response_min) {
        ymin = d.response_min;
        ymax = d.response_max;
        return true;
      }
      return false;
    default:
      return false;
  }
}

void present_range(std::span<const std::vector<double>> columns, double& ymin, double& ymax) {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  for (const auto& c : columns)
    for (double v : c)
      if (is_present(v) && std::isfinite(v)) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
  // lo stays above hi only when no finite present value was seen.
  if (lo > hi) {
    lo = -1.0;
    hi = 1.0;
  }
  ymin = lo;
  ymax = hi;
}

// For example, a first positive time of 0.035 goes 1 → 0.1 → 0.01 and stops there. A first time of
// 1 or more leaves the start at 1, and the 1e-300 bound ends the loop for extremely small times.
double decay_axis_start(std::span<const double> x) {
  const auto first = std::find_if(x.begin(), x.end(), [](double v) { return v > 0.0 && std::isfinite(v); });
  double start = 1.0;
  if (first == x.end()) return start;
  while (start > *first && start > 1e-300) start /= 10.0;
  return start;
}

PlotDescription station_plot_description(const PlotMatrix& m, PlotKind kind,
                                         const PlotDefaults& d, std::string_view line,
                                         double station) {
  PlotDescription p;
  p.title = " Line : " + trim(line) + "   Plot Point : " + format_fixed(station, 1);
  p.null_value = kBlank;
  p.marker_size = 35;
  // With no columns, only the title and blank marker are set and no axes are configured.
  if (m.columns.empty()) return p;

  set_decay_axes(p, kind, d, m.x, m.x.empty() ? 1.0 : m.x.back(), m.ymin, m.ymax);

  // The reduced (or merged) curve is black; each repeat keeps its palette colour whatever else is
  // plotted, so that it matches its toggle box; a merged channel's error curve is red.
  for (std::size_t i = 0; i < m.columns.size(); ++i) {
    const MatrixColumn& c = m.columns[i];
    PlotSeries s;
    s.x = m.x;
    s.y = c.y;
    s.style = c.style;
    s.code = c.code;
    s.repeat = c.repeat;
    // Markers cycle through 1 .. 6 by column index.
    s.marker = static_cast<int>(i % 6) + 1;
    if (c.repeat > 0)
      s.colour = palette_colour(c.repeat);
    else if (c.code == kSeriesMerged && i == 1)
      s.colour = kRed;
    else
      s.colour = kBlack;
    p.series.push_back(std::move(s));
  }
  return p;
}

PlotDescription station_plot(const StationDecay& station, PlotKind kind,
                             const PlotDefaults& defaults, std::string_view line, double position) {
  return station_plot_description(station_plot_matrix(station, kind, defaults), kind, defaults,
                                  line, position);
}

void set_decay_axes(PlotDescription& p, PlotKind kind, const PlotDefaults& d,
                    std::span<const double> x, double x_max, double ymin, double ymax) {
  p.x.log = true;
  p.x.tick_step = 1.0;
  p.x.min = decay_axis_start(x);
  p.x.max = x_max;
  p.y.log = !linear_y(kind);
  // A cut-off that is not positive is replaced by 1.
  p.y.linear_cutoff = d.linear_cutoff > 0.0 ? d.linear_cutoff : 1.0;
  p.y.min = ymin;
  p.y.max = ymax;
  if (kind == PlotKind::ResponseVariation) {
    const NiceScale s = nice_scale(ymin, ymax, 32);
    const int steps = s.steps();
    // The tick step widens to 4 or 2 nice steps when the scale has more than 16 or 8 steps,
    // keeping the tick count down.
    p.y.tick_step = s.step * (steps > 16 ? 4.0 : steps > 8 ? 2.0 : 1.0);
  } else if (kind == PlotKind::PercentVariation) {
    p.y.tick_step = 25.0;
  } else {
    p.y.tick_step = 1.0;
  }
}

std::string decay_readout_x(double x_ms) {
  // 0.085 ms reads "85.00 us"; exactly 0.1 also takes the microsecond branch.
  if (x_ms > 0.1) return format_fixed(x_ms, 2) + " ms";
  return format_fixed(x_ms * 1000.0, 2) + " us";
}

std::string readout_value(double y) { return format_fixed(y, 4); }

std::string profile_readout_x(double x) { return format_fixed(x, 1); }

}  // namespace veldar::display
