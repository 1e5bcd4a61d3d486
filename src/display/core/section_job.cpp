/*
 * Makes a pseudo-section in two calls that share a SectionJob. convert_section converts the
 * profile, writes the listing and point files, and decides whether gridding is possible.
 * grid_section, which needs the spacing set by the first call, then grids, saves and renders.
 */
#include "display/core/section_job.hpp"

#include "display/core/appres_listing.hpp"
#include "display/core/bmp_writer.hpp"
#include "display/core/section_grid.hpp"
#include "display/core/section_point_file.hpp"

namespace veldar::display {

SectionSetup section_setup(const std::vector<survey::TimeWindow>& windows,
                           const survey::ChannelDefinition& channel, double stretch) {
  SectionSetup s;
  for (const auto& w : windows) s.window_times.push_back(w.centre);
  s.antenna_delay = channel.antenna_delay;
  s.tx_side_x = channel.tx_side_x;
  s.tx_side_y = channel.tx_side_y;
  s.rx_area = channel.area;
  s.stretch = stretch;
  return s;
}

bool convert_section(const LineProfile& profile, const SectionSetup& setup,
                     const SectionWorkspace& workspace, SectionJob& job, std::string& error) {
  // The job is reset first, so an ungriddable conversion keeps no spacing, grid or picture from an
  // earlier one.
  job = SectionJob{};
  job.points = convert_profile(profile, setup);
  if (!write_appres_listing(workspace.listing(), job.points.listed, error) ||
      !write_section_point_file(workspace.points(), job.points.gridded, error))
    return false;
  // Too few points is no error: the files are written and `note` says why. Leaving `spacing` empty
  // makes grid_section refuse.
  if (job.points.gridded.size() < kMinimumGridPoints) {
    job.note = "Too few points to grid: " + std::to_string(job.points.gridded.size());
    return true;
  }
  // station_spacing writes its reason into `note` when fewer than two distinct stations carry
  // points.
  job.spacing = station_spacing(job.points, job.note);
  if (job.spacing) job.cell_size = default_cell_size(*job.spacing);
  return true;
}

bool grid_section(SectionJob& job, double cell_size, bool resistivity,
                  const SectionWorkspace& workspace, std::string& error) {
  if (!job.spacing) {
    error = job.note.empty() ? "There is nothing to grid" : job.note;
    return false;
  }
  std::string note;
  const GridDescription grid = grid_description(*job.spacing, job.points, cell_size, note);
  auto values = surface_grid(job.points.gridded, grid, search_radius(*job.spacing), resistivity,
                             error);
  if (!values) return false;
  RgbImage image;
  if (!write_section_grid(workspace.grid(), *values, error) ||
      !render_section(*values, image, error) || !write_bmp(workspace.bitmap(), image, error))
    return false;
  // The job changes only after the grid file, the rendering and the bitmap have all succeeded.
  // cell_size takes grid.dx, which is larger than the one asked for when grid_description raised
  // it.
  job.grid = grid;
  job.cell_size = grid.dx;
  job.values = std::move(values);
  job.image = std::move(image);
  job.note = note;
  return true;
}

}  // namespace veldar::display
