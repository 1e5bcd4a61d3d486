#include "output/xyz_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/numbers.hpp"
#include "output/example_survey.hpp"
#include "support/run_cli.hpp"
#include "support/scripted_interaction.hpp"

namespace veldar::output {
namespace {

using veldar::testing::run_command;
using veldar::testing::ScriptedInteraction;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::vector<std::string> columns_of(const std::string& row) {
  std::vector<std::string> out;
  std::istringstream in(row);
  for (std::string c; in >> c;) out.push_back(c);
  return out;
}

double number(const std::string& text) {
  const auto v = parse_number(text);
  EXPECT_TRUE(v) << text;
  return v.value_or(0.0);
}

TEST(GridTransform, InUseUnlessOriginsAreZeroAndTheAzimuthWholeTurns) {
  struct Case {
    double azimuth, local_x, local_y, map_x, map_y;
    bool in_use;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, false},
      {360, 0, 0, 0, 0, false},
      {-720, 0, 0, 0, 0, false},
      {359.6, 0, 0, 0, 0, false},
      {30, 0, 0, 0, 0, true},
      {0, 0, 0, 0, 1, true},
      {0, 10000, 10000, 452100, 7712600, true},
  };
  for (const Case& c : cases) {
    const GridTransform t{c.azimuth, c.local_x, c.local_y, c.map_x, c.map_y};
    EXPECT_EQ(t.in_use(), c.in_use) << c.azimuth << " " << c.map_y;
  }
  // A quarter turn: local east becomes map south.
  const GridTransform t{90, 100, 200, 5000, 6000};
  EXPECT_NEAR(t.map_east(110, 200), 5000, 1e-3);
  EXPECT_NEAR(t.map_north(110, 200), 5990, 1e-3);
}

class XyzWriter : public testing::ExampleSurvey {
 protected:
  // The written file, after the checks that it was written where the dialog said.
  std::string write(const OutputRequest& r, std::string name = {}) {
    ScriptedInteraction ui;
    if (name.empty()) name = "out" + std::to_string(++written) + ".xyz";
    const std::string file = (std::filesystem::path(out_dir) / name).string();
    std::filesystem::create_directories(out_dir);
    ui.answer_file(file);
    const OutputResult result = write_xyz(db, ui, r);
    EXPECT_TRUE(result.written) << (ui.messages().empty() ? "" : ui.messages().front());
    EXPECT_EQ(result.files, std::vector<std::string>{file});
    const std::string text = read_file(file);
    count = result.count;
    return text;
  }

  // The messages of a refused request; no file dialog may have been shown.
  std::vector<std::string> refused(const OutputRequest& r) {
    ScriptedInteraction ui;
    const OutputResult result = write_xyz(db, ui, r);
    EXPECT_FALSE(result.written);
    EXPECT_TRUE(ui.save_choices().empty());
    EXPECT_FALSE(std::filesystem::exists(out_dir) && !std::filesystem::is_empty(out_dir));
    return ui.messages();
  }

  void set_grid(double azimuth, double lx, double ly, double mx, double my) {
    db.execute(
        "UPDATE [Survey Header] SET GridAzimuth = ?, LocalXorigin = ?, LocalYorigin = ?, "
        "MapXorigin = ?, MapYorigin = ?",
        {azimuth, lx, ly, mx, my});
  }

  void rename_line(const std::string& name) {
    db.execute("UPDATE [Readings Data Table] SET SurveyLine = ?", {name});
    db.execute("UPDATE [Station Data Table] SET SurveyLine = ?", {name});
  }

  std::string golden(const std::string& name) {
    return read_file(std::string(VELDAR_TEST_DATA) + "/output/xyz/" + name);
  }

