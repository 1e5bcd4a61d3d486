// Station workbooks: the data sheet built from the plot matrices, the .xlsx read back by
// LibreOffice, veldar-cli workbook's overwrite question, and the names of the workbook tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/null_values.hpp"
#include "common/text.hpp"
#include "display/core/decay_plot.hpp"
#include "display/core/workbook_writer.hpp"
#include "output/example_survey.hpp"
#include "review/channel_cache.hpp"
#include "review/panel_states.hpp"
#include "support/run_cli.hpp"
#include "support/scripted_interaction.hpp"
#include "support/temp_dir.hpp"
#include "survey/channel_definition.hpp"
#include "survey/header_store.hpp"
#include "survey/time_windows.hpp"

namespace veldar::display {
namespace {

// Shell-quotes paths for the command lines built by run_command and run_cli below.
std::string sh(const std::string& s) { return veldar::testing::quoted(s); }
using veldar::testing::run_cli;
using veldar::testing::run_command;

// Three repeats of four windows, blocks 5, 6, 7; the third skipped; window 3 missing in every
// repeat, so the reduced value has none there.
struct SmallStation {
  static constexpr int kWindows = 4;
  // One slot past the last window's field, so a repeat row holds the block field and all four
  // windows; row r starts at r * kColumns.
  static constexpr std::size_t kColumns = review::window_field(kWindows) + 1;
  std::vector<float> fields = std::vector<float>(3 * kColumns, 0.0f);
  std::vector<float> flags = std::vector<float>(3 * kColumns, 0.0f);
  std::vector<std::string> states{"PASS", "USEA", "SKIP"};
  std::vector<float> times{0.1f, 0.2f, 0.4f, 0.8f};
  StationDecay decay;

