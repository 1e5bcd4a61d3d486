// The pseudo-section core: conversion and depth cores, grid description, the grid file, the
// equalised colours, the bitmap and the files of a section run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/null_values.hpp"
#include "display/core/appres_listing.hpp"
#include "display/core/bmp_writer.hpp"
#include "display/core/pseudo_section.hpp"
#include "display/core/section_grid_file.hpp"
#include "display/core/section_job.hpp"
#include "display/core/section_picture.hpp"
#include "display/core/section_point_file.hpp"
#include "display/core/section_render.hpp"
#include "display/core/section_workspace.hpp"
#include "processing/apparent_resistivity.hpp"
#include "support/temp_dir.hpp"

namespace veldar::display {
namespace {

// Reads the whole file in binary so that header and float bytes come back unchanged.
std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::uint32_t u32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  // Little-endian: byte at+3 is shifted in first, so bytes 36 00 00 00 give 54.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

float f32(const std::string& b, std::size_t at) {
  const std::uint32_t v = u32(b, at);
  float f;
  // memcpy copies the 32-bit pattern into the float, so the bytes are read as a little-endian
  // float32.
  std::memcpy(&f, &v, 4);
  return f;
}

TEST(DepthCore, StartsInTheMiddleAndFollowsTheDepthOrder) {
  struct Case {
    std::vector<double> depths;
    double floor;
    std::size_t first, last;
  };
  // Each case gives the depths, the floor, and the expected first and last index of the core.
  const Case cases[] = {
      {{-10.0}, -1000.0, 0, 0},                      // one point: the middle is the point itself
      {{-10.0, -20.0}, -1000.0, 0, 1},               // n/2 = 1: from the first point down
      {{-10.0, -20.0}, -15.0, 0, 0},                 // the next point lies below the floor
      {{-10.0, -20.0, -30.0}, -1000.0, 0, 2},        // 1.5 rounds to 2
      {{-10.0, -20.0, -30.0, -40.0, -50.0}, -1000.0, 0, 4},
      {{-10.0, -20.0, -30.0, -40.0, -50.0}, -35.0, 0, 2},  // not below the floor
      {{-30.0, -20.0, -25.0, -40.0, -35.0}, -1000.0, 1, 3},  // order breaks on both sides
  };
  for (const auto& c : cases) {
    const auto r = depth_core(c.depths, c.floor);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->first, c.first) << c.depths.size();
    EXPECT_EQ(r->last, c.last) << c.depths.size();
  }
  // No depths give no core at all.
  EXPECT_FALSE(depth_core({}, -1000.0).has_value());
}

// A line of three stations, three windows; the first window lies before the antenna delay.
struct ConversionFixture {
  LineProfile profile;
  SectionSetup setup;
  ConversionFixture() {
    profile.windows = 3;
    profile.positions = {100.0, 150.0, 200.0};
    profile.means = {{500.0, 40.0, 5.0},     // window 1 at t <= 0
                     {500.0, -3.0, kBlank},  // only a negative and a missing response
                     {500.0, 50.0, 0.0}};    // a zero response
    // Delays are window time minus antenna delay: 0.05 gives -0.05 and is dropped, 0.5 gives 0.4
    // and 2.0 gives 1.9.
    setup.window_times = {0.05, 0.5, 2.0};
    setup.antenna_delay = 0.1;
    setup.tx_side_x = 100.0f;
    setup.tx_side_y = 100.0f;
    setup.rx_area = 1000.0f;
    // The stretch multiplies every depth, as the depth check below shows.
    setup.stretch = 2.0;
  }
};

TEST(ConvertProfile, SkipsWindowsWithoutADepthOrAResponse) {
  const ConversionFixture f;
  const SectionPoints points = convert_profile(f.profile, f.setup);
  struct Expected {
    double station, delay, response;
  };
  // Station 100 keeps windows 2 and 3; station 150 keeps none (negative and blank); station 200
  // keeps window 2 only, as its zero response is dropped.
  const std::vector<Expected> expected = {{100.0, 0.4, 40.0}, {100.0, 1.9, 5.0}, {200.0, 0.4, 50.0}};
  ASSERT_EQ(points.listed.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const SectionPoint& p = points.listed[i];
    EXPECT_EQ(p.station, expected[i].station);
    EXPECT_NEAR(p.delay, expected[i].delay, 1e-6);
    EXPECT_EQ(p.response, expected[i].response);
    // Recomputes the resistivity from the fixture's transmitter sides, zero offsets and receiver
    // area, so the point must carry exactly this value.
    const float rho = processing::apparent_resistivity(static_cast<float>(p.delay),
                                                       static_cast<float>(p.response), 100.0f,
                                                       100.0f, 0.0f, 0.0f, 1000.0f);
    ASSERT_GT(rho, 0.0f);
    EXPECT_EQ(p.resistivity, rho);
    EXPECT_NEAR(p.conductivity, 1.0 / rho, 1e-6 / rho);
    // Depth is -100 × √(delay × ρ / π) scaled by the stretch of 2, checked to a relative 1e-4.
    EXPECT_NEAR(p.depth, -100.0 * std::sqrt(p.delay * rho / 3.1415926) * 2.0,
                1e-4 * std::abs(p.depth));
  }
  // Station 200 has one point: its core is that point.
  ASSERT_FALSE(points.gridded.empty());
  EXPECT_EQ(points.gridded.back().station, 200.0);
  // Every gridded point lies within the recorded depth range.
  for (const auto& p : points.gridded) {
    EXPECT_GE(p.depth, points.depth_min);
    EXPECT_LE(p.depth, points.depth_max);
  }
}

// Gives each station two gridded points, at top and bottom, and records that span as the depth
// range.
SectionPoints points_at(const std::vector<double>& stations, double top, double bottom) {
  SectionPoints p;
  for (const double s : stations) {
    SectionPoint a;
    a.station = s;
    a.depth = top;
    p.gridded.push_back(a);
    a.depth = bottom;
    p.gridded.push_back(a);
  }
  p.depth_max = top;
  p.depth_min = bottom;
  return p;
}

TEST(StationSpacing, IgnoresRepeatedPositionsAndNeedsTwoStations) {
  std::string error;
  // Three points at one position give no spacing, and the reason is written to error.
  const auto repeated = station_spacing(points_at({100.0, 100.0, 100.0}, -10.0, -50.0), error);
  EXPECT_FALSE(repeated.has_value());
  EXPECT_FALSE(error.empty());

  // Gaps are 10, 0, 10 and 20; the zero gap is ignored, so the smallest is 10 and the largest 20.
  const auto s = station_spacing(points_at({0.0, 10.0, 10.0, 20.0, 40.0}, -10.0, -50.0), error);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->smallest, 10.0);
  EXPECT_EQ(s->largest, 20.0);
  // Here, with uneven spacing, the cell is half the smallest gap and the search radius twice the
  // largest.
  EXPECT_EQ(default_cell_size(*s), 5.0);
  EXPECT_EQ(search_radius(*s), 40.0);

