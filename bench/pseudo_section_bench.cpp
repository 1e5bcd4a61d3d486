// The pseudo-section of a long line as "App Res" makes it: 200 stations 25 m apart, 31 windows
// log-spaced from 0.05 to 30 ms, a 100 m central loop and a 100 m² receiver; each station's decay
// that of a half-space between 10 and 1000 ohm-m (a conductor in the middle of the line), with
// 2 % noise. Timed separately (wall clock, median of 7 interleaved runs): the conversion, the
// gridding (GMT's surface through the library, in memory) and the rendering (equalised colours
// and the bitmap file); then GMT's own `gmt surface` command on the same points, grid and
// options, reading and writing files; then the command with surface's own iteration settings.
//
// Prints each figure, the total (target: at most 2 s) and the ratio of the library gridding to
// the command (target: at most 1.5), then the CPU times (the machine is shared, so wall time
// includes waiting).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/support/bench_timing.hpp"
#include "display/core/bmp_writer.hpp"
#include "display/core/pseudo_section.hpp"
#include "display/core/section_grid.hpp"
#include "display/core/section_render.hpp"
#include "processing/apparent_resistivity.hpp"

namespace {

using namespace veldar::display;

constexpr int kStations = 200;
constexpr int kWindows = 31;
constexpr float kLoop = 100.0f;
constexpr float kArea = 100.0f;

void make_line(LineProfile& profile, SectionSetup& setup) {
  std::mt19937 rng(1618);
  std::normal_distribution<double> noise(0.0, 0.02);
  profile.windows = kWindows;
  for (int w = 0; w < kWindows; ++w)
    setup.window_times.push_back(0.05 * std::pow(600.0, static_cast<double>(w) / (kWindows - 1)));
  setup.tx_side_x = setup.tx_side_y = kLoop;
  setup.rx_area = kArea;
  for (int s = 0; s < kStations; ++s) {
    const double x = (s - kStations / 2) / 30.0;
    const double rho = 10.0 + 990.0 * (1.0 - std::exp(-x * x));
    profile.positions.push_back(10000.0 + 25.0 * s);
    std::vector<double> means;
    for (const double t : setup.window_times)
      means.push_back(veldar::processing::loop_response(static_cast<float>(rho),
                                                        static_cast<float>(t / 1000.0), kLoop,
                                                        kLoop, 0.05f * kArea, 0, 0) *
                      (1.0 + noise(rng)));
    profile.means.push_back(std::move(means));
  }
}

double wall(std::chrono::steady_clock::time_point t0) { return bench_timing::since(t0); }

// Runs GMT's surface command in the scratch folder (where it keeps its gmt.history whatever
// GMT_HISTORY says); adds its wall and CPU time.
bool run_command(const std::string& cmd, std::vector<double>& wall_times,
                 std::vector<double>& cpu_times) {
  const auto t0 = std::chrono::steady_clock::now();
  const double cpu0 = bench_timing::cpu_children();
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "gmt surface failed: %s\n", cmd.c_str());
    return false;
  }
  wall_times.push_back(wall(t0));
  cpu_times.push_back(bench_timing::cpu_children() - cpu0);
  return true;
}

}  // namespace

int main() {
  LineProfile profile;
  SectionSetup setup;
  make_line(profile, setup);
  const auto folder = std::filesystem::temp_directory_path() / "veldar-section-bench";
  std::filesystem::create_directories(folder);

  std::vector<double> convert, grid, render, command, grid_cpu, command_cpu, defaults,
      defaults_cpu;
  SectionPoints points;
  GridDescription description;
  double radius = 0.0;
  std::string cmd, defaults_cmd;
  // Interleaved: the section through the library, then the same gridding by the command, then
  // the command with surface's own iteration settings.
  for (int run = 0; run < 7; ++run) {
    auto t0 = std::chrono::steady_clock::now();
    points = convert_profile(profile, setup);
    std::string error, note;
    const auto spacing = station_spacing(points, error);
    if (!spacing) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    description = grid_description(*spacing, points, default_cell_size(*spacing), note);
    radius = search_radius(*spacing);
    convert.push_back(wall(t0));

    t0 = std::chrono::steady_clock::now();
    const double cpu0 = bench_timing::cpu_self();
    const auto values = surface_grid(points.gridded, description, radius, true, error);
    grid.push_back(wall(t0));
    grid_cpu.push_back(bench_timing::cpu_self() - cpu0);
    if (!values) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }

    t0 = std::chrono::steady_clock::now();
    RgbImage image;
    if (!render_section(*values, image, error) ||
        !write_bmp((folder / "appres.bmp").string(), image, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    render.push_back(wall(t0));

    if (run == 0) {
      const std::string input = (folder / "points.txt").string();
      if (std::FILE* f = std::fopen(input.c_str(), "w")) {
        for (const auto& p : points.gridded)
          std::fprintf(f, "%.17g %.17g %.17g\n", p.station, p.depth, p.resistivity);
        std::fclose(f);
      }
      const std::string options = surface_options(description, radius);
      cmd = "cd '" + folder.string() + "' && gmt surface points.txt " + options +
            " -Gref.grd -Ve";
      // The same without the section's iteration cap.
      defaults_cmd = "cd '" + folder.string() + "' && gmt surface points.txt " +
                     options.substr(0, options.rfind(" -N")) + " -Gdefaults.grd -Ve";
    }
    if (!run_command(cmd, command, command_cpu) ||
        !run_command(defaults_cmd, defaults, defaults_cpu))
      return 1;
  }
  std::filesystem::remove_all(folder);

  const double c = bench_timing::median(convert), g = bench_timing::median(grid),
               r = bench_timing::median(render), s = bench_timing::median(command);
  std::printf("pseudo-section of %d stations x %d windows: %zu windows converted, %zu gridded, "
              "%d x %d cells of %g m\n",
              kStations, kWindows, points.listed.size(), points.gridded.size(), description.nx,
              description.ny, description.dx);
  std::printf("conversion %.3f s, gridding %.3f s, rendering %.3f s: total %.3f s (target <= 2 s)\n",
              c, g, r, c + g + r);
  std::printf("gmt surface command on the same points and options (%s) %.3f s: library / command "
              "%.2f (target <= 1.5)\n",
              surface_options(description, radius).c_str(), s, g / s);
  const double gc = bench_timing::median(grid_cpu), sc = bench_timing::median(command_cpu);
  std::printf("CPU time: gridding %.3f s, command %.3f s: library / command %.2f\n", gc, sc,
              gc / sc);
  std::printf("gmt surface command with its own iteration settings: %.3f s wall, %.3f s CPU\n",
              bench_timing::median(defaults), bench_timing::median(defaults_cpu));
  return 0;
}
