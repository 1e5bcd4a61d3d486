// veldar-cli section: the apparent-resistivity pseudo-section of a line, as "App Res" makes it
// from the profile: the listing, the grid and the picture written into a folder.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.hpp"
#include "cli/session_support.hpp"
#include "cli/survey_names.hpp"
#include "cli/terminal_interaction.hpp"
#include "common/numbers.hpp"
#include "common/text.hpp"
#include "display/core/profile_plot.hpp"
#include "display/core/section_job.hpp"
#include "review/channel_cache.hpp"
#include "survey/channel_definition.hpp"
#include "survey/time_windows.hpp"
#if VELDAR_CLI_DRAWS
#include "display/widgets/section_image.hpp"
#endif

namespace veldar::cli {

// Printed on stderr with exit status 2 when an option or operand is wrong or --line, --channel or
// --out-dir is missing.
const char* const kSectionHelp =
    "usage: veldar-cli section FILE.mdb --line L --channel C --out-dir D\n"
    "         [--value mean] [--stretch K] [--cell-size S] [--conductivity]\n"
    "\n"
    "Makes the apparent-resistivity pseudo-section of a line from its profile (the mean of the\n"
    "accepted repeats of every window at every station): each window converted to the apparent\n"
    "resistivity of the half-space and a depth stretched by K (default 1), the depth-ordered\n"
    "points of each station gridded by minimum curvature (GMT surface) into cells of S (default\n"
    "half the smallest station spacing, a fifth when the spacing is even; at most 4096 by 4096\n"
    "cells), and the grid drawn with equalised colours. Grids the conductivity with\n"
    "--conductivity. Writes D/appres.xyz (every converted window), D/appres.grd (the grid:\n"
    "512-byte header, single-precision cells, rows from the top), D/appres.bmp and D/appres.png,\n"
    "replacing them. Fails, leaving only appres.xyz, when 10 points or fewer can be gridded.\n"
    VELDAR_READS_ONLY_HELP;

namespace {

// Errors are ignored, so a file that does not exist is not a failure.
void remove_old(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace

// Checks the options, then opens the survey read-only just long enough to load the channel cache
// and the section set-up. It builds the line profile from the cache in memory and converts it. The
// converted windows are written to appres.xyz whether or not a grid results; the grid and pictures
// follow only on success.
int run_section(const std::vector<std::string>& args) {
  CommonOptions o = parse_common(args);
  std::vector<std::string> operands;
  std::string line, channel, value = "mean", out_dir, stretch_text = "1", cell_text;
  bool conductivity = false;
  const auto usage = [] {
    std::fputs(kSectionHelp, stderr);
    return 2;
  };
  for (std::size_t i = 0; i < o.rest.size(); ++i) {
    const std::string& a = o.rest[i];
    const bool has_value = i + 1 < o.rest.size();
    if (a == "--line" && has_value) line = o.rest[++i];
    else if (a == "--channel" && has_value) channel = o.rest[++i];
    else if (a == "--value" && has_value) value = o.rest[++i];
    else if (a == "--stretch" && has_value) stretch_text = o.rest[++i];
    else if (a == "--cell-size" && has_value) cell_text = o.rest[++i];
    else if (a == "--conductivity") conductivity = true;
    else if (a == "--out-dir" && has_value) out_dir = o.rest[++i];
    else if (a.rfind("--", 0) == 0) return usage();
    else operands.push_back(a);
  }
  if (operands.size() != 1 || line.empty() || channel.empty() || out_dir.empty()) return usage();
  // Only "mean" is accepted, in any case, because the profile holds means.
  if (to_upper(value) != "MEAN")
    return refuse("section", "--value: the section is made from the profile, which holds means");
  const auto stretch = parse_number(stretch_text);
  // !(*stretch > 0.0) also rejects NaN; stretches above 1e6 are refused with the same message.
  if (!stretch || !(*stretch > 0.0) || *stretch > 1e6)
    return refuse("section", "--stretch takes a number greater than 0");
  std::optional<double> cell_size;
  if (!cell_text.empty()) {
    // With no --cell-size the job's own cell size is used below.
    cell_size = display::typed_cell_size(cell_text);
    if (!cell_size) return refuse("section", "--cell-size takes a number greater than 0.01");
  }

  CliSession s(o.yes, o.display_coordinate);
  if (!s.open_for_reading(operands[0])) return 1;
  db::Database& db = s.session.database();
  const auto& slots = s.services.header().channels;
  const survey::ChannelDefinition* def = survey::find_channel(slots, channel);
  if (!def)
    return refuse("section", "no channel '" + channel + "' in the survey; channels: " +
                                 name_list(survey::defined_channel_names(slots)));
  const std::string name = trim(def->name);
  const review::ChannelCache cache =
      review::ChannelCache::load(db, name, s.services.display_coordinate());
  const display::SectionSetup setup =
      display::section_setup(survey::load_windows(db, name), *def, *stretch);
  // Closed before the profile is built; everything after works from the cache and set-up already
  // in memory.
  s.session.close_database(s.state, s.ui);
  std::string error;
  const auto profile = display::line_profile(cache, line, error);
  if (!profile) return refuse("section", error);

  std::error_code ec;
  // An existing folder is not an error.
  std::filesystem::create_directories(out_dir, ec);
  if (ec) return refuse("section", "cannot make " + out_dir + ": " + ec.message());
  const std::string out = (std::filesystem::path(out_dir) / "appres").string();
  // Earlier outputs are removed first, so a failed run cannot leave an old grid or picture beside
  // a new appres.xyz.
  for (const char* ext : {".xyz", ".grd", ".bmp", ".png"}) remove_old(out + ext);

  auto workspace = display::SectionWorkspace::create(error);
  if (!workspace) return refuse("section", error);
  display::SectionJob job;
  if (!display::convert_section(*profile, setup, *workspace, job, error))
    return refuse("section", error);
  std::printf("%zu windows converted, %zu gridded\n", job.points.listed.size(),
              job.points.gridded.size());
  // Gridding runs only when the job found a station spacing. !conductivity chooses resistivity,
  // and --cell-size replaces the job's default.
  const bool gridded =
      job.spacing && display::grid_section(job, cell_size.value_or(job.cell_size), !conductivity,
                                           *workspace, error);
  // Without a spacing, the job's note becomes the reason given for having no grid.
  if (!job.spacing) error = job.note;
  // The listing is written even when gridding failed, which is why a failed run leaves only
  // appres.xyz.
  if (!display::save_section_data(*workspace, gridded, out + ".xyz", error))
    return refuse("section", error);
  std::printf("wrote %s\n", terminal_text(out + ".xyz").c_str());
  if (!gridded) return refuse("section", "no grid: " + error);
  if (!job.note.empty()) std::printf("%s\n", terminal_text(job.note).c_str());
  // The picture is copied from the workspace's bitmap, replacing any file of that name.
  std::filesystem::copy_file(workspace->bitmap(), out + ".bmp",
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return refuse("section", "An error occurred while saving the file: " + ec.message());
  const display::GridDescription& g = job.grid;
  std::printf("wrote %s (%d by %d cells of %s, x %s to %s, depth %s to %s, %s)\n",
              terminal_text(out + ".grd").c_str(), g.nx, g.ny, format_general(g.dx).c_str(),
              format_general(g.x0).c_str(), format_general(g.x1).c_str(),
              format_general(g.y0).c_str(), format_general(g.y1).c_str(),
              conductivity ? "apparent conductivity" : "apparent resistivity");
  std::printf("wrote %s\n", terminal_text(out + ".bmp").c_str());
#if VELDAR_CLI_DRAWS
  // The PNG is written only in builds that draw; otherwise the command prints why it is missing
  // and still exits 0.
  if (!display::write_section_png(job.image, out + ".png", error)) return refuse("section", error);
  std::printf("wrote %s\n", terminal_text(out + ".png").c_str());
#else
  std::printf("no %s: this veldar-cli was built without drawing\n",
              terminal_text(out + ".png").c_str());
#endif
  return 0;
}

}  // namespace veldar::cli
