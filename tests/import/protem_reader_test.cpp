// The PROTEM dump reader on records built column by column: gate times, frequency codes, the
// year question, record times, decoded values and the data error of a frequency without gates.
#include "import/protem_reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>

#include "bench/support/protem_file_generator.hpp"
#include "import/detect.hpp"
#include "import_fixture.hpp"

namespace veldar::import {
namespace {

namespace pf = bench_fixture::protem;
using veldar::testing::ScanHost;
using veldar::testing::ScriptedInteraction;

ReaderOutcome scan(ScanHost& host, const std::string& text) {
  std::istringstream in(text);
  return import_protem_file(in, host);
}

std::vector<std::string> counts(int first) {
  std::vector<std::string> c;
  for (int k = 0; k < 20; ++k) c.push_back(std::to_string(first - 100 * k));
  return c;
}

pf::DataFields data(long block = 2) {
  pf::DataFields d;
  d.block = block;
  d.counts = counts(10000);
  return d;
}

std::string file(const std::vector<pf::Record>& records,
                 const std::string& title = "GEONICS PROTEM 47 DIGITAL RECEIVER  DUMP V4.11") {
  std::string text = pf::instrument_record(title);
  for (const pf::Record& r : records) text += r.lines();
  return text;
}

// Gate times in ms; the three high-frequency series are given in seconds by the receivers.
TEST(ProtemGateTimes, SeriesByInstrumentAndFrequencyInMilliseconds) {
  struct Case {
    const char* instrument;
    float frequency;
    std::optional<std::array<float, 4>> first_and_last;  // centre, width of gates 1 and 20
  };
  const Case cases[] = {
      {"PROTEM", 285.0f, {{0.00681f, 0.001625f, 0.696f, 0.1685f}}},
      {"EM37", 237.5f, {{0.00681f, 0.001625f, 0.696f, 0.1685f}}},
      {"PROTEM", 62.5f, {{0.0353f, 0.0065f, 2.797f, 0.674f}}},
      {"EM58", 75.0f, {{0.0353f, 0.0065f, 2.797f, 0.674f}}},
      {"PROTEM", 25.0f, {{0.08813f, 0.017f, 6.978f, 1.56f}}},
      {"EM37", 30.0f, {{0.08813f, 0.01625f, 6.978f, 1.685f}}},
      {"EM37", 7.0f, {{0.385f, 0.065f, 31.29f, 6.74f}}},
      {"EM37", 6.25f, {{0.385f, 0.065f, 31.29f, 6.74f}}},
      {"EM42", 7.5f, {{0.346f, 0.066f, 28.1f, 6.13f}}},
      {"PROTEM", 3.0f, {{0.857f, 0.172f, 70.3f, 8.47f}}},
      {"EM37", 2.5f, {{0.76255f, 0.1625f, 78.015f, 16.85f}}},
      {"EM37", 7.5f, std::nullopt},
      {"PROTEM", 7.0f, std::nullopt},
      {"PROTEM", 0.625f, std::nullopt},
      {"PROTEM", 0.3f, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.instrument) + " " + std::to_string(c.frequency));
    const std::optional<survey::TimeWindows> w = protem_gate_times(c.instrument, c.frequency);
    ASSERT_EQ(w.has_value(), c.first_and_last.has_value());
    if (!w) continue;
    ASSERT_EQ(w->size(), 20u);
    const auto& e = *c.first_and_last;
    EXPECT_FLOAT_EQ(w->front().centre, e[0]);
    EXPECT_FLOAT_EQ(w->front().width, e[1]);
    EXPECT_FLOAT_EQ(w->back().centre, e[2]);
    EXPECT_FLOAT_EQ(w->back().width, e[3]);
  }
}

TEST(ProtemFrequency, CodeLettersByPowerLineFrequency) {
  struct Case {
    char code;
    float powerline;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {'V', 50.0f, "62.5"}, {'V', 60.0f, "75"},         {'v', 50.0f, "62.5"},
      {'u', 60.0f, "285"},  {'U', 50.0f, "237.5"},      {'H', 50.0f, "25"},
      {'H', 60.0f, "30"},   {'h', 50.0f, std::nullopt}, {'M', 50.0f, "6.25"},
      {'M', 60.0f, "7.5"},  {'L', 60.0f, "3"},          {'K', 50.0f, "0.625"},
      {'J', 60.0f, "0.3"},  {'m', 50.0f, std::nullopt}, {'X', 50.0f, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.code) + " at " + std::to_string(c.powerline));
    EXPECT_EQ(protem_frequency(c.code, c.powerline), c.text);
  }
}