  // Repeat 3 carries a large value in every window, so any mean that wrongly included the SKIP
  // repeat would be far from 9.
  SmallStation() {
    const float values[3][kWindows] = {{8e-6f, 4e-6f, kBlank, 1e-6f},
                                       {10e-6f, 5e-6f, kBlank, 2e-6f},
                                       {50e-6f, 50e-6f, kBlank, 50e-6f}};
    for (std::size_t r = 0; r < 3; ++r) {
      // Block numbers 5, 6 and 7 appear zero-padded in the row labels, such as "Repeat 1 (0005)".
      fields[r * kColumns + review::kFieldBlock] = static_cast<float>(5 + r);
      for (int w = 0; w < kWindows; ++w) fields[r * kColumns + review::window_field(w + 1)] = values[r][w];
    }
    decay.window_times = times;
    decay.antenna_delay = 0.05f;
    // The views point at this object's own vectors, so decay stays valid only while this
    // SmallStation lives and its vectors keep their size.
    decay.repeats.fields = {fields.data(), kColumns};
    decay.repeats.flags = {flags.data(), kColumns};
    decay.repeats.columns = kColumns;
    decay.repeats.b_states = states;
  }
};

// The data sheet always holds observed values, even though the shown kind here is RateOfDecay.
// Rows map to matrix columns shifted by one, because column 0 of the matrix is the Mean.
TEST(StationWorkbook, DataSheetRowsFollowTheObservedMatrix) {
  SmallStation s;
  PlotDefaults d;
  d.display_skipped = true;
  // With display_skipped on, the SKIP repeat gets its own row, labelled with a leading "*".
  const StationWorkbook b = station_workbook(s.decay, d, PlotKind::RateOfDecay, {"10000N ", 9600.0, "Z_16Hz"});

  ASSERT_EQ(b.rows.size(), 5u);  // times, Mean, three repeats
  const std::vector<std::string> labels{"time (ms)", "Mean", "Repeat 1 (0005)", "Repeat 2 (0006)",
                                        "*Repeat 3 (0007)"};
  for (std::size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(b.rows[i].label, labels[i]);
  // Window 3 has no mean: it is left out of every row.
  const PlotMatrix m = station_plot_matrix(s.decay, PlotKind::ObservedResponse, d);
  // Window indices 0, 1 and 3 remain once the all-blank window 2 (window 3 counted from one) is
  // dropped.
  const std::size_t kept[] = {0, 1, 3};
  for (std::size_t r = 0; r < b.rows.size(); ++r) {
    ASSERT_EQ(b.rows[r].values.size(), 3u) << r;
    for (std::size_t j = 0; j < 3; ++j) {
      const double want = r == 0 ? m.x[kept[j]] : m.columns[r - 1].y[kept[j]];
      EXPECT_DOUBLE_EQ(b.rows[r].values[j], want) << r << " " << j;
    }
  }
  // 0.1 ms minus the 0.05 antenna delay.
  EXPECT_NEAR(b.rows[0].values[0], 0.05, 1e-7);  // window time minus antenna delay
  // (8 + 10) / 2 times 1e6: the SKIP repeat is displayed but not averaged.
  EXPECT_NEAR(b.rows[1].values[0], 9.0, 1e-5);   // mean of the accepted repeats, uV/A
  // The trailer starts with an empty spacer row. The line name is trimmed ("10000N " to "10000N")
  // and the station is printed with two decimals.
  EXPECT_EQ(b.trailer, (std::vector<std::string>{"", "Line : 10000N", "Station : 9600.00", "Channel : Z_16Hz"}));
  // Under the default PlotDefaults the range strings stay empty.
  EXPECT_EQ(b.response_range[0], "");
  EXPECT_EQ(b.decay_range[1], "");

  // Six charts in kind order, the observed one drawn from the data sheet itself; every other
  // from its own rows of the same windows.
  ASSERT_EQ(b.charts.size(), 6u);
  // Each chart has four series, the Mean and three repeats. Only chart 0 draws on the data sheet;
  // the others carry their own rows.
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(b.charts[k].kind, static_cast<PlotKind>(k));
    EXPECT_EQ(b.charts[k].from_data_sheet, k == 0);
    EXPECT_EQ(b.charts[k].series.size(), 4u);
    EXPECT_TRUE(b.charts[k].x.log);
  }
  EXPECT_TRUE(b.charts[0].y.log);
  EXPECT_FALSE(b.charts[1].y.log);
  const PlotMatrix rate = station_plot_matrix(s.decay, PlotKind::RateOfDecay, d);
  ASSERT_EQ(b.charts[1].rows.size(), 5u);
  // Row 1 of the rate chart is the Mean, so its first value equals the rate matrix's column 0 at
  // window 0.
  EXPECT_DOUBLE_EQ(b.charts[1].rows[1].values[0], rate.columns[0].y[0]);
  EXPECT_EQ(b.shown, PlotKind::RateOfDecay);
}

// A fixed range is written only when its maximum is above its minimum. Numbers are printed without
// trailing zeros, as "0.5" and "2000".
TEST(StationWorkbook, FixedRangesAndAcceptedRepeatsOnly) {
  SmallStation s;
  PlotDefaults d;
  d.auto_response = false;
  d.response_min = 0.5;
  d.response_max = 2000;
  d.auto_decay = false;
  d.decay_min = -4;
  d.decay_max = -4;  // not above the minimum: left empty
  s.decay.value = review::OutputValue::Median;
  const StationWorkbook b = station_workbook(s.decay, d, PlotKind::ObservedResponse, {"L", 1.5, "C"});
  // display_skipped defaults to off, so only the two accepted repeats follow the time row and the
  // Median row.
  ASSERT_EQ(b.rows.size(), 4u);  // the skipped repeat is not plotted
  EXPECT_EQ(b.rows[1].label, "Median");
  EXPECT_EQ(b.response_range, (std::array<std::string, 2>{"0.5", "2000"}));
  EXPECT_EQ(b.decay_range, (std::array<std::string, 2>{"", ""}));
  EXPECT_EQ(b.trailer[2], "Station : 1.50");
}

// Each series becomes its own pair of rows, a time row and a value row. Blank points are removed
// from both rows, so series a keeps times 0.1 and 0.3.
TEST(MultiWorkbook, PairsOfRowsCompactedToPresentPoints) {
  PlotDescription observed;
  observed.title = " Line : L   Plot Point : 100.0";
  PlotSeries a;
  a.x = {0.1, 0.2, 0.3};
  a.y = {5.0, kBlank, 2.0};
  a.label = "100.0";
  PlotSeries b;
  b.x = {0.1, 0.2};
  b.y = {7.0, 6.0};
  b.label = "200.0";
  observed.series = {a, b};
  PlotDescription rate = observed;
  // Each chart compacts its own series, so the rate row for a keeps only -1.0.
  rate.series[0].y = {-1.0, kBlank, kBlank};
  const StationWorkbook w =
      multi_workbook(observed, rate, MultiWorkbook::Stations, PlotKind::ObservedResponse, {"L", 100, "Z"}, {});
  ASSERT_EQ(w.rows.size(), 4u);
  EXPECT_EQ(w.rows[0].label, "time (ms)");
  EXPECT_EQ(w.rows[1].label, "100.0");
  EXPECT_EQ(w.rows[0].values, (std::vector<double>{0.1, 0.3}));
  EXPECT_EQ(w.rows[1].values, (std::vector<double>{5.0, 2.0}));
  EXPECT_EQ(w.rows[3].values, (std::vector<double>{7.0, 6.0}));
  EXPECT_EQ(w.trailer, (std::vector<std::string>{"", "Line : L", "Multi Station : 2", "Channel : Z"}));
  ASSERT_EQ(w.charts.size(), 2u);
  EXPECT_EQ(w.charts[1].kind, PlotKind::RateOfDecay);
  EXPECT_EQ(w.charts[1].rows[1].values, (std::vector<double>{-1.0}));
  // The second series reads its times from row 2, its own pair's time row.
  EXPECT_EQ(w.charts[1].series[1].x_row, 2u);

  const StationWorkbook c =
      multi_workbook(observed, rate, MultiWorkbook::Channels, PlotKind::RateOfDecay, {"L", 100, "Z"}, {});
  EXPECT_EQ(c.trailer, (std::vector<std::string>{"", "Line : L", "Station : 100.00", "Multi Channels : 2"}));
}

// Missing folders are not created: the write fails and the error text is filled in.
TEST(WorkbookWriter, FailureLeavesNoFileBehind) {
  veldar::testing::TempDir dir;
  SmallStation s;
  const StationWorkbook b = station_workbook(s.decay, {}, PlotKind::ObservedResponse, {"L", 1, "C"});
  std::string error;
  EXPECT_FALSE(write_workbook(b, dir.file("missing/folder/x.xlsx"), error));
  EXPECT_FALSE(error.empty());

  // Written through a temporary file of its own: afterwards the folder holds the workbook alone.
  ASSERT_TRUE(write_workbook(b, dir.file("a.xlsx"), error)) << error;
  // A second write over an existing file succeeds without any question, and no temporary file is
  // left beside it.
  ASSERT_TRUE(write_workbook(b, dir.file("a.xlsx"), error)) << error;
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.file("")))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"a.xlsx"}));
}

