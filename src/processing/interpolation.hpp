#pragma once
// Time-base interpolation: every measured reading of an origin channel resampled onto the time
// windows of a target channel and stored as an extra reading of the target, marked with the
// origin's name in InterpolatedFrom. The resampling is a not-a-knot cubic spline (the utility
// library's CUBSPL and CUBVAL) through the origin's present window values at their corrected
// times, on the values themselves or on their signed logarithm.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/interaction.hpp"
#include "database/data_binary.hpp"
#include "database/engine.hpp"
#include "processing/spline_library.hpp"
#include "survey/channel_definition.hpp"
#include "survey/time_windows.hpp"

namespace veldar::processing {

// The items of "Interpolate Data Using", by index.
enum class InterpolationMethod { Log = 0, Linear = 1 };

// The signed log transform of a stored value v: u = v·10^6; u itself for |u| <= 1, else
// ±(log10|u| + 1). Continuous at |u| = 1. The inverse gives the stored value back.
double signed_log(double v);
double inverse_signed_log(double y);

// The corrected time of each window (ms): centre - antenna delay + Tx delay + anti-alias delay.
std::vector<double> corrected_times(const survey::TimeWindows& windows,
                                    const survey::ChannelDefinition& channel);

// The scale of the "Channel Scale" text: its value when it is a number other than 0, else 1.
double channel_scale(std::string_view text);

// False only when the target's windows are the origin's (same count, every centre within
// 0.5 % of (|origin centre| + 1), compared in single precision), the three delays are equal and
// the scale is 1 (within 0.0001): the origin's window data is then stored as it is.
bool resampling_needed(const survey::TimeWindows& origin, const survey::ChannelDefinition& from,
                       const survey::TimeWindows& target, const survey::ChannelDefinition& to,
                       double scale);

// Resamples one reading's window data. Built once per run; reuses its buffers per reading.
class Resampler {
 public:
  // origin_times strictly increasing (at least two) when resampling is needed.
  Resampler(const SplineLibrary& library, InterpolationMethod method, double scale,
            std::vector<double> origin_times, std::vector<double> target_times);

  // The target windows' values and companions from the origin's (origin_times.size() of each).
  // The spline runs through the present values only; with fewer than two present every target
  // value is blank. A target window before the first (after the last) present origin window
  // takes that window's value when it is the origin's first (last) window, and is blank when
  // the origin has no value there. Companions are the origin's when the two channels have as
  // many windows, else 0 (used). A scale other than 1 multiplies present values by s and
  // companions by |s|; blanks stay blank.
  void resample(const db::WindowData& origin, db::WindowData& out);

 private:
  const SplineLibrary& library_;
  InterpolationMethod method_;
  double scale_;
  std::vector<double> origin_times_;
  std::vector<double> target_times_;
  std::vector<double> knots_;         // corrected times of the present values
  std::vector<double> coefficients_;  // C(4, N), column-major
};

// What the interpolation panel (or its command) hands over. `method` is the index of the
// selected method, -1 when none is selected.
struct InterpolationSettings {
  std::string origin;
  std::string target;
  int method = -1;
  std::string scale_text = "1";
};

// The checks of the panel before a run, the first failing one shown as a message; true when
// every one passes.
bool validate_interpolation_settings(const InterpolationSettings& settings, Interaction& ui);

struct InterpolationResult {
  bool completed = false;  // false: stopped by a message before anything changed
  long long deleted = 0;   // interpolated readings of an earlier run of the pair
  long long written = 0;   // interpolated readings stored
  bool resampled = false;  // false: the origin's data was stored unchanged
};

// The run (the settings already validated). Logs through ui.log_line, shows its refusals as
// messages. When the target channel has no windows, asks whether to select them and on Yes calls
// `select_target_windows` (which may store windows for the target) before reading them again.
// Everything that can stop the run is checked before the earlier results are deleted; the
// deletion and the new readings are one transaction, so an engine error keeps the earlier ones
// (the error is shown as "An error occurred while interpolating the data: " + description).
// Only measured readings (InterpolatedFrom Null) of the origin are resampled.
InterpolationResult interpolate_time_base(db::Database& db, const InterpolationSettings& settings,
                                          Interaction& ui,
                                          const std::function<void()>& select_target_windows = {});

}  // namespace veldar::processing