  int count = 0;
  int written = 0;
};

// Checked by hand once against the file's rules: two header lines (28 blanks, 19 more with map
// columns, each window time in two blanks and 0.0000e+00; the column names with CHnn), then a
// row per station with RAW repeats — 9850 and 10150 have none — the line name in 10, GridE the
// station and GridN the line number in 9 each, MapE in 9 and MapN in 10 (local origin 10000,10000
// on map 452100,7712600, no rotation), the mean of each window in uV/A in 12.
TEST_F(XyzWriter, ExampleLineWithAndWithoutTheGridTransform) {
  EXPECT_EQ(write(request("Mean")), golden("10000N_map.xyz"));
  EXPECT_EQ(count, 18);

  set_grid(360, 0, 0, 0, 0);
  const std::string grid = write(request("Mean"));
  EXPECT_EQ(grid, golden("10000N_grid.xyz"));
  const auto rows = lines_of(grid);
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[1].substr(0, 32), "      Line    GridE    GridN    ");  // no MapE
  EXPECT_EQ(rows[0].find_first_not_of(' '), 30u);
}

TEST_F(XyzWriter, RejectedAndBlankWindowsKeepEveryRowAsWide) {
  OutputRequest r = request("Maximum");
  r.settings.first_window = 20;
  r.settings.last_window = 31;
  r.settings.response_max = 1.0;  // uV/A, as the box says: the earlier windows are above it
  r.units = OutputUnits::VoltsPerAmp;
  r.multiplier = 2;
  const auto rows = lines_of(write(r));
  ASSERT_EQ(rows.size(), 2u + 18u);
  EXPECT_NE(rows[1].find("CH20"), std::string::npos);
  EXPECT_NE(rows[1].rfind("CH31"), std::string::npos);
  int rejected = 0;
  int kept = 0;
  for (std::size_t i = 2; i < rows.size(); ++i) {
    const auto cols = columns_of(rows[i]);
    ASSERT_EQ(cols.size(), 5u + 12u) << rows[i];
    for (std::size_t c = 5; c < cols.size(); ++c) {
      if (cols[c] == "-1.0000e+32") {
        ++rejected;
      } else {
        // Written values are the kept ones, doubled by the multiplier, in V/A.
        EXPECT_LE(number(cols[c]), 2 * 1e-6 * (1 + 1e-4)) << rows[i];
        ++kept;
      }
    }
  }
  EXPECT_GT(rejected, 0);
  EXPECT_GT(kept, 0);
}

// West and south lines are written negative, so 1200E and 1200W are different columns; the map
// coordinates come from the signed values.
TEST_F(XyzWriter, LineDirectionAndSignOfTheGridColumns) {
  struct Case {
    const char* line;
    double east;   // NaN: the station
    double north;  // NaN: the station
    const char* east_text;
    const char* north_text;
  };
  const double station = NAN;
  const Case cases[] = {
      {"1200E", 1200, station, "1200", "9550"}, {"1200w", -1200, station, "-1200", "9550"},
      {"300S", station, -300, "9550", "-300"},  {"L5N", station, 5, "9550", "5"},
      {"0W", 0, station, "0", "9550"},
  };
  const GridTransform t{30, 10000, 10000, 452100, 7712600};
  set_grid(t.azimuth, t.local_x, t.local_y, t.map_x, t.map_y);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    rename_line(c.line);
    OutputRequest r = request("Mean");
    r.line = c.line;
    const auto rows = lines_of(write(r));
    ASSERT_GE(rows.size(), 3u);
    const auto cols = columns_of(rows[2]);
    ASSERT_GE(cols.size(), 5u);
    EXPECT_EQ(cols[0], c.line);
    EXPECT_EQ(cols[1], c.east_text);
    EXPECT_EQ(cols[2], c.north_text);
    const double e = std::isnan(c.east) ? 9550 : c.east;
    const double n = std::isnan(c.north) ? 9550 : c.north;
    const double a = 30 * 3.1415926 / 180;
    EXPECT_NEAR(number(cols[3]), 452100 + (e - 10000) * std::cos(a) + (n - 10000) * std::sin(a),
                0.5);
    EXPECT_NEAR(number(cols[4]), 7712600 - (e - 10000) * std::sin(a) + (n - 10000) * std::cos(a),
                0.5);
  }
}