// save_workbook asks only when the file exists. A No answer leaves the 4-byte "keep" file
// untouched, and a Yes answer replaces it.
TEST(WorkbookWriter, SaveAsksBeforeReplacing) {
  veldar::testing::TempDir dir;
  SmallStation s;
  const StationWorkbook b = station_workbook(s.decay, {}, PlotKind::ObservedResponse, {"L", 1, "C"});
  const std::string path = dir.file("w.xlsx");
  { std::ofstream(path) << "keep"; }
  veldar::testing::ScriptedInteraction no;
  no.answer(Answer::No);
  EXPECT_FALSE(save_workbook(b, path, no));
  EXPECT_EQ(no.texts("yes_no"), (std::vector<std::string>{"The specified file already exists, overwrite?"}));
  EXPECT_EQ(std::filesystem::file_size(path), 4u);
  veldar::testing::ScriptedInteraction yes;
  yes.answer(Answer::Yes);
  EXPECT_TRUE(save_workbook(b, path, yes));
  // The single scripted Yes was consumed, so the question was asked exactly once.
  EXPECT_EQ(yes.unused_answers(), 0u);

  veldar::testing::ScriptedInteraction failing;
  // The target does not exist, so no question is asked; the failure is reported as one message.
  EXPECT_FALSE(save_workbook(b, dir.file("no/such/folder/w.xlsx"), failing));
  ASSERT_EQ(failing.messages().size(), 1u);
  EXPECT_EQ(failing.messages()[0].rfind("An error occurred while saving the file: ", 0), 0u) << failing.messages()[0];
  // The failed save elsewhere did not touch the workbook written by the Yes answer.
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

// Names are cut to eight characters after slashes and backslashes become "_". "../../etc" becomes
// ".._.._etc" and then ".._.._et". A name of only dots, such as "..", becomes underscores.
TEST(WorkbookTree, NamesStayInTheirFolder) {
  struct Case {
    std::string line, folder;
  };
  const Case lines[] = {
      {"10000N", "10000N"},     {"L12345678901", "L1234567"}, {"../../etc", ".._.._et"},
      {"..", "__"},             {"a\\b/c", "a_b_c"},          {"  ", "_"},
  };
  for (const auto& c : lines) EXPECT_EQ(line_folder_name(c.line), c.folder) << c.line;
  // Channel names lose dots, commas, spaces, quotes and tildes before the cut. When nothing is
  // left, the index plus "Chan" is used ("4Chan"); a slash becomes "_".
  EXPECT_EQ(channel_folder_name("Z.1,6 Hz", 2), "Z16Hz");
  EXPECT_EQ(channel_folder_name("Z~'\"HighGain_16", 2), "ZHighGai");
  EXPECT_EQ(channel_folder_name(" .,", 4), "4Chan");
  EXPECT_EQ(channel_folder_name("A/..", 1), "A_");
  EXPECT_EQ(station_label("9600", 3), "9600");
  // The fraction is dropped, an empty station becomes the index plus "stat", and dots survive here
  // while "/" becomes "_".
  EXPECT_EQ(station_label("9600.4", 3), "9600");
  EXPECT_EQ(station_label("", 7), "7stat");
  EXPECT_EQ(station_label("123456789", 1), "12345678");
  EXPECT_EQ(station_label("../x", 1), ".._x");
}

// Collisions are tracked per folder key and compared case-blind; the suffix is added after the
// cut, so "12345678_2" is longer than eight characters.
TEST(WorkbookTree, CutNamesThatCollideGetASuffix) {
  UniqueNames names;
  EXPECT_EQ(names.take("L/C", station_label("123456781", 1)), "12345678");
  EXPECT_EQ(names.take("L/C", station_label("123456782", 2)), "12345678_2");
  EXPECT_EQ(names.take("L/C", "ABC"), "ABC");
  EXPECT_EQ(names.take("L/C", "abc"), "abc_2");  // the same file on a case-blind file system
  EXPECT_EQ(names.take("L/D", "12345678"), "12345678");
  // The third claim of the same name in L/C gets "_3". The earlier L/D claim does not count toward
  // it.
  EXPECT_EQ(names.take("L/C", "12345678"), "12345678_3");
}

// --- The example survey through veldar-cli, read back by LibreOffice ---------------------------

class WorkbookFiles : public output::testing::ExampleSurvey {
 protected:
  // Asks the shell whether soffice is on the PATH; the LibreOffice tests skip themselves when it
  // is not.
  static bool have_soffice() { return run_command("command -v soffice").status == 0; }

  // The cells of the "TEM Data" sheets of some workbooks as LibreOffice reads them (one soffice
  // run for all), one vector per row.
  std::vector<std::vector<std::vector<std::string>>> data_sheets(const std::vector<std::string>& books) {
    const std::string out = dir.file("csv");
    // The profile is kept inside the test's temporary directory, so the conversion does not use
    // the user's LibreOffice profile.
    const std::string profile = "file://" + dir.file("lo-profile");
    std::string files;
    for (const auto& b : books) files += " " + sh(b);
    const auto r = run_command("soffice -env:UserInstallation=" + profile +
                               " --headless --convert-to "
                               "'csv:Text - txt - csv (StarCalc):44,34,UTF8,1,,0,false,true,false,false,false,1'"
                               " --outdir " + sh(out) + files);
    EXPECT_EQ(r.status, 0) << r.out;
    std::vector<std::vector<std::vector<std::string>>> sheets;
    for (const auto& b : books) {
      // The conversion is expected to leave one CSV per sheet, named after the book's stem and the
      // sheet.
      const std::string csv = out + "/" + std::filesystem::path(b).stem().string() + "-TEM Data.csv";
      std::ifstream in(csv);
      EXPECT_TRUE(in.good()) << "no " << csv << "\n" << r.out;
      std::vector<std::vector<std::string>> rows;
      std::string line;
      while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream s(line);
        std::string cell;
        while (std::getline(s, cell, ',')) cells.push_back(cell);
        rows.push_back(cells);
      }
      sheets.push_back(rows);
    }
    return sheets;
  }

  // unzip -p prints one member of the .xlsx archive to standard output, which is returned as text.
  static std::string zip_part(const std::string& xlsx, const std::string& part) {
    return run_command("unzip -p " + sh(xlsx) + " " + sh(part)).out;
  }
};