  const auto even = station_spacing(points_at({0.0, 10.0, 20.0, 30.0}, -10.0, -50.0), error);
  ASSERT_TRUE(even.has_value());
  EXPECT_EQ(default_cell_size(*even), 2.0);  // equal spacings 10 apart: a fifth
}

TEST(GridDescription, CellsCentredOnMultiplesAtLeastTwentyEachWay) {
  std::string error, note;
  // 50 m wide with cells of 5: fewer than 20 columns, widened to 20.
  const SectionPoints narrow = points_at({1000.0, 1050.0}, -12.0, -40.0);
  const auto s = station_spacing(narrow, error);
  ASSERT_TRUE(s.has_value());
  // Stations 1000 and 1050 with 5 m cells give 11 centres, widened to 20 columns; x0 is half a
  // cell before the first centre.
  const GridDescription g = grid_description(*s, narrow, 5.0, note);
  EXPECT_EQ(g.x0, 997.5);
  EXPECT_EQ(g.nx, 20);
  EXPECT_EQ(g.x1, g.x0 + 100.0);
  // Depth -12 falls in the cell centred on -10, whose top edge is -7.5; 7 rows of centres are
  // widened to 20.
  EXPECT_EQ(g.y1, -7.5);
  EXPECT_EQ(g.ny, 20);
  EXPECT_EQ(g.y0, g.y1 - 100.0);
  EXPECT_TRUE(note.empty());

  // Enough cells: the edges half a cell beyond the outermost centres.
  const SectionPoints wide = points_at({0.0, 500.0}, -3.0, -207.0);
  const GridDescription w = grid_description(*station_spacing(wide, error), wide, 5.0, note);
  EXPECT_EQ(w.x0, -2.5);
  EXPECT_EQ(w.x1, 502.5);
  // Centres 0 to 500 by 5 give 101 columns; depths -3 and -207 take the nearest centres -5 and
  // -205, giving 41 rows.
  EXPECT_EQ(w.nx, 101);
  EXPECT_EQ(w.y0, -207.5);
  EXPECT_EQ(w.y1, -2.5);
  EXPECT_EQ(w.ny, 41);
}

