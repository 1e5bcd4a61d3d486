#pragma once
// The apparent-resistivity pseudo-section of a line: every window of every station of the
// profile converted into an apparent resistivity at a depth, the depth-ordered core of each
// station that is gridded, and the description of the station-by-depth grid.
#include <optional>
#include <string>
#include <vector>

#include "display/core/profile_plot.hpp"

namespace veldar::display {

// What the conversion needs of the channel and the person's choices.
struct SectionSetup {
  std::vector<double> window_times;  // centre time of window w at [w - 1], ms
  double antenna_delay = 0.0;        // ms
  float tx_side_x = 0.0f;            // m
  float tx_side_y = 0.0f;            // m
  float rx_area = 0.0f;              // m^2
  int first_window = 1;              // the range converted, 1-based, inclusive
  int last_window = 0;               // 0: to the last window of the profile
  double stretch = 1.0;              // depth stretch factor k
};

struct SectionPoint {
  double station = 0.0;
  double delay = 0.0;     // ms, window time minus antenna delay
  double response = 0.0;  // µV/A
  double depth = 0.0;     // m, negative downwards, stretched
  double resistivity = 0.0;
  double conductivity = 0.0;
};

struct SectionPoints {
  std::vector<SectionPoint> listed;   // every converted window, station by station
  std::vector<SectionPoint> gridded;  // the depth-ordered cores
  double depth_min = 1'000'000.0;     // bounds of the gridded depths
  double depth_max = -1'000'000.0;
};

// Converts the profile. Windows with a mean response <= 0, a delay <= 0 (no depth) or no
// apparent resistivity are skipped.
SectionPoints convert_profile(const LineProfile& profile, const SectionSetup& setup);

// The depth-ordered core of one station's kept depths (window order): from the middle point,
// downwards while each next depth is deeper and not deeper than `floor`, upwards while each
// previous depth is shallower. Indices [first, last] into `depths`; nullopt when there are none.
struct CoreRange {
  std::size_t first = 0;
  std::size_t last = 0;
};
std::optional<CoreRange> depth_core(const std::vector<double>& depths, double floor);

// Fewer gridded points than this make no grid.
inline constexpr std::size_t kMinimumGridPoints = 11;
// The grid never has more columns or rows than this.
inline constexpr int kMaximumGridCells = 4096;

// The grid of a section: cell (ix, iy) covers x0 + ix·dx .. x0 + (ix + 1)·dx along the line and
// y0 + iy·dy .. upwards in depth (iy counted from the bottom).
struct GridDescription {
  double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0;
  double dx = 0.0, dy = 0.0;
  int nx = 0, ny = 0;
};

// The station spacing of the gridded points: the smallest and largest gap between neighbouring
// distinct stations (repeated positions are one station).
struct StationSpacing {
  double first = 0.0, last = 0.0;
  double smallest = 0.0, largest = 0.0;
};
// nullopt with `error` when fewer than two distinct stations carry gridded points.
std::optional<StationSpacing> station_spacing(const SectionPoints& points, std::string& error);

// The cell size offered: half the smallest spacing, or a fifth when all spacings are equal.
double default_cell_size(const StationSpacing& spacing);

// The search radius of the gridding: twice the largest spacing.
inline double search_radius(const StationSpacing& spacing) { return 2.0 * spacing.largest; }

// The grid around the stations and the depth bounds with cells of `cell_size`, at least 20 by 20.
// A cell size that would need more than kMaximumGridCells columns or rows is raised until the
// grid fits, and `note` says so.
GridDescription grid_description(const StationSpacing& spacing, const SectionPoints& points,
                                 double cell_size, std::string& note);

// A typed cell size: used only when it is a number above 0.01.
std::optional<double> typed_cell_size(std::string_view text);

}  // namespace veldar::display
