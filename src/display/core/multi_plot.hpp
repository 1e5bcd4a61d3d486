#pragma once
// The multi-station and multi-channel decay graphs: the mean decays of neighbouring stations, or
// of several channels at one station, in one graph.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/engine.hpp"
#include "display/core/decay_plot.hpp"
#include "review/station_decay.hpp"

namespace veldar::display {

enum class MultiSide { Both, Before, After };
inline constexpr int kMostStations = 64;

// Positions first .. last (1-based, inclusive) of a station list; empty when first > last.
struct StationSpan {
  int first = 1;
  int last = 0;
  bool empty() const { return first > last; }
};

// The stations of a list of `size` plotted around position `current` (1-based): the whole list
// when `count` is empty ("All"), else `count` stations on the chosen side(s). A "Both" range that
// runs off either end is shifted back inside and then clipped; a "Before" range is cut at the
// first station, an "After" range at the last. At most 64 stations, from the first.
StationSpan multi_station_span(int size, int current, std::optional<int> count, MultiSide side);

// The positions (display coordinate) of the stations of a line that hold accepted readings of a
// channel, ascending. Throws db::EngineError.
std::vector<float> multi_station_list(db::Database& db, std::string_view line,
                                      std::string_view channel, std::string_view coordinate);

// A channel as the multi plots need it.
struct DecayChannel {
  std::string name;
  review::DecayWindows windows;
  double area = 0.0;  // receiver area; the scaling is skipped unless both areas are positive
  bool merged = false;
};

// The multi-station graph: one mean decay per station of `stations` (the span's positions),
// the current station black, every other in the palette colour of its list position, labelled
// with its position ("0.0"). Nothing is plotted for a station without accepted readings.
PlotDescription multi_station_plot(db::Database& db, const DecayChannel& channel,
                                   std::string_view line, const std::vector<float>& stations,
                                   StationSpan span, float current_station,
                                   std::string_view coordinate, PlotKind kind,
                                   const PlotDefaults& defaults);

// The multi-channel graph at one station: the current channel first in black, then every other
// candidate that has accepted readings there and at least one window, in palette colours 1, 2,
// …; each decay scaled by area(current) / area(channel). Channels without data are left out.
PlotDescription multi_channel_plot(db::Database& db, const DecayChannel& current,
                                   const std::vector<DecayChannel>& others, std::string_view line,
                                   float station, std::string_view coordinate, PlotKind kind,
                                   const PlotDefaults& defaults);

}  // namespace veldar::display
