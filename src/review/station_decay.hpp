#pragma once
// The mean decay of one station for the multi-station and multi-channel plots: per window its
// time after the antenna delay and the plain mean of the accepted repeats, read straight from the
// database (the plots may show channels other than the one in the channel cache).
#include <string_view>
#include <vector>

#include "database/engine.hpp"

namespace veldar::review {

// What the decay needs of a channel definition: its window centre times (ms, window order) and
// its antenna delay (ms). The caller takes them from the channel's loaded definition.
struct DecayWindows {
  std::vector<float> centres;
  float antenna_delay = 0.0f;
};

struct DecayPoint {
  float time = 0.0f;   // window centre minus antenna delay, ms
  float value = 0.0f;  // -1e32 when no repeat gives a value
};

// The readings of `channel` at (`line`, `station`) whose Mask_B begins with "RAW", in ID order;
// `coordinate` is the display-coordinate preference naming the station column. For each window
// the mean of the present values whose use flag is 0. For a merged channel (`merged`) the last
// reading's values are returned as they are. Empty when the channel has no windows or no reading
// matches. The station is matched as the single it is stored as, so every position finds its
// readings whatever its decimals. Throws db::EngineError.
std::vector<DecayPoint> station_mean_decay(db::Database& db, bool merged, std::string_view line,
                                           float station, std::string_view channel,
                                           const DecayWindows& windows,
                                           std::string_view coordinate);

}  // namespace veldar::review