// The year question: two-digit years as the receivers write them, and only 1900 to 2100.
TEST(ProtemReader, YearQuestion) {
  struct Case {
    std::vector<std::optional<std::string>> answers;
    int year;  // 0: the pass ends
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {{"2004"}, 2004, {}},
      {{"04"}, 2004, {}},
      {{"49"}, 2049, {}},
      {{"97"}, 1997, {}},
      {{"1850", "1999"}, 1999, {"The year must be between 1900 and 2100"}},
      {{"2101", "abc", "-3", "2004.5", "2100"},
       2100,
       {"The year must be between 1900 and 2100", "The year must be numeric",
        "The year must be positive", "The year must be a whole number"}},
      {{""}, 0, {}},
      {{std::nullopt}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers.front().value_or("(cancel)"));
    ScriptedInteraction ui;
    for (const auto& a : c.answers) ui.answer_input(a);
    ScanHost host(ui);
    const ReaderOutcome out = scan(host, file({pf::header_record({})}));
    EXPECT_EQ(ui.messages(), c.messages);
    EXPECT_EQ(ui.texts("input").front(), "Enter year readings were taken");
    if (c.year == 0) {
      EXPECT_TRUE(out.fatal);
      EXPECT_EQ(out.fatal_text, "Survey Time cancelled by user");
    } else {
      EXPECT_FALSE(out.fatal) << out.fatal_text;
      EXPECT_EQ(host.state_.block.reading_time.year(), c.year);
      EXPECT_EQ(to_iso(host.state_.block.reading_time).substr(4), "-07-14 09:30:00");
    }
  }
}

TEST(ProtemReader, Em58DateInTheRecordAsksNoYear) {
  ScriptedInteraction ui;  // no answer queued: a question would fail the test
  ScanHost host(ui);
  pf::Record h = pf::header_record({});
  h.value(1, "150797");  // (49, 8): day 15, month 07, year 97
  const ReaderOutcome out = scan(host, file({h}, "GEONICS EM58 RECEIVER DUMP"));
  EXPECT_FALSE(out.fatal) << out.fatal_text;
  EXPECT_EQ(to_iso(host.state_.block.reading_time), "1997-07-15 09:30:00");
  EXPECT_TRUE(ui.texts("input").empty());
}

// Record times: the record's own hours and minutes; PROTEM's second place for the hours
// (250, 3); the block number for consoles that write no time; and records of one minute told
// apart by seconds.
TEST(ProtemReader, RecordTimes) {
  struct Case {
    const char* name;
    const char* title;
    std::vector<pf::Record> records;
    std::vector<std::string> times;  // of the data records, in order
  };
  const pf::DataFields at_45 = data(2);
  pf::DataFields hours_only = data(3);
  hours_only.time = "    ";
  pf::Record hours_only_record = pf::data_record(hours_only);
  hours_only_record.at(250, "093");
  pf::DataFields same1 = data(4), same2 = data(5), next = data(6);
  same1.time = same2.time = "1015";
  next.time = "1016";
  pf::DataFields em42 = data(0);
  em42.time = "    ";
  const Case cases[] = {
      {"own time, then (250, 3)",
       "GEONICS PROTEM 47",
       {pf::header_record({}), pf::data_record(at_45), hours_only_record},
       {"2004-07-14 09:32:00", "2004-07-14 09:30:00"}},
      {"one minute",
       "GEONICS PROTEM 47",
       {pf::header_record({}), pf::data_record(same1), pf::data_record(same2),
        pf::data_record(same1), pf::data_record(next)},
       {"2004-07-14 10:15:00", "2004-07-14 10:15:01", "2004-07-14 10:15:02",
        "2004-07-14 10:16:00"}},
      // EM42 consoles write no block number: they count on from the header's 1.
      {"from the block number",
       "GEONICS EM42 SYSTEM",
       {pf::header_record({}), pf::data_record(em42), pf::data_record(em42)},
       {"2004-07-14 00:00:02", "2004-07-14 00:00:03"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each prefix of the file ends at a data record: the block state holds that record's time.
    std::vector<std::string> times;
    std::string prefix = pf::instrument_record(c.title) + c.records.front().lines();
    for (std::size_t k = 1; k < c.records.size(); ++k) {
      prefix += c.records[k].lines();
      ScriptedInteraction ui;
      ui.answer_input("2004");
      ScanHost host(ui);
      const ReaderOutcome out = scan(host, prefix);
      ASSERT_FALSE(out.fatal) << out.fatal_text;
      times.push_back(to_iso(host.state_.block.reading_time));
    }
    EXPECT_EQ(times, c.times);
  }
}

}  // namespace
}  // namespace veldar::import

