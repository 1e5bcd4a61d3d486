#pragma once
// The checks of the "Defaults for Plotting Data" form, on the texts as typed.
#include <optional>
#include <string>

#include "display/core/decay_plot.hpp"

namespace veldar::display {

struct PlotDefaultsTexts {
  bool display_skipped = false;
  bool auto_response = true;
  std::string min_response, max_response;
  std::string linear_cutoff = "1";
  bool auto_decay = true;
  std::string min_decay, max_decay;
};

// The defaults the texts give, or the first problem in the form's order: with auto response off
// "The minimum response is not valid", "The maximum response is not valid", "The minimum
// response must be less than the maximum"; "The linear cutoff is not valid", "The linear cutoff
// must be positive"; with auto decay off the same three for the decay. A range that is not used
// (auto on) keeps the numbers it holds, 0 where a box is not a number.
struct PlotDefaultsCheck {
  std::optional<PlotDefaults> defaults;
  std::string problem;
};
PlotDefaultsCheck check_plot_defaults(const PlotDefaultsTexts& texts);

}  // namespace veldar::display