TEST(GridDescription, ATinyCellSizeIsRaisedToFourThousandCells) {
  std::string error, note;
  const SectionPoints p = points_at({0.0, 1000.0}, -5.0, -800.0);
  const auto s = station_spacing(p, error);
  ASSERT_TRUE(s.has_value());
  // 1000 m at 0.02 m would need 50000 columns; the size is raised so at most kMaximumGridCells
  // fit, about 1000 / 4096 ≈ 0.244 m.
  const GridDescription g = grid_description(*s, p, 0.02, note);  // asks for 50000 columns
  EXPECT_LE(g.nx, kMaximumGridCells);
  EXPECT_LE(g.ny, kMaximumGridCells);
  EXPECT_GT(g.nx, kMaximumGridCells - 10);
  EXPECT_GT(g.dx, 0.2);
  EXPECT_LE(g.x0, 0.0);
  EXPECT_GE(g.x1, 1000.0);
  EXPECT_NE(note.find("4096 by 4096"), std::string::npos) << note;
}

TEST(TypedCellSize, OnlyNumbersAboveOneHundredth) {
  EXPECT_EQ(typed_cell_size("2.5"), 2.5);
  // Exactly one hundredth is refused: the size must be above it, as well as finite and numeric.
  EXPECT_FALSE(typed_cell_size("0.01").has_value());
  EXPECT_FALSE(typed_cell_size("0").has_value());
  EXPECT_FALSE(typed_cell_size("-3").has_value());
  EXPECT_FALSE(typed_cell_size("abc").has_value());
  EXPECT_FALSE(typed_cell_size("inf").has_value());
}

TEST(SectionGridFile, CellsAtTheirPlaceRowsFromTheTop) {
  veldar::testing::TempDir dir;
  SectionGrid g;
  // In the order x0, x1, y0, y1, dx, dy, nx, ny: three columns and two rows of 10 m cells.
  g.grid = {10.0, 40.0, -20.0, 0.0, 10.0, 10.0, 3, 2};
  // Top row first: (0,1) (1,1) (2,1), then (0,0) (1,0) (2,0).
  g.cells = {4.0f, 5.0f, kBlank, 1.0f, 2.0f, 3.0f};
  std::string error;
  const std::string path = dir.file("s.grd");
  ASSERT_TRUE(write_section_grid(path, g, error)) << error;
  const std::string b = read_bytes(path);
  ASSERT_EQ(b.size(), 512u + 6 * 4);
  for (int iy = 0; iy < 2; ++iy)
    for (int ix = 0; ix < 3; ++ix) {
      const float expected = g.at(ix, iy);
      // After the 512-byte header, cell (ix, iy) sits at (ny - 1 - iy) × nx + ix floats, so (1, 1)
      // is the second float, 5.
      EXPECT_EQ(f32(b, 512 + 4 * static_cast<std::size_t>((2 - 1 - iy) * 3 + ix)), expected);
      const auto cell = read_grid_cell(path, ix, iy);
      // A blank cell reads back as no value rather than as its stored number.
      if (is_present(expected)) EXPECT_EQ(cell, expected);
      else EXPECT_FALSE(cell.has_value());
    }
  EXPECT_EQ(g.at(0, 0), 1.0f);
  EXPECT_EQ(g.at(1, 1), 5.0f);
  // Indices outside 0..nx-1 or 0..ny-1 give no value.
  EXPECT_FALSE(read_grid_cell(path, 3, 0).has_value());
  EXPECT_FALSE(read_grid_cell(path, 0, -1).has_value());
  const auto back = read_section_grid(path, error);
  ASSERT_TRUE(back.has_value()) << error;
  EXPECT_EQ(back->cells, g.cells);
  EXPECT_EQ(back->grid.x0, 10.0);
  EXPECT_EQ(back->grid.y0, -20.0);
  EXPECT_EQ(back->grid.nx, 3);
  EXPECT_EQ(back->grid.ny, 2);
  float low = 0, high = 0;
  // The blank cell is left out of the range, which runs from 1 to 5.
  ASSERT_TRUE(back->range(low, high));
  EXPECT_EQ(low, 1.0f);
  EXPECT_EQ(high, 5.0f);

  // Ten bytes, far short of the 512-byte header.
  std::ofstream(dir.file("short.grd")) << "VELDARGRD1";
  EXPECT_FALSE(read_section_grid(dir.file("short.grd"), error).has_value());
  EXPECT_EQ(error, "There was an error reading the grid file");
}