// The whole cell must parse as a number. The tolerance is relative, 1e-12 of want, so a want of 0
// must match exactly.
void expect_cell(const std::string& cell, double want, const std::string& where) {
  char* end = nullptr;
  const double got = std::strtod(cell.c_str(), &end);
  ASSERT_TRUE(!cell.empty() && *end == '\0') << where << ": '" << cell << "'";
  EXPECT_NEAR(got, want, std::fabs(want) * 1e-12) << where;
}

// The expected matrix is rebuilt from the database through the channel cache, independently of
// veldar-cli, and compared cell by cell with what LibreOffice reads back.
TEST_F(WorkbookFiles, DataSheetEqualsThePlotMatrixAndChartSheetsExist) {
  if (!have_soffice())
    GTEST_SKIP() << "soffice (Debian package libreoffice-calc-nogui, installed by scripts/setup) is not installed";
  const std::string xlsx = dir.file("station.xlsx");
  const auto r = run_cli("workbook " + sh(path) + " --line 10000N --station 9600 --channel Z_16Hz --kind logpct --out " + sh(xlsx));
  ASSERT_EQ(r.status, 0) << r.out;

  // The observed matrix of the station as the repeats panel builds it.
  const survey::ChannelSlots slots = survey::load_channel_definitions(db);
  const survey::ChannelDefinition* def = survey::find_channel(slots, "Z_16Hz");
  ASSERT_NE(def, nullptr);
  const review::ChannelCache cache = review::ChannelCache::load(db, "Z_16Hz", "Station");
  const auto& positions = cache.stations();
  // The station is found by exact float equality with 9600.
  const auto at = std::find(positions.begin(), positions.end(), 9600.0f);
  ASSERT_NE(at, positions.end());
  const auto range = cache.repeat_set(cache.line_index("10000N"), static_cast<int>(at - positions.begin()));
  std::vector<std::string> states;
  for (int i = 0; i < range.count; ++i)
    states.push_back(review::panel_state_from_mask(cache.reading(static_cast<std::size_t>(range.first + i)).mask_b));
  std::vector<float> times;
  for (const auto& w : survey::load_windows(db, "Z_16Hz")) times.push_back(w.centre);
  // Times are cut to the cache's window count, so x has one entry per window column of the
  // readings.
  times.resize(std::min<std::size_t>(times.size(), static_cast<std::size_t>(cache.window_count())));
  StationDecay sd;
  sd.window_times = times;
  sd.antenna_delay = def->antenna_delay;
  sd.repeats = cache.repeat_set_view(range, states);
  const PlotMatrix m = station_plot_matrix(sd, PlotKind::ObservedResponse, {});
  ASSERT_GE(m.accepted, 1);

  const auto rows = data_sheets({xlsx}).at(0);
  // One row per matrix column (Mean and repeats), plus the time row, plus the blank spacer and
  // three trailer lines.
  ASSERT_EQ(rows.size(), m.columns.size() + 1 + 4);
  EXPECT_EQ(rows[0][0], "time (ms)");
  EXPECT_EQ(rows[1][0], "Mean");
  EXPECT_EQ(rows[2][0].rfind("Repeat 1 (", 0), 0u) << rows[2][0];
  // Sheet column 0 holds the labels, so values start at column 1 and advance only for kept
  // windows.
  std::size_t j = 1;
  for (std::size_t w = 0; w < m.x.size(); ++w) {
    if (!is_present(m.columns[0].y[w])) continue;  // no mean: the window is left out
    ASSERT_LT(j, rows[0].size());
    expect_cell(rows[0][j], m.x[w], "time " + std::to_string(w));
    for (std::size_t c = 0; c < m.columns.size(); ++c) {
      const double v = m.columns[c].y[w];
      // A kept window where one repeat has no value is written as -1e32.
      expect_cell(rows[c + 1][j], is_present(v) ? v : -1e32, "row " + std::to_string(c + 2) + " window " + std::to_string(w));
    }
    ++j;
  }
  // n is the blank spacer row; the Line, Station and Channel lines follow it.
  const std::size_t n = m.columns.size() + 1;
  EXPECT_EQ(rows[n + 1][0], "Line : 10000N");
  EXPECT_EQ(rows[n + 2][0], "Station : 9600.00");
  EXPECT_EQ(rows[n + 3][0], "Channel : Z_16Hz");

  // Every chart sheet, each with its chart part; the chosen kind's sheet is the one shown.
  const std::string book = zip_part(xlsx, "xl/workbook.xml");
  for (const auto name : {"TEM Data", "Response Plot", "Decay Plot", "Relative Error Plot",
                          "Log Relative Error Plot", "Response Error Plot", "Log Response Error Plot",
                          "Absolute Data"})
    EXPECT_NE(book.find("name=\"" + std::string(name) + "\""), std::string::npos) << name;
  const std::string listing = run_command("unzip -l " + sh(xlsx)).out;
  for (int c = 1; c <= 6; ++c)
    EXPECT_NE(listing.find("xl/charts/chart" + std::to_string(c) + ".xml"), std::string::npos) << c;
  // Tabs count from zero in the sheet order above, so 4 is the sheet for --kind logpct.
  EXPECT_NE(book.find("activeTab=\"4\""), std::string::npos);  // "Log Relative Error Plot"
  EXPECT_NE(zip_part(xlsx, "xl/charts/chart1.xml").find("<c:logBase val=\"10\"/>"), std::string::npos);
}

