#pragma once
// What the graph commands select from a survey: a channel's decay windows, a plot kind by its
// short name, and one station's repeat set as the repeats panel holds it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/engine.hpp"
#include "display/core/decay_plot.hpp"
#include "display/core/multi_plot.hpp"
#include "display/core/station_source.hpp"
#include "review/output_values.hpp"
#include "review/channel_cache.hpp"
#include "survey/channel_definition.hpp"

namespace veldar::cli {

using display::decay_channel;

// "observed", "rate", "pct", "logpct", "respvar" or "logrespvar".
std::optional<display::PlotKind> kind_named(const std::string& k);
inline constexpr const char* kKindNames = "observed, rate, pct, logpct, respvar, logrespvar";

// One station of a channel loaded for plotting, with the channel cache it points into.
struct LoadedStation : display::StationSource {
  review::ChannelCache cache;
};

// Loads the repeat set of `station` on `line`; false with `error` set when there is none.
bool load_station(db::Database& db, const display::DecayChannel& channel, std::string_view line,
                  float station, std::string_view coordinate, review::OutputValue value,
                  LoadedStation& out, std::string& error);

// The multi plots of --multi-station N|all [--side S] and --multi-channel A,B,...
struct MultiSelection {
  std::string stations;  // a count or "all"; empty for none
  std::string side = "both";
  std::string channels;  // comma-separated names; empty for none

  // Filled by parse_multi and resolve_multi.
  std::optional<int> count;  // empty for "all"
  display::MultiSide side_value = display::MultiSide::Both;
  std::vector<display::DecayChannel> others;
  std::vector<float> station_list;
  display::StationSpan span;

  bool any() const { return !stations.empty() || !channels.empty(); }
};

// Checks the options; false with `error` set.
bool parse_multi(MultiSelection& m, std::string& error);
// Finds the other channels or the stations around `station`; false with `error` set.
bool resolve_multi(db::Database& db, const survey::ChannelSlots& slots,
                   const display::DecayChannel& channel, std::string_view line, float station,
                   std::string_view coordinate, MultiSelection& m, std::string& error);
// The multi plot of a resolved selection in one kind.
display::PlotDescription multi_plot(db::Database& db, const display::DecayChannel& channel,
                                    std::string_view line, float station,
                                    std::string_view coordinate, const MultiSelection& m,
                                    display::PlotKind kind, const display::PlotDefaults& defaults);

// The options that choose one station's graph: --line, --channel, --station, --kind, --value,
// --show-skipped and the multi-plot options.
struct StationGraphOptions {
  std::string line;
  std::string channel;
  std::string station_text;
  std::string kind_text = "observed";
  std::string value_text = "mean";
  bool show_skipped = false;
  MultiSelection multi;

  // Filled by check().
  display::PlotKind kind = display::PlotKind::ObservedResponse;
  review::OutputValue value = review::OutputValue::Mean;
  float station = 0.0f;

  // Takes args[i] (and its value, advancing i) when it is one of these options.
  bool take(const std::vector<std::string>& args, std::size_t& i);
  bool complete() const { return !line.empty() && !channel.empty() && !station_text.empty(); }
  // Checks the values; false with `error` set.
  bool check(std::string& error);
};

// The survey's channel `name` with its windows; false with `error` set when the survey has no
// such channel or it has no windows.
bool select_channel(db::Database& db, const survey::ChannelSlots& slots, const std::string& name,
                    display::DecayChannel& out, std::string& error);

}  // namespace veldar::cli