TEST(EqualisedLookup, CumulativeCountsOverFourThousandBins) {
  std::vector<long long> even(kSectionBins, 1);
  const auto lookup = equalised_lookup(even);
  EXPECT_EQ(lookup.front(), 2);  // round(1 + 4095 / 4096)
  EXPECT_EQ(lookup[2047], 2049);  // 2048.5001
  EXPECT_EQ(lookup.back(), 4096);

  std::vector<long long> two(kSectionBins, 0);
  two[0] = 1;
  two[4095] = 1;
  // Each populated bin holds half the cells, so every bin from 0 up to 4094 has a cumulative share
  // of one half.
  const auto l2 = equalised_lookup(two);
  EXPECT_EQ(l2[0], 2049);  // round(1 + 4095 / 2 + 0.0001)
  EXPECT_EQ(l2[4094], 2049);
  EXPECT_EQ(l2[4095], 4096);

  // Beyond 32000 cells the counts are scaled: a bin of 40000 among 40000 others still maps to
  // the middle.
  std::vector<long long> big(kSectionBins, 0);
  big[10] = 40000;
  big[20] = 40000;
  EXPECT_EQ(equalised_lookup(big)[10], 2049);

  // With no counts at all, bin i maps to i + 1 at both ends.
  const auto identity = equalised_lookup(std::vector<long long>(kSectionBins, 0));
  EXPECT_EQ(identity[0], 1);
  EXPECT_EQ(identity[4095], 4096);
}

