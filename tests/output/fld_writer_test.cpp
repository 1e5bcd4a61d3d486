#include "output/fld_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "database/recordset.hpp"
#include "output/example_survey.hpp"
#include "output/golden_file.hpp"
#include "output/station_values.hpp"
#include "support/run_cli.hpp"
#include "support/scripted_interaction.hpp"

namespace veldar::output {
namespace {

namespace fs = std::filesystem;
using testing::line_tokens;
using testing::text_lines;
using veldar::testing::ScriptedInteraction;

const std::regex kWindowForm(R"(-?\d\.\d{4}E[+-]\d+)");  // "0.0000E+0"

// The fields of the fixed part of the lines, as blank-separated tokens: an H line has 32 (31
// with a blank operator), a D line 29 before the window values.
constexpr std::size_t kHeaderTokens = 32;
constexpr std::size_t kDataTokens = 29;

// The FLD file as a reader sees it: the title, then for each station an H line and a D line.
struct FldFile {
  std::string title;
  std::vector<std::vector<std::string>> headers;
  std::vector<std::vector<std::string>> data;
};

FldFile read_fld(const std::string& text, int windows,
                 std::size_t header_tokens = kHeaderTokens) {
  FldFile f;
  const std::vector<std::string> lines = text_lines(text);
  EXPECT_FALSE(lines.empty());
  if (lines.empty()) return f;
  f.title = lines[0];
  EXPECT_EQ(lines.size() % 2, 1u);
  for (std::size_t i = 1; i + 1 < lines.size(); i += 2) {
    std::vector<std::string> h = line_tokens(lines[i]);
    std::vector<std::string> d = line_tokens(lines[i + 1]);
    EXPECT_EQ(h.size(), header_tokens) << lines[i];
    EXPECT_EQ(d.size(), kDataTokens + static_cast<std::size_t>(windows)) << lines[i + 1];
    if (h.empty() || d.empty()) continue;
    EXPECT_EQ(h[0], "H");
    EXPECT_EQ(d[0], "D");
    for (std::size_t k = kDataTokens; k < d.size(); ++k) {
      EXPECT_TRUE(std::regex_match(d[k], kWindowForm)) << d[k];
    }
    f.headers.push_back(std::move(h));
    f.data.push_back(std::move(d));
  }
  return f;
}

class FldWriter : public testing::ExampleSurvey {
 protected:
  void SetUp() override {
    ExampleSurvey::SetUp();
    fs::create_directories(out_dir);
  }

  // Writes `r` into `name` in the output folder, expecting no message.
  OutputResult write(const OutputRequest& r, const std::string& name = "line.fld") {
    ScriptedInteraction ui;
    ui.answer_file(out_dir + "/" + name);
    const OutputResult result = write_fld(db, ui, r);
    EXPECT_TRUE(result.written);
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
    return result;
  }

