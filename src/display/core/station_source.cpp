/*
 * Builds the inputs of the decay graphs for one repeat set: decay_channel gathers a channel's
 * trimmed name, window centres, antenna delay and area, and fill_station_source turns a cached
 * repeat set into panel states, window times and a StationDecay built from them.
 */
#include "display/core/station_source.hpp"

#include <algorithm>

#include "common/text.hpp"
#include "review/panel_states.hpp"
#include "survey/time_windows.hpp"

namespace veldar::display {

DecayChannel decay_channel(db::Database& db, const survey::ChannelDefinition& c) {
  DecayChannel d;
  d.name = trim(c.name);
  // Windows are looked up under the trimmed name, and their centres kept in the order load_windows
  // returns them.
  for (const auto& w : survey::load_windows(db, d.name)) d.windows.centres.push_back(w.centre);
  d.windows.antenna_delay = c.antenna_delay;
  d.area = c.area;
  d.merged = survey::is_merged_name(d.name);
  return d;
}

void fill_station_source(const review::ChannelCache& cache, review::RepeatSetRange range,
                         const DecayChannel& channel, review::OutputValue value,
                         StationSource& out) {
  out.states.clear();
  for (int r = 0; r < range.count; ++r)
    out.states.push_back(
        review::panel_state_from_mask(cache.reading(static_cast<std::size_t>(range.first + r)).mask_b));
  const auto& centres = channel.windows.centres;
  // Only as many centres as the cache holds windows: 20 centres with 16 cached windows give 16
  // times.
  out.times.assign(centres.begin(),
                   centres.begin() + static_cast<long>(std::min<std::size_t>(
                                         centres.size(), static_cast<std::size_t>(cache.window_count()))));
  StationDecay& sd = out.decay;
  sd = StationDecay{};
  sd.window_times = out.times;
  sd.antenna_delay = channel.windows.antenna_delay;
  sd.merged = cache.merged();
  // The view is made from out.states, so the states are filled first.
  sd.repeats = cache.repeat_set_view(range, out.states);
  if (sd.merged && !range.empty())
    sd.merged_errors = cache.window_errors(static_cast<std::size_t>(range.first + range.count - 1));
  sd.value = value;
}

}  // namespace veldar::display