namespace veldar::import {
namespace {

// One data record as the store pass receives it: values sign x counts / 2^gain / 52.1, the
// station (negated west and south), cycles 2^code, the input channel and its set-up.
TEST(ProtemReader, DataRecordDecoded) {
  struct Case {
    const char* name;
    std::string primary;
    std::string station, sign, gain, cycles;
    float station_value;
    std::size_t gates;
    float first_value;  // of gate 1 (count 10000)
    std::int32_t cycles_value;
  };
  const Case cases[] = {
      {"plain", "0", "250N", " ", "3", "10", 250.0f, 20, 10000.0f / 8.0f / 52.1f, 1024},
      {"west, negative", "0", "1250W", "-", "0", " 4", -1250.0f, 20, -10000.0f / 52.1f, 16},
      {"south, six digits", "0", "999990", " ", "9", "0", 999990.0f, 20, 10000.0f / 512.0f / 52.1f,
       1},
      {"primary flag", "-20", "75S", " ", "3", "10", -75.0f, 19, 10000.0f / 8.0f / 52.1f, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedInteraction ui;
    ui.answer_input("2004");
    ScanHost host(ui);
    pf::HeaderFields h;
    h.primary = c.primary;
    pf::DataFields d = data();
    d.station = c.station;
    d.sign = c.sign;
    d.gain = c.gain;
    d.cycles = c.cycles;
    const ReaderOutcome out = scan(host, file({pf::header_record(h), pf::data_record(d)}));
    ASSERT_FALSE(out.fatal) << out.fatal_text;
    const ImportState& st = host.state_;
    ASSERT_EQ(st.data.channels.size(), 1u);
    const BlockChannel& ch = st.data.channels[0];
    EXPECT_EQ(ch.input_name, "Z_62.5");
    EXPECT_FLOAT_EQ(ch.station, c.station_value);
    EXPECT_FLOAT_EQ(ch.rx_id, c.station_value);
    EXPECT_EQ(st.data.tx_id, static_cast<double>(c.station_value));
    EXPECT_EQ(ch.gain, c.gain);
    EXPECT_EQ(ch.raw_channel, 1);
    EXPECT_EQ(ch.attenuator, "OUT");
    ASSERT_EQ(ch.values.size(), c.gates);
    ASSERT_EQ(st.data.windows.size(), c.gates);
    EXPECT_FLOAT_EQ(ch.values[0], c.first_value);
    // Gate k holds count 10000 - 100 k.
    const float last_count = static_cast<float>(10000 - 100 * (static_cast<int>(c.gates) - 1));
    EXPECT_NEAR(ch.values.back() / ch.values[0], last_count / 10000.0f, 1e-6f);
    EXPECT_FLOAT_EQ(st.data.windows[0].centre, 0.0353f);
    EXPECT_EQ(st.block.cycles, c.cycles_value);
    EXPECT_FLOAT_EQ(st.block.tx_current, 3.1f);
    EXPECT_FLOAT_EQ(st.block.tx_delay, 0.012f);
    EXPECT_FLOAT_EQ(st.block.rx_moment, 31.4f);
    EXPECT_EQ(st.block.tx_turns, 1);
    EXPECT_EQ(st.block.software_version, "PROTEM");
    EXPECT_EQ(st.block.tx_id, "TX47A");
    EXPECT_EQ(st.block.block_number, 2);
    ASSERT_EQ(st.inputs.size(), 1u);
    EXPECT_EQ(st.inputs[0], (InputChannel{"Z_62.5", 40, 40, 1, 0.012f, 0, 0, 62.5f}));
    EXPECT_TRUE(host.logged(" Channel field found: Z_62.5"));
    EXPECT_TRUE(host.logged(" Gain for input 1 is " + c.gain));
    EXPECT_TRUE(host.logged(" Number of time windows is " + std::to_string(c.gates)));
  }
}

// Records passed over: an at sign for the component, a kind other than "a", a station of
// 999999, a line of 99999, and records that are neither header nor data.
TEST(ProtemReader, RecordsPassedOver) {
  ScriptedInteraction ui;
  ui.answer_input("2004");
  ScanHost host(ui);
  pf::DataFields at = data(3), kind = data(4), nowhere = data(5), line = data(6);
  at.component = "@";
  kind.kind = "A";
  nowhere.station = "999999";
  line.line = "99999";
  pf::Record other;
  other.at(1, "COMMENT RECORD").at(19, "TXT");
  const ReaderOutcome out =
      scan(host, file({pf::header_record({}), pf::data_record(at), pf::data_record(kind),
                       pf::data_record(nowhere), pf::data_record(line), other}));
  ASSERT_FALSE(out.fatal) << out.fatal_text;
  EXPECT_TRUE(host.state_.inputs.empty());
  EXPECT_EQ(host.state_.counters.blocks_read, 5);
  EXPECT_EQ(host.state_.counters.data_count, 0);
  EXPECT_EQ(out.lines_read, 14);
}

// A frequency whose receiver has no window series cannot have its values placed: the record is
// a data error and is skipped, its input channel never offered.
TEST(ProtemReader, FrequencyWithoutGateTimesIsADataError) {
  struct Case {
    const char* title;
    const char* code;
    const char* reason;
  };
  const Case cases[] = {
      {"GEONICS PROTEM 47", "K", "No gate times are known for PROTEM data at 0.625 Hz"},
      {"GEONICS PROTEM 47", "J", "No gate times are known for PROTEM data at 0.25 Hz"},
      {"GEONICS EM37 CONSOLE", "K", "No gate times are known for EM37 data at 0.625 Hz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    ScriptedInteraction ui;
    ui.answer_input("2004");
    ScanHost host(ui);
    pf::DataFields good = data(2), bad = data(3);
    bad.code = c.code;
    const ReaderOutcome out = scan(
        host, file({pf::header_record({}), pf::data_record(good), pf::data_record(bad)}, c.title));
    ASSERT_FALSE(out.fatal) << out.fatal_text;
    EXPECT_EQ(host.state_.data_errors, std::vector<std::string>{c.reason});
    EXPECT_EQ(host.state_.counters.readings_skipped, 1);
    EXPECT_EQ(host.state_.inputs.size(), 1u);  // Z_62.5 only
  }
}

TEST(ProtemReader, InstrumentFromTheGeonicsRecord) {
  struct Case {
    const char* title;
    const char* instrument;
  };
  const Case cases[] = {
      {"GEONICS PROTEM 47", "PROTEM"},    {"geonics protem", "PROTEM"},
      {"GEONICS EM58 DUMP", "EM58"},      {"GEONICS em42 DUMP", "EM42"},
      {"GEONICS PRO42 DUMP", "EM42"},     {"GEONICS LTD CONSOLE", "EM37"},
      {"PROTEM WITHOUT MAKER", "PROTEM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ScriptedInteraction ui;
    ui.answer_input("2004");
    ScanHost host(ui);
    pf::Record h = pf::header_record({});
    h.value(1, "140704");  // an EM58 date in the record
    const ReaderOutcome out = scan(host, file({h, pf::data_record(data())}, c.title));
    ASSERT_FALSE(out.fatal) << out.fatal_text;
    EXPECT_EQ(host.state_.block.software_version, c.instrument);
  }
}

// Our own AMIRA files name their database, whose path may hold the marks of other receivers.
TEST(ProtemDetection, OwnAmiraTitleIsNotTakenForAnotherReceiver) {
  EXPECT_EQ(detect_reader("EM DATA FROM : /home/ana/poly_em42/north.mdb (VELDAR  V3.18) "
                          "14/07/2004 DATA : Z_62Hz USING : RAW"),
            ReaderKind::Amira);
  EXPECT_EQ(detect_reader("EM DATA FROM : C:\\jobs\\[2004]\\north.mdb (VELDAR  V3.18) "
                          "14/07/2004 DATA : Z_62Hz"),
            ReaderKind::Amira);
  EXPECT_EQ(detect_reader("GEONICS PROTEM 47 DIGITAL RECEIVER"), ReaderKind::Protem);
  EXPECT_EQ(detect_reader("EM DATA FROM : PROTEM survey"), ReaderKind::Protem);
}

}  // namespace
}  // namespace veldar::import