  int windows(const std::string& channel) {
    return load_output_channel(db, channel)->window_count();
  }
};

TEST_F(FldWriter, GoldenFileOfTheExampleLine) {
  ScriptedInteraction ui;
  ui.answer_file(out_dir + "/10000N_Z_16Hz.fld");
  const OutputResult r = write_fld(db, ui, request("Mean"));
  ASSERT_TRUE(r.written) << ::testing::PrintToString(ui.messages());
  ASSERT_EQ(ui.save_choices().size(), 1u);
  EXPECT_EQ(ui.save_choices()[0].title, "Enter Name Output FLD Data File");
  EXPECT_EQ(fs::path(ui.save_choices()[0].proposed_path), fs::path(out_dir) / "10000N_Z_16Hz.fld");
  EXPECT_EQ(r.count, 20);  // every station of the line, with repeats or not
  ASSERT_EQ(r.files.size(), 1u);
  testing::expect_golden_file(r.files[0], "fld");
}

// Every window of the channel in V/A whatever the range, units, multiplier and limits; the loop
// values of the output channel even when the readings' TxID names another antenna row.
TEST_F(FldWriter, WholeChannelInStoredUnitsWithTheChannelsOwnLoop) {
  db.execute("UPDATE [Antenna Data Table] SET SurveyAntArea = 55, SurveyAntTxSideX = 11, "
             "SurveyAntTxSideY = 12, SurveyAntTxTurns = 3 WHERE ID = 2");
  db.execute("UPDATE [Readings Data Table] SET TxID = 2");
  OutputRequest r = request("Median");
  r.settings.first_window = 3;
  r.settings.last_window = 5;
  r.settings.response_max = 1e-9;
  r.settings.max_sem = 1;
  r.multiplier = 10;
  const int n = windows("Z_16Hz");
  const FldFile f = read_fld(read_file(write(r).files.at(0)), n);
  EXPECT_EQ(f.title, "// SHRED v3.73: \"line.fld\"");
  ASSERT_EQ(f.headers.size(), 18u);  // 20 stations, two with every repeat skipped

  const OutputChannel channel = *load_output_channel(db, "Z_16Hz");
  const LineReadings line =
      LineReadings::load(db, "10000N", "Z_16Hz", "Station", channel.window_count());
  for (std::size_t s = 0; s < f.headers.size(); ++s) {
    const auto& h = f.headers[s];
    EXPECT_EQ(h[15], "10000");  // the line without its last character, then the last one
    EXPECT_EQ(h[16], "N");
    // area, loop sides, turns of Z_16Hz
    EXPECT_EQ(std::vector<std::string>(h.begin() + 19, h.begin() + 23),
              (std::vector<std::string>{"100", "400", "400", "1"}));
    const auto& d = f.data[s];
    const float station = std::stof(d[15]);
    const StationValues v = reduce_station(line.at(station), false, n);
    for (int w = 1; w <= n; ++w) {
      const double want = v.value(w, review::OutputValue::Median);
      EXPECT_NEAR(std::stod(d[kDataTokens + static_cast<std::size_t>(w) - 1]), want,
                  std::fabs(want) * 5e-5)
          << "station " << station << " window " << w;
    }
  }
}

// A merged channel has neither header nor readings block: its lines take the reading's own date
// and voltage, block 0 and a blank operator instead of failing.
TEST_F(FldWriter, MergedChannelWithoutBlocksUsesDefaults) {
  const auto merged = veldar::testing::run_cli(
      "merge " + veldar::testing::quoted(path) +
      " --name Merged_Z --early Z_16Hz --late Z_4Hz --reduce mean --switch-time-ms 5");
  ASSERT_EQ(merged.status, 0) << merged.out;
  OutputRequest r = request("Mean");
  r.channel = "Merged_Z";
  const int n = windows("Merged_Z");
  const std::string text = read_file(write(r, "merged.fld").files.at(0));
  const std::vector<std::string> lines = text_lines(text);
  ASSERT_GT(lines.size(), 2u);
  EXPECT_EQ(lines[1].substr(0, 8), "H 1 0000");
  EXPECT_NE(lines[1].find(" INL           GT10 "), std::string::npos) << lines[1];
  const FldFile f = read_fld(text, n, kHeaderTokens - 1);
  EXPECT_EQ(f.headers.size(), 20u);  // a merged reading at every station
  for (const auto& d : f.data) EXPECT_EQ(d[2], "0000");
}

// Fields wider than their columns stay apart from the next: the token count of every D line.
TEST_F(FldWriter, WideValuesKeepTheirColumnsApart) {
  db.execute("UPDATE [Readings Data Table] SET NumberCycles = 123456789, "
             "TransmitterCurrent = -12345.5, ReadingVoltage = 123.25 WHERE Station = 9550");
  const int n = windows("Z_16Hz");
  const FldFile f = read_fld(read_file(write(request("Maximum")).files.at(0)), n);
  ASSERT_FALSE(f.data.empty());
  EXPECT_EQ(f.data[0][9], "123456789");
  EXPECT_EQ(f.data[0][10], "-12345.5");
}

TEST_F(FldWriter, EmptyLineAndMissingDataAreRefusedBeforeAnyFile) {
  struct Case {
    const char* line;
    const char* channel;
    const char* message;
  };
  const Case cases[] = {
      {"", "Z_16Hz", "Please select which survey line to output"},
      {"   ", "Z_16Hz", "Please select which survey line to output"},
      {"10000N", "Y_1Hz", "There is no data of the specified type in the database"},
  };
  for (const Case& c : cases) {
    ScriptedInteraction ui;
    OutputRequest r = request("Mean");
    r.line = c.line;
    r.channel = c.channel;
    EXPECT_FALSE(write_fld(db, ui, r).written);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{c.message});
    EXPECT_TRUE(ui.save_choices().empty());
  }
  // A line name that would leave the folder is proposed as a safe name inside it.
  ScriptedInteraction ui;
  ui.answer_file(std::nullopt);
  OutputRequest r = request("Mean");
  db.execute("UPDATE [Readings Data Table] SET SurveyLine = '../a/bcdefgh'");
  r.line = "../a/bcdefgh";
  write_fld(db, ui, r);
  ASSERT_EQ(ui.save_choices().size(), 1u);
  EXPECT_EQ(fs::path(ui.save_choices()[0].proposed_path),
            fs::path(out_dir) / ".._a_bcd_Z_16Hz.fld");
  EXPECT_TRUE(fs::is_empty(out_dir));
}

}  // namespace
}  // namespace veldar::output