// A station text as wide as its column, or wider, still has a blank before it.
TEST_F(XyzWriter, WideStationTextsStaySeparateColumns) {
  db.execute("UPDATE [Readings Data Table] SET Station = Station * 12.9375");
  db.execute("UPDATE [Station Data Table] SET Station = Station * 12.9375");
  for (const std::string line : {"10000N", "1200E"}) {
    SCOPED_TRACE(line);
    rename_line(line);
    OutputRequest r = request("Mean");
    r.line = line;
    const auto rows = lines_of(write(r));
    ASSERT_GE(rows.size(), 3u);
    const auto cols = columns_of(rows[2]);
    ASSERT_EQ(cols.size(), columns_of(rows[1]).size()) << rows[2];
    if (line == "1200E") {
      EXPECT_EQ(cols[2], "123553.12");  // cut to 9
    } else {
      EXPECT_EQ(cols[1], "123553.125");
    }
  }
}

TEST_F(XyzWriter, ChecksAndEmptyDataRefuseBeforeAnyFile) {
  struct Case {
    double min, max;
    int first, last;
    const char* message;
  };
  const Case cases[] = {
      {2e-6, 1e-6, 0, 0, "Minimum response must be less than maximum"},
      {kBlank, kBlank, 6, 4, "Minimum channel must be less than maximum"},
      {-1, kBlank, 0, 0, "Minimum response must be positive"},
      {kBlank, 0, 0, 0, "Maximum response must be positive"},
      {kBlank, kBlank, 3, 4,
       "Not enough windows selected for meaningful output, please change start and end windows"},
  };
  for (const Case& c : cases) {
    OutputRequest r = request("Mean");
    r.settings.response_min = c.min;
    r.settings.response_max = c.max;
    r.settings.first_window = c.first;
    r.settings.last_window = c.last;
    EXPECT_EQ(refused(r), std::vector<std::string>{c.message});
  }

  OutputRequest blank = request("Mean");
  blank.line = "  ";
  EXPECT_EQ(refused(blank), std::vector<std::string>{"Please select which survey line to output"});
  OutputRequest unknown = request("Mean");
  unknown.channel = "X_1Hz";
  EXPECT_EQ(refused(unknown),
            std::vector<std::string>{"There is no data of the specified type in the database"});

  // A channel without readings, and a line where no station has a RAW repeat: a message, not a
  // file of headers alone.
  db.execute("DELETE FROM [Readings Data Table] WHERE ReadingDataType = 'Z_4Hz'");
  OutputRequest empty = request("Mean");
  empty.channel = "Z_4Hz";
  EXPECT_EQ(refused(empty),
            std::vector<std::string>{"There is no data of the specified type in the database"});
  db.execute("UPDATE [Readings Data Table] SET Mask_B = 'SKPB'");
  EXPECT_EQ(refused(request("Median")),
            std::vector<std::string>{"No station of line 10000N has a repeat of channel Z_16Hz: "
                                     "there is no data to write"});
}

TEST_F(XyzWriter, FileNameFromTheLineIsMadeSafe) {
  rename_line("../x/L1N");
  OutputRequest r = request("Mean");
  r.line = "../x/L1N";
  ScriptedInteraction ui;
  ui.answer_file(std::nullopt);  // cancelled: nothing written
  const OutputResult result = write_xyz(db, ui, r);
  EXPECT_FALSE(result.written);
  ASSERT_EQ(ui.save_choices().size(), 1u);
  EXPECT_EQ(ui.save_choices()[0].proposed_path,
            (std::filesystem::path(out_dir) / ".._x_L1N.xyz").string());
  EXPECT_FALSE(std::filesystem::exists(out_dir));

  // The line column stays one column.
  rename_line("Line 7 N");
  r.line = "Line 7 N";
  const auto rows = lines_of(write(r));
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(columns_of(rows[2]).front(), "Line_7_N");
  EXPECT_EQ(columns_of(rows[2]).size(), columns_of(rows[1]).size());
}