// A multi-channel workbook holds one time/value pair per channel, then the trailer, and has no
// relative-error sheets. The padded book checks -1e32 in cells past a shorter pair's end.
TEST_F(WorkbookFiles, MultiPlotPairsAndMinus1e32InUnwrittenCells) {
  if (!have_soffice())
    GTEST_SKIP() << "soffice (Debian package libreoffice-calc-nogui, installed by scripts/setup) is not installed";
  const std::string xlsx = dir.file("multi.xlsx");
  const auto r = run_cli("workbook " + sh(path) + " --line 10000N --station 9600 --channel Z_16Hz "
                         "--multi-channel Z_4Hz --out " + sh(xlsx));
  ASSERT_EQ(r.status, 0) << r.out;
  // Two stations of 3 and 1 points: the shorter pair is padded with -1e32.
  PlotDescription p;
  PlotSeries a;
  a.x = {0.1, 0.2, 0.4};
  a.y = {9.0, 5.0, 2.0};
  a.label = "100.0";
  PlotSeries b;
  b.x = {0.1, 0.2};
  // The blank at 0.1 is compacted away, leaving the pair (0.2, 6), which is padded with -1e32 to
  // the width 3 of the longest pair.
  b.y = {kBlank, 6.0};
  b.label = "200.0";
  p.series = {a, b};
  const std::string padded = dir.file("padded.xlsx");
  std::string error;
  ASSERT_TRUE(write_workbook(multi_workbook(p, p, MultiWorkbook::Stations, PlotKind::ObservedResponse,
                                            {"L", 100, "Z"}, {}),
                             padded, error)) << error;

  const auto sheets = data_sheets({xlsx, padded});
  const auto& rows = sheets.at(0);
  ASSERT_EQ(rows.size(), 4u + 4u);  // two pairs and the trailer
  EXPECT_EQ(rows[0][0], "time (ms)");
  EXPECT_EQ(rows[1][0], "Z_16Hz");
  EXPECT_EQ(rows[2][0], "time (ms)");
  EXPECT_EQ(rows[3][0], "Z_4Hz");
  EXPECT_EQ(rows[6][0], "Station : 9600.00");
  EXPECT_EQ(rows[7][0], "Multi Channels : 2");
  EXPECT_EQ(zip_part(xlsx, "xl/workbook.xml").find("Relative Error Plot"), std::string::npos);

  const auto& pad = sheets.at(1);
  ASSERT_GE(pad.size(), 4u);
  const std::vector<std::vector<double>> want{{0.1, 0.2, 0.4}, {9, 5, 2}, {0.2, -1e32, -1e32}, {6, -1e32, -1e32}};
  for (std::size_t i = 0; i < 4; ++i) {
    // Each row has four cells: the label and three values.
    ASSERT_EQ(pad[i].size(), 4u) << i;
    for (std::size_t j = 0; j < 3; ++j) expect_cell(pad[i][j + 1], want[i][j], "padded " + std::to_string(i));
  }
  // Rows 4 to 7 are the spacer, the Line line, "Multi Station : 2" and this Channel line.
  EXPECT_EQ(pad[7][0], "Channel : Z");
}

