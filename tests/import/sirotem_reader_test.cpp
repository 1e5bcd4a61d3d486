// The SIROTEM reader's scan pass, its window sets, frequencies and value decoding.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "common/null_values.hpp"
#include "import/sirotem_reader.hpp"
#include "import_fixture.hpp"

namespace veldar::import {
namespace {

using veldar::testing::ScanHost;
using veldar::testing::ScriptedInteraction;

ReaderOutcome scan(ScanHost& host, const std::string& text) {
  // The text is wrapped in a stream and run through the reader's scan pass. Its results are read
  // from host.state_.
  std::istringstream in(text);
  return import_sirotem_file(in, host);
}

// A header record with the given tokens replaced (index as counted after the record number).
std::string header(std::map<int, std::string> changes = {}) {
  // These 23 tokens follow the record number. The tests show what several indices hold: 1 date, 2
  // time, 5 first window number, 6 number of windows, 7 gain, 9 receiver channels, 13 receiver
  // location, 14 cycles, 16 loop size, 17 current, 19 antenna delay, 20 window set and 21 loop
  // area.
  std::vector<std::string> t = {"0",     "07-14-04", "10:22:05", "0",    "JDM", "1",  "4",
                                "2",     "1",        "2",        "0001", "OG0432", "1200n",
                                "250",   "64",       "OUT",      "100",  "10", "0",  "0.01",
                                "1",     "0",        "0"};
  // The index is not range-checked, so a change key must be between 0 and 22.
  for (const auto& [i, v] : changes) t[static_cast<std::size_t>(i)] = v;
  std::string s = "[";
  for (std::size_t i = 0; i < t.size(); ++i) s += (i ? "," : "") + t[i];
  // Each record ends with "\r\n", as in the fixture files.
  return s + "]\r\n";
}

TEST(SirotemReader, WindowSetsAreContiguousDoublingGroups) {
  const survey::TimeWindows one = sirotem_window_table(1);
  ASSERT_EQ(one.size(), 53u);
  const float centres[] = {0.05f, 0.1f, 0.15f, 0.2f, 0.275f, 0.375f};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(one[i].centre, centres[i]) << i;
  for (std::size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(one[i].width, 0.05f);
  // The groups join without gaps. Window 4 ends at 0.225, so window 5, at 0.1 wide, has centre
  // 0.275. Window 8 ends at 0.625, so window 9, at 0.2 wide, has centre 0.725.
  for (std::size_t i = 4; i < 8; ++i) EXPECT_FLOAT_EQ(one[i].width, 0.1f);
  EXPECT_FLOAT_EQ(one[8].centre, 0.725f);
  EXPECT_FLOAT_EQ(one[52].centre, 1843.025f);
  EXPECT_FLOAT_EQ(one[52].width, 409.6f);

  const survey::TimeWindows two = sirotem_window_table(2);
  ASSERT_EQ(two.size(), 53u);
  EXPECT_FLOAT_EQ(two[52].centre, 383.775f);
  EXPECT_FLOAT_EQ(two[52].width, 51.2f);

  const survey::TimeWindows three = sirotem_window_table(3);
  ASSERT_EQ(three.size(), 50u);
  EXPECT_FLOAT_EQ(three[0].centre, 0.487f);
  EXPECT_FLOAT_EQ(three[1].centre, 0.887f);
  EXPECT_FLOAT_EQ(three[4].centre, 2.087f);
  EXPECT_FLOAT_EQ(three[5].centre, 2.687f);
  EXPECT_FLOAT_EQ(three[49].centre, 1943.887f);
  EXPECT_FLOAT_EQ(three[49].width, 204.8f);

  // Only window sets 1 to 3 have a table. Other codes give an empty one.
  EXPECT_TRUE(sirotem_window_table(0).empty());
  EXPECT_TRUE(sirotem_window_table(4).empty());
}

TEST(SirotemReader, FrequencyByWindowSetAndCount) {
  const struct {
    int code, windows;
    double t;  // quarter period, s; 0 for unknown
  } cases[] = {{1, 1, 0.01},  {1, 22, 0.01}, {1, 23, 0.02}, {1, 31, 0.05}, {1, 53, 2.05},
               {1, 54, 0.0},  {2, 26, 0.01}, {2, 27, 0.02}, {2, 53, 0.41}, {3, 12, 0.01},
               {3, 32, 0.18}, {3, 50, 2.05}, {3, 51, 0.0},  {4, 10, 0.0},  {1, 0, 0.0}};
  for (const auto& c : cases) {
    // The frequency is 1 / (4t). For example, t = 0.01 s gives 25 Hz, the frequency logged for the
    // default header.
    const float expected = c.t > 0 ? static_cast<float>(1.0 / (4.0 * c.t)) : 0.0f;
    // A count beyond the set's size, an unknown set or zero windows gives 0.
    EXPECT_FLOAT_EQ(sirotem_frequency(c.code, c.windows), expected)
        << c.code << " " << c.windows;
  }
  EXPECT_NEAR(sirotem_frequency(3, 32), 1.389f, 0.001f);
}

TEST(SirotemReader, DecodesMantissaAndExponent) {
  const struct {
    const char* item;
    std::optional<double> value;
  } cases[] = {
      {"123405", 123400.0}, {"-123405", -123400.0}, {"500003", 5000.0}, {"250001", 25.0},
      {"090001", 9.0},      {"0", 0.0},             {"000007", 0.0},    {"1234-1", 0.1234},
      {" 123405 ", 123400.0},
      {"", std::nullopt},   {"12a405", std::nullopt}, {"1234", std::nullopt},
      {"1234056", std::nullopt}, {"1234x5", std::nullopt}, {"-", std::nullopt},
  };
  for (const auto& c : cases) {
    // The last character is the exponent, so the value is mantissa * 10^(e - 3). For example,
    // "090001" gives 900 * 10^-2 = 9, and "1234-1" gives 1234 * 10^-4 = 0.1234. Items of the wrong
    // length or with stray characters give nullopt, while surrounding spaces are ignored.
    const std::optional<double> v = decode_sirotem_value(c.item);
    ASSERT_EQ(v.has_value(), c.value.has_value()) << c.item;
    if (v) {
      EXPECT_NEAR(*v, *c.value, 1e-9 * std::fabs(*c.value)) << c.item;
    }
  }
}

TEST(SirotemReader, ScansHeadersChannelsAndComments) {
  ScriptedInteraction ui;
  ScanHost host(ui);
  const std::string text = header({{8, "0"}, {16, "0"}, {21, "10000"}}) +
                           "/ a comment line\r\n"
                           "[1,123405,-123405, / values\r\n"
                           "\t250001,0]\r\n"
                           "[2,120001,110001,100001,090001]\r\n" +
                           header({{2, "10:30:00"}, {8, "4"}, {10, "0002"}, {13, "300"}}) +
                           "[3,100001,100001,100001,100001]";  // no line end
  const ReaderOutcome out = scan(host, text);
  ASSERT_FALSE(out.fatal) << out.fatal_text;
  // Seven lines are read: the header, the comment line, the record split over two lines, the next
  // record, the second header and the final record without a line end.
  EXPECT_EQ(out.lines_read, 7);
  const ImportState& st = host.state_;
  EXPECT_EQ(st.counters.blocks_read, 2);
  EXPECT_EQ(st.counters.header_count, 2);
  EXPECT_EQ(st.counters.data_count, 2);
  ASSERT_EQ(st.inputs.size(), 3u);
  EXPECT_EQ(st.inputs[0].name, "1");
  EXPECT_EQ(st.inputs[1].name, "Error_1");
  EXPECT_EQ(st.inputs[2].name, "2");
  // Loop side 0 and area 10000: a 100 m square loop.
  EXPECT_EQ(st.inputs[0], (InputChannel{"1", 100, 100, 1, 0, 0.01f, 0, 25}));
  EXPECT_TRUE(host.logged("Block : 1Survey Configuration is In Loop"));
  EXPECT_TRUE(host.logged("Block : 2Survey Configuration has changed from In Loop to : "
                          "Coincident Loop"));
  EXPECT_TRUE(host.logged("Block : 1 Line number is 1200N"));
  EXPECT_TRUE(host.logged("Block : 1 Frequency is 25"));
  EXPECT_TRUE(host.logged("Block : 1 Number of windows is 4"));
  EXPECT_TRUE(host.logged("Block : 2 Channel field found: 2"));
  EXPECT_EQ(to_iso(st.block.reading_time), "2004-07-14 10:30:00");
  EXPECT_FLOAT_EQ(st.block.rx_location, 300.0f);
  // The last channel record, on the file's last line without a line end, was read.
  ASSERT_EQ(st.data.channels.size(), 1u);
  // The record value 100001 decodes to 10, and 10 / 10^6 gives the 0.00001 checked.
  EXPECT_FLOAT_EQ(st.data.channels[0].values[3], 0.00001f);
  // Comments, split records and a missing final line end raise no user messages.
  EXPECT_TRUE(ui.messages().empty());
}

TEST(SirotemReader, FirstWindowNumberShiftsTheValues) {
  ScriptedInteraction ui;
  ScanHost host(ui);
  const ReaderOutcome out = scan(host, header({{5, "3"}}) + "[1,100006,200006,300006,400006]\r\n");
  ASSERT_FALSE(out.fatal) << out.fatal_text;
  const std::vector<float>& v = host.state_.data.channels.at(0).values;
  ASSERT_EQ(v.size(), 4u);
  // A first window number of 3 puts the record's first value in window 3. Windows 1 and 2 are
  // blank, and values beyond the four windows are dropped.
  EXPECT_FLOAT_EQ(v[0], kBlank);
  EXPECT_FLOAT_EQ(v[1], kBlank);
  EXPECT_FLOAT_EQ(v[2], 1.0f);  // 1000 * 10^3 / 10^6
  EXPECT_FLOAT_EQ(v[3], 2.0f);
}

TEST(SirotemReader, AValueThatCannotBeDecodedEndsTheRecord) {
  const struct {
    const char* record;
    const char* message;
  } cases[] = {
      {"[1,100003,12x405,300003,400003]", "Error decoding channel 2 : 12x405"},
      // 9999 * 10^96 / 10^6 is beyond a single: never an infinity in the database.
      {"[1,100003,999999,300003,400003]", "Error decoding channel 2 : 999999"},
      {"[1,100003,,300003,400003]", "Error decoding channel 2 : "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    ScriptedInteraction ui;
    ScanHost host(ui);
    const ReaderOutcome out = scan(host, header() + c.record + "\r\n");
    // A value that cannot be decoded is reported through the interaction but is not fatal.
    ASSERT_FALSE(out.fatal) << out.fatal_text;
    EXPECT_EQ(ui.messages(), std::vector<std::string>{c.message});
    const std::vector<float>& v = host.state_.data.channels.at(0).values;
    // The window before the bad value keeps its decoded value, 100003, which is 1000, or 0.001
    // after / 10^6. Every later window is blank, even where the record holds a valid value.
    EXPECT_FLOAT_EQ(v[0], 0.001f);
    for (std::size_t w = 1; w < 4; ++w) EXPECT_FLOAT_EQ(v[w], kBlank) << w;
  }
}

TEST(SirotemReader, FatalErrorsNameTheFieldAndTheLine) {
  const std::string ok_channel = "[1,100003,200003,300003,400003]\r\n";
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {header() + ok_channel + "[x,1]\r\n", "Channel Number is invalid x on line : 3"},
      // Channel numbers beyond the 32 of a block, or not whole, are refused.
      {header() + ok_channel + "\r\n[33,100003]\r\n", "Channel Number is invalid 33 on line : 4"},
      {header() + "[1.5,100003]\r\n", "Channel Number is invalid 1.5 on line : 2"},
      {header() + "[-1,100003]\r\n", "Channel Number is invalid -1 on line : 2"},
      {ok_channel + header({{1, "7-14-04"}}), "Survey Date is invalid 7-14-04 on line : 2"},
      {header({{1, "13-32-04"}}), "Survey Date is invalid 13-32-04 on line : 1"},
      {header({{2, "25:00:00"}}), "Survey Time is invalid 25:00:00 on line : 1"},
      {header({{7, "high"}}), "Gain value is invalid high on line : 1"},
      {header({{13, "25O"}}), "Receiver location is invalid 25O on line : 1"},
      {header({{14, ""}}), "Number of Cycles is invalid  on line : 1"},
      {header({{16, "1e40"}}), "Tx loop size is invalid 1e40 on line : 1"},
      {header({{17, "ten"}}), "Transmitter Current is invalid ten on line : 1"},
      {header({{19, "?"}}), "Antenna delay is invalid ? on line : 1"},
      // More windows than a reading holds, or a header cut short.
      {header({{6, "65"}}), "Number of windows is invalid 65 on line : 1"},
      {header({{5, "0"}}), "First window number is invalid 0 on line : 1"},
      {header({{9, "33"}}), "Number of receiver channels is invalid 33 on line : 1"},
      {"[0,07-14-04,10:22:05,0,JDM,1,4,2,1,2,0001,OG0432,1200n]\r\n",
       "Receiver location is invalid  on line : 1"},
  };
  // Each case uses a new host. The fatal text names the field, the token as read and the 1-based
  // line number, and blank lines are counted in it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ScriptedInteraction ui;
    ScanHost host(ui);
    const ReaderOutcome out = scan(host, c.text);
    EXPECT_TRUE(out.fatal);
    EXPECT_EQ(out.fatal_text, c.message);
  }
}

TEST(SirotemReader, ARecordWithoutItsClosingBracketEndsThePass) {
  ScriptedInteraction ui;
  ScanHost host(ui);
  const ReaderOutcome out =
      scan(host, header() + "[1,100003,200003,300003,400003]\r\n[2,100003,200003\r\n");
  // A record left open at the end of the file is dropped without a fatal error. Only the first
  // channel is learned.
  EXPECT_FALSE(out.fatal) << out.fatal_text;
  ASSERT_EQ(host.state_.inputs.size(), 1u);
  EXPECT_EQ(host.state_.counters.data_count, 1);
}

// A bracket never closed is not gathered up to the end of a file of any size.
TEST(SirotemReader, ARecordFarTooLongIsRefused) {
  ScriptedInteraction ui;
  ScanHost host(ui);
  std::string text = header() + "[1,\r\n";
  // Twenty thousand continuation lines make a record far beyond what the reader will gather.
  for (int i = 0; i < 20000; ++i) text += "100003,\r\n";
  text += "100003]\r\n";
  const ReaderOutcome out = scan(host, text);
  EXPECT_TRUE(out.fatal);
  EXPECT_EQ(out.fatal_text, "The record is not closed by \"]\" on line : 2");
}

TEST(SirotemReader, ChangedWindowsMakeTheBlockUnusable) {
  ScriptedInteraction ui;
  ScanHost host(ui);
  const std::string channel = "[1,100003,200003,300003,400003]\r\n";
  // Window set 3 after set 1: the windows move.
  const ReaderOutcome out =
      scan(host, header() + channel + header({{10, "0002"}, {20, "3"}}) + "[3,100003]\r\n" +
                     header({{10, "0003"}, {6, "6"}}) + channel);
  ASSERT_FALSE(out.fatal) << out.fatal_text;
  const ImportState& st = host.state_;
  EXPECT_EQ(st.data_errors, std::vector<std::string>{"Time window has changed "});
  EXPECT_EQ(st.counters.data_count, 2);
  EXPECT_EQ(st.counters.readings_skipped, 1);
  // The unusable block's channel is not learned; a later block with more windows extends them.
  ASSERT_EQ(st.inputs.size(), 1u);
  // The third block raises the window memory from 4 to 6.
  EXPECT_EQ(st.window_memory.size(), 6u);
  EXPECT_EQ(st.largest_window_count, 6);
}

TEST(SirotemReader, MoreWindowsThanTheWindowSetHoldsIsADataError) {
  ScriptedInteraction ui;
  ScanHost host(ui);
  // 54 windows is more than window set 1's 53, but within the 64 a reading may hold, so it is a
  // data error rather than the fatal "invalid" of 65.
  const ReaderOutcome out = scan(host, header({{6, "54"}}) + "[1,100003]\r\n");
  ASSERT_FALSE(out.fatal) << out.fatal_text;
  EXPECT_EQ(host.state_.data_errors,
            std::vector<std::string>{"Number of windows is beyond the window set"});
  // The refused block's channel is not learned.
  EXPECT_TRUE(host.state_.inputs.empty());
}

}  // namespace
}  // namespace veldar::import
