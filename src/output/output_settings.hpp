#pragma once
// The settings of the output panel, kept while the program runs and shared by every writer: the
// response limits, the window range, the maximum SEM, the smoothness and the data uncertainty.
// Each is set from its box's text when the box loses the focus; a refused text leaves the
// setting as it was and names the problem.
#include <optional>
#include <string>
#include <string_view>

#include "common/null_values.hpp"

namespace veldar::output {

enum class UncertaintyChoice {
  StandardDeviation = 0,  // max(standard deviation, minimum standard deviation)
  Percentage = 1,         // max(percentage of the value, offset)
};

struct OutputSettings {
  double response_min = kBlank;  // unset: kBlank
  double response_max = kBlank;
  int first_window = 0;  // 0: unset
  int last_window = 0;
  double max_sem = 0.0;  // percent; 0: off
  double smoothness = 5.0;
  UncertaintyChoice uncertainty = UncertaintyChoice::StandardDeviation;
  double min_stddev = 0.0;
  double percentage = 0.0;
  double percentage_offset = 0.0;
  bool include_repeats = true;   // "Include Repeats as Comments"
  bool line_is_northing = true;  // "Line Number is Northing"

  bool response_min_set() const { return is_present(response_min); }
  bool response_max_set() const { return is_present(response_max); }
  bool max_sem_set() const { return max_sem > 0.0; }
};

// The response limits are typed in uV/A, as their boxes say: a stored value (V/A) is compared
// with them in those units.
inline constexpr double kLimitUnitsPerVolt = 1e6;

// Whether `value` (in the limits' units) lies outside the response limits: at or below a set
// minimum, or above a set maximum.
inline bool outside_response_limits(const OutputSettings& s, double value) {
  return (s.response_min_set() && !(value > s.response_min)) ||
         (s.response_max_set() && value > s.response_max);
}

// The boxes of the panel that carry a setting.
enum class SettingBox {
  ResponseMin,        // Text_Zonge_response_min
  ResponseMax,        // Text_Zonge_response_max
  FirstWindow,        // Text_Zonge_channel_min
  LastWindow,         // Text_Zonge_channel_max
  MaxSem,             // Text_Zonge_SEM_max
  Smoothness,         // Text_Zonge_smooth
  MinStdDev,          // Text_ubcstdev
  Percentage,         // Text_ubcpercent
  PercentageOffset,   // Text_ubcpercent_offset
};

// Takes the text of a box into the settings: nullopt when taken, else the message of the refusal
// (the setting keeps its value).
std::optional<std::string> enter_setting(OutputSettings& settings, SettingBox box,
                                         std::string_view text);

// What the box shows for the setting: unset values and a window of 0 as blank.
std::string setting_text(const OutputSettings& settings, SettingBox box);

}  // namespace veldar::output