TEST(RenderSection, EqualisedColoursEmptyCellsWhite) {
  SectionGrid g;
  // Only the cell counts are set; rendering needs no coordinates.
  g.grid.nx = 2;
  g.grid.ny = 2;
  g.cells = {1.0f, kBlank, 3.0f, 10.0f};
  RgbImage image;
  std::string error;
  ASSERT_TRUE(render_section(g, image, error)) << error;
  // Three bytes per cell for four cells.
  ASSERT_EQ(image.pixels.size(), 12u);
  const auto px = [&](int i) {
    return std::vector<int>{image.pixels[3 * i], image.pixels[3 * i + 1], image.pixels[3 * i + 2]};
  };
  // Three filled cells in three bins: a third of the colour scale each (indices 1366, 2731 and
  // 4096 of the blue-to-red scale), whatever their values.
  EXPECT_EQ(px(0), (std::vector<int>{0, 255, 170}));
  EXPECT_EQ(px(2), (std::vector<int>{170, 255, 0}));
  EXPECT_EQ(px(3), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(px(1), (std::vector<int>{255, 255, 255}));

  // A grid with no filled cell cannot be rendered.
  g.cells.assign(4, kBlank);
  EXPECT_FALSE(render_section(g, image, error));
}

TEST(BmpWriter, TwentyFourBitsBottomRowFirstPaddedRows) {
  veldar::testing::TempDir dir;
  RgbImage image;
  image.width = 2;
  image.height = 2;
  image.pixels = {255, 0, 0, 0, 255, 0,   // top: red, green
                  0, 0, 255, 9, 8, 7};    // bottom: blue, (9, 8, 7)
  std::string error;
  ASSERT_TRUE(write_bmp(dir.file("a.bmp"), image, error)) << error;
  const std::string b = read_bytes(dir.file("a.bmp"));
  // A 54-byte header, then rows of 2 × 3 = 6 bytes each padded to 8.
  ASSERT_EQ(b.size(), 54u + 2 * 8);
  EXPECT_EQ(b.substr(0, 2), "BM");
  // File size sits at offset 2, pixel offset at 10, width at 18, height at 22 and bits per pixel
  // at 28.
  EXPECT_EQ(u32(b, 2), b.size());
  EXPECT_EQ(u32(b, 10), 54u);
  EXPECT_EQ(u32(b, 18), 2u);
  EXPECT_EQ(u32(b, 22), 2u);
  EXPECT_EQ(static_cast<unsigned char>(b[28]), 24);
  // The bottom row first, blue-green-red per pixel.
  EXPECT_EQ(b.substr(54, 6), std::string("\xFF\x00\x00\x07\x08\x09", 6));
  // After the first row's 6 bytes and 2 bytes of padding, the top row starts at 62.
  EXPECT_EQ(b.substr(62, 6), std::string("\x00\x00\xFF\x00\xFF\x00", 6));
}

TEST(SectionFiles, ListingAndPointFile) {
  veldar::testing::TempDir dir;
  // Station, delay, response, depth, resistivity and conductivity, in the listing's column order.
  SectionPoint p{1000.0, 0.5, 123.5, -250.25, 80.0, 0.0125};
  std::string error;
  ASSERT_TRUE(write_appres_listing(dir.file("appres.xyz"), {p}, error)) << error;
  EXPECT_EQ(read_bytes(dir.file("appres.xyz")),
            "Station, Delay, Response, Depth, AppRes, AppCon\n"
            "1000, 0.5, 123.5, -250.25, 80, 0.0125\n");
  // An empty listing still gets its header line.
  ASSERT_TRUE(write_appres_listing(dir.file("empty.xyz"), {}, error));
  EXPECT_EQ(read_bytes(dir.file("empty.xyz")), "Station, Delay, Response, Depth, AppRes, AppCon\n");

  ASSERT_TRUE(write_section_point_file(dir.file("p.dat"), {p, p}, error)) << error;
  const std::string b = read_bytes(dir.file("p.dat"));
  // Two points of 16 bytes each: station, depth, conductivity and resistivity as float32.
  ASSERT_EQ(b.size(), 32u);
  EXPECT_EQ(f32(b, 16), 1000.0f);
  EXPECT_EQ(f32(b, 20), -250.25f);
  EXPECT_EQ(f32(b, 24), 0.0125f);
  EXPECT_EQ(f32(b, 28), 80.0f);
}

TEST(SectionWorkspace, OneFolderPerRunRemovedAfterwards) {
  std::string error;
  std::string first_folder;
  {
    auto a = SectionWorkspace::create(error);
    auto b = SectionWorkspace::create(error);
    ASSERT_TRUE(a && b) << error;
    // Each create makes its own folder.
    EXPECT_NE(a->folder(), b->folder());
    EXPECT_TRUE(std::filesystem::is_directory(a->folder()));
    std::ofstream(a->listing()) << "x";
    first_folder = a->folder();
    // The moved-to workspace takes over the folder.
    SectionWorkspace moved = std::move(*a);
    EXPECT_EQ(moved.folder(), first_folder);
  }
  // Once a, b and moved have gone out of scope, the folder is gone with the file written into it.
  EXPECT_FALSE(std::filesystem::exists(first_folder));
}

TEST(SaveSectionData, GridBesideTheListingNeverOverIt) {
  struct Case {
    const char* path;
    const char* grid;
  };
  const Case cases[] = {{"/d/line.xyz", "/d/line.grd"},
                        {"/d/line", "/d/line.grd"},
                        {"/d/a.b/line", "/d/a.b/line.grd"},
                        {"/d/line.", "/d/line.grd"},
                        {"/d/l.v1.txt", "/d/l.v1.grd"}};
  // Only the last extension of the file name is replaced by .grd; a dot in a folder name is left
  // alone and a trailing dot is dropped.
  for (const auto& c : cases) EXPECT_EQ(grid_copy_name(c.path), c.grid) << c.path;
  EXPECT_TRUE(save_name_problem("/d/line.grd").has_value());
  // A .grd name is refused in either case, so the listing can never be saved over its grid copy.
  EXPECT_TRUE(save_name_problem("/d/line.GRD").has_value());
  EXPECT_FALSE(save_name_problem("/d/line.xyz").has_value());
  EXPECT_NE(std::string(kSaveDataFilter).find("(*.xyz)|*.xyz|"), std::string::npos);

  veldar::testing::TempDir dir;
  std::string error;
  auto w = SectionWorkspace::create(error);
  ASSERT_TRUE(w) << error;
  std::ofstream(w->listing()) << "listing";
  std::ofstream(w->grid()) << "grid";
  std::ofstream(dir.file("out.xyz")) << "old";
  // An existing out.xyz is overwritten by the listing, and the grid copy lands beside it as
  // out.grd.
  ASSERT_TRUE(save_section_data(*w, true, dir.file("out.xyz"), error)) << error;
  EXPECT_EQ(read_bytes(dir.file("out.xyz")), "listing");
  EXPECT_EQ(read_bytes(dir.file("out.grd")), "grid");
  EXPECT_FALSE(save_section_data(*w, true, dir.file("data.grd"), error));
  EXPECT_EQ(error.rfind("An error occurred while saving the file: ", 0), 0u) << error;
  // The refused save writes nothing.
  EXPECT_FALSE(std::filesystem::exists(dir.file("data.grd")));
  ASSERT_TRUE(save_section_data(*w, false, dir.file("only.xyz"), error));
  // With the grid flag false, only the listing is copied.
  EXPECT_FALSE(std::filesystem::exists(dir.file("only.grd")));
}


TEST(SectionPicture, FitsSquareCellsWithATenPixelMargin) {
  struct Case {
    int nx, ny, width, height;
    double left, top, ppc;
  };
  const Case cases[] = {
      {100, 50, 820, 420, 10, 10, 8},     // exactly the box's shape
      {100, 50, 820, 620, 10, 110, 8},    // wider than the box: margin above and below
      {50, 100, 400, 400, 105, 10, 3.8},  // taller: margin left and right
  };
  for (const auto& c : cases) {
    GridDescription g{0.0, 10.0 * c.nx, -10.0 * c.ny, 0.0, 10.0, 10.0, c.nx, c.ny};
    const PictureFit f = fit_picture(g, c.width, c.height);
    EXPECT_EQ(f.left, c.left) << c.nx << " " << c.width;
    EXPECT_EQ(f.top, c.top) << c.nx << " " << c.width;
    EXPECT_DOUBLE_EQ(f.pixels_per_cell_x, c.ppc);
    EXPECT_DOUBLE_EQ(f.pixels_per_cell_y, c.ppc);
  }
}

TEST(SectionPicture, PointerPositionAndPressedCell) {
  SectionGrid g;
  g.grid = {997.5, 1097.5, -107.5, -7.5, 5.0, 5.0, 20, 20};
  g.cells.assign(400, 2.5f);
  g.cells[0] = kBlank;  // top left: (0, 19)
  const PictureFit f = fit_picture(g.grid, 180, 180);  // 10 px margins, 8 px per cell
  ASSERT_EQ(f.pixels_per_cell_x, 8.0);
  // The picture's top left corner is x0, and the top edge -7.5 divided by the stretch of 2 gives
  // -3.75.
  const PointerPosition at_corner = pointer_position(g.grid, f, 10.0, 10.0, 2.0);
  EXPECT_EQ(at_corner.x, 997.5);
  EXPECT_EQ(at_corner.depth, -3.75);  // the stretch divided out
  // 20 px right is 2.5 cells, 997.5 + 12.5 = 1010; 40 px down is 5 cells, -7.5 - 25 = -32.5.
  const PointerPosition inside = pointer_position(g.grid, f, 30.0, 50.0, 1.0);
  EXPECT_EQ(inside.x, 1010.0);
  EXPECT_EQ(inside.depth, -32.5);

  // From the position: (1010 - 997.5) / 5 = 2.5 gives column 2, and (-32.5 + 107.5) / 5 = 15 gives
  // row 15.
  const auto cell = cell_under(g.grid, f, 30.0, 50.0);
  ASSERT_TRUE(cell.has_value());
  EXPECT_EQ(cell->ix, 2);
  EXPECT_EQ(cell->iy, 15);
  EXPECT_EQ(pressed_value_text(g, f, 30.0, 50.0), "2.5");
  EXPECT_EQ(pressed_value_text(g, f, 12.0, 12.0), "null");   // the empty cell
  // x 9 lies in the 10 px margin; y 171 and x 170.5 lie past 10 + 20 × 8 = 170.
  EXPECT_EQ(pressed_value_text(g, f, 9.0, 50.0), "null");    // left of the picture
  EXPECT_EQ(pressed_value_text(g, f, 30.0, 171.0), "null");  // below it
  EXPECT_EQ(pressed_value_text(g, f, 170.5, 50.0), "null");  // right of it
}


TEST(ConvertSection, GridsOnlyMoreThanTenPointsAtTwoStations) {
  std::string error;
  auto w = SectionWorkspace::create(error);
  ASSERT_TRUE(w) << error;
  ConversionFixture f;
  // Six windows, all later than the 0.1 antenna delay, so no window is dropped for its time.
  f.setup.window_times = {0.2, 0.3, 0.5, 0.8, 1.2, 2.0};
  f.profile.windows = 6;
  const std::vector<double> decay = {900.0, 500.0, 250.0, 120.0, 60.0, 25.0};

  // Every response <= 0: the listing holds only its header and there is nothing to grid.
  f.profile.means.assign(3, std::vector<double>(6, -1.0));
  SectionJob job;
  ASSERT_TRUE(convert_section(f.profile, f.setup, *w, job, error)) << error;
  EXPECT_EQ(read_bytes(w->listing()), std::string(kAppresListingHeader) + "\n");
  // No spacing is found, and a note explains why.
  EXPECT_FALSE(job.spacing.has_value());
  EXPECT_FALSE(job.note.empty());
  // With no spacing there is nothing to grid, and grid_section refuses.
  EXPECT_FALSE(grid_section(job, 10.0, true, *w, error));

  // Full decays at one station only: enough points, but one station.
  f.profile.means = {decay, decay, decay};
  // Three stations at one position: more than enough points, but a single distinct station.
  f.profile.positions = {100.0, 100.0, 100.0};
  ASSERT_TRUE(convert_section(f.profile, f.setup, *w, job, error)) << error;
  ASSERT_GE(job.points.gridded.size(), kMinimumGridPoints);
  EXPECT_FALSE(job.spacing.has_value());

  // Two stations: gridded, the grid and the bitmap written.
  f.profile.positions = {100.0, 150.0, 150.0};
  ASSERT_TRUE(convert_section(f.profile, f.setup, *w, job, error)) << error;
  ASSERT_TRUE(job.spacing.has_value()) << job.note;
  EXPECT_EQ(job.cell_size, 10.0);  // one spacing of 50: a fifth
  ASSERT_TRUE(grid_section(job, job.cell_size, true, *w, error)) << error;
  // The grid takes the cell size passed in, and the column count is again widened to at least 20.
  EXPECT_EQ(job.grid.dx, 10.0);
  EXPECT_GE(job.grid.nx, 20);
  const auto back = read_section_grid(w->grid(), error);
  ASSERT_TRUE(back.has_value()) << error;
  EXPECT_EQ(back->cells, job.values->cells);
  EXPECT_EQ(read_bytes(w->bitmap()).substr(0, 2), "BM");
  // The point file holds 16 bytes for each gridded point.
  EXPECT_EQ(read_bytes(w->points()).size(), 16 * job.points.gridded.size());
}

}  // namespace
}  // namespace veldar::display
