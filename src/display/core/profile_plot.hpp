#pragma once
// The profile of a line: the reduced response of every window along the line, one series per
// window, from the channel cache as the repeats panel reduces it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/core/plot_description.hpp"
#include "review/channel_cache.hpp"

namespace veldar::display {

struct LineProfile {
  std::vector<double> positions;          // stations with at least one window mean
  std::vector<std::vector<double>> means;  // [station][window], µV/A, -1e32 where missing
  int windows = 0;
};

// The profile of `line`, or nullopt with `error` set: "The selected line has no data" when the
// cache holds no such line, "Not enough points to plot profile" with fewer than two stations.
// Each station's repeats take part as the panel's B states let them (RAW → PASS, RAWA → USEA…),
// windows by their use flags, reduced by reduce_repeat_field (the mean).
std::optional<LineProfile> line_profile(const review::ChannelCache& cache, std::string_view line,
                                        std::string& error);

// The graph of a profile: x the station positions (linear, nice scale of 32 ticks), one series
// per window in the palette colour of its window number. With `log` the y axis is logarithmic
// with the cut-off typed in `cutoff_text` (1 when it is not a positive number) and spans the
// present means, tick step 1; otherwise linear on a nice scale of the present means.
PlotDescription profile_plot(const LineProfile& profile, std::string_view line,
                             std::string_view channel, bool log, std::string_view cutoff_text);

}  // namespace veldar::display
