/*
 * Builds a line's profile from a channel cache and draws it. line_profile reduces each station's
 * repeats, window by window, to a mean and keeps stations with at least one mean; fewer than two
 * such stations is an error. profile_plot turns each window into a series over the station
 * positions and sets the axes, a nice scale on x and either a nice scale or a logarithmic range on
 * y.
 */
#include "display/core/profile_plot.hpp"

#include "common/null_values.hpp"
#include "common/numbers.hpp"
#include "common/text.hpp"
#include "display/core/decay_plot.hpp"
#include "display/core/nice_scale.hpp"
#include "display/core/palette.hpp"
#include "review/panel_states.hpp"

namespace veldar::display {

std::optional<LineProfile> line_profile(const review::ChannelCache& cache, std::string_view line,
                                        std::string& error) {
  const int li = cache.line_index(line);
  if (li < 0) {
    error = "The selected line has no data";
    return std::nullopt;
  }
  LineProfile profile;
  profile.windows = cache.window_count();
  review::ReductionWork work;
  // Reused for every station: one state per repeat, taken from its B mask, so the view uses or
  // leaves each repeat as the panel would.
  std::vector<std::string> states;
  for (std::size_t si = 0; si < cache.stations().size(); ++si) {
    const review::RepeatSetRange range = cache.repeat_set(li, static_cast<int>(si));
    if (range.empty()) continue;
    states.clear();
    for (int r = 0; r < range.count; ++r)
      states.push_back(review::panel_state_from_mask(
          cache.reading(static_cast<std::size_t>(range.first + r)).mask_b));
    const review::RepeatSetView view = cache.repeat_set_view(range, states);
    // Window w goes to index w - 1. A window with no present mean stays kBlank, which the plot
    // treats as a gap.
    std::vector<double> means(static_cast<std::size_t>(profile.windows), kBlank);
    bool any = false;
    for (int w = 1; w <= profile.windows; ++w) {
      const auto s = review::reduce_repeat_field(view, review::window_field(w), work);
      if (is_present(s.mean)) {
        // The mean is scaled by 1,000,000, e.g. 2.5e-6 becomes 2.5.
        means[static_cast<std::size_t>(w - 1)] = s.mean * 1'000'000.0;
        any = true;
      }
    }
    if (!any) continue;
    profile.positions.push_back(cache.stations()[si]);
    profile.means.push_back(std::move(means));
  }
  if (profile.positions.size() < 2) {
    error = "Not enough points to plot profile";
    return std::nullopt;
  }
  return profile;
}

PlotDescription profile_plot(const LineProfile& profile, std::string_view line,
                             std::string_view channel, bool log, std::string_view cutoff_text) {
  PlotDescription p;
  p.title = "Line : " + trim(line) + "  Channel : " + trim(channel);
  p.null_value = kBlank;
  p.marker_size = 15;
  // With no positions the plot keeps its title and has no series. The front() and back() calls
  // below need at least one position.
  if (profile.positions.empty()) return p;

  std::vector<std::vector<double>> ys;
  for (int w = 0; w < profile.windows; ++w) {
    PlotSeries s;
    s.x = profile.positions;
    for (const auto& row : profile.means) s.y.push_back(row[static_cast<std::size_t>(w)]);
    s.style.assign(s.y.size(), kPointNormal);
    // The palette is offset by one, so window 1 takes entry 1 rather than entry 0. Markers cycle
    // through 1 to 6, so window 7 reuses marker 1.
    s.colour = palette_colour(w + 1);
    s.marker = w % 6 + 1;
    s.label = "CH" + std::to_string(w + 1);
    ys.push_back(s.y);
    p.series.push_back(std::move(s));
  }
  // The range comes from the first and last positions. nice_scale swaps reversed bounds, so
  // stations in descending order still give low < high.
  const NiceScale xs = nice_scale(profile.positions.front(), profile.positions.back(), 32);
  p.x.log = false;
  p.x.min = xs.low;
  p.x.max = xs.high;
  p.x.tick_step = xs.step;

  double ymin = 0.0, ymax = 0.0;
  present_range(ys, ymin, ymax);
  if (log) {
    const auto cutoff = parse_number(cutoff_text);
    p.y.log = true;
    // A cutoff that is not a number or is not positive falls back to 1.
    p.y.linear_cutoff = (cutoff && *cutoff > 0.0) ? *cutoff : 1.0;
    p.y.min = ymin;
    p.y.max = ymax;
    p.y.tick_step = 1.0;
  } else {
    const NiceScale ysc = nice_scale(ymin, ymax, 32);
    p.y.log = false;
    p.y.min = ysc.low;
    p.y.max = ysc.high;
    p.y.tick_step = ysc.step;
  }
  return p;
}

}  // namespace veldar::display
