/*
 * Converts a line profile into the points of a depth pseudo-section and sizes the grid they are
 * drawn on. convert_profile turns each present, positive window mean into apparent resistivity,
 * depth and conductivity. It lists every point but keeps for gridding only each station's run
 * chosen by depth_core. station_spacing, default_cell_size and grid_description then derive the
 * grid from the gridded points, raising the cell size when either side would exceed
 * kMaximumGridCells.
 */
#include "display/core/pseudo_section.hpp"

#include <algorithm>
#include <cmath>

#include "common/null_values.hpp"
#include "common/numbers.hpp"
#include "processing/apparent_resistivity.hpp"

namespace veldar::display {

// Starting from the middle point, the core grows forward while depths keep falling and stay at or
// above `floor`, and backward while earlier depths are larger. Example: depths 10, 8, 6, 7 with
// floor -100. Then n = 4 and middle = 2, so the core starts at index 1. It grows forward to index
// 2, since 6 < 8, and stops at 7. It grows back to index 0, since 10 > 8, giving the core 0..2.
std::optional<CoreRange> depth_core(const std::vector<double>& depths, double floor) {
  const std::size_t n = depths.size();
  if (n == 0) return std::nullopt;
  // The middle of n points counted from 1 is n/2 rounded, which is 0 for a single point: keep it
  // within the points.
  const long long middle = std::clamp<long long>(round_half_even(static_cast<double>(n) / 2.0), 1,
                                                 static_cast<long long>(n));
  CoreRange r;
  r.first = r.last = static_cast<std::size_t>(middle - 1);
  while (r.last + 1 < n && depths[r.last + 1] < depths[r.last] && depths[r.last + 1] >= floor)
    ++r.last;
  while (r.first > 0 && depths[r.first - 1] > depths[r.first]) --r.first;
  return r;
}

SectionPoints convert_profile(const LineProfile& profile, const SectionSetup& setup) {
  SectionPoints out;
  // Windows are limited by both the profile and window_times, so every index w - 1 below stays in
  // range. A last_window of 0 or less means through the final window.
  const int windows = std::min<int>(profile.windows, static_cast<int>(setup.window_times.size()));
  const int first = std::max(setup.first_window, 1);
  const int last = setup.last_window > 0 ? std::min(setup.last_window, windows) : windows;
  // Example: side 100 and stretch 1 give a floor of -500. A depth below it ends the core's forward
  // run.
  const double floor = -5.0 * setup.tx_side_x * setup.stretch;
  std::vector<SectionPoint> kept;
  std::vector<double> depths;
  for (std::size_t j = 0; j < profile.positions.size(); ++j) {
    kept.clear();
    depths.clear();
    for (int w = first; w <= last; ++w) {
      const double v = profile.means[j][static_cast<std::size_t>(w - 1)];
      // Blank and non-positive means give no point.
      if (!is_present(v) || v <= 0.0) continue;
      const double t = setup.window_times[static_cast<std::size_t>(w - 1)] - setup.antenna_delay;
      // A window at or before the antenna delay has no diffusion depth (the root of t·ρ).
      if (!(t > 0.0)) continue;
      const float rho = processing::apparent_resistivity(
          static_cast<float>(t), static_cast<float>(v), setup.tx_side_x, setup.tx_side_y, 0.0f,
          0.0f, setup.rx_area);
      if (!(rho > 0.0f)) continue;
      SectionPoint p;
      p.station = profile.positions[j];
      p.delay = t;
      p.response = v;
      p.depth = processing::converted_depth(static_cast<float>(t), rho,
                                            static_cast<float>(setup.stretch));
      p.resistivity = rho;
      p.conductivity = processing::apparent_conductivity(rho);
      kept.push_back(p);
      depths.push_back(p.depth);
      // `listed` takes every converted point. `kept` and `depths` stay aligned index by index, so
      // the core's indexes pick from `kept`.
      out.listed.push_back(p);
    }
    const auto core = depth_core(depths, floor);
    if (!core) continue;
    for (std::size_t i = core->first; i <= core->last; ++i) {
      out.gridded.push_back(kept[i]);
      // The depth range covers only gridded points, which is what the grid's y bounds are built
      // from.
      out.depth_min = std::min(out.depth_min, kept[i].depth);
      out.depth_max = std::max(out.depth_max, kept[i].depth);
    }
  }
  return out;
}

std::optional<StationSpacing> station_spacing(const SectionPoints& points, std::string& error) {
  std::vector<double> stations;
  for (const auto& p : points.gridded) stations.push_back(p.station);
  std::sort(stations.begin(), stations.end());
  // Repeated positions are one station: a zero gap would give a zero cell size.
  stations.erase(std::unique(stations.begin(), stations.end()), stations.end());
  if (stations.size() < 2) {
    error = "The section needs points at two or more stations";
    return std::nullopt;
  }
  StationSpacing s;
  s.first = stations.front();
  s.last = stations.back();
  // Gaps are measured between distinct sorted positions: stations 0, 10 and 25 give smallest 10
  // and largest 15.
  s.smallest = stations[1] - stations[0];
  s.largest = s.smallest;
  for (std::size_t i = 2; i < stations.size(); ++i) {
    const double gap = stations[i] - stations[i - 1];
    s.smallest = std::min(s.smallest, gap);
    s.largest = std::max(s.largest, gap);
  }
  return s;
}

double default_cell_size(const StationSpacing& spacing) {
  // Positions are single precision: spacings that agree to that are equal.
  const bool equal = spacing.largest - spacing.smallest <= 1e-6 * spacing.largest;
  // Example: every gap 10 gives a cell of 2; gaps of 10 and 15 give 5.
  return spacing.smallest / (equal ? 5.0 : 2.0);
}

namespace {

// The cell edges around [low, high]: cell centres on whole multiples of d.
void cell_bounds(double low, double high, double d, double& lo, double& hi) {
  // The edges are half a cell either side of the nearest multiples of d. Example: low 3, high 27,
  // d 5 give lo 2.5 and hi 27.5. The checks widen an edge by one cell if rounding left it inside
  // the bound.
  lo = static_cast<double>(round_half_even(low / d)) * d - d / 2.0;
  if (lo > low) lo -= d;
  hi = static_cast<double>(round_half_even(high / d)) * d + d / 2.0;
  if (hi < high) hi += d;
}

GridDescription describe(const StationSpacing& spacing, const SectionPoints& points, double d) {
  GridDescription g;
  g.dx = g.dy = d;
  cell_bounds(spacing.first, spacing.last, d, g.x0, g.x1);
  cell_bounds(points.depth_min, points.depth_max, d, g.y0, g.y1);
  const double nx = std::nearbyint((g.x1 - g.x0) / d);
  const double ny = std::nearbyint((g.y1 - g.y0) / d);
  // A count over 1e9 is capped before the int conversion. A count under 20 is raised to 20, and
  // the edges are then moved to match.
  g.nx = nx < 20.0 ? 20 : nx > 1e9 ? 1'000'000'000 : static_cast<int>(nx);
  g.ny = ny < 20.0 ? 20 : ny > 1e9 ? 1'000'000'000 : static_cast<int>(ny);
  // x widens to the right and y widens downward from y1, so the top edge stays where it was.
  if (nx < 20.0) g.x1 = g.x0 + 20.0 * d;
  if (ny < 20.0) g.y0 = g.y1 - 20.0 * d;
  return g;
}

}  // namespace

GridDescription grid_description(const StationSpacing& spacing, const SectionPoints& points,
                                 double cell_size, std::string& note) {
  GridDescription g = describe(spacing, points, cell_size);
  // Both sides within the limit: the asked cell size stands and no note is written.
  if (g.nx <= kMaximumGridCells && g.ny <= kMaximumGridCells) return g;
  // Each edge lies within one cell of its station or depth bound, so a cell size of the larger
  // span over two cells fewer than the limit always fits.
  const double span = std::max(spacing.last - spacing.first, points.depth_max - points.depth_min);
  const double d = span / (kMaximumGridCells - 2);
  g = describe(spacing, points, d);
  note = "The grid is limited to " + std::to_string(kMaximumGridCells) + " by " +
         std::to_string(kMaximumGridCells) + " cells: the cell size is raised from " +
         format_general(cell_size) + " to " + format_general(d);
  return g;
}

std::optional<double> typed_cell_size(std::string_view text) {
  const auto v = parse_number(text);
  // The negated comparison also turns away NaN, so only finite sizes above 0.01 pass.
  if (!v || !(*v > 0.01) || !std::isfinite(*v)) return std::nullopt;
  return *v;
}

}  // namespace veldar::display
