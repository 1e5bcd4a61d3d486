/*
 * Builds the multi-station and multi-channel decay graphs from mean decays read from the database.
 * multi_station_span chooses which entries of a station list to show, and multi_station_list
 * queries the ordered positions. Both plot functions turn each station's or channel's mean decay
 * into a series through decay_series, then colour and label it. finish then applies the plot kind,
 * the y range and the axes to the collected series.
 */
#include "display/core/multi_plot.hpp"

#include <algorithm>

#include "common/null_values.hpp"
#include "common/numbers.hpp"
#include "common/text.hpp"
#include "database/lifecycle.hpp"
#include "database/recordset.hpp"
#include "display/core/palette.hpp"

namespace veldar::display {
namespace {

constexpr double kMicro = 1'000'000.0;

// One mean decay as a series; empty y when the station has no accepted readings there.
PlotSeries decay_series(db::Database& db, const DecayChannel& c, std::string_view line,
                        float station, std::string_view coordinate, double scale) {
  PlotSeries s;
  s.code = kSeriesMerged;
  const auto decay =
      review::station_mean_decay(db, c.merged, line, station, c.name, c.windows, coordinate);
  for (const auto& p : decay) {
    s.x.push_back(p.time);
    // Values become µV/A times the channel scale, and a missing value stays kBlank.
    s.y.push_back(is_present(p.value) ? static_cast<double>(p.value) * kMicro * scale
                                      : static_cast<double>(kBlank));
  }
  s.style.assign(s.y.size(), kPointNormal);
  return s;
}

// Kinds apply to the mean decays as to a station without accepted repeats: the rate of decay
// of each curve; no deviations (there is no reduced curve to deviate from).
void finish(PlotDescription& p, PlotKind kind, const PlotDefaults& d) {
  std::vector<std::vector<double>> ys;
  for (auto& s : p.series) {
    if (kind == PlotKind::RateOfDecay) {
      s.y = rate_of_decay(s.x, s.y);
    } else if (kind != PlotKind::ObservedResponse) {
      std::fill(s.y.begin(), s.y.end(), static_cast<double>(kBlank));
    }
    ys.push_back(s.y);
  }
  double ymin = 0.0, ymax = 0.0;
  if (!fixed_y_range(kind, d, ymin, ymax)) present_range(ys, ymin, ymax);
  std::vector<double> all_x;
  double x_max = 0.0;
  for (const auto& s : p.series)
    if (!s.x.empty()) {
      // The axis start comes from the series whose first time is earliest, and x_max is the
      // largest last time over all series.
      if (all_x.empty() || s.x.front() < all_x.front()) all_x = s.x;
      x_max = std::max(x_max, s.x.back());
    }
  set_decay_axes(p, kind, d, all_x, x_max, ymin, ymax);
}

}  // namespace

// Both example: size 10, current 2, count 3 gives −1 .. 5, shifted to 1 .. 7. Current 9 gives 6 ..
// 12, shifted to 4 .. 10. When 2 × count + 1 exceeds the size, first is clamped back to 1. A
// missing or negative count selects the whole list.
StationSpan multi_station_span(int size, int current, std::optional<int> count, MultiSide side) {
  StationSpan s;
  if (size <= 0) return s;
  if (!count || *count < 0) {
    s = {1, size};
  } else {
    const int n = *count;
    current = std::clamp(current, 1, size);
    switch (side) {
      case MultiSide::Both:
        s = {current - n, current + n};
        if (s.first < 1) {
          s.last += 1 - s.first;
          s.first = 1;
        }
        if (s.last > size) {
          s.first -= s.last - size;
          s.last = size;
        }
        s.first = std::max(s.first, 1);
        break;
      case MultiSide::Before:
        s = {std::max(current - n, 1), current};
        break;
      case MultiSide::After:
        s = {current, std::min(current + n, size)};
        break;
    }
  }
  // The cap keeps the first 64 stations of the span, so "All" on a longer list is cut at its end.
  s.last = std::min(s.last, s.first + kMostStations - 1);
  return s;
}

std::vector<float> multi_station_list(db::Database& db, std::string_view line,
                                      std::string_view channel, std::string_view coordinate) {
  const std::string column = db::display_coordinate_column(coordinate);
  // Only readings whose Mask_B matches the RAW* pattern count, and DISTINCT with ORDER BY yields
  // one ascending entry per position.
  db::Recordset rs = db.open_recordset(
      "SELECT DISTINCT " + column + " AS Position FROM [Readings Data Table] WHERE SurveyLine = ? "
      "AND ReadingDataType = ? AND Mask_B LIKE 'RAW*' ORDER BY " + column,
      db::RecordsetKind::Snapshot, {std::string(line), std::string(channel)});
  std::vector<float> positions;
  for (; !rs.eof(); rs.move_next()) {
    const db::Value v = rs.field("Position");
    // Rows with a Null position are skipped.
    if (!v.is_null()) positions.push_back(static_cast<float>(v.as_double()));
  }
  return positions;
}

PlotDescription multi_station_plot(db::Database& db, const DecayChannel& channel,
                                   std::string_view line, const std::vector<float>& stations,
                                   StationSpan span, float current_station,
                                   std::string_view coordinate, PlotKind kind,
                                   const PlotDefaults& defaults) {
  PlotDescription p;
  p.title = " Line : " + trim(line) + "   Plot Point : " + format_fixed(current_station, 1);
  p.null_value = kBlank;
  // A span outside the list returns a description with only the title and blank marker.
  if (span.empty() || span.first < 1 || span.last > static_cast<int>(stations.size())) return p;
  for (int i = span.first; i <= span.last; ++i) {
    const float station = stations[static_cast<std::size_t>(i - 1)];
    PlotSeries s = decay_series(db, channel, line, station, coordinate, 1.0);
    if (s.y.empty()) continue;
    // The current station is matched by exact float equality with the list entry.
    s.colour = station == current_station ? kBlack : palette_colour(i);
    // Markers count from the start of the span, not the list.
    s.marker = (i - span.first) % 6 + 1;
    s.label = format_fixed(station, 1);
    p.series.push_back(std::move(s));
  }
  if (!p.series.empty()) finish(p, kind, defaults);
  return p;
}

PlotDescription multi_channel_plot(db::Database& db, const DecayChannel& current,
                                   const std::vector<DecayChannel>& others, std::string_view line,
                                   float station, std::string_view coordinate, PlotKind kind,
                                   const PlotDefaults& defaults) {
  PlotDescription p;
  p.title = " Line : " + trim(line) + "   Plot Point : " + format_fixed(station, 1);
  p.null_value = kBlank;
  PlotSeries first = decay_series(db, current, line, station, coordinate, 1.0);
  if (!first.y.empty()) {
    first.colour = kBlack;
    first.label = trim(current.name);
    p.series.push_back(std::move(first));
  }
  int colour = 1;
  for (const auto& c : others) {
    // An entry with the current channel's name is skipped, so the current channel is plotted only
    // once.
    if (c.name == current.name) continue;
    // For example, a current area of 100 and a channel area of 50 scale that channel's decay by 2.
    const double scale = (current.area > 0.0 && c.area > 0.0) ? current.area / c.area : 1.0;
    PlotSeries s = decay_series(db, c, line, station, coordinate, scale);
    if (s.y.empty()) continue;
    // The colour counter advances only for channels that are plotted, so palette colours stay
    // consecutive.
    s.colour = palette_colour(colour++);
    s.marker = static_cast<int>(p.series.size() % 6) + 1;
    s.label = trim(c.name);
    p.series.push_back(std::move(s));
  }
  if (!p.series.empty()) finish(p, kind, defaults);
  return p;
}

}  // namespace veldar::display
