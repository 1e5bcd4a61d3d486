#pragma once
// A station of a cached channel made ready for the decay graphs, as the repeats panel holds it:
// the panel B states derived from the stored masks, the window times cut to the cache's window
// count, and the StationDecay that points into them. Shared by the graph commands and the batch.
#include <string>
#include <vector>

#include "database/engine.hpp"
#include "display/core/decay_plot.hpp"
#include "display/core/multi_plot.hpp"
#include "review/channel_cache.hpp"
#include "review/output_values.hpp"
#include "survey/channel_definition.hpp"

namespace veldar::display {

// A channel definition with its stored windows. Throws db::EngineError.
DecayChannel decay_channel(db::Database& db, const survey::ChannelDefinition& c);

// `decay` points into the members, so a source is filled in place and never copied.
struct StationSource {
  std::vector<std::string> states;
  std::vector<float> times;
  StationDecay decay;

  StationSource() = default;
  StationSource(const StationSource&) = delete;
  StationSource& operator=(const StationSource&) = delete;
};

// Fills `out` with the repeat set `range` of `cache` (which must outlive `out`).
void fill_station_source(const review::ChannelCache& cache, review::RepeatSetRange range,
                         const DecayChannel& channel, review::OutputValue value,
                         StationSource& out);

}  // namespace veldar::display
