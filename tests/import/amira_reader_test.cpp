// The AMIRA reader's scan pass: keywords, columns, window times, units and its fatal messages.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "common/null_values.hpp"
#include "import/amira_reader.hpp"
#include "import/detect.hpp"
#include "import_fixture.hpp"
#include "support/temp_dir.hpp"

namespace veldar::import {
namespace {

using veldar::testing::ScanHost;
using veldar::testing::ScriptedInteraction;

// The same fixture folder as the import test, with its trailing slash.
const std::string kData = std::string(VELDAR_TEST_DATA) + "/amira/";

// The default path matters only when the reader looks for a channel file beside the data file. The
// channel-file tests therefore pass a path inside a temporary folder.
ReaderOutcome scan(ScanHost& host, const std::string& text, const std::string& path = "x.tem") {
  std::istringstream in(text);
  return import_amira_file(in, host, path);
}

// A file with window times in a TIMES line: title, `header`, `columns`, then `rows`.
std::string file(const std::string& header, const std::string& columns,
                 const std::vector<std::string>& rows,
                 const std::string& times = "\\ TIMES= 0.1 0.2 0.4") {
  std::string text = "Test file\r\n" + header + "\r\n" + columns + "\r\n" + times + "\r\n";
  for (const std::string& r : rows) text += r + "\r\n";
  return text;
}

TEST(AmiraReader, KeywordsTakeAnEqualsSignAColonOrABlank) {
  // Every form must yield line "10" and one input channel Z, including an instrument value
  // containing a blank ahead of LINE and a comma before the channel keyword.
  for (const char* header : {"LINE=10 C=Z", "LINE:10 C:Z", "LINE 10 C Z", "line = 10, c = Z",
                             "LINE=10 C Z", "INSTRUMENT=Zonge GDP-32 LINE=10 C=Z",
                             "INST PEM LINE 10 C Z"}) {
    SCOPED_TRACE(header);
    ScriptedInteraction ui;
    ScanHost host(ui);
    const ReaderOutcome out = scan(host, file(header, "STN CH1 CH2 CH3", {"5 1 2 3"}));
    ASSERT_FALSE(out.fatal) << out.fatal_text;
    EXPECT_EQ(host.state_.block.survey_line, "10");
    ASSERT_EQ(host.state_.inputs.size(), 1u);
    EXPECT_EQ(host.state_.inputs[0].name, "Z");
  }
}

TEST(AmiraReader, AValueWithBlanksOrColonsStaysWhole) {
  ScriptedInteraction ui;
  ScanHost host(ui);
  const ReaderOutcome out =
      scan(host, file("INSTRUMENT=Zonge GDP-32 TIME=10:22:05 TURNS= 2 C=Z LINE=7", "STN CH1",
                      {"5 1"}));
  ASSERT_FALSE(out.fatal) << out.fatal_text;
  // No message means no keyword was judged invalid.
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_TRUE(host.logged("Block : 0 Instrument type is Zonge GDP-32"));
  EXPECT_EQ(host.state_.block.tx_turns, 2);
  EXPECT_EQ(host.state_.block.survey_line, "7");
}

TEST(AmiraReader, StationsAndTheirCompassLetters) {
  const struct {
    const char* station;
    float value;
  } cases[] = {{"250W", -250}, {"250E", 250}, {"100N", 100}, {"75.5S", -75.5f}, {"-20", -20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.station);
    ScriptedInteraction ui;
    ScanHost host(ui);
    // A station column whose row is the file's last line, without a line end.
    std::string text = file("C=Z", "STN CH1 CH2 CH3", {});
    // No "\r\n" is added, so the reader must still take a last line that has no line end.
    text += std::string(c.station) + " 1 2 3";
    const ReaderOutcome out = scan(host, text);
    ASSERT_FALSE(out.fatal) << out.fatal_text;
    EXPECT_EQ(host.state_.counters.data_count, 1);
    ASSERT_EQ(host.state_.data.channels.size(), 1u);
    EXPECT_FLOAT_EQ(host.state_.data.channels[0].station, c.value);
    // The receiver ID is the station rounded half away from zero, so -75.5 becomes -76.
    EXPECT_FLOAT_EQ(host.state_.data.channels[0].rx_id, std::round(c.value));
    EXPECT_FLOAT_EQ(host.state_.block.rx_location, c.value);
  }
}

TEST(AmiraReader, UnitsMakeTheValuesVoltsPerAmpere) {
  const struct {
    const char* header;
    double factor;
  } cases[] = {
      {"", 1e-6},          {"UNITS=(uV/A)", 1e-6}, {"UNITS=mV/A", 1e-3},
      {"UNITS=(V/A)", 1.0}, {"UNITS=(nV/Am^2) RXAREA=100", 1e-7},
      {"UNITS=nV/Am\xC2\xB2 RXAREA=50", 5e-8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    ScriptedInteraction ui;
    ScanHost host(ui);
    const ReaderOutcome out =
        scan(host, file(std::string(c.header) + " C=Z", "STN CH1 CH2 CH3", {"5 1200 * -999999.0"}));
    ASSERT_FALSE(out.fatal) << out.fatal_text;
    ASSERT_EQ(host.state_.data.channels.size(), 1u);
    const std::vector<float>& v = host.state_.data.channels[0].values;
    ASSERT_EQ(v.size(), 3u);
    // The expected value is computed in double and then narrowed, as the stored float is.
    EXPECT_FLOAT_EQ(v[0], static_cast<float>(1200 * c.factor));
    EXPECT_FLOAT_EQ(v[1], kBlank);
    EXPECT_FLOAT_EQ(v[2], kBlank);
  }
  // Values per square metre cannot be made V/A without the receiver's area.
  ScriptedInteraction ui;
  ScanHost host(ui);
  // Without RXAREA a data error is recorded instead of a fatal one, and no input channel results.
  scan(host, file("UNITS=(nV/Am^2) C=Z", "STN CH1", {"5 1200"}));
  EXPECT_EQ(host.state_.data_errors,
            std::vector<std::string>{"Values in nV/Am^2 need the receiver area (RXAREA)"});
  EXPECT_TRUE(host.state_.inputs.empty());
}

TEST(AmiraReader, ARowWithFewerValuesLeavesTheLastWindowsAbsent) {
  ScriptedInteraction ui;
  ScanHost host(ui);
  const ReaderOutcome out = scan(host, file("C=Z", "STN CH1 CH2 CH3", {"5 1200"}));
  ASSERT_FALSE(out.fatal) << out.fatal_text;
  const std::vector<float>& v = host.state_.data.channels.at(0).values;
  ASSERT_EQ(v.size(), 3u);
  // 1200 in the default uV/A gives 0.0012. The two windows the row omits are stored as kBlank, so
  // the vector keeps all three.
  EXPECT_FLOAT_EQ(v[0], 0.0012f);
  EXPECT_FLOAT_EQ(v[1], kBlank);
  EXPECT_FLOAT_EQ(v[2], kBlank);
}

TEST(AmiraReader, FrequencyFromItsText) {
  const struct {
    std::string header;
    float frequency;
  } cases[] = {
      {"F=G30HZ", 30},       {"F=25", 25},       {"F=z16", 16},      {"F=2.5hz", 2.5f},
      {"F=U", 0},            {"F=abc", 0},       {"", 0},            {"FREQ=16 F=U", 16},
      {"F=30 FREQ=16", 30},
      // A SIROTEM's frequency comes from its window set (C, E, S) and the number of windows.
      {"INST=SIROTEM F=C", 25},  // set 1, 3 windows
      {"INST=SIROTEM F=S", 25},  // set 3, 3 windows
      {"INST=SIROTEM F=X", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    ScriptedInteraction ui;
    ScanHost host(ui);
    const ReaderOutcome out = scan(host, file(c.header + " C=Z", "STN CH1 CH2 CH3", {"5 1 2 3"}));
    ASSERT_FALSE(out.fatal) << out.fatal_text;
    ASSERT_EQ(host.state_.inputs.size(), 1u);
    EXPECT_FLOAT_EQ(host.state_.inputs[0].frequency, c.frequency);
  }
}

TEST(AmiraReader, SirotemWindowSetsGiveTheWindowTimes) {
  ScriptedInteraction ui;
  ScanHost host(ui);
  // There is no TIMES line and no channel file, so the window times come from the set letter and
  // the four window columns alone.
  std::string text = "SIROTEM data\r\nINST=SIROTEM F=S C=Z\r\nSTN CH1 CH2 CH3 CH4\r\n5 1 2 3 4\r\n";
  const ReaderOutcome out = scan(host, text);
  ASSERT_FALSE(out.fatal) << out.fatal_text;
  const survey::TimeWindows& w = host.state_.window_memory;
  ASSERT_EQ(w.size(), 4u);
  EXPECT_FLOAT_EQ(w[0].centre, 0.487f);
  EXPECT_FLOAT_EQ(w[3].centre, 1.687f);
}

TEST(AmiraReader, AKeywordErrorIsShownOncePerPassAndItsRowsAreNotTaken) {
  ScriptedInteraction ui;
  ScanHost host(ui);
  const ReaderOutcome out = scan(host, file("C=Z", "STN CURR CH1 CH2 CH3",
                                            {"5 bad 1 2 3", "6 worse 1 2 3", "7 8.5 1 2 3",
                                             "x 8.5 1 2 3"}));
  ASSERT_FALSE(out.fatal) << out.fatal_text;
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"Current is not correctly defined bad on line : 5",
                                                      "STN number is not correctly defined x on "
                                                      "line : 8"}));
  EXPECT_EQ(host.state_.counters.data_count, 1);
  EXPECT_EQ(host.state_.counters.readings_skipped, 3);
}

TEST(AmiraReader, WindowColumnsBeyondAReadingAreRefused) {
  const struct {
    const char* columns;
    const char* message;
  } cases[] = {
      {"STN CUR", "Channel column definitions are invalid "},
      {"STN CH0 CH1", "Channel column definitions are invalid CH0"},
      {"STN CH1 CH65", "Channel column definitions are invalid CH65"},
      {"STN CH1 CHX", "Channel column definitions are invalid CHX"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns);
    ScriptedInteraction ui;
    ScanHost host(ui);
    const ReaderOutcome out = scan(host, file("C=Z", c.columns, {"5 1 2"}));
    EXPECT_TRUE(out.fatal);
    EXPECT_EQ(out.fatal_text, c.message);
  }
}

TEST(AmiraReader, ContinuationsDoNotJoinAWholeFile) {
  ScriptedInteraction ui;
  ScanHost host(ui);
  std::string text = "Title\r\nC=Z &\r\n";
  const std::string pair = "LINE=10 " + std::string(1000, ' ') + "&\r\n";
  for (int i = 0; i < 1100; ++i) text += pair;
  text += "LINE=10\r\nSTN CH1\r\n";
  const ReaderOutcome out = scan(host, text);
  EXPECT_TRUE(out.fatal);
  EXPECT_EQ(out.fatal_text, "The line continued by \"&\" is too long on line : 2");
}

TEST(AmiraReader, TimesBelongToTheWindowColumnsFromTheFirstOn) {
  ScriptedInteraction ui;
  ScanHost host(ui);
  // Windows 3 to 5 of a series, with their three times.
  const ReaderOutcome out = scan(host, file("C=Z UNITS=V/A", "STN CH3 CH4 CH5", {"5 3 4 5"}));
  ASSERT_FALSE(out.fatal) << out.fatal_text;
  EXPECT_TRUE(host.logged("Block : 0 Number of windows is 3"));
  ASSERT_EQ(host.state_.window_memory.size(), 3u);
  EXPECT_FLOAT_EQ(host.state_.window_memory[0].centre, 0.1f);
}

// The channel file this program writes, named without a folder, beside the data file.
TEST(AmiraReader, AChannelFileBesideTheDataFile) {
  ScriptedInteraction ui;
  ScanHost host(ui);
  std::ifstream in(kData + "line_100.tem", std::ios::binary);
  // The fixture's real path is passed so the reader finds line_100.chn beside it.
  const ReaderOutcome out = import_amira_file(in, host, kData + "line_100.tem");
  ASSERT_FALSE(out.fatal) << out.fatal_text;
  const survey::TimeWindows& w = host.state_.window_memory;
  ASSERT_EQ(w.size(), 5u);
  EXPECT_FLOAT_EQ(w[0].centre, 0.1f);
  EXPECT_FLOAT_EQ(w[0].width, 0.05f);
  EXPECT_FLOAT_EQ(w[4].centre, 1.6f);
  EXPECT_FLOAT_EQ(w[4].width, 0.8f);
  // The header's "&" joined its two lines: the frequency of the second line was read.
  ASSERT_EQ(host.state_.inputs.size(), 2u);
  EXPECT_EQ(host.state_.inputs[0], (InputChannel{"Z", 200, 200, 1, 0, 0, 0, 25}));
  // These three rows are the three readings the import test stores.
  EXPECT_EQ(host.state_.counters.data_count, 3);
}

TEST(AmiraReader, ChannelFileFaultsAreFatal) {
  veldar::testing::TempDir dir;
  // Both files end their lines with "\r\n", as the reader's own channel files do.
  std::ofstream(dir.file("bad.chn"), std::ios::binary) << "Times\r\nNUMTIMES=2\r\nTIME WIDTH\r\n0.1 0.1\r\n";
  std::ofstream(dir.file("badtime.chn"), std::ios::binary) << "Times\r\nNUMTIMES=2\r\nDELAY\r\n0.1\r\nx\r\n";
  const struct {
    std::string header;
    std::string message;
  } cases[] = {
      {"CHANNELFILE=missing.chn C=Z",
       "The specified channel file does not exist missing.chn"},
      {"CHANNELFILE=bad.chn C=Z",
       "The specified channel file does not have the correct column format : TIME WIDTH"},
      {"CHANNELFILE=badtime.chn C=Z", "DELAY is invalid x on line : 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    ScriptedInteraction ui;
    ScanHost host(ui);
    const ReaderOutcome out =
        scan(host, file(c.header, "STN CH1", {"5 1"}, ""), dir.file("data.tem"));
    EXPECT_TRUE(out.fatal);
    EXPECT_EQ(out.fatal_text, c.message);
  }
}

TEST(AmiraReader, OwnFilesReadTheirRawCommentRowsAsTheChannelRaw) {
  // "RAW" in the database's or the channel's name does not make a reduced output a RAW one.
  for (const std::string title :
       {"EM DATA FROM : /data/poly[1]/em42.mdb (VELDAR  V3.18) 13/12/2026 DATA : Z_16Hz",
        "EM DATA FROM : raw_survey.mdb (VELDAR  V3.18) 13/12/2026 DATA : RAW_Z"}) {
  // The loop body is not indented, yet it still runs once per title.
  SCOPED_TRACE(title);
  // Our own title is AMIRA, whatever the database's path holds.
  EXPECT_EQ(detect_reader(title + " USING : Mean"), ReaderKind::Amira);
  ScriptedInteraction ui;
  ScanHost host(ui);
  const std::string text = title + " USING : Mean\r\n"
                           "UNITS=(uV/A) C=I FREQ=16.0000 F=U LINE=10000N\r\n"
                           "            STN      CUR         CH1         CH2\r\n"
                           "\\  TIMES=             0.1000      0.2000\r\n"
                           "\\\r\n"
                           "\\ BLOCK=0002 DATE=15/07/2004 TIME=09:02:19 GAIN=O001 CYCLES=64\r\n"
                           "\\RAW      9600.00   12.0  1.0000E+03  5.0000E+02\r\n"
                           "\\SKP      9600.00   12.0  1.0000E+03  5.0000E+02\r\n"
                           "    9600.00   12.0  1.0000E+03  5.0000E+02\r\n";
  const ReaderOutcome out = scan(host, text);
  ASSERT_FALSE(out.fatal) << out.fatal_text;
  ASSERT_EQ(host.state_.inputs.size(), 2u);
  EXPECT_EQ(host.state_.inputs[0].name, "RAW");
  EXPECT_EQ(host.state_.inputs[1].name, "I");
  // F=U gives no frequency, so FREQ=16.0000 supplies it.
  EXPECT_FLOAT_EQ(host.state_.inputs[1].frequency, 16.0f);
  EXPECT_EQ(host.state_.counters.data_count, 2);
  }
}

}  // namespace
}  // namespace veldar::import
