// veldar-cli section on the example survey: the listing against apparent_resistivity on the
// profile means, and the grid against GMT's own surface command on the same points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/null_values.hpp"
#include "display/core/profile_plot.hpp"
#include "display/core/pseudo_section.hpp"
#include "display/core/section_grid_file.hpp"
#include "display/core/section_job.hpp"
#include "output/example_survey.hpp"
#include "processing/apparent_resistivity.hpp"
#include "review/channel_cache.hpp"
#include "support/run_cli.hpp"
#include "survey/channel_definition.hpp"
#include "survey/header_store.hpp"
#include "survey/time_windows.hpp"

namespace veldar::display {
namespace {

// Short form of quoted, applied to every path that goes into a command line.
std::string q(const std::string& s) { return veldar::testing::quoted(s); }
using veldar::testing::run_cli;
using veldar::testing::run_command;

// Builds on the example survey fixture, using its db, path, out_dir and dir to run the section
// command and rebuild what it should have written.
class SectionCli : public output::testing::ExampleSurvey {
 protected:
  // Loads the Z_16Hz cache keyed by Station and builds the 10000N profile; on failure it records a
  // test failure with the error and returns an empty LineProfile so callers can go on.
  LineProfile profile() {
    const review::ChannelCache cache = review::ChannelCache::load(db, "Z_16Hz", "Station");
    std::string error;
    auto p = line_profile(cache, "10000N", error);
    EXPECT_TRUE(p.has_value()) << error;
    return p ? *p : LineProfile{};
  }
  // Pairs the Z_16Hz window times with its channel definition and the given depth stretch.
  SectionSetup setup(double stretch) {
    const auto slots = survey::load_channel_definitions(db);
    const survey::ChannelDefinition* def = survey::find_channel(slots, "Z_16Hz");
    EXPECT_NE(def, nullptr);
    return section_setup(survey::load_windows(db, "Z_16Hz"), *def, stretch);
  }
  // GMT's own surface command on the gridded points of the section, with the section's region,
  // cells and search radius (twice the largest station spacing) worked out here, and `options`;
  // leaves its grid as text in ref.xyz.
  veldar::testing::CliResult surface_command(const GridDescription& g, bool resistivity,
                                                 const std::string& options) {
    // The points are converted with a stretch of 1.0, so the tests that use this must run the
    // section without --stretch to compare like with like.
    const SectionPoints points = convert_profile(profile(), setup(1.0));
    std::vector<double> stations;
    std::FILE* f = std::fopen(dir.file("points.txt").c_str(), "w");
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return {};
    for (const auto& pt : points.gridded) {
      // %.17g writes each double so it reads back exactly, and GMT grids the very numbers the
      // section used.
      std::fprintf(f, "%.17g %.17g %.17g\n", pt.station, pt.depth,
                   resistivity ? pt.resistivity : pt.conductivity);
      stations.push_back(pt.station);
    }
    std::fclose(f);
    // Several depths share one station, so positions are sorted and duplicates removed before
    // taking gaps; stations 0, 25, 50 and 100 give a largest gap of 50 and -M100.
    std::sort(stations.begin(), stations.end());
    stations.erase(std::unique(stations.begin(), stations.end()), stations.end());
    double largest = 0.0;
    for (std::size_t i = 1; i < stations.size(); ++i)
      largest = std::max(largest, stations[i] - stations[i - 1]);
    char region[256];
    // -R and -I copy the section grid's bounds and cell size, -r asks for pixel registration, and
    // -M blanks cells farther than the radius from any point.
    std::snprintf(region, sizeof region, "-R%.17g/%.17g/%.17g/%.17g -I%.17g -r -M%.17g", g.x0,
                  g.x1, g.y0, g.y1, g.dx, 2.0 * largest);
    // The grid name is everything after -G to the end of options, so -G must come last: "-N250
    // -Gref.grd" gives "ref.grd".
    const std::string grid = options.substr(options.find("-G") + 2);
    // Runs inside the temporary directory so points.txt, the grid and ref.xyz are all relative
    // names there; grd2xyz writes one x y z row per cell.
    return run_command("cd " + q(dir.path().string()) + " && gmt surface points.txt " + region +
                       " " + options + " -Ve && gmt grd2xyz " + grid + " > ref.xyz");
  }
  // Runs the section command for 10000N and Z_16Hz into out_dir with the extra options, expects
  // success and returns the printed output.
  std::string section(const std::string& options) {
    const auto r = run_cli("section " + q(path) + " --line 10000N --channel Z_16Hz --out-dir " +
                           q(out_dir) + " " + options);
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
  }
};

// The numeric rows of a file, after `skip` header lines.
std::vector<std::vector<double>> read_rows(const std::string& file, char separator, int skip) {
  std::ifstream in(file);
  std::string line;
  std::vector<std::vector<double>> rows;
  while (std::getline(in, line)) {
    // skip counts down one header line per read line, so exactly skip lines are dropped.
    if (skip-- > 0) continue;
    // Turning the separator into a blank lets one stream split both the comma listing and GMT's
    // blank-separated rows.
    std::replace(line.begin(), line.end(), separator, ' ');
    std::istringstream s(line);
    std::vector<double> row;
    std::string field;
    while (s >> field) row.push_back(field == "NaN" ? NAN : std::stod(field));
    // An empty line still adds a row, with no values.
    rows.push_back(row);
  }
  return rows;
}

// Rebuilds each listing row from the profile means in station-then-window order and checks it
// against appres.xyz row by row.
TEST_F(SectionCli, ListingIsTheApparentResistivityOfTheProfileMeans) {
  section("--stretch 1.5");
  const LineProfile p = profile();
  const survey::ChannelDefinition def =
      *survey::find_channel(survey::load_channel_definitions(db), "Z_16Hz");
  const auto windows = survey::load_windows(db, "Z_16Hz");
  std::ifstream in(out_dir + "/appres.xyz");
  std::string header;
  std::getline(in, header);
  EXPECT_EQ(header, "Station, Delay, Response, Depth, AppRes, AppCon");
  const auto rows = read_rows(out_dir + "/appres.xyz", ',', 1);
  std::size_t row = 0, converted = 0;
  for (std::size_t j = 0; j < p.positions.size(); ++j)
    for (int w = 1; w <= p.windows; ++w) {
      const double v = p.means[j][static_cast<std::size_t>(w - 1)];
      // The delay is the window centre less the antenna delay; a delay at or below zero gives no
      // row.
      const double t = windows[static_cast<std::size_t>(w - 1)].centre - def.antenna_delay;
      if (!is_present(v) || v <= 0.0 || t <= 0.0) continue;
      const float rho = processing::apparent_resistivity(static_cast<float>(t),
                                                         static_cast<float>(v), def.tx_side_x,
                                                         def.tx_side_y, 0.0f, 0.0f, def.area);
      if (rho <= 0.0f) continue;
      ++converted;
      ASSERT_LT(row, rows.size());
      const auto& r = rows[row++];
      ASSERT_EQ(r.size(), 6u);
      // Values are compared after casting to float, so digits beyond float precision in the text
      // do not count.
      EXPECT_EQ(static_cast<float>(r[0]), static_cast<float>(p.positions[j]));
      EXPECT_EQ(static_cast<float>(r[1]), static_cast<float>(t));
      EXPECT_EQ(static_cast<float>(r[2]), static_cast<float>(v));
      EXPECT_EQ(static_cast<float>(r[4]), rho);
      EXPECT_FLOAT_EQ(static_cast<float>(r[5]), 1.0f / rho);
      // Depth is -100 * sqrt(t * rho / pi) times the stretch, and 1.5 matches the --stretch 1.5
      // passed above; the tolerance is 1e-4 of the depth.
      EXPECT_NEAR(r[3], -100.0 * std::sqrt(t * rho / 3.1415926) * 1.5, 1e-4 * std::abs(r[3]));
    }
  // Every row in the file must be accounted for, with none left over.
  EXPECT_EQ(row, rows.size());
  // More than 100 conversions are required, so a near-empty listing cannot pass.
  EXPECT_GT(converted, 100u);
}

TEST_F(SectionCli, GridIsGmtSurfaceOnTheSamePoints) {
  // --conductivity switches the grid to conductivity, and the same flag picks which value is
  // written to points.txt.
  for (const bool resistivity : {true, false}) {
    SCOPED_TRACE(resistivity ? "resistivity" : "conductivity");
    section(resistivity ? "" : "--conductivity");
    std::string error;
    const auto grid = read_section_grid(out_dir + "/appres.grd", error);
    ASSERT_TRUE(grid.has_value()) << error;
    const GridDescription& g = grid->grid;
    ASSERT_GE(g.nx, 20);
    ASSERT_GE(g.ny, 20);

    // -N250 sets surface's iteration limit for this comparison.
    const auto gmt = surface_command(g, resistivity, "-N250 -Gref.grd");
    ASSERT_EQ(gmt.status, 0) << gmt.out;
    const auto reference = read_rows(dir.file("ref.xyz"), ' ', 0);
    // GMT must return one row per cell of our grid.
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(g.nx) * static_cast<std::size_t>(g.ny));

    float low = 0, high = 0;
    ASSERT_TRUE(grid->range(low, high));
    // The tolerance is 1e-4 of our grid's own value range.
    const double tolerance = 1e-4 * (high - low);
    int interior = 0, filled = 0;
    for (const auto& r : reference) {
      // With pixel registration GMT's coordinates are cell centres, so floor puts each one inside
      // its own cell.
      const int ix = static_cast<int>(std::floor((r[0] - g.x0) / g.dx));
      const int iy = static_cast<int>(std::floor((r[1] - g.y0) / g.dy));
      ASSERT_TRUE(ix >= 0 && ix < g.nx && iy >= 0 && iy < g.ny) << r[0] << " " << r[1];
      const float ours = grid->at(ix, iy);
      // Blank cells must agree everywhere, the border included.
      EXPECT_EQ(std::isnan(r[2]), !is_present(ours)) << ix << " " << iy;
      // Border cells are left out of the value comparison only.
      if (ix == 0 || iy == 0 || ix == g.nx - 1 || iy == g.ny - 1) continue;
      ++interior;
      if (std::isnan(r[2])) continue;
      ++filled;
      EXPECT_NEAR(ours, r[2], tolerance) << ix << " " << iy;
    }
    // At least half the interior must hold values, so the comparison cannot pass on an almost
    // blank grid.
    EXPECT_GT(filled, interior / 2);
  }
}

// The section caps surface's iterations below its defaults (the coarse stages stall on sections
// and would run their whole cap): its grid must stay within half a percent of the value range on
// average, and four percent at any cell, of surface run with its defaults. (On this line the
// defaults themselves lie up to 1.6 % of the range from the fully converged surface.)
TEST_F(SectionCli, GridStaysCloseToSurfaceWithItsDefaults) {
  // Resistivity, without options, as surface_command also uses.
  section("");
  std::string error;
  const auto ours = read_section_grid(out_dir + "/appres.grd", error);
  ASSERT_TRUE(ours.has_value()) << error;
  const GridDescription& g = ours->grid;
  float low = 0, high = 0;
  ASSERT_TRUE(ours->range(low, high));
  // No -N here, so surface runs with its default iteration settings.
  const auto r = surface_command(g, true, "-Gdefault.grd");
  ASSERT_EQ(r.status, 0) << r.out;
  const auto defaults = read_rows(dir.file("ref.xyz"), ' ', 0);
  ASSERT_EQ(defaults.size(), static_cast<std::size_t>(g.nx) * static_cast<std::size_t>(g.ny));
  double sum = 0, largest = 0;
  int n = 0;
  for (const auto& c : defaults) {
    // Only cells that GMT filled are compared.
    if (std::isnan(c[2])) continue;
    const int ix = static_cast<int>(std::floor((c[0] - g.x0) / g.dx));
    const int iy = static_cast<int>(std::floor((c[1] - g.y0) / g.dy));
    const double d = std::abs(ours->at(ix, iy) - c[2]);
    sum += d;
    largest = std::max(largest, d);
    ++n;
  }
  ASSERT_GT(n, 0);
  const double range = high - low;
  // The mean difference must stay within 0.5 % of our range and the worst cell within 4 %.
  EXPECT_LE(sum / n, 5e-3 * range) << "range " << range;
  EXPECT_LE(largest, 4e-2 * range) << "range " << range;
}

TEST_F(SectionCli, FilesAndRefusals) {
  // The chosen cell size must be reported back in the output.
  const std::string out = section("--cell-size 20");
  EXPECT_NE(out.find("cells of 20"), std::string::npos) << out;
  for (const char* name : {"appres.xyz", "appres.grd", "appres.bmp"})
    EXPECT_TRUE(std::filesystem::exists(out_dir + "/" + name)) << name;
  // A BMP file starts with the two bytes "BM".
  std::ifstream bmp(out_dir + "/appres.bmp", std::ios::binary);
  char magic[2] = {};
  bmp.read(magic, 2);
  EXPECT_EQ(std::string(magic, 2), "BM");

  const std::string base = "section " + q(path) + " --line 10000N --channel Z_16Hz --out-dir " +
                           q(out_dir) + " ";
  // Each of these must be refused: a cell size of 0.01, a cell size that is not a number, a zero
  // or negative stretch, and the value kind "median".
  for (const char* bad : {"--cell-size 0.01", "--cell-size x", "--stretch 0", "--stretch -1",
                          "--value median"}) {
    const auto r = run_cli(base + bad);
    EXPECT_NE(r.status, 0) << bad;
  }
  // A line that is not in the survey must be refused with the same message the profile gives.
  const auto no_line = run_cli("section " + q(path) +
                               " --line 99999N --channel Z_16Hz --out-dir " + q(out_dir));
  EXPECT_NE(no_line.status, 0);
  EXPECT_NE(no_line.out.find("The selected line has no data"), std::string::npos) << no_line.out;
}

}  // namespace
}  // namespace veldar::display
