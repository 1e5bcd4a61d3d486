/*
 * Tests write_ubc, which writes a folder for each station holding the inversion control file and
 * the model, weight and waveform files it names. Results are judged two ways: manifest and
 * expect_golden compare the whole written tree with a stored golden file, and check_station_folder
 * reads each station folder back token by token as the inversion's reader would, returning its
 * data-line count. The UbcWriter fixture edits readings or tables of the example survey before a
 * write, then each test calls write_ubc with a ScriptedInteraction and checks the folders, the
 * returned count and files, and the messages. Every refusal is checked to leave out_dir absent.
 */
#include "output/ubc_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "database/data_binary.hpp"
#include "database/recordset.hpp"
#include "output/example_survey.hpp"
#include "output/number_texts.hpp"
#include "support/scripted_interaction.hpp"

namespace veldar::output {
namespace {

namespace fs = std::filesystem;
using veldar::testing::ScriptedInteraction;

// Golden files of this writer live together under the test data folder.
const std::string kGoldenFolder = std::string(VELDAR_TEST_DATA) + "/output/ubc/";

// Splits on '\n'; a final newline adds no empty line, and any '\r' stays in its line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whitespace-separated tokens, so runs of padding spaces in fixed-width fields vanish.
std::vector<std::string> tokens_of(const std::string& line) {
  std::vector<std::string> tokens;
  std::istringstream in(line);
  for (std::string t; in >> t;) tokens.push_back(t);
  return tokens;
}

// Every file under `folder`, in path order, each as "== <relative path> ==" and its text, with
// today's date made comparable.
std::string manifest(const fs::path& folder) {
  // Paths are made relative to the folder so the manifest does not depend on where out_dir is.
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.is_regular_file()) files.push_back(fs::relative(e.path(), folder));
  }
  // Sorted because directory iteration order is unspecified and would otherwise reorder the
  // manifest.
  std::sort(files.begin(), files.end());
  std::string out;
  for (const fs::path& f : files) {
    std::ifstream in(folder / f, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    // Every occurrence of today's date is replaced, so a golden file made on another day still
    // matches.
    for (std::size_t p = 0; (p = text.find(today_text(), p)) != std::string::npos;) {
      text.replace(p, today_text().size(), "dd/mm/yyyy");
    }
    // generic_string writes '/' between folders on every platform, keeping one golden file for
    // all.
    out += "== " + f.generic_string() + " ==\n" + text;
  }
  return out;
}

// The written tree against its golden file; VELDAR_UPDATE_GOLDEN=1 writes the golden file
// instead (to be checked by hand before it is committed).
void expect_golden(const fs::path& folder, const std::string& golden) {
  // The manifest is compared even after an update, so an update run checks the file it just wrote.
  const std::string actual = manifest(folder);
  const std::string path = kGoldenFolder + golden;
  if (std::getenv("VELDAR_UPDATE_GOLDEN") != nullptr) {
    fs::create_directories(kGoldenFolder);
    std::ofstream(path, std::ios::binary) << actual;
  }
  std::ifstream in(path, std::ios::binary);
  // A missing golden file fails here instead of comparing against empty text.
  ASSERT_TRUE(in) << path;
  std::ostringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(actual, expected.str());
}

// What the inversion's reader expects of a station's folder, read as tokens from the format:
// invert.in with its item lines and data lines in their number forms and the files it names,
// which must be beside it, the models with their layers and the weights with "index weight"
// pairs. Returns the number of data lines.
int check_station_folder(const fs::path& folder, int layers) {
  // Called for many stations, so each failure names the folder it came from.
  SCOPED_TRACE(folder.string());
  const auto read = [&](const char* name) {
    std::ifstream in(folder / name, std::ios::binary);
    // A missing file is reported but gives no lines, so the size checks below fail instead of
    // crashing.
    EXPECT_TRUE(in) << name << " missing";
    std::ostringstream s;
    s << in.rdbuf();
    // The inversion's reader expects '\n' line ends only, so any '\r' fails.
    EXPECT_EQ(s.str().find('\r'), std::string::npos) << name;
    return lines_of(s.str());
  };
  const std::vector<std::string> control = read(kUbcControlFile);
  // Fewer than the eight header lines would make the indexing below go out of range.
  if (control.size() < 8) {
    ADD_FAILURE() << "invert.in has " << control.size() << " lines";
    return 0;
  }
  // title holds the program name and version, the date and a closing quote; fixed1 is a number
  // with one decimal; mantissa is the ".dddde±n" form; data_line is two ten-character fields with
  // "1" between, a seven-character uncertainty field and "0".
  const std::regex title(R"( VELDAR  V\d+\.\d\d \d\d/\d\d/\d{4}')");
  const std::regex fixed1(R"(-?\d+\.\d)");
  const std::regex mantissa(R"(-?\.\d{4}e[+-]\d+)");
  const std::regex data_line(R"([ -.\de+]{10} 1 [ -.\de+]{10}[ \d.]{7} 0)");
  EXPECT_TRUE(std::regex_match(control[0], title)) << control[0];
  EXPECT_FALSE(control[1].empty());
  // This line holds two numbers separated by a comma or spaces, so commas become spaces before
  // splitting.
  const std::vector<std::string> half_sides = [&] {
    std::string l = control[2];
    std::replace(l.begin(), l.end(), ',', ' ');
    return tokens_of(l);
  }();
  EXPECT_EQ(half_sides.size(), 2u) << control[2];
  for (const std::string& t : half_sides) EXPECT_TRUE(std::regex_match(t, fixed1)) << t;
  EXPECT_EQ(control[3], "-1");
  const std::vector<std::string> offsets = tokens_of(control[4]);
  EXPECT_EQ(offsets.size(), 2u) << control[4];
  for (const std::string& t : offsets) EXPECT_TRUE(std::regex_match(t, fixed1)) << t;
  EXPECT_EQ(control[5], "1");
  EXPECT_TRUE(std::regex_match(control[6], fixed1)) << control[6];
  // This line holds the count n of data lines; the file must then be 8 header lines, n data lines
  // and 14 trailer lines, so 31 data lines give 53 lines.
  const int n = std::stoi(control[7]);
  EXPECT_EQ(control.size(), static_cast<std::size_t>(8 + n + 14));
  // Returning here keeps the trailer indexing below in range.
  if (control.size() != static_cast<std::size_t>(8 + n + 14)) return 0;
  double last_time = 0.0;
  for (int i = 0; i < n; ++i) {
    const std::string& line = control[8 + static_cast<std::size_t>(i)];
    EXPECT_TRUE(std::regex_match(line, data_line)) << line;
    const std::vector<std::string> t = tokens_of(line);
    EXPECT_EQ(t.size(), 5u) << line;
    if (t.size() != 5u) continue;
    EXPECT_TRUE(std::regex_match(t[0], mantissa)) << t[0];
    EXPECT_EQ(t[1], "1");
    EXPECT_TRUE(std::regex_match(t[2], mantissa)) << t[2];
    // The uncertainty is a percentage with one decimal, held between 0.1 and 999.
    EXPECT_TRUE(std::regex_match(t[3], std::regex(R"(\d+\.\d)"))) << t[3];
    EXPECT_GE(std::stod(t[3]), 0.1) << line;
    EXPECT_LE(std::stod(t[3]), 999.0) << line;
    EXPECT_EQ(t[4], "0");
    // Window times must rise strictly from line to line.
    EXPECT_GT(std::stod(t[0]), last_time) << "window times rise: " << line;
    last_time = std::stod(t[0]);
  }
  // Trailer items are counted from the first line after the data lines.
  const auto trailer = [&](int item) { return control[static_cast<std::size_t>(8 + n + item)]; };
  EXPECT_EQ(trailer(0), "2");
  EXPECT_EQ(trailer(1), "0.01 1.e+6");
  // The layer count here must agree with the layers of both models.
  EXPECT_EQ(trailer(2), std::to_string(layers));
  EXPECT_EQ(trailer(5), "2");
  EXPECT_EQ(trailer(6), "2");
  EXPECT_EQ(trailer(7), "20");
  // The middle number repeats the data-line count n.
  EXPECT_EQ(trailer(8), "0.5 " + std::to_string(n) + " 0");
  EXPECT_EQ(trailer(9), "0.1 0.1");
  EXPECT_EQ(trailer(10), "10000");
  EXPECT_EQ(trailer(11), "0.1 0.05");
  // Every file the control file names is beside it.
  for (int item : {3, 4, 12, 13}) {
    EXPECT_TRUE(fs::is_regular_file(folder / trailer(item))) << trailer(item) << " not written";
  }
  // Each model has its layer count, then layers - 1 lines of "25 40", then "999 40": layers + 1
  // lines in all.
  for (const std::string& model : {trailer(3), trailer(4)}) {
    const std::vector<std::string> m = read(model.c_str());
    EXPECT_EQ(m.size(), static_cast<std::size_t>(layers + 1)) << model;
    if (m.size() != static_cast<std::size_t>(layers + 1)) continue;
    EXPECT_EQ(m[0], std::to_string(layers));
    for (int k = 1; k < layers; ++k)
      EXPECT_EQ(tokens_of(m[static_cast<std::size_t>(k)]), (std::vector<std::string>{"25", "40"}));
    EXPECT_EQ(m.back(), "999 40");
  }
  // The file of item 12 has one weight per layer and that of item 13 one fewer, each line "index
  // 1".
  const std::pair<std::string, int> weights[] = {{trailer(12), layers}, {trailer(13), layers - 1}};
  for (const auto& [file, count] : weights) {
    const std::vector<std::string> w = read(file.c_str());
    EXPECT_EQ(w.size(), static_cast<std::size_t>(count + 1)) << file;
    if (w.size() != static_cast<std::size_t>(count + 1)) continue;
    EXPECT_EQ(w[0], std::to_string(count)) << file;
    for (int k = 1; k <= count; ++k) {
      EXPECT_EQ(tokens_of(w[static_cast<std::size_t>(k)]),
                (std::vector<std::string>{std::to_string(k), "1"}))
          << file << ": " << w[static_cast<std::size_t>(k)];
    }
  }
  // Returned so callers can add the data lines of all stations and compare them with result.count.
  return n;
}

// Sorted names of one folder level only, not recursive.
std::vector<std::string> folder_files(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Adds to the example survey a way to change stored window values and shortcuts for one station's
// request and control file.
class UbcWriter : public testing::ExampleSurvey {
 protected:
  // Window w (1-based) of every reading of the channel at `station` set to `value` (V/A).
  void set_window(float station, int w, float value, const std::string& channel = "Z_16Hz") {
    // Rows are read in full before any update, and the recordset is closed by its scope before the
    // updates run.
    std::vector<std::pair<std::int64_t, db::WindowData>> rows;
    {
      db::Recordset rs = db.open_recordset(
          "SELECT ID, DataBinary FROM [Readings Data Table] WHERE ReadingDataType = ? AND "
          "Station = ?",
          db::RecordsetKind::Snapshot, {db::Value(channel), db::Value(station)});
      for (; !rs.eof(); rs.move_next()) {
        const db::Bytes blob = rs.field("DataBinary").as_bytes();
        // The window count is worked out from the blob's size before decoding.
        rows.emplace_back(rs.field("ID").as_int(),
                          db::decode_data_binary(blob, db::data_binary_windows(blob.size())));
      }
    }
    ASSERT_FALSE(rows.empty());
    for (auto& [id, data] : rows) {
      // Every reading of the channel at the station is changed, so each repeat carries the new
      // value and the reduced value equals it.
      data.values[static_cast<std::size_t>(w - 1)] = value;
      db.execute("UPDATE [Readings Data Table] SET DataBinary = ? WHERE ID = ?",
                 {db::Value(db::encode_data_binary(data)), db::Value(static_cast<long long>(id))});
    }
  }

  OutputRequest one_station(const std::string& station = "10000") const {
    // Station 10000 alone, reduced by the mean.
    OutputRequest r = request("Mean");
    r.station = station;
    return r;
  }

  std::vector<std::string> control_lines(const std::string& station = "10000") const {
    return lines_of(read_file((fs::path(out_dir) / station / kUbcControlFile).string()));
  }
};

// Station 10000 gives 31 data lines and six files, with no message shown, and reads back with five
// layers.
TEST_F(UbcWriter, OneStationMatchesItsGoldenFiles) {
  ScriptedInteraction ui;
  const OutputResult result = write_ubc(db, ui, one_station());
  ASSERT_TRUE(result.written) << ::testing::PrintToString(ui.messages());
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_EQ(result.count, 31);
  EXPECT_EQ(result.files.size(), 6u);
  expect_golden(out_dir, "station_10000.txt");
  EXPECT_EQ(check_station_folder(fs::path(out_dir) / "10000", 5), 31);
}

TEST_F(UbcWriter, AllStationsGoIntoTheLineFolderAndReadBack) {
  ScriptedInteraction ui;
  // Every station of the line, reduced by the median, with a 5 percent uncertainty.
  OutputRequest r = request("Median");
  r.settings.uncertainty = UncertaintyChoice::Percentage;
  r.settings.percentage = 5;
  r.settings.percentage_offset = 1e-9;
  const OutputResult result = write_ubc(db, ui, r);
  ASSERT_TRUE(result.written) << ::testing::PrintToString(ui.messages());
  expect_golden(out_dir, "all_10000N.txt");

  const fs::path line = fs::path(out_dir) / "10000N";
  // All station folders go into one folder named after the line.
  ASSERT_EQ(folder_files(out_dir), std::vector<std::string>{"10000N"});
  int lines = 0;
  std::vector<std::string> waveform_only;
  // Each station folder is either a lone waveform file or the full six files, which are then read
  // back.
  for (const std::string& station : folder_files(line)) {
    const std::vector<std::string> files = folder_files(line / station);
    if (files == std::vector<std::string>{kUbcWaveformFile}) {
      waveform_only.push_back(station);
    } else {
      ASSERT_EQ(files.size(), 6u) << station;
      lines += check_station_folder(line / station, 5);
    }
  }
  // 20 station folders in all, including the two waveform-only ones.
  EXPECT_EQ(folder_files(line).size(), 20u);
  // The stations whose repeats were all rejected have their waveform and nothing else.
  EXPECT_EQ(waveform_only, (std::vector<std::string>{"10150", "9850"}));
  // The data lines read back from all folders add up to the count write_ubc returned.
  EXPECT_EQ(lines, result.count);
  EXPECT_GT(result.count, 0);
}

TEST_F(UbcWriter, MergedChannelUsesItsStoredDeviations) {
  // The merge command makes the Merged_Z channel, taking the 16 Hz channel early and the 4 Hz one
  // late with the switch at window 20.
  ASSERT_EQ(veldar::testing::run_cli("merge " + veldar::testing::quoted(path) +
                                     " --name Merged_Z --early Z_16Hz --late Z_4Hz --reduce mean "
                                     "--switch-window 20")
                .status,
            0);
  // Reopened so the merged readings the command stored are read.
  db = db::Database::open(path);
  ScriptedInteraction ui;
  OutputRequest r = one_station();
  r.channel = "Merged_Z";
  const OutputResult result = write_ubc(db, ui, r);
  ASSERT_TRUE(result.written) << ::testing::PrintToString(ui.messages());
  EXPECT_EQ(check_station_folder(fs::path(out_dir) / "10000", 5), result.count);
  // The uncertainty is the merged reading's stored deviation relative to its value.
  db::Recordset rs = db.open_recordset(
      "SELECT DataBinary FROM [Readings Data Table] WHERE ReadingDataType = 'Merged_Z' AND "
      "Station = 10000",
      db::RecordsetKind::Snapshot);
  ASSERT_FALSE(rs.eof());
  const db::Bytes blob = rs.field("DataBinary").as_bytes();
  const db::WindowData merged = db::decode_data_binary(blob, db::data_binary_windows(blob.size()));
  const std::vector<std::string> lines = control_lines();
  for (std::size_t w = 0; w < 3; ++w) {
    // The expected text is 100 times the magnitude of deviation over value, held between 0.1 and
    // 999, for each of the first three windows.
    const double percent =
        std::clamp(100.0 * std::fabs(merged.second[w] / merged.values[w]), 0.1, 999.0);
    EXPECT_EQ(tokens_of(lines[8 + w])[3], number_text(percent, "0.0")) << lines[8 + w];
  }
  // A station whose repeats were all rejected has a blank merged reading: its waveform only.
  EXPECT_EQ(folder_files(fs::path(out_dir)), std::vector<std::string>{"10000"});
  r.station = "9850";
  ASSERT_TRUE(write_ubc(db, ui, r).written);
  EXPECT_EQ(folder_files(fs::path(out_dir) / "9850"), std::vector<std::string>{kUbcWaveformFile});
}

// Setting window 7 to 1e-7 V/A gives 0.1 uV/A, below the minimum of 1.0 uV/A, so the walk from
// window 1 stops at window 6 even though later windows pass.
TEST_F(UbcWriter, TheWalkEndsAtTheFirstWindowOutsideTheLimits) {
  // Windows 8 to 20 are within the limits, window 7 is not: nothing after window 6 is written.
  set_window(10000, 7, 1e-7f);
  ScriptedInteraction ui;
  OutputRequest r = one_station();
  r.settings.first_window = 1;
  r.settings.last_window = 20;
  r.settings.response_min = 1.0;  // uV/A, as the box says: window 7 holds 0.1 uV/A
  const OutputResult result = write_ubc(db, ui, r);
  ASSERT_TRUE(result.written) << ::testing::PrintToString(ui.messages());
  EXPECT_EQ(result.count, 6);
  EXPECT_EQ(check_station_folder(fs::path(out_dir) / "10000", 5), 6);
  // A blank window ends it in the same way.
  set_window(10000, 7, -1e32f);
  r.settings.response_min = kBlank;
  EXPECT_EQ(write_ubc(db, ui, r).count, 6);
}

TEST_F(UbcWriter, UncertaintyUsesTheMagnitudeWithinItsLimits) {
  // Window 3 negative and window 4 zero, to check that the uncertainty uses magnitudes and its
  // limits.
  set_window(10000, 3, -7e-4f);  // a negative datum
  set_window(10000, 4, 0.0f);    // a datum of zero
  struct Case {
    double percentage;
    const char* usual;  // the uncertainty text of an ordinary window
  };
  // 5 percent is written as it is; 0.01 rises to the lower limit 0.1 and 5000 falls to the upper
  // limit 999.
  for (const Case c : {Case{5, "5.0"}, Case{0.01, "0.1"}, Case{5000, "999.0"}}) {
    SCOPED_TRACE(c.percentage);
    ScriptedInteraction ui;
    OutputRequest r = one_station();
    r.settings.uncertainty = UncertaintyChoice::Percentage;
    r.settings.percentage = c.percentage;
    ASSERT_TRUE(write_ubc(db, ui, r).written) << ::testing::PrintToString(ui.messages());
    const std::vector<std::string> lines = control_lines();
    EXPECT_EQ(tokens_of(lines[8])[3], c.usual);
    EXPECT_EQ(tokens_of(lines[10])[2], "-.7000e+3");
    // The negative datum gets the same percentage as an ordinary window, not a limit.
    EXPECT_EQ(tokens_of(lines[10])[3], c.usual);  // not the highest weight
    EXPECT_EQ(tokens_of(lines[11])[2], ".0000e+0");
    EXPECT_EQ(tokens_of(lines[11])[3], "999.0");  // not inf
    // The uncertainty field starts at character 23: ten characters of time, " 1 " and ten of
    // value, then "  999.0" and " 0".
    EXPECT_EQ(lines[11].substr(23), "  999.0 0");
  }
}

TEST_F(UbcWriter, SmoothnessSetsTheLayersOfModelsAndWeights) {
  ScriptedInteraction ui;
  OutputRequest r = one_station();
  ASSERT_TRUE(write_ubc(db, ui, r).written);
  const fs::path folder = fs::path(out_dir) / "10000";
  // The default smoothness gives five layers: four lines "25  40" and a last "999 40".
  EXPECT_EQ(read_file((folder / kUbcStartModelFile).string()),
            "5\n25  40\n25  40\n25  40\n25  40\n999 40\n");
  EXPECT_EQ(read_file((folder / kUbcReferenceModelFile).string()),
            "5\n25  40\n25  40\n25  40\n25  40\n999 40\n");
  EXPECT_EQ(read_file((folder / kUbcSmallnessFile).string()), "5\n1 1\n2 1\n3 1\n4 1\n5 1\n");
  // Flatness weights are one fewer than the layers.
  EXPECT_EQ(read_file((folder / kUbcFlatnessFile).string()), "4\n1 1\n2 1\n3 1\n4 1\n");
  EXPECT_EQ(control_lines().back(), "flatest.wts");

  // Smoothness sets the layer count rounded to the nearest whole number, halves up: 5.5 gives 6,
  // 6.4 gives 6.
  const std::pair<double, int> cases[] = {{1, 1}, {10, 10}, {5.5, 6}, {6.4, 6}};
  for (const auto& [smoothness, layers] : cases) {
    SCOPED_TRACE(smoothness);
    r.settings.smoothness = smoothness;
    ASSERT_TRUE(write_ubc(db, ui, r).written);
    // Only the read-back checks matter here; the returned count is ignored.
    check_station_folder(folder, layers);
  }
}

TEST_F(UbcWriter, TheFrequencyFallsBackToTheChannelThenTheSurvey) {
  // With the readings' frequency zero, the channel's and then the survey's frequency are used.
  db.execute("UPDATE [Readings Data Table] SET ReadingFrequency = 0 WHERE Station = 10000");
  const auto waveform = [&] {
    ScriptedInteraction ui;
    // Removed before each write so an earlier waveform file cannot be read instead.
    fs::remove_all(out_dir);
    const OutputResult result = write_ubc(db, ui, one_station());
    EXPECT_TRUE(result.written) << ::testing::PrintToString(ui.messages());
    EXPECT_TRUE(ui.messages().empty());
    const fs::path file = fs::path(out_dir) / "10000" / kUbcWaveformFile;
    return std::make_pair(fs::exists(file) ? read_file(file.string()) : std::string(), ui.log());
  };
  db.execute("UPDATE [Antenna Data Table] SET SurveyAntTxFreq = 20 WHERE SurveyAntName = 'Z_16Hz'");
  // 20 Hz from the channel gives a quarter period of 1000 / 20 / 4 = 12.5 ms, where the waveform
  // ends.
  EXPECT_EQ(waveform().first, "1\n4 12.5\n0 0\n0.1 1\n12.4 1\n12.5 0\n");
  db.execute("UPDATE [Antenna Data Table] SET SurveyAntTxFreq = 0");
  db.execute("UPDATE [Receiver Data Table] SET SurveyFrequency = 25");
  // With the channel's frequency zero, the survey's 25 Hz gives 10.0 ms.
  EXPECT_EQ(waveform().first, "1\n4 10.0\n0 0\n0.1 1\n9.9 1\n10.0 0\n");
  db.execute("UPDATE [Receiver Data Table] SET SurveyFrequency = 0");
  // With no frequency anywhere, the station is skipped: no files, no message, one log line naming
  // it.
  const auto [text, log] = waveform();
  EXPECT_EQ(text, "");
  EXPECT_TRUE(folder_files(fs::path(out_dir) / "10000").empty());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("Station 10000"), std::string::npos) << log[0];
  EXPECT_NE(log[0].find("skipped"), std::string::npos) << log[0];
}

TEST_F(UbcWriter, RampsLongerThanTheQuarterPeriodAreRefusedBeforeAnythingIsWritten) {
  // 16 Hz: a quarter period of 15.625 ms.
  db.execute("UPDATE [Transmitter Data Table] SET SurveyTxTurnOff = 15.6, SurveyTxTurnOn = 0.1");
  ScriptedInteraction ui;
  OutputResult result = write_ubc(db, ui, request("Mean"));
  EXPECT_FALSE(result.written);
  EXPECT_EQ(ui.messages(),
            std::vector<std::string>{"The transmitter turn-on and turn-off times (0.100 ms and "
                                     "15.600 ms) do not fit in the quarter period of 15.625 ms at "
                                     "station 9550: no UBC data written"});
  // The check runs for all stations before any folder is made.
  EXPECT_FALSE(fs::exists(out_dir));
  // 15.5 plus 0.1 is 15.6 ms, which fits within 15.625 ms.
  db.execute("UPDATE [Transmitter Data Table] SET SurveyTxTurnOff = 15.5");
  result = write_ubc(db, ui, request("Mean"));
  EXPECT_TRUE(result.written);
}

TEST_F(UbcWriter, ExistingFoldersAreReusedAndABlockedFolderIsAWriteError) {
  ScriptedInteraction ui;
  ASSERT_TRUE(write_ubc(db, ui, one_station()).written);
  const std::string first = manifest(out_dir);
  // Writing again over existing folders gives the same tree and no message.
  const OutputResult again = write_ubc(db, ui, one_station());
  EXPECT_TRUE(again.written);
  EXPECT_EQ(manifest(out_dir), first);
  EXPECT_TRUE(ui.messages().empty());

  // A file where the station's folder must go.
  fs::remove_all(out_dir);
  fs::create_directories(out_dir);
  // A regular file named 10000 takes the place of the station's folder, so the write fails with
  // its error message.
  std::ofstream(fs::path(out_dir) / "10000") << "x";
  const OutputResult blocked = write_ubc(db, ui, one_station());
  EXPECT_FALSE(blocked.written);
  EXPECT_EQ(ui.messages(),
            std::vector<std::string>{"An error occured while writing ubc data to the output file"});
}

TEST_F(UbcWriter, NamesThatCollideWhenCutAreRefusedBeforeAnythingIsWritten) {
  // Both stations cut to eight characters give "1234567.", so their folders would be one.
  db.execute(
      "INSERT INTO [Station Data Table] (ID, SurveyLine, Station, NumberRepeats) VALUES "
      "(901, '10000N', 1234567.5, 0), (902, '10000N', 1234567.75, 0)");
  ScriptedInteraction ui;
  const OutputResult result = write_ubc(db, ui, request("Mean"));
  EXPECT_FALSE(result.written);
  ASSERT_EQ(ui.messages().size(), 1u);
  // The message must start with both stations' texts; rfind at 0 checks a prefix.
  EXPECT_EQ(ui.messages()[0].rfind("Stations 1234567.5 and 1234567.", 0), 0u) << ui.messages()[0];
  EXPECT_NE(ui.messages()[0].find("would share the output folder 1234567."), std::string::npos);
  EXPECT_FALSE(fs::exists(out_dir));
}

TEST_F(UbcWriter, FolderNamesAreMadeSafe) {
  // The line name holds slashes and dots in both tables so the request finds its stations.
  db.execute("UPDATE [Readings Data Table] SET SurveyLine = '../../x/y'");
  db.execute("UPDATE [Station Data Table] SET SurveyLine = '../../x/y'");
  ScriptedInteraction ui;
  OutputRequest r = request("Mean");
  r.line = "../../x/y";
  const OutputResult result = write_ubc(db, ui, r);
  ASSERT_TRUE(result.written) << ::testing::PrintToString(ui.messages());
  // The line name becomes one folder: "../../x/y" gives ".._.._x_y" and is cut to eight
  // characters, ".._.._x_".
  EXPECT_EQ(folder_files(out_dir), std::vector<std::string>{".._.._x_"});
  EXPECT_TRUE(fs::is_regular_file(fs::path(out_dir) / ".._.._x_" / "10000" / kUbcControlFile));
  // Every file write_ubc reports lies under out_dir.
  for (const std::string& f : result.files) EXPECT_EQ(f.rfind(out_dir + "/", 0), 0u) << f;
}

// Each case breaks one setting and must give just its own message with nothing written.
TEST_F(UbcWriter, ChecksRefuseInOrderBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    void (*set)(OutputSettings&);
    const char* message;
  };
  const Case cases[] = {
      {"limits out of order",
       [](OutputSettings& s) {
         s.response_min = 2;
         s.response_max = 1;
       },
       "Minimum response must be less than maximum"},
      {"windows out of order",
       [](OutputSettings& s) {
         s.first_window = 5;
         s.last_window = 5;
       },
       "Minimum channel must be less than maximum"},
      {"minimum not positive", [](OutputSettings& s) { s.response_min = -1; },
       "Minimum response must be positive"},
      {"maximum not positive", [](OutputSettings& s) { s.response_max = 0; },
       "Maximum response must be positive"},
      {"no percentage",
       [](OutputSettings& s) {
         s.uncertainty = UncertaintyChoice::Percentage;
         s.percentage = 0;
         s.percentage_offset = 0;
       },
       "Percentage error and percentage offset cannot both be zero"},
      {"negative deviation", [](OutputSettings& s) { s.min_stddev = -1; },
       "Minimum standard deviation must be positive"},
      {"smoothness out of bounds", [](OutputSettings& s) { s.smoothness = 0.4; },
       "Smoothness must be between 1 and 10"},
      {"two windows",
       [](OutputSettings& s) {
         s.first_window = 3;
         s.last_window = 4;
       },
       "Not enough windows selected for meaningful output, please change start and end windows"},
      {"uncertainty before window count",
       [](OutputSettings& s) {
         s.first_window = 3;
         s.last_window = 4;
         s.min_stddev = -1;
       },
       "Minimum standard deviation must be positive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedInteraction ui;
    OutputRequest r = request("Mean");
    c.set(r.settings);
    const OutputResult result = write_ubc(db, ui, r);
    EXPECT_FALSE(result.written);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{c.message});
    EXPECT_FALSE(fs::exists(out_dir));
  }
  // A channel with no readings left is refused with its own message before anything is written.
  db.execute("DELETE FROM [Readings Data Table] WHERE ReadingDataType = 'Z_4Hz'");
  ScriptedInteraction ui;
  OutputRequest r = request("Mean");
  r.channel = "Z_4Hz";
  EXPECT_FALSE(write_ubc(db, ui, r).written);
  EXPECT_EQ(ui.messages(),
            std::vector<std::string>{"There is no data of the specified type in the database"});
  EXPECT_FALSE(fs::exists(out_dir));
}

}  // namespace
}  // namespace veldar::output