// This test needs no soffice. Without --yes the question is answered no: exit status 1 and the
// file is untouched.
TEST_F(WorkbookFiles, ExistingFileReplacedOnlyAfterTheQuestion) {
  const std::string xlsx = dir.file("w.xlsx");
  { std::ofstream(xlsx) << "keep"; }
  const std::string args = "workbook " + sh(path) + " --line 10000N --station 9600 --channel Z_16Hz --out " + sh(xlsx);
  const auto no = run_cli(args);
  EXPECT_EQ(no.status, 1) << no.out;
  EXPECT_NE(no.out.find("The specified file already exists, overwrite?"), std::string::npos) << no.out;
  EXPECT_EQ(std::filesystem::file_size(xlsx), 4u);
  const auto yes = run_cli(args + " --yes");
  EXPECT_EQ(yes.status, 0) << yes.out;
  EXPECT_GT(std::filesystem::file_size(xlsx), 1000u);
  // A multi-station workbook with --kind pct is refused with status 1; the multi workbook checked
  // above carries no Relative Error Plot sheet.
  EXPECT_EQ(run_cli("workbook " + sh(path) + " --line 10000N --station 9600 --channel Z_16Hz "
                    "--multi-station 2 --kind pct --out " + sh(dir.file("m.xlsx"))).status, 1);
}

}  // namespace
}  // namespace veldar::display
