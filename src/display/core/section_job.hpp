#pragma once
// A pseudo-section from a profile to its picture, as "App Res" and "Update grid" make it: the
// conversion written to the listing and the point file, the grid, and the bitmap, all in the
// section's workspace.
#include <optional>
#include <string>
#include <vector>

#include "display/core/pseudo_section.hpp"
#include "display/core/section_grid_file.hpp"
#include "display/core/section_render.hpp"
#include "display/core/section_workspace.hpp"
#include "survey/channel_definition.hpp"
#include "survey/time_windows.hpp"

namespace veldar::display {

// The conversion settings of a channel: its window centres, antenna delay, loop and receiver
// area, every window, stretched by k.
SectionSetup section_setup(const std::vector<survey::TimeWindow>& windows,
                           const survey::ChannelDefinition& channel, double stretch);

struct SectionJob {
  SectionPoints points;
  std::optional<StationSpacing> spacing;  // set when the points can be gridded
  double cell_size = 0.0;                 // the cell size offered, then the one used
  GridDescription grid;
  std::optional<SectionGrid> values;  // the grid once made
  RgbImage image;
  std::string note;  // why no grid was made, or that the cell size was raised
};

// Converts the profile and writes the listing and the point file. With more than 10 gridded
// points at two or more stations, `spacing` and the default cell size are set; otherwise `note`
// says why there will be no grid. false with `error` when a file cannot be written.
bool convert_section(const LineProfile& profile, const SectionSetup& setup,
                     const SectionWorkspace& workspace, SectionJob& job, std::string& error);

// Grids the converted points (resistivity, or conductivity) with `cell_size`, writes the grid
// and renders the bitmap. Needs `spacing`. false with `error`, leaving the previous picture.
bool grid_section(SectionJob& job, double cell_size, bool resistivity,
                  const SectionWorkspace& workspace, std::string& error);

}  // namespace veldar::display
