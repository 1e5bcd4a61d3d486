/*
 * Turns the graph options into the values the display plotting code needs.
 * StationGraphOptions::take collects the raw option text while the command scans its arguments,
 * and check() then converts kind, value and station and calls parse_multi, which must run before
 * resolve_multi because it sets count and side_value. select_channel builds the DecayChannel that
 * the rest use. A single-station graph then goes through load_station, whose LoadedStation keeps
 * the channel cache alive. A multi graph goes through resolve_multi, which fills either the other
 * channels or the station list and span, and then through multi_plot.
 */
#include "cli/plot_selection.hpp"

#include <algorithm>

#include "common/numbers.hpp"
#include "cli/survey_names.hpp"
#include "common/text.hpp"
#include "review/panel_states.hpp"
#include "survey/time_windows.hpp"

namespace veldar::cli {

// Maps a name to its index in kNames cast to PlotKind, so "rate" gives kind 1. The array order
// must therefore follow the enum's first six values. Matching is exact, so "Rate" or "observed "
// give nullopt.
std::optional<display::PlotKind> kind_named(const std::string& k) {
  static const char* const kNames[] = {"observed", "rate", "pct", "logpct", "respvar", "logrespvar"};
  for (int i = 0; i < 6; ++i)
    if (k == kNames[i]) return static_cast<display::PlotKind>(i);
  return std::nullopt;
}

bool load_station(db::Database& db, const display::DecayChannel& channel, std::string_view line,
                  float station, std::string_view coordinate, review::OutputValue value,
                  LoadedStation& out, std::string& error) {
  // The cache is stored in out, so the station source filled at the end points into data that
  // lives as long as out.
  out.cache = review::ChannelCache::load(db, channel.name, coordinate);
  const review::ChannelCache& cache = out.cache;
  // A negative index means the channel has no readings on this line at all; this is reported
  // separately from a missing station.
  const int li = cache.line_index(line);
  if (li < 0) {
    error = "channel '" + channel.name + "' has no readings on line '" + std::string(line) + "'";
    return false;
  }
  const auto& positions = cache.stations();
  // Station positions are compared by exact float equality, so the parsed station must equal a
  // stored position exactly, not just be close to it.
  const auto at = std::find(positions.begin(), positions.end(), station);
  // A station missing from the position list gets a default-constructed range, which the emptiness
  // check below treats like a station with no readings.
  const review::RepeatSetRange range =
      at == positions.end() ? review::RepeatSetRange{} : cache.repeat_set(li, static_cast<int>(at - positions.begin()));
  if (range.empty()) {
    error = "no readings of channel '" + channel.name + "' at station " + format_general(station) +
            " on line '" + std::string(line) + "'";
    return false;
  }
  display::fill_station_source(cache, range, channel, value, out);
  return true;
}

// Rejects giving both multi options and validates the count and side. The side check runs even
// when neither multi option is given, and the default "both" passes.
bool parse_multi(MultiSelection& m, std::string& error) {
  if (!m.stations.empty() && !m.channels.empty()) {
    error = "--multi-station and --multi-channel cannot be combined";
    return false;
  }
  // Reset on every call, so "all" or no --multi-station leaves count empty rather than keeping an
  // earlier number.
  m.count.reset();
  if (!m.stations.empty() && m.stations != "all") {
    const auto n = parse_number(m.stations);
    // Accepts only whole numbers of 1 or more: "3" gives 3, while "0", "-1" and "2.5" are refused
    // because the cast would not equal the parsed value.
    if (!n || *n < 1 || *n != static_cast<int>(*n)) {
      error = "--multi-station takes a positive whole number or 'all'";
      return false;
    }
    m.count = static_cast<int>(*n);
  }
  if (m.side == "before") m.side_value = display::MultiSide::Before;
  else if (m.side == "after") m.side_value = display::MultiSide::After;
  else if (m.side == "both") m.side_value = display::MultiSide::Both;
  else {
    error = "--side takes both, before or after";
    return false;
  }
  return true;
}

// Fills exactly one of the two multi modes. The channel list is cleared first, so a repeated call
// does not pile up duplicates.
bool resolve_multi(db::Database& db, const survey::ChannelSlots& slots,
                   const display::DecayChannel& channel, std::string_view line, float station,
                   std::string_view coordinate, MultiSelection& m, std::string& error) {
  if (!m.channels.empty()) {
    m.others.clear();
    // A comma is appended so that the last name ends with a comma like the others; at most 64
    // names are taken. An unknown name fails the whole selection.
    for (const std::string& name : split_tokens(m.channels + ",", 64, ",")) {
      const survey::ChannelDefinition* other = survey::find_channel(slots, name);
      if (!other) {
        error = "no channel '" + trim(name) + "' in the survey; channels: " + name_list(survey::defined_channel_names(slots));
        return false;
      }
      m.others.push_back(decay_channel(db, *other));
    }
  } else if (!m.stations.empty()) {
    m.station_list = display::multi_station_list(db, line, channel.name, coordinate);
    const auto at = std::find(m.station_list.begin(), m.station_list.end(), station);
    // The chosen station must have accepted readings: a station whose repeats are all skipped is
    // not in the list and is refused here.
    if (at == m.station_list.end()) {
      error = "no accepted readings of channel '" + channel.name + "' at station " + format_general(station) +
              " on line '" + std::string(line) + "'";
      return false;
    }
    // The station's position is passed 1-based, so the third station in the list is passed as 3,
    // together with the count (empty for all) and the side.
    m.span = display::multi_station_span(static_cast<int>(m.station_list.size()),
                                         static_cast<int>(at - m.station_list.begin()) + 1, m.count, m.side_value);
  }
  return true;
}

display::PlotDescription multi_plot(db::Database& db, const display::DecayChannel& channel,
                                    std::string_view line, float station,
                                    std::string_view coordinate, const MultiSelection& m,
                                    display::PlotKind kind, const display::PlotDefaults& defaults) {
  // Channels are tested first. parse_multi has already refused a selection that gives both, so at
  // most one mode applies here.
  if (!m.channels.empty())
    return display::multi_channel_plot(db, channel, m.others, line, station, coordinate, kind, defaults);
  return display::multi_station_plot(db, channel, line, m.station_list, m.span, station, coordinate, kind, defaults);
}

// When args[i] is the last argument, only the flag --show-skipped can be taken; any other option
// there returns false so the caller shows the usage. An argument that is not one of these options
// returns false without moving i.
bool StationGraphOptions::take(const std::vector<std::string>& args, std::size_t& i) {
  if (i + 1 >= args.size()) {
    if (args[i] != "--show-skipped") return false;
  }
  const std::string& a = args[i];
  std::string* target = nullptr;
  if (a == "--line") target = &line;
  else if (a == "--channel") target = &channel;
  else if (a == "--station") target = &station_text;
  else if (a == "--kind") target = &kind_text;
  else if (a == "--value") target = &value_text;
  else if (a == "--multi-station") target = &multi.stations;
  else if (a == "--side") target = &multi.side;
  else if (a == "--multi-channel") target = &multi.channels;
  else if (a == "--show-skipped") {
    show_skipped = true;
    return true;
  }
  if (!target) return false;
  *target = args[++i];
  return true;
}

// Checks in the order kind, value, station, multi and stops at the first failure. Fields converted
// before that failure keep their new values.
bool StationGraphOptions::check(std::string& error) {
  const auto k = kind_named(kind_text);
  if (!k) {
    error = "no plot kind '" + kind_text + "'; kinds: " + kKindNames;
    return false;
  }
  kind = *k;
  const auto v = review::output_value_from_any_case(value_text);
  if (!v) {
    error = "no value '" + value_text + "'; values: mean, median, minimum, maximum";
    return false;
  }
  value = *v;
  // The station text must parse as a single float; it is later compared exactly against stored
  // positions.
  const auto s = parse_single(station_text);
  if (!s) {
    error = "the station '" + station_text + "' is not a number";
    return false;
  }
  station = *s;
  return parse_multi(multi, error);
}

bool select_channel(db::Database& db, const survey::ChannelSlots& slots, const std::string& name,
                    display::DecayChannel& out, std::string& error) {
  const survey::ChannelDefinition* def = survey::find_channel(slots, name);
  if (!def) {
    error = "no channel '" + name + "' in the survey; channels: " + name_list(survey::defined_channel_names(slots));
    return false;
  }
  // out is assigned before the window check, so even on that failure it holds the channel.
  out = decay_channel(db, *def);
  if (out.windows.centres.empty()) {
    error = "channel '" + out.name + "' has no time windows";
    return false;
  }
  return true;
}

}  // namespace veldar::cli
