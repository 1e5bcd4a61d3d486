/*
 * Tests the scan pass of the GDP reader, mostly through ScanHost, which scans joined fixture lines
 * and exposes the resulting ImportState, log and outcome. Most cases copy minimal.raw, replace or
 * cut lines by 0-based index, and check the result. A fatal outcome carries a message naming the
 * 1-based line of the bad field. Data errors leave the scan running, count the reading as skipped
 * and keep the block out of data_count. One test goes through ImportDriver::select_file for the
 * end-of-scan messages, and the last ones call unit_multiplier and gdp_window_widths directly.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "import/gdp_reader.hpp"
#include "import/import_driver.hpp"
#include "import_fixture.hpp"

namespace veldar::import {
namespace {

using veldar::testing::fixture_lines;
using veldar::testing::join_lines;
using veldar::testing::ScanHost;
using veldar::testing::ScriptedInteraction;

TEST(GdpReader, ScansTheMinimalFile) {
  ScriptedInteraction ui;
  ScanHost host(ui);
  const ReaderOutcome out = host.scan(join_lines(fixture_lines("minimal.raw")));
  EXPECT_FALSE(out.fatal) << out.fatal_text;
  // All 19 lines of minimal.raw are read, the closing blank line among them.
  EXPECT_EQ(out.lines_read, 19);
  const ImportState& st = host.state_;
  // Two blocks read: one header block and one data block.
  EXPECT_EQ(st.counters.blocks_read, 2);
  EXPECT_EQ(st.counters.header_count, 1);
  EXPECT_EQ(st.counters.data_count, 1);
  ASSERT_EQ(st.inputs.size(), 1u);
  EXPECT_EQ(st.inputs[0], (InputChannel{"Hz_1_0_16000", 400, 400, 1, 0.0f, 0.003f, 0.0035f, 16}));
  EXPECT_EQ(st.block.operator_id, "MOKA");
  EXPECT_EQ(st.block.tx_id, "L1");
  EXPECT_EQ(st.block.survey_line, "10000N");
  EXPECT_EQ(st.block.machine_eprom, "GDP32 TEM 4.");
  EXPECT_EQ(st.block.configuration, "Fixed Loop");
  EXPECT_EQ(to_iso(st.block.reading_time), "2004-07-15 09:02:19");
  ASSERT_EQ(st.receivers.size(), 1u);
  EXPECT_EQ(st.receivers[0].filter_type, "TEM-LP");
  EXPECT_EQ(st.receivers[0].filter, "TEM/3 coil low pass");
  EXPECT_EQ(st.receivers[0].serial, 3181);
  EXPECT_FLOAT_EQ(st.receivers[0].passed, 0.98f);
  ASSERT_EQ(st.data.channels.size(), 1u);
  const BlockChannel& c = st.data.channels[0];
  EXPECT_EQ(c.gain, "10");
  EXPECT_EQ(c.attenuator, "IN");
  EXPECT_FLOAT_EQ(c.self_potential, 0.0076f);
  EXPECT_FLOAT_EQ(c.contact_resistance, 2.56f);
  EXPECT_EQ(c.values, (std::vector<float>{0.0014583f, 0.0009388f, 0.00069969f}));
  ASSERT_EQ(st.data.windows.size(), 3u);
  // The expected centre is written as a sum so that the float comparison uses the same arithmetic
  // as the stored value.
  EXPECT_FLOAT_EQ(st.data.windows[0].centre, 0.0152f + 0.003f);  // plus the antenna delay
  EXPECT_FLOAT_EQ(st.data.windows[0].width, 0.01f);
  // These check log text exactly, including the missing blank after "1" in the first line.
  EXPECT_TRUE(host.logged("Block : 1Survey Configuration is Fixed Loop"));
  EXPECT_TRUE(host.logged("Block : 1 Tx Delay is 0"));
  EXPECT_TRUE(host.logged("Block : 2 Sampling Delay is 0.03"));
  EXPECT_TRUE(host.logged("Block : 2 Channel field found: Hz_1_0_16000"));
  EXPECT_TRUE(host.logged("Block : 2 Gain for input 1 is 10"));
}

// Each fatal error gives its message with the number of the line holding the bad field.
TEST(GdpReader, FatalErrorsNameTheFieldTheTextAndTheLine) {
  // Each case replaces one line of minimal.raw; the message names it 1-based, so line index 1 is
  // reported as "on line : 2".
  struct Case {
    std::size_t line;  // 0-based line of minimal.raw to replace
    std::string text;
    std::string message;
  } cases[] = {
      {1, "TEM V4.1  04-13-45 09:00:36 12.6V FXL", "Survey Date is invalid 04-13-45 on line : 2"},
      {1, "TEM V4.1  04-07-15 29:00:36 12.6V FXL", "Survey Time is invalid 29:00:36 on line : 2"},
      {1, "TEM V4.1  04-07-15 09:00:36 1x.6V FXL", "Survey Voltage is invalid 1x.6 on line : 2"},
      {2, "OPER MOKA Tx ID L1    A:    1O0.0", "A Spacing is invalid :   1O0.0on line : 3"},
      {2, "OPER MOKA Tx ID L1    A:     -5.0", "A Spacing is not positive :    -5.0on line : 3"},
      {4, "50  M:    1OO.0 X: 400.0 Y: 400.0 N:  1", "Receiver moment is invalid   1OO.0on line : 5"},
      {4, "50  M:    100.0 X: 4OO.0 Y: 400.0 N:  1", "Tx side x is invalid 4OO.0on line : 5"},
      {4, "50  M:    100.0 X: 400.0 Y: 4OO.0 N:  1", "Tx side y is invalid 4OO.0on line : 5"},
      {4, "50  M:    100.0 X: 400.0 Y: 400.0 N:  I", "Tx turns is invalid   Ion line : 5"},
      {5, "TxDly:      O us AntDly:       3 AAF: IN", "Transmitter Delay is invalid     Oon line : 6"},
      {5, "TxDly:      0 us AntDly:       x AAF: IN", "Antenna delay is invalid     xon line : 6"},
      {6, " A TEM-LP filter S/N 3181 Pass 0.98", "Channel Number is invalid Aon line : 7"},
      {6, " 25 TEM-LP filter S/N 3181 Pass 0.98",
       "Invalid channel number 25 encountered : TEM-LP filter S/N 3181 Pass 0.98on line : 7"},
      {6, " 1 TEM-LP filter S/N 31x1 Pass 0.98", "S/N is invalid 31x1on line : 7"},
      {6, " 1 TEM-LP filter S/N 3181 Pass high", "Passed is invalid highon line : 7"},
      {11, "Tx    1OOOO Rx     9550 N:OUT", "Transmitter location is invalid    1OOOOon line : 12"},
      {11, "Tx    10000 Rx     95S0 N:OUT", "Receiver location is invalid     95S0on line : 12"},
      {12, "1x    N:   512  Cyc  I(A): 10.32    30U  3.5U", "Base Frequency is invalid 1x   on line : 13"},
      {12, "16    N:   5l2  Cyc  I(A): 10.32    30U  3.5U", "Number of Cycles is invalid    5l2on line : 13"},
      {12, "16    N:   512  Cyc  I(A): 1O.32    30U  3.5U", "Transmitter Current is invalid 1O.32on line : 13"},
      {12, "16    N:   512  Cyc  I(A): 10.32    3OU  3.5U", "Sampling delay is invalid    3OUon line : 13"},
      {12, "16    N:   512  Cyc  I(A): 10.32    30U  3.SU", "Anti-alias delay is invalid  3.SUon line : 13"},
      {13, "  x Hz 9550 1621.95U 0.015M 99.7 10I 0.5 7.6M 2.56K", "Channel Number is invalid xon line : 14"},
      {13, "  1 Hz 9550 1621.95U 0.015M 99.7 10I 0.5 7.6M",
       "Reading data line does not contain enough data 9550 1621.95U 0.015M 99.7 10I 0.5 7.6Mon line : 14"},
      {13, "  1 Hz 95S0 1621.95U 0.015M 99.7 10I 0.5 7.6M 2.56K", "Station is invalid 95S0on line : 14"},
      {13, "  1 Hz 9550 16x1.95U 0.015M 99.7 10I 0.5 7.6M 2.56K", "V/P value is invalid 16x1.95Uon line : 14"},
      {13, "  1 Hz 9550 1621.95U 0.0.5M 99.7 10I 0.5 7.6M 2.56K", "Sample Window Time is invalid 0.0.5Mon line : 14"},
      {13, "  1 Hz 9550 1621.95U 0.015M 9x.7 10I 0.5 7.6M 2.56K", "Apparent Resistivity value is invalid 9x.7on line : 14"},
      {13, "  1 Hz 9550 1621.95U 0.015M 99.7 1xI 0.5 7.6M 2.56K", "Gain value is invalid 1xon line : 14"},
      {13, "  1 Hz 9550 1621.95U 0.015M 99.7 10I O.5 7.6M 2.56K", "Standard Error value is invalid O.5on line : 14"},
      {13, "  1 Hz 9550 1621.95U 0.015M 99.7 10I 0.5 7.6Q 2.56K", "Self Potential value is invalid 7.6Qon line : 14"},
      {13, "  1 Hz 9550 1621.95U 0.015M 99.7 10I 0.5 7.6M 2.S6K", "Contact Resistance value is invalid 2.S6Kon line : 14"},
      {16, "  45.60U  0.00O9388", "Decay value 0.00O9388 is invalid on line : 17"},
      // Values beyond a single's range, before or after their unit letter, would be stored as
      // infinities.
      {16, "  45.60U  9E99", "Decay value 9E99 is invalid on line : 17"},
      {16, "  45.60U  -4E38", "Decay value -4E38 is invalid on line : 17"},
      {16, "  45.60U  1E36K", "Decay value 1E36K is invalid on line : 17"},
      {16, "  9E99U  0.0009388", "Window time is invalid 9E99Uon line : 17"},
  };
  // Field text in the messages keeps the blanks it had in its columns, and most fields are
  // followed directly by "on line", so the expected strings carry that spacing.
  const std::vector<std::string> base = fixture_lines("minimal.raw");
  for (const Case& c : cases) {
    std::vector<std::string> lines = base;
    lines[c.line] = c.text;
    ScriptedInteraction ui;
    ScanHost host(ui);
    const ReaderOutcome out = host.scan(join_lines(lines));
    EXPECT_TRUE(out.fatal) << c.text;
    EXPECT_EQ(out.fatal_text, c.message);
  }
}

TEST(GdpReader, EndOfFileInsideADataBlockIsFatal) {
  std::vector<std::string> lines = fixture_lines("minimal.raw");
  // The blank line pushed next stands at index 12, where the base-frequency line is expected,
  // hence "line : 13".
  lines.resize(12);  // up to the data block's third line
  lines.push_back("");
  ScriptedInteraction ui;
  ScanHost host(ui);
  const ReaderOutcome out = host.scan(join_lines(lines));
  EXPECT_TRUE(out.fatal);
  EXPECT_EQ(out.fatal_text, "Unexpected EOF on line : 13");
}

// Each case is a two-block file: block 0007 of the given type and third line, then block 0008 of
// type MT, always logged as Non-TEM. Only SYNC and CR blocks whose third line starts with OPER
// count as headers.
TEST(GdpReader, OtherBlockTypesAreLoggedAndPassedOver) {
  struct Case {
    std::string type, third, log;
    long headers;
  } cases[] = {
      {"SYNC", "OPER X", "Block : 7 - Synchronisation Header Block", 1},
      {"SYNC", "Tx 100", "Block : 7 - Synchronisation Block", 0},
      {"SYNC", "other", "", 0},
      {"CR  ", "OPER", "Block : 7 - Complex Resistivity Header Block", 1},
      {"RIP ", "Tx ISys", "Block : 7 - System Check Block", 0},
      {"TDIP", "Tx ICal", "Block : 7 - Calibration Block", 0},
      {"CSAM", "data", "Block : 7 - CSAMT Block", 0},
      {"MT  ", "data", "Block : 7 - Non-TEM Block", 0},
      {"TEM V4.1  04-07-15 09:00:36 12.6V FXL", "Tx ICal 1", "Block : 7 - Calibration Block", 0},
  };
  for (const Case& c : cases) {
    ScriptedInteraction ui;
    ScanHost host(ui);
    const ReaderOutcome out =
        host.scan(join_lines({"0007", c.type, c.third, "more", "", "0008", "MT", "x", ""}));
    EXPECT_FALSE(out.fatal) << c.type;
    EXPECT_EQ(host.state_.counters.blocks_read, 2) << c.type;
    EXPECT_EQ(host.state_.counters.header_count, c.headers) << c.type;
    // An empty log text marks the case whose block logs nothing, so block 8's line is the whole
    // log.
    if (c.log.empty()) {
      EXPECT_EQ(host.log_, (std::vector<std::string>{"Block : 8 - Non-TEM Block"})) << c.type;
    } else {
      EXPECT_TRUE(host.logged(c.log)) << c.type;
    }
  }
}

TEST(GdpReader, ABlockLineInsideTheWindowLinesStartsTheNextBlock) {
  std::vector<std::string> lines = fixture_lines("minimal.raw");
  lines.pop_back();  // no blank line after the windows
  std::vector<std::string> second(lines.begin() + 9, lines.end());
  second[0] = "0003";
  second[1] = "TEM V4.1  98-07-15 09:04:00 10.5V FXL";
  lines.insert(lines.end(), second.begin(), second.end());
  ScriptedInteraction ui;
  ScanHost host(ui);
  const ReaderOutcome out = host.scan(join_lines(lines));
  EXPECT_FALSE(out.fatal) << out.fatal_text;
  EXPECT_EQ(host.state_.counters.data_count, 2);
  EXPECT_EQ(host.state_.block.reading_time.year(), 1998);  // two-digit years from 50 are 19xx
  EXPECT_TRUE(host.logged("Block : 3 - Warning low GDP voltage (< 11.0 V)10.5 on line : 20"))
      << ::testing::PrintToString(host.log_);
}

// Every case costs the one data block: data_count 0 and one reading skipped. Only the flag on the
// TEM line ("V4.1X") also counts a skipped block.
TEST(GdpReader, FlagsAndDataErrors) {
  const std::vector<std::string> base = fixture_lines("minimal.raw");
  struct Case {
    std::size_t line;
    std::string text;
    std::vector<std::string> errors;
    long blocks_skipped;
    // The " X1" channel line is skipped without a data error. A blank in place of the channel line
    // is an aborted reading, and with no channel line read no input is learned.
    std::size_t inputs;  // learned from the channel lines read, errors or not
  } cases[] = {
      {10, "TEM V4.1X 04-07-15 09:02:19 12.6V FXL", {"Block flagged by operator"}, 1, 1},
      {13, " X1 Hz 9550 1621.95U 0.015M 99.7 10I 0.5 7.6M 2.56K", {}, 0, 1},
      {11, "Tx    10000 Rx     9550 N:60", {"Notch filter is not OUT "}, 0, 1},
      {13, "", {"Reading was aborted by the operator"}, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = base;
    lines[c.line] = c.text;
    ScriptedInteraction ui;
    ScanHost host(ui);
    const ReaderOutcome out = host.scan(join_lines(lines));
    EXPECT_FALSE(out.fatal) << out.fatal_text;
    EXPECT_EQ(host.state_.data_errors, c.errors) << c.text;
    EXPECT_EQ(host.state_.counters.data_count, 0) << c.text;
    EXPECT_EQ(host.state_.counters.readings_skipped, 1) << c.text;
    EXPECT_EQ(host.state_.counters.blocks_skipped, c.blocks_skipped) << c.text;
    EXPECT_EQ(host.state_.inputs.size(), c.inputs) << c.text;
  }
}

// A file recorded with the anti-alias filter out: every block carries the data error, yet its
// input channels are learned, so that the identification form can offer them and the store pass
// can ignore the setting. A policy in force during the scan reports no error at all.
TEST(GdpReader, InputChannelsAreLearnedFromBlocksWithErrors) {
  // Both blocks of alias_out.raw are skipped, yet the error appears once in data_errors.
  const std::string text = join_lines(fixture_lines("alias_out.raw"));
  ScriptedInteraction ui;
  ScanHost skip(ui);
  EXPECT_FALSE(skip.scan(text).fatal);
  EXPECT_EQ(skip.state_.data_errors, std::vector<std::string>{" Alias filter is not IN"});
  EXPECT_EQ(skip.state_.counters.readings_skipped, 2);
  ASSERT_EQ(skip.state_.inputs.size(), 1u);
  EXPECT_EQ(skip.state_.inputs[0].name, "Hz_1_0_16000");
  EXPECT_TRUE(skip.logged("Block : 2 Channel field found: Hz_1_0_16000"));

  // Same text and same interaction, with only the alias-filter policy changed: both blocks are
  // then stored, and the learned inputs match the first scan's.
  ScanHost ignore(ui);
  ignore.policies_.alias_filter = kIgnoreChange;
  EXPECT_FALSE(ignore.scan(text).fatal);
  EXPECT_TRUE(ignore.state_.data_errors.empty());
  EXPECT_EQ(ignore.state_.counters.data_count, 2);
  EXPECT_EQ(ignore.state_.inputs, skip.state_.inputs);
}

// The data blocks after a header the operator flagged are not filed under the previous header's
// line: they are data errors naming that header, until the next usable header.
TEST(GdpReader, BlocksAfterAFlaggedHeaderAreDataErrorsNamingIt) {
  // Two distinct messages, one for the flagged header block itself and one for the data blocks
  // filed after it.
  ScriptedInteraction ui;
  ScanHost host(ui);
  EXPECT_FALSE(host.scan(join_lines(fixture_lines("flagged_header.raw"))).fatal);
  EXPECT_EQ(host.state_.data_errors,
            (std::vector<std::string>{"Block flagged by operator",
                                      "Header block 3 was flagged by the operator"}));
  EXPECT_EQ(host.state_.counters.data_count, 2);  // blocks 2 and 6
  EXPECT_EQ(host.state_.counters.readings_skipped, 1);
  EXPECT_EQ(host.state_.counters.blocks_skipped, 1);
}

// The input channel table holds 32 channels; one more is said in the log and, as a data error,
// in the messages at the end of the scan.
TEST(GdpReader, AnInputChannelBeyondTheTableIsReported) {
  ScriptedInteraction ui;
  ChangePolicies policies;
  ImportDriver driver(ui, policies);
  // select_file returns 0 here even though inputs past the 32nd are dropped; both data blocks are
  // still counted.
  EXPECT_EQ(driver.select_file(veldar::testing::fixture_path("33_inputs.raw")), 0);
  const ImportState& st = driver.import_state();
  EXPECT_EQ(st.inputs.size(), 32u);
  EXPECT_EQ(st.counters.data_count, 2);
  const std::string full =
      "The file has more than 32 input channels; the channels beyond them are not stored";
  // The dropped channel is logged with the full text after "is not kept: ". The same text,
  // prefixed "Fatal data error : ", follows the fixed introduction in the messages.
  const std::vector<std::string>& log = ui.log();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Block : 3 Channel field found: Hz_1_0_4000 is not kept: " + full),
            log.end())
      << ::testing::PrintToString(log);
  EXPECT_EQ(ui.messages(),
            (std::vector<std::string>{
                "The following data errors were encountered whilst scanning the input file. If "
                "you proceed to store this file in the database any blocks containing these "
                "errors will be ignored",
                "Fatal data error : " + full}));
}

TEST(GdpReader, DataBlocksBeforeTheFirstHeaderAreNotRead) {
  const std::vector<std::string> base = fixture_lines("minimal.raw");
  ScriptedInteraction ui;
  ScanHost host(ui);
  const ReaderOutcome out = host.scan(join_lines({base.begin() + 9, base.end()}));
  EXPECT_FALSE(out.fatal);
  EXPECT_EQ(host.state_.counters.blocks_read, 1);
  EXPECT_EQ(host.state_.counters.data_count, 0);
  EXPECT_TRUE(host.state_.inputs.empty());
}

TEST(GdpReader, ReceiverIdCharactersNameTheChannel) {
  std::vector<std::string> lines = fixture_lines("minimal.raw");
  // The Tx/Rx line gives Rx 10230 and the channel line station 10235, in the same tens. The
  // channel name takes the station's last digit ("5"), while station and rx_id both hold 10230.
  // "123I" splits into gain "123" and attenuator IN.
  lines[11] = "Tx    10000 Rx    10230 N:OUT";
  lines[13] = "  1 Hz 10235 1621.95U 0.015M 99.7 123I 0.5 7.6M 2.56K";
  ScriptedInteraction ui;
  ScanHost host(ui, 1);
  host.scan(join_lines(lines));
  ASSERT_EQ(host.state_.data.channels.size(), 1u);
  const BlockChannel& c = host.state_.data.channels[0];
  EXPECT_EQ(c.input_name, "Hz_1_0_160005");
  EXPECT_EQ(c.station, 10230.0f);
  EXPECT_EQ(c.rx_id, 10230.0f);
  EXPECT_EQ(c.gain, "123");
  EXPECT_EQ(c.attenuator, "IN");

  // Without the preference a station of another ten asks once whether to use the difference.
  lines[13] = "  1 Hz 10247 1621.95U 0.015M 99.7 123O 0.5 7.6M 2.56K";
  ScriptedInteraction asked;
  asked.answer(Answer::Yes);
  ScanHost host0(asked, 0);
  host0.scan(join_lines(lines));
  ASSERT_EQ(host0.state_.data.channels.size(), 1u);
  EXPECT_EQ(host0.state_.data.channels[0].input_name, "Hz_1_0_160007");
  EXPECT_EQ(host0.state_.data.channels[0].rx_id, 10230.0f);
  EXPECT_EQ(host0.state_.data.channels[0].attenuator, "OUT");
  EXPECT_EQ(asked.texts("yes_no").size(), 1u);
}

// Stations far beyond whole numbers cannot share the header location's tens: they are stations
// of another place, asked about like any other.
TEST(GdpReader, AStationBeyondWholeNumbersIsAnotherPlace) {
  // Answered No, each station leaves the plain name "Hz_1_0_16000" after exactly one question.
  for (const std::string station : {"9.5e30", "-9.3e18", "1e300"}) {
    std::vector<std::string> lines = fixture_lines("minimal.raw");
    lines[13] = "  1 Hz " + station + " 1621.95U 0.015M 99.7 10I 0.5 7.6M 2.56K";
    ScriptedInteraction ui;
    ui.answer(Answer::No);
    ScanHost host(ui, 0);
    const ReaderOutcome out = host.scan(join_lines(lines));
    EXPECT_FALSE(out.fatal) << out.fatal_text;
    ASSERT_EQ(host.state_.data.channels.size(), 1u) << station;
    EXPECT_EQ(host.state_.data.channels[0].input_name, "Hz_1_0_16000") << station;
    EXPECT_EQ(ui.texts("yes_no").size(), 1u) << station;
  }
}

// The minimal file's lines up to (not including) `end`, each with its line end, then `last`
// without one (nothing when empty).
std::string cut_minimal(std::size_t end, const std::string& last = {}) {
  const std::vector<std::string> base = fixture_lines("minimal.raw");
  // `end` must not exceed the 19 lines of minimal.raw.
  return join_lines({base.begin(), base.begin() + static_cast<long>(end)}) + last;
}

// The minimal file without its closing blank line, and a second data block of the same set-up
// (or at `setup`) with the first `windows` of its window lines, each with its line end.
std::string with_second_block(std::size_t windows, const std::string& setup = {}) {
  std::vector<std::string> lines = fixture_lines("minimal.raw");
  lines.pop_back();
  std::vector<std::string> second(lines.begin() + 9,
                                  lines.begin() + 15 + static_cast<long>(windows));
  second[0] = "0003";
  // Index 3 of the copy is the base-frequency line, so `setup` changes only the set-up.
  if (!setup.empty()) second[3] = setup;
  lines.insert(lines.end(), second.begin(), second.end());
  return join_lines(lines);
}

// A block that the end of the file cuts short is a data error of that block: a last line without
// its line end (a cut number reads like a whole one), a data block without window lines, or fewer
// windows than the last block of the same set-up. The blocks before it are read as usual.
TEST(GdpReader, ABlockCutShortByTheEndOfTheFileIsADataError) {
  const std::string incomplete = "Incomplete block at the end of the file";
  const std::string no_line_end = " - " + incomplete + " (last line without a line end) on line : ";
  const struct {
    const char* name;
    std::string text;
    long data_blocks;
    std::string log;
  } cases[] = {
      {"cut inside the last decay value", cut_minimal(17, "  76.00U  0.0006"), 0,
       "Block : 2" + no_line_end + "18"},
      {"last window line whole but without its line end", cut_minimal(17, "  76.00U  0.00069969"),
       0, "Block : 2" + no_line_end + "18"},
      {"cut inside the channel line",
       cut_minimal(13, "  1 Hz 9550 1621.95U 0.015M 99.7 10I 0.5 7.6M 2.5"), 0,
       "Block : 2" + no_line_end + "14"},
      {"ends after the channel line", cut_minimal(14), 0,
       "Block : 2 - " + incomplete + " (no window lines) on line : 14"},
      {"ends after the Wn line", cut_minimal(15), 0,
       "Block : 2 - " + incomplete + " (no window lines) on line : 15"},
      {"second block short of its windows", with_second_block(2), 1,
       "Block : 3 - " + incomplete + " (2 windows, 3 in block 2) on line : 26"},
  };
  // Worked line numbers: cut_minimal(17, ...) puts the cut line at index 17, so "18".
  // with_second_block(2) has 18 lines of block 2 plus 8 copied ones, so the last is index 25, so
  // "26".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedInteraction ui;
    ScanHost host(ui);
    const ReaderOutcome out = host.scan(c.text);
    EXPECT_FALSE(out.fatal) << out.fatal_text;
    // data_errors holds only the short message; the block number, reason and line are in the log.
    EXPECT_EQ(host.state_.data_errors, std::vector<std::string>{incomplete});
    EXPECT_EQ(host.state_.counters.data_count, c.data_blocks);
    EXPECT_EQ(host.state_.counters.readings_skipped, 1);
    EXPECT_TRUE(host.logged(c.log)) << ::testing::PrintToString(host.log_);
    // The channel line was read: the input channel is known even though the block is not.
    EXPECT_EQ(host.state_.inputs.size(), 1u);
  }

  // A header block cut short is not taken either.
  ScriptedInteraction ui;
  ScanHost host(ui);
  // The receiver line at index 6 is cut and has no line end: "line : 7", and the header is marked
  // in error.
  host.scan(cut_minimal(6, " 1 TEM-LP   TEM/3 coil low pass  S/N 3181 Pass 0.9"));
  EXPECT_EQ(host.state_.data_errors, std::vector<std::string>{incomplete});
  EXPECT_TRUE(host.state_.header_error);
  EXPECT_TRUE(host.logged("Block : 1" + no_line_end + "7")) << ::testing::PrintToString(host.log_);
}

// Whole blocks at the end of the file, with or without a blank line after them.
TEST(GdpReader, AWholeLastBlockIsReadWithoutABlankLineAfterIt) {
  const struct {
    const char* name;
    std::string text;
    long data_blocks;
  } cases[] = {
      {"no blank line after the windows", cut_minimal(18), 1},
      {"a last blank line without its line end", cut_minimal(18, "   "), 1},
      {"second block with all its windows", with_second_block(3), 2},
      {"second block of another set-up with fewer windows",
       with_second_block(2, "4     N:   128  Cyc  I(A): 10.32    30U  3.5U"), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedInteraction ui;
    ScanHost host(ui);
    const ReaderOutcome out = host.scan(c.text);
    EXPECT_FALSE(out.fatal) << out.fatal_text;
    EXPECT_TRUE(host.state_.data_errors.empty())
        << ::testing::PrintToString(host.state_.data_errors);
    EXPECT_EQ(host.state_.counters.data_count, c.data_blocks);
    // Each stored block has one decay value per window.
    EXPECT_EQ(host.state_.data.channels.at(0).values.size(), host.state_.data.windows.size());
  }
}

TEST(GdpReader, UnitMultiplierAndWidths) {
  struct Case {
    std::string text;
    double value;
  } cases[] = {{"100U", 1e-4}, {"5M", 5e-3}, {"0.0001", 1e-4}, {"2k", 2000}, {"3", 3}};
  // U gives 1e-6, M 1e-3, k 1e3 and no letter 1: "100U" is 100 × 1e-6 = 1e-4, and "2k" is 2 ×
  // 1000.
  for (const Case& c : cases) {
    std::string t = c.text;
    const double m = unit_multiplier(t);
    EXPECT_NEAR(std::stod(t) * m, c.value, 1e-12) << c.text;
  }
  // For base frequency 16, widths grow from 0.01 at window 0 to 0.0304 × 369 at window 30. Base
  // frequency 0.0625 gives 1.946 × 2 at window 7, and 25 gives zero there.
  const std::vector<float> w = gdp_window_widths(16.0f, 31);
  EXPECT_FLOAT_EQ(w[0], 0.01f);
  EXPECT_FLOAT_EQ(w[6], 0.0608f);
  EXPECT_FLOAT_EQ(w[30], 0.0304f * 369);
  EXPECT_FLOAT_EQ(gdp_window_widths(0.0625f, 8)[7], 1.946f * 2);
  EXPECT_FLOAT_EQ(gdp_window_widths(25.0f, 8)[7], 0.0f);
}

TEST(GdpReader, OversizedBlocksAreDataErrorsNotOverruns) {
  std::vector<std::string> lines = fixture_lines("minimal.raw");
  lines.pop_back();
  std::vector<std::string> windows;
  // Adds 70 window lines to the 3 already there, 73 in all: the first 64 are kept and one data
  // error names the limit.
  for (int w = 0; w < 70; ++w) lines.push_back("  " + std::to_string(100 + w) + "U  0.001");
  lines.push_back("");
  ScriptedInteraction ui;
  ScanHost host(ui);
  const ReaderOutcome out = host.scan(join_lines(lines));
  EXPECT_FALSE(out.fatal);
  EXPECT_EQ(host.state_.data.windows.size(), 64u);
  EXPECT_EQ(host.state_.data_errors,
            (std::vector<std::string>{"Data block has more than 64 time windows"}));

  std::vector<std::string> wide = fixture_lines("minimal.raw");
  wide.resize(14);
  // The channel line at index 13 plus 32 copies makes 33 channel lines. They are followed by "Wn"
  // and one window line with 33 values, so the 33rd channel is dropped with a data error.
  for (int c = 2; c <= 33; ++c) wide.push_back(wide[13]);
  wide.push_back("  Wn");
  std::string window = "  15.20U";
  for (int c = 0; c < 33; ++c) window += " 0.001";
  wide.push_back(window);
  ScriptedInteraction ui2;
  ScanHost host2(ui2);
  const ReaderOutcome out2 = host2.scan(join_lines(wide));
  EXPECT_FALSE(out2.fatal) << out2.fatal_text;
  EXPECT_EQ(host2.state_.data.channels.size(), 32u);
  EXPECT_EQ(host2.state_.data_errors,
            (std::vector<std::string>{"Data block has more than 32 channels"}));
}

}  // namespace
}  // namespace veldar::import