TEST_F(XyzWriter, AnErrorWhileWritingIsReported) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to fail the writes";
  // A file whose writes fail: a link to the device that is always full.
  const std::string file = dir.file("full.xyz");
  std::filesystem::create_symlink("/dev/full", file);
  ScriptedInteraction ui;
  ui.answer_file(file);
  ui.answer(Answer::Yes);  // it exists: overwrite
  const OutputResult result = write_xyz(db, ui, request("Mean"));
  EXPECT_FALSE(result.written);
  EXPECT_EQ(ui.messages(),
            std::vector<std::string>{"An error occured while writing XYZ data to the output file"});
}

// GMT reads the table as gridding programs do: every row must have the header's column count,
// and blockmean must grid the values where the map columns put them.
TEST_F(XyzWriter, GmtReadsEveryRowAndGridsTheValues) {
  if (run_command("command -v gmt").status != 0) {
    GTEST_SKIP() << "gmt (the Debian package installed by scripts/setup) is not installed";
  }
  OutputRequest r = request("Mean");
  r.settings.response_max = 0.2;  // uV/A: rejects windows, which must still be columns
  const std::string file = (std::filesystem::path(out_dir) / "gmt.xyz").string();
  const auto rows = lines_of(write(r, "gmt.xyz"));
  ASSERT_EQ(rows.size(), 2u + 18u);
  const std::size_t ncol = columns_of(rows[2]).size();
  ASSERT_EQ(ncol, 5u + 31u);
  ASSERT_NE(rows[2].find("-1.0000e+32"), std::string::npos);

  // Run where the test's files are, and without GMT's history file.
  const std::string gmt = "(cd " + veldar::testing::quoted(out_dir) + " && gmt ";
  const auto info = run_command(gmt + "info --GMT_HISTORY=false -h2 " +
                                veldar::testing::quoted(file) + " 2>/dev/null)");
  ASSERT_EQ(info.status, 0) << info.out;
  EXPECT_NE(info.out.find("N = 18\t"), std::string::npos) << info.out;
  EXPECT_EQ(static_cast<std::size_t>(std::count(info.out.begin(), info.out.end(), '<')), ncol)
      << info.out;

  // The same table with one row a column short is refused, so the count above is GMT's check.
  {
    const std::string cut = (std::filesystem::path(out_dir) / "short.xyz").string();
    std::ofstream out(cut);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      out << (i + 1 == rows.size() ? rows[i].substr(0, rows[i].size() - 12) : rows[i]) << "\n";
    }
    out.close();
    EXPECT_NE(run_command(gmt + "info --GMT_HISTORY=false -h2 " + veldar::testing::quoted(cut) +
                          " 2>/dev/null)")
                  .status,
              0);
  }

  // Stations 50 m apart along map east at one northing: 50 m blocks hold one station each.
  double west = 1e300, east = -1e300;
  for (std::size_t i = 2; i < rows.size(); ++i) {
    const double e = number(columns_of(rows[i])[3]);
    west = std::min(west, e);
    east = std::max(east, e);
  }
  const double north = number(columns_of(rows[2])[4]);
  std::ostringstream region;
  region << std::fixed << "-R" << west - 50 << "/" << east + 50 << "/" << north - 50 << "/"
         << north + 50;
  // The last window, below the response maximum everywhere.
  const std::size_t last = ncol - 1;
  const auto mean =
      run_command(gmt + "blockmean --GMT_HISTORY=false " + veldar::testing::quoted(file) +
                  " -h2 -i3,4," + std::to_string(last) + " " + region.str() + " -I50 2>/dev/null)");
  ASSERT_EQ(mean.status, 0) << mean.out;
  const auto blocks = lines_of(mean.out);
  ASSERT_EQ(blocks.size(), 18u) << mean.out;
  for (const std::string& b : blocks) {
    const auto cols = columns_of(b);
    ASSERT_EQ(cols.size(), 3u) << b;
    bool found = false;
    for (std::size_t i = 2; i < rows.size(); ++i) {
      const auto row = columns_of(rows[i]);
      if (std::fabs(number(row[3]) - number(cols[0])) < 1e-6) {
        found = true;
        EXPECT_NEAR(number(cols[2]), number(row[last]), 1e-4 * std::fabs(number(row[last]))) << b;
      }
    }
    EXPECT_TRUE(found) << b;
  }
}

}  // namespace
}  // namespace veldar::output
