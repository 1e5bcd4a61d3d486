// The store pass end to end: the example survey created by veldar-cli, its GDP file scanned,
// identified and stored through the driver with scripted answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "database/data_binary.hpp"
#include "database/engine.hpp"
#include "database/recordset.hpp"
#include "import/channel_identification.hpp"
#include "import/import_driver.hpp"
#include "import_fixture.hpp"
#include "support/temp_dir.hpp"
#include "common/null_values.hpp"
#include "survey/header_store.hpp"
#include "survey/time_windows.hpp"

namespace veldar::import {
namespace {

using veldar::testing::ScriptedInteraction;

const std::string kExamples = std::string(VELDAR_TEST_DATA) + "/../../examples/";

class ImportStore : public ::testing::Test {
 protected:
  void SetUp() override { fresh_survey(); }

  // A new example survey, made as the person makes it, with the change policies at their start.
  void fresh_survey() {
    db_path = dir.file("survey" + std::to_string(++surveys) + ".mdb");
    const std::string cmd = std::string(VELDAR_CLI) + " create '" + db_path + "' --header '" +
                            kExamples + "survey.emh' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    db = db::Database::open(db_path);
    header = survey::SurveyHeader{};
    survey::HeaderFlags flags;
    survey::load_header(db, header, flags);
    policies = ChangePolicies{};
  }

  // Scans `file`, maps the input channels (by proposal, or as given) and stores the file.
  int import(const std::string& file, ScriptedInteraction& ui, std::vector<int> map = {},
             LineInfoForm line_info = {}) {
    ImportDriver driver(ui, policies);
    if (driver.select_file(file) < 0) return -2;
    TranslationTable form(driver.import_state().inputs, header.channels, policies, ui);
    if (!form.load()) return -2;
    while (form.next_enabled()) form.next();
    std::vector<int> chosen = map.empty() ? form.channel_map() : map;
    if (!line_info) {
      line_info = [this](const LineHeaderValues& shown, bool& append) {
        shown_lines.push_back(shown);
        append = append_lines;
        if (cancel_line) return std::optional<LineHeaderValues>();
        if (confirmed_as) return confirmed_as;
        return std::optional<LineHeaderValues>(shown);
      };
    }
    return driver.store(file, db, header, chosen, line_info);
  }

  long long count(const std::string& table) {
    return db.scalar("SELECT COUNT(*) FROM [" + table + "]").as_int();
  }

  // A copy of the example file with one line replaced.
  std::string edited_example(const std::string& from, const std::string& to) {
    return edited_example({{from, to}});
  }
  // A copy of the example file with the first occurrence of each text replaced, in order.
  std::string edited_example(const std::vector<std::pair<std::string, std::string>>& edits) {
    std::string text = example_text();
    for (const auto& [from, to] : edits) {
      const std::size_t at = text.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    return write_file(text);
  }
  static std::string example_text() {
    std::ifstream in(kExamples + "line_10000n.raw", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string write_file(const std::string& text) {
    const std::string path = dir.file("edited.raw");
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  long long readings_of(const std::string& channel) {
    return db.scalar("SELECT COUNT(*) FROM [Readings Data Table] WHERE ReadingDataType = ?",
                     {db::Value(channel)})
        .as_int();
  }
  bool logged(const ScriptedInteraction& ui, const std::string& line) {
    const auto& log = ui.log();
    return std::find(log.begin(), log.end(), line) != log.end();
  }

  veldar::testing::TempDir dir;
  std::string db_path;
  db::Database db;
  survey::SurveyHeader header;
  ChangePolicies policies;
  std::vector<LineHeaderValues> shown_lines;
  bool append_lines = false;
  bool cancel_line = false;
  std::optional<LineHeaderValues> confirmed_as;  // what the person typed in line_info
  int surveys = 0;
};

TEST_F(ImportStore, NamesWithQuotesAndBracketsAreStoredIntact) {
  ScriptedInteraction ui;
  confirmed_as = LineHeaderValues{"O'Neil [A]", "D'Arcy \"B\"", "J'1]"};
  ASSERT_EQ(import(kExamples + "line_10000n.raw", ui), 0);
  db::Recordset line = db.open_recordset("SELECT * FROM [Line List Table]",
                                         db::RecordsetKind::Snapshot);
  ASSERT_FALSE(line.eof());
  EXPECT_EQ(line.field("Line").as_text(), "O'Neil [A]");
  EXPECT_EQ(line.field("Operator").as_text(), "D'Arcy \"B\"");
  EXPECT_EQ(line.field("JobNumber").as_text(), "J'1]");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [Readings Data Table] WHERE SurveyLine = ?",
                      {db::Value("O'Neil [A]")})
                .as_int(),
            58);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [Station Data Table] WHERE SurveyLine = ?",
                      {db::Value("O'Neil [A]")})
                .as_int(),
            20);
  // Stored again, appending to the same line: the duplicate blocks are found, nothing is added.
  append_lines = true;
  ScriptedInteraction again;
  for (int i = 0; i < 200; ++i) again.answer(Answer::No);
  import(kExamples + "line_10000n.raw", again);
  EXPECT_EQ(count("Readings Data Table"), 58);
  EXPECT_EQ(count("Line List Table"), 1);
}

TEST_F(ImportStore, AFatalErrorKeepsTheWholeBlocksStoredBeforeIt) {
  std::ifstream in(kExamples + "line_10000n.raw", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The 20th block of the example.
  const std::size_t block = text.find("\n0020\r\n");
  ASSERT_NE(block, std::string::npos);
  const std::size_t inside = text.find("U  ", text.find("  Wn", block));
  const std::size_t line_start = text.rfind('\n', inside) + 1;
  // Cut after the block's type line, or a line of a megabyte among its windows.
  const std::size_t after_type = text.find('\n', block + 7) + 1;
  const std::string cut = text.substr(0, after_type);
  const std::string long_line = text.substr(0, line_start) + std::string(1 << 20, '7') +
                                "x\r\n" + text.substr(line_start);
  const struct {
    const char* name;
    std::string content;
  } cases[] = {{"truncated", cut}, {"megabyte line", long_line}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* table : {"Readings Data Table", "Readings Block Table", "Header Data Table",
                              "Header Block Table", "Survey Data Files", "Station Data Table",
                              "Line List Table"}) {
      db.execute(std::string("DELETE FROM [") + table + "]");
    }
    const std::string file = dir.file(std::string(c.name) + ".raw");
    std::ofstream(file, std::ios::binary) << c.content;
    ScriptedInteraction ui;
    ImportDriver driver(ui, policies);
    // The scan already finds the fault: its message names the line.
    EXPECT_EQ(driver.select_file(file), -1);
    ASSERT_FALSE(driver.fatal_text().empty());
    EXPECT_NE(driver.fatal_text().find("on line : "), std::string::npos) << driver.fatal_text();
    EXPECT_LT(driver.fatal_text().size(), 200u);
    // Stored all the same: the blocks before the fault stay, each with all of its readings.
    TranslationTable form(driver.import_state().inputs, header.channels, policies, ui);
    ASSERT_TRUE(form.load());
    while (form.next_enabled()) form.next();
    driver.store(file, db, header, form.channel_map(),
                 [](const LineHeaderValues& shown, bool&) {
                   return std::optional<LineHeaderValues>(shown);
                 });
    EXPECT_EQ(count("Readings Block Table"), 18);  // blocks 2 to 19
    EXPECT_EQ(count("Readings Data Table"), 18);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [Readings Block Table] WHERE ID NOT IN "
                        "(SELECT ReadingID FROM [Readings Data Table])")
                  .as_int(),
              0);
  }
}

TEST_F(ImportStore, TheExampleFileGivesTheExpectedRows) {
  ScriptedInteraction ui;
  const std::string file = kExamples + "line_10000n.raw";
  ASSERT_EQ(import(file, ui), 0);
  // 60 data blocks less the flagged block 0021 and block 0040 with its flagged channel.
  EXPECT_EQ(count("Survey Data Files"), 1);
  EXPECT_EQ(count("Header Block Table"), 1);
  EXPECT_EQ(count("Header Data Table"), 1);
  EXPECT_EQ(count("Readings Block Table"), 58);
  EXPECT_EQ(count("Readings Data Table"), 58);
  EXPECT_EQ(count("Station Data Table"), 20);
  EXPECT_EQ(count("Line List Table"), 1);
  EXPECT_EQ(count("Receiver Delay Times"), 31);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [Readings Data Table] WHERE ReadingDataType = 'Z_4Hz'")
                .as_int(),
            19);
  ASSERT_EQ(shown_lines.size(), 1u);
  EXPECT_EQ(shown_lines[0], (LineHeaderValues{"10000N", "MOKA", "OG432"}));
  EXPECT_EQ(ui.messages().back(), "Finished importing data");

  // Block 0002 as written in the file: station 9550, 10.32 A, 16 Hz, 512 cycles, gain 10I,
  // self potential 7.6 mV, contact resistance 2.56 kOhm, first window 0.0014583 V/A.
  db::Recordset r = db.open_recordset("SELECT * FROM [Readings Data Table] WHERE ID = 1",
                                      db::RecordsetKind::Snapshot);
  ASSERT_FALSE(r.eof());
  EXPECT_EQ(r.field("ReadingDataType").as_text(), "Z_16Hz");
  EXPECT_EQ(r.field("BlockNumber").as_int(), 2);
  EXPECT_EQ(r.field("SurveyLine").as_text(), "10000N" + std::string(26, ' '));
  EXPECT_EQ(r.field("ReadingDateTime").as_text(), "2004-07-15 09:02:19");
  EXPECT_FLOAT_EQ(r.field("Station").as_float(), 9550.0f);
  EXPECT_FLOAT_EQ(r.field("TxID").as_float(), 10000.0f);
  EXPECT_FLOAT_EQ(r.field("TransmitterCurrent").as_float(), 10.32f);
  EXPECT_FLOAT_EQ(r.field("ReadingFrequency").as_float(), 16.0f);
  EXPECT_EQ(r.field("NumberCycles").as_int(), 512);
  EXPECT_EQ(r.field("Gain").as_text(), "10");
  EXPECT_EQ(r.field("Attenuator").as_text(), "IN");
  EXPECT_EQ(r.field("Filter").as_text(), "OUT");
  EXPECT_EQ(r.field("SoftwareVersion").as_text(), "V4.1");
  EXPECT_FLOAT_EQ(r.field("SelfPotential").as_float(), 0.0076f);
  EXPECT_FLOAT_EQ(r.field("ContactResistance").as_float(), 2.56f);
  EXPECT_EQ(r.field("FieldMask").as_text(), "RAW ");
  EXPECT_EQ(r.field("Mask_U").as_text(), "    ");
  const db::WindowData w = db::decode_data_binary(r.field("DataBinary").as_bytes(), 31);
  EXPECT_EQ(r.field("DataBinary").as_bytes().size(), 248u);
  EXPECT_FLOAT_EQ(w.values[0], 0.0014583f);
  EXPECT_EQ(w.second, std::vector<float>(31, 0.0f));
  const survey::TimeWindows windows = survey::load_windows(db, "Z_16Hz");
  ASSERT_EQ(windows.size(), 31u);
  EXPECT_FLOAT_EQ(windows[0].centre, 0.0182f);  // 15.2 us plus the 3 us antenna delay
  EXPECT_FLOAT_EQ(windows[6].width, 0.0608f);
}

TEST_F(ImportStore, StoringTwiceAsksToReplaceAndAddsNoRows) {
  const std::string file = kExamples + "line_10000n.raw";
  ScriptedInteraction first;
  ASSERT_EQ(import(file, first), 0);
  const long long before = count("Readings Data Table");
  ScriptedInteraction ui;
  ui.answer(Answer::Yes);                                  // the header block
  for (int i = 0; i < 58; ++i) ui.answer(i < 57 ? Answer::Yes : Answer::Cancel);
  append_lines = true;
  ASSERT_EQ(import(file, ui), 0);
  EXPECT_EQ(ui.unused_answers(), 0u);
  const auto asked = ui.texts("yes_no_cancel");
  ASSERT_EQ(asked.size(), 59u);
  EXPECT_EQ(asked[0], "Block ID :  1 Line : 10000N");
  EXPECT_EQ(count("Readings Data Table"), before);
  EXPECT_EQ(count("Readings Block Table"), 58);
  EXPECT_EQ(count("Header Block Table"), 1);
  EXPECT_EQ(count("Header Data Table"), 1);
  EXPECT_EQ(count("Station Data Table"), 20);
  EXPECT_EQ(count("Line List Table"), 1);  // appended to the existing line
  EXPECT_EQ(count("Survey Data Files"), 1);

  ScriptedInteraction no;
  no.answer(Answer::No);
  for (int i = 0; i < 58; ++i) no.answer(Answer::No);
  ASSERT_EQ(import(file, no), -1);
  EXPECT_EQ(no.messages().back(), "Finished importing data, no data accepted");
  EXPECT_EQ(count("Readings Data Table"), before);
}

TEST_F(ImportStore, CancellingTheLineIdentificationEndsThePass) {
  cancel_line = true;
  ScriptedInteraction ui;
  EXPECT_EQ(import(kExamples + "line_10000n.raw", ui), -1);
  EXPECT_EQ(ui.messages().back(), "Storage of this line cancelled by user");
  EXPECT_EQ(count("Readings Data Table"), 0);
  EXPECT_EQ(count("Header Block Table"), 0);
}

// The example with an antenna delay of 5 us against the definitions' 3 us.
class RxDelayChange : public ImportStore {
 protected:
  std::string file() {
    return edited_example("TxDly:      0 us AntDly:       3", "TxDly:      0 us AntDly:       5");
  }
  const std::string prompt =
      "The Rx delay has changed.\n\nEnter 0 to skip all such data\n"
      "Enter 1 to store the data using the Channel definition\n"
      "Enter 2 to save the data as a new channel";
};

TEST_F(RxDelayChange, SkipStoresNothing) {
  ScriptedInteraction ui;
  ui.answer_input("x");    // refused, asked again
  ui.answer_input("0");
  // The header block is stored (and counts as accepted data); no reading is.
  EXPECT_EQ(import(file(), ui, {1, 0}), 0);
  EXPECT_EQ(ui.texts("input"), (std::vector<std::string>{prompt, prompt}));
  EXPECT_EQ(count("Readings Data Table"), 0);
  EXPECT_EQ(count("Header Block Table"), 1);
  EXPECT_EQ(policies.rx_delay, kSkipData);
  const auto log = ui.log();
  EXPECT_NE(std::find(log.begin(), log.end(), "Data Block : 2 not stored because Rx delay does not match"),
            log.end());
}

TEST_F(RxDelayChange, IgnoreStoresUnderTheDefinition) {
  ScriptedInteraction ui;
  ui.answer_input("1");
  EXPECT_EQ(import(file(), ui, {1, 0}), 0);
  EXPECT_EQ(ui.texts("input").size(), 1u);  // asked once per import
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [Readings Data Table] WHERE ReadingDataType = "
                      "'Z_16Hz'").as_int(),
            39);
}

TEST_F(RxDelayChange, NewChannelAsksForItsNameAndRefusesBadOnes) {
  ScriptedInteraction ui;
  ui.answer_input("2");
  ui.answer_input("Other");   // does not contain Z_16Hz
  ui.answer_input("Z_4Hz");   // already in use
  ui.answer_input("");        // blank: asked again
  ui.answer_input("Z_16Hz_rx5");
  EXPECT_EQ(import(file(), ui, {1, 0}), 0);
  const auto inputs = ui.texts("input");
  ASSERT_EQ(inputs.size(), 5u);
  EXPECT_EQ(inputs[1],
            "A new data channel is about to be created using the name specified below. You may "
            "change this name to something more descriptive.");
  const auto m = ui.messages();
  EXPECT_NE(std::find(m.begin(), m.end(),
                      "The new channel name must contain the original channel name, please try "
                      "again"),
            m.end());
  EXPECT_NE(std::find(m.begin(), m.end(), "The specified name is already in use, please try again"),
            m.end());
  EXPECT_EQ(db.scalar("SELECT SurveyAntDelay FROM [Antenna Data Table] WHERE SurveyAntName = "
                      "'Z_16Hz_rx5'").as_float(),
            0.005f);
  EXPECT_EQ(db.scalar("SELECT MAX(ID) FROM [Antenna Data Table]").as_int(), 3);
  EXPECT_EQ(header.channels[2].name, "Z_16Hz_rx5");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [Readings Data Table] WHERE ReadingDataType = "
                      "'Z_16Hz_rx5'").as_int(),
            39);
  EXPECT_EQ(survey::load_windows(db, "Z_16Hz_rx5").size(), 31u);
}

std::string policy_prompt(const std::string& first_line) {
  return first_line +
         "\n\nEnter 0 to skip all such data\nEnter 1 to store the data using the Channel "
         "definition\nEnter 2 to save the data as a new channel";
}

// The values of a block's reading of a channel as stored (V/A).
std::vector<float> stored_values(db::Database& db, int block, const std::string& channel) {
  const db::Value blob =
      db.scalar("SELECT DataBinary FROM [Readings Data Table] WHERE BlockNumber = ? AND "
                "ReadingDataType = ?",
                {db::Value(static_cast<long long>(block)), db::Value(channel)});
  const std::size_t n = blob.as_bytes().size() / 8;
  return db::decode_data_binary(blob.as_bytes(), static_cast<int>(n)).values;
}

// The example file ends with block 0061 (4 Hz, 31 windows, a blank line after them). Cut inside
// that block, the block is reported and not stored; the blocks before it are stored whole.
TEST_F(ImportStore, ABlockCutShortByTheEndOfTheFileIsNotStored) {
  const std::string text = example_text();
  const std::size_t last_block = text.find("\n0061\r\n");
  ASSERT_NE(last_block, std::string::npos);
  const std::size_t cut_value = text.find("2.9232e-08", last_block);  // its 30th window
  const std::size_t twentieth = text.find("  4864.00U", last_block);
  ASSERT_NE(cut_value, std::string::npos);
  ASSERT_NE(twentieth, std::string::npos);
  const std::size_t end_of_windows = text.rfind("\r\n\r\n") + 2;
  const struct {
    const char* name;
    std::string content;
    bool last_stored;
    std::string log;
  } cases[] = {
      {"cut inside a decay value", text.substr(0, cut_value + 6), false,
       "Block : 61 - Incomplete block at the end of the file (last line without a line end) on "
       "line : 2287"},
      {"cut at a line end after 20 windows", text.substr(0, twentieth), false,
       "Block : 61 - Incomplete block at the end of the file (20 windows, 31 in block 58) on "
       "line : 2277"},
      {"whole, without the blank line after the windows", text.substr(0, end_of_windows), true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_survey();
    ScriptedInteraction ui;
    import(write_file(c.content), ui);
    EXPECT_EQ(count("Readings Data Table"), c.last_stored ? 58 : 57);
    EXPECT_EQ(
        db.scalar("SELECT COUNT(*) FROM [Readings Data Table] WHERE BlockNumber = 61").as_int(),
        c.last_stored ? 1 : 0);
    EXPECT_EQ(
        db.scalar("SELECT COUNT(*) FROM [Readings Data Table] WHERE BlockNumber = 60").as_int(), 1);
    EXPECT_EQ(stored_values(db, 60, "Z_16Hz").size(), 31u);
    for (float v : stored_values(db, 60, "Z_16Hz")) EXPECT_TRUE(is_present(v));
    if (!c.last_stored) {
      EXPECT_TRUE(logged(ui, c.log)) << ::testing::PrintToString(ui.log());
      EXPECT_TRUE(logged(ui,
                         "Data Block : 61 not stored because Incomplete block at the end "
                         "of the file"));
    } else {
      const std::vector<float> last = stored_values(db, 61, "Z_4Hz");
      EXPECT_EQ(last.size(), 31u);
      for (float v : last) EXPECT_TRUE(is_present(v));
    }
  }
}

TEST_F(ImportStore, ZeroSetUpValuesOfABlockTakeTheDefinitionsValues) {
  const struct {
    const char* name;
    std::string from, to;
    float definition_tx_delay;  // ms
  } cases[] = {
      {"loop sides and turns", "X: 400.0 Y: 400.0 N:  1", "X:   0.0 Y:   0.0 N:  0", 0.0f},
      {"antenna delay", "AntDly:       3", "AntDly:       0", 0.0f},
      {"anti-alias delay of one block", "30U  3.5U", "30U    0U", 0.0f},
      {"transmitter delay", "TxDly:      0", "TxDly:      0", 0.05f},
      {"frequency of one block", "16    N:   512", "0     N:   512", 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_survey();
    header.channels[0].tx_delay = header.channels[1].tx_delay = c.definition_tx_delay;
    ScriptedInteraction ui;  // a change question would fail: none may be asked
    const std::string file = edited_example(c.from, c.to);
    // Input channels in the order first seen; a block without frequency forms its own.
    const bool own_input = std::string(c.name) == "frequency of one block";
    const std::vector<int> map = own_input ? std::vector<int>{1, 1, 2} : std::vector<int>{1, 2};
    ASSERT_EQ(import(file, ui, map), 0);
    EXPECT_TRUE(ui.texts("input").empty());
    EXPECT_EQ(readings_of("Z_16Hz"), 39);
    EXPECT_EQ(readings_of("Z_4Hz"), 19);
    EXPECT_FLOAT_EQ(db.scalar("SELECT ReadingFrequency FROM [Readings Data Table] WHERE "
                              "BlockNumber = 2").as_float(),
                    16.0f);
    // Windows taken from the file get their widths from the frequency in force, 16 Hz.
    const survey::TimeWindows w = survey::load_windows(db, "Z_16Hz");
    ASSERT_EQ(w.size(), 31u);
    EXPECT_FLOAT_EQ(w[0].width, 0.01f);
    EXPECT_FLOAT_EQ(w[6].width, 0.0608f);
  }
}

TEST_F(ImportStore, ChangeQuestionsAreAskedOncePerImportAndTheirAnswersApplied) {
  const std::string loop = "The transmitter loop defintion has changed.";
  const std::string frequency = "The transmitter frequency has changed.";
  const std::string alias = "The Anti-alias delay has changed.";
  const std::string rx = "The Rx delay has changed.";
  const std::string tx = "The Tx delay has changed.";
  const std::vector<std::pair<std::string, std::string>> bigger_loop = {
      {"X: 400.0", "X: 500.0"}};
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> edits;
    std::vector<int> map;
    std::vector<std::string> answers;
    std::vector<std::string> asked;
    int ChangePolicies::*policy;
    int policy_after;
    long long z16, z4;
  } cases[] = {
      // Stored with the definition's loop, this block and all later ones.
      {"loop, use the definition", bigger_loop, {1, 2}, {"1"}, {loop}, &ChangePolicies::tx_loop,
       kIgnoreChange, 39, 19},
      // The loop belongs to the header: its later blocks are not stored either.
      {"loop, skip", bigger_loop, {1, 2}, {"0"}, {loop}, &ChangePolicies::tx_loop, kSkipData, 0, 0},
      // Two kinds in one block: asked in the fixed order, whatever the order of the edits.
      {"rx delay and loop", {{"AntDly:       3", "AntDly:       5"}, {"X: 400.0", "X: 500.0"}},
       {1, 2}, {"1", "1"}, {loop, rx}, &ChangePolicies::rx_delay, kIgnoreChange, 39, 19},
      // The 4 Hz input identified with the 16 Hz definition.
      {"frequency, use the definition", {}, {1, 1}, {"1"}, {frequency},
       &ChangePolicies::frequency, kIgnoreChange, 58, 0},
      // Only the 4 Hz blocks are skipped: the frequency belongs to the data block.
      {"frequency, skip", {}, {1, 1}, {"3", "0"}, {frequency, frequency},
       &ChangePolicies::frequency, kSkipData, 39, 0},
      // Only block 2 has another anti-alias delay.
      {"anti-alias delay, skip", {{"30U  3.5U", "30U  5.5U"}}, {1, 2}, {"0"}, {alias},
       &ChangePolicies::alias_delay, kSkipData, 38, 19},
      {"tx delay, use the definition", {{"TxDly:      0", "TxDly:     10"}}, {1, 2}, {"1"}, {tx},
       &ChangePolicies::tx_delay, kIgnoreChange, 39, 19},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_survey();
    ScriptedInteraction ui;
    for (const std::string& a : c.answers) ui.answer_input(a);
    const std::string file = c.edits.empty() ? kExamples + "line_10000n.raw"
                                             : edited_example(c.edits);
    import(file, ui, c.map);
    std::vector<std::string> expected;
    for (const std::string& first : c.asked) expected.push_back(policy_prompt(first));
    EXPECT_EQ(ui.texts("input"), expected);
    EXPECT_EQ(ui.unused_answers(), 0u);
    EXPECT_EQ(policies.*(c.policy), c.policy_after);
    EXPECT_EQ(readings_of("Z_16Hz"), c.z16);
    EXPECT_EQ(readings_of("Z_4Hz"), c.z4);
  }
}

// A channel whose antenna delay changed, with "create a new channel" chosen in the form.
TEST_F(ImportStore, ADefinitionOfTheSameFamilyThatFitsIsUsedBeforeANewChannel) {
  const struct {
    const char* name;
    std::string other;       // a further definition with the file's set-up
    std::string stored_as;   // where the readings go
    bool asked_for_a_name;
  } cases[] = {
      {"same first six characters", "Z_16Hz_rx5", "Z_16Hz_rx5", false},
      {"first six characters in another case", "z_16hzB", "z_16hzB", false},
      {"other first six characters", "Z_16X_rx5", "Z_16Hz_5us", true},
      {"shorter than six characters", "Z_16", "Z_16Hz_5us", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_survey();
    policies.rx_delay = kNewChannel;
    header.channels[2] = header.channels[0];
    header.channels[2].name = c.other;
    header.channels[2].antenna_delay = 0.005f;
    ScriptedInteraction ui;
    if (c.asked_for_a_name) ui.answer_input("Z_16Hz_5us");
    ASSERT_EQ(import(edited_example("AntDly:       3", "AntDly:       5"), ui, {1, 0}), 0);
    EXPECT_EQ(ui.texts("input").size(), c.asked_for_a_name ? 1u : 0u);
    // Every 16 Hz block goes to one definition: a new one is made once and then found.
    EXPECT_EQ(readings_of(c.stored_as), 39);
    EXPECT_EQ(count("Antenna Data Table"), c.asked_for_a_name ? 3 : 2);
    EXPECT_EQ(survey::load_windows(db, c.stored_as).size(), 31u);
  }
}

// Records the proposal of every input box.
class ProposalsSeen : public ScriptedInteraction {
 public:
  std::optional<std::string> input_box(const std::string& prompt, const std::string& title,
                                       const std::string& default_text) override {
    titles.push_back(title);
    proposals.push_back(default_text);
    return ScriptedInteraction::input_box(prompt, title, default_text);
  }
  std::vector<std::string> titles, proposals;
};

TEST_F(ImportStore, ANewChannelIsOfferedTheFirstFreeNumberedName) {
  db.execute(
      "INSERT INTO [Antenna Data Table] (ID, SurveyAntName) VALUES (10, 'Z_16Hz_1')");
  policies.rx_delay = kNewChannel;
  ProposalsSeen ui;
  ui.answer_input(std::nullopt);  // Cancel: asked again
  ui.answer_input("Z_16Hz_2");
  ASSERT_EQ(import(edited_example("AntDly:       3", "AntDly:       5"), ui, {1, 0}), 0);
  EXPECT_EQ(ui.proposals, (std::vector<std::string>{"Z_16Hz_2", "Z_16Hz_2"}));
  EXPECT_EQ(ui.titles, (std::vector<std::string>{"New Channel Name", "New Channel Name"}));
  EXPECT_EQ(db.scalar("SELECT ID FROM [Antenna Data Table] WHERE SurveyAntName = 'Z_16Hz_2'")
                .as_int(),
            11);
  EXPECT_EQ(readings_of("Z_16Hz_2"), 39);
}

TEST_F(ImportStore, StoredWindowsAreCheckedAndExtended) {
  // The file's windows as the scan reads them.
  ScriptedInteraction scan_ui;
  ImportDriver scanner(scan_ui, policies);
  ASSERT_GE(scanner.select_file(kExamples + "line_10000n.raw"), 0);
  const survey::TimeWindows file = scanner.import_state().window_memory;
  ASSERT_EQ(file.size(), 31u);

  const struct {
    const char* name;
    std::size_t stored;  // windows of Z_4Hz before the import
    float shift;         // added to the first stored centre, ms
    bool rx_delay_5us;   // the file's antenna delay, replaced by the definition's 3 us
    long long z4;
    std::size_t after;
  } cases[] = {
      {"within the tolerance", 31, 0.0045f, false, 19, 31},
      {"beyond the tolerance", 31, 0.0055f, false, 0, 31},
      {"fewer windows than the file", 20, 0.0f, false, 19, 31},
      // The substituted delay shifts the file's windows: not compared, but still extended.
      {"substituted delay, beyond the tolerance", 31, 0.0055f, true, 19, 31},
      {"substituted delay, fewer windows", 20, 0.0f, true, 19, 31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_survey();
    survey::TimeWindows stored(file.begin(), file.begin() + static_cast<long>(c.stored));
    for (survey::TimeWindow& w : stored) w.width = 1.0f;  // not the widths of the width rule
    stored[0].centre += c.shift;
    bool write = true;
    bool pending = false;
    ScriptedInteraction ui;
    ASSERT_TRUE(survey::store_windows(db, "Z_4Hz", write, stored, pending, ui));
    if (c.rx_delay_5us) policies.rx_delay = kIgnoreChange;
    const std::string input = c.rx_delay_5us
                                  ? edited_example("AntDly:       3", "AntDly:       5")
                                  : kExamples + "line_10000n.raw";
    const float delay_shift = c.rx_delay_5us ? 0.002f : 0.0f;
    ASSERT_EQ(import(input, ui, {1, 2}), 0);
    EXPECT_EQ(readings_of("Z_4Hz"), c.z4);
    // The 16 Hz blocks after the first 4 Hz one are stored all the same.
    EXPECT_EQ(readings_of("Z_16Hz"), 39);
    EXPECT_EQ(logged(ui, "Data Block : 4 not stored because One or more time windows do not match"),
              c.z4 == 0);
    const survey::TimeWindows now = survey::load_windows(db, "Z_4Hz");
    ASSERT_EQ(now.size(), c.after);
    if (c.stored < file.size()) {
      // Extended with the file's windows; all widths by the width rule at 4 Hz.
      EXPECT_NEAR(now[19].centre, file[19].centre, 1e-6);
      EXPECT_NEAR(now[20].centre, file[20].centre + delay_shift, 1e-5);
      EXPECT_NEAR(now[30].centre, file[30].centre + delay_shift, 1e-5);
      EXPECT_FLOAT_EQ(now[0].width, 0.01f);
      EXPECT_FLOAT_EQ(now[30].width, 369 * 0.0304f);
      EXPECT_EQ(stored_values(db, 4, "Z_4Hz").size(), 31u);
    } else {
      EXPECT_FLOAT_EQ(now[0].width, 1.0f);  // a definition's own windows are kept as they are
    }
  }
}

TEST_F(ImportStore, ReadingsAreStoredInVoltsPerAmpere) {
  const double volts = 0.0014583;  // first window of block 2, at 10.32 A
  const struct {
    const char* units;
    bool without_current;
    float expected;
  } cases[] = {
      {"V/A", false, static_cast<float>(volts)},
      {"V", false, static_cast<float>(volts / 10.32)},
      {"mV", false, static_cast<float>(volts / 10.32 / 1000.0)},
      {"uV", false, static_cast<float>(volts / 10.32 / 1000000.0)},
      {"nT/s", false, static_cast<float>(volts)},
      // Without a current a voltage has no value in V/A; other units need none.
      {"mV", true, kBlank},
      {"nT/s", true, static_cast<float>(volts)},
      {"V/A", true, static_cast<float>(volts)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.units) + (c.without_current ? " without current" : ""));
    fresh_survey();
    header.channels[0].units = c.units;
    ScriptedInteraction ui;
    const std::string file = c.without_current
                                 ? edited_example("I(A): 10.32", "I(A):  0.00")
                                 : kExamples + "line_10000n.raw";
    ASSERT_EQ(import(file, ui, {1, 2}), 0);
    const std::vector<float> v = stored_values(db, 2, "Z_16Hz");
    ASSERT_EQ(v.size(), 31u);
    EXPECT_FLOAT_EQ(v[0], c.expected);
  }
}

TEST_F(ImportStore, DuplicateBlocksFollowTheAnswerGivenForEach) {
  const std::string file = kExamples + "line_10000n.raw";
  ScriptedInteraction first;
  ASSERT_EQ(import(file, first), 0);
  // Marks on the stored rows show which ones the second import rewrites.
  auto mark = [this] {
    db.execute("UPDATE [Header Block Table] SET Operator = 'MARKED'");
    db.execute("UPDATE [Readings Block Table] SET ReadingVoltage = 0");
    db.execute("UPDATE [Readings Data Table] SET Gain = 'M'");
  };
  auto voltage = [this](int block) {
    return db.scalar("SELECT ReadingVoltage FROM [Readings Block Table] WHERE BlockNumber = ?",
                     {db::Value(static_cast<long long>(block))})
        .as_float();
  };
  auto gain = [this](int block) {
    return db.scalar("SELECT Gain FROM [Readings Data Table] WHERE BlockNumber = ?",
                     {db::Value(static_cast<long long>(block))})
        .as_text();
  };
  mark();
  append_lines = true;
  ScriptedInteraction ui;
  ui.answer(Answer::Cancel);  // the header
  ui.answer(Answer::Yes);     // block 2
  ui.answer(Answer::No);      // block 3
  ui.answer(Answer::Cancel);  // block 4
  for (int i = 3; i < 58; ++i) ui.answer(Answer::No);
  ASSERT_EQ(import(file, ui), 0);
  EXPECT_EQ(ui.unused_answers(), 0u);
  const auto asked = ui.texts("yes_no_cancel");
  ASSERT_EQ(asked.size(), 59u);
  EXPECT_EQ(asked[1], "Block ID :  2 Line : 10000N");
  EXPECT_EQ(db.scalar("SELECT Operator FROM [Header Block Table]").as_text(), "MARKED");
  // Yes: the reading block and its readings are written again.
  EXPECT_FLOAT_EQ(voltage(2), 12.6f);
  EXPECT_EQ(gain(2), "10");
  // No: neither is touched.
  EXPECT_FLOAT_EQ(voltage(3), 0.0f);
  EXPECT_EQ(gain(3), "M");
  // Cancel: the reading block keeps its row, the readings are written under it.
  EXPECT_FLOAT_EQ(voltage(4), 0.0f);
  EXPECT_EQ(gain(4), "1");
  EXPECT_EQ(count("Readings Block Table"), 58);
  EXPECT_EQ(count("Readings Data Table"), 58);

  // Yes to the header rewrites it in place with its receiver channel.
  ScriptedInteraction again;
  again.answer(Answer::Yes);
  for (int i = 0; i < 58; ++i) again.answer(Answer::No);
  import(file, again);
  EXPECT_EQ(db.scalar("SELECT Operator FROM [Header Block Table]").as_text(), "MOKA");
  EXPECT_EQ(count("Header Block Table"), 1);
  EXPECT_EQ(count("Header Data Table"), 1);
}

// The example with a second line: a header block of line 10100N before block 0030, and the same
// header again before block 0045.
class ImportTwoLines : public ImportStore {
 protected:
  std::string file() {
    std::string text = example_text();
    const std::string first_header = text.substr(0, text.find("\r\n\r\n") + 4);
    auto header_at = [&](const std::string& number, const std::string& time) {
      std::string h = first_header;
      h.replace(0, 4, number);
      h.replace(h.find("09:00:36"), 8, time);
      h.replace(h.find("LINE    10000 N"), 15, "LINE    10100 N");
      return h;
    };
    text.insert(text.find("\r\n0045\r\n") + 2, header_at("0044", "23:59:01"));
    text.insert(text.find("\r\n0030\r\n") + 2, header_at("0029", "23:59:00"));
    return write_file(text);
  }
};

TEST_F(ImportTwoLines, EachNewLineGetsOneLineListRowUnlessAppended) {
  const struct {
    const char* name;
    Answer append;  // to "That line number already exists ..."
    long long rows, first_line_readings, second_line_readings;
  } cases[] = {
      {"appended", Answer::Yes, 2, 27, 31},
      {"refused", Answer::No, 2, 27, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_survey();
    db.execute("INSERT INTO [Line List Table] (ID, Line) VALUES (7, '10100N')");
    ScriptedInteraction ui;
    ui.answer(c.append);
    const int result = import(file(), ui, {1, 2}, fixed_line_info(db, ui, {}));
    EXPECT_EQ(ui.texts("yes_no"),
              (std::vector<std::string>{"That line number already exists in the database, do "
                                        "you wish to append data to this line?"}));
    EXPECT_EQ(count("Line List Table"), c.rows);
    // The new line takes the next row after the last.
    EXPECT_EQ(db.scalar("SELECT Line FROM [Line List Table] WHERE ID = 8").as_text(), "10000N");
    auto on_line = [this](const std::string& line) {
      return db.scalar("SELECT COUNT(*) FROM [Readings Data Table] WHERE SurveyLine = ?",
                       {db::Value(line)})
          .as_int();
    };
    EXPECT_EQ(on_line("10000N"), c.first_line_readings);
    EXPECT_EQ(on_line("10100N"), c.second_line_readings);
    if (c.append == Answer::No) {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(ui.messages().back(), "Storage of this line cancelled by user");
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_GT(db.scalar("SELECT COUNT(*) FROM [Station Data Table] WHERE SurveyLine = "
                          "'10100N'").as_int(),
                0);
    }
  }
}

// The GDP fixtures of tests/data/gdp: line 10000N of the example survey, 16 Hz, three windows.
std::string gdp_fixture(const std::string& name) { return veldar::testing::fixture_path(name); }

std::optional<LineHeaderValues> as_shown(const LineHeaderValues& shown, bool&) { return shown; }

// A file recorded with the anti-alias filter out can be stored: its input channels are known
// from the scan, and the policy chosen in the identification form decides the store pass.
TEST_F(ImportStore, TheIdentificationFormsPoliciesDecideTheStorePass) {
  const std::string file = gdp_fixture("alias_out.raw");
  for (const int policy : {kSkipData, kIgnoreChange, kNewChannel}) {
    SCOPED_TRACE(policy);
    fresh_survey();
    ScriptedInteraction ui;
    ImportDriver driver(ui, policies);
    ASSERT_EQ(driver.select_file(file), 0);
    TranslationTable form(driver.import_state().inputs, header.channels, policies, ui);
    ASSERT_TRUE(form.load());
    EXPECT_EQ(form.selected(), 1);  // Z_16Hz
    form.set_policy(PolicyMenu::AliasFilter, policy);
    ASSERT_TRUE(form.done());
    const int result = driver.store(file, db, header, form.channel_map(), as_shown);
    EXPECT_EQ(result, policy == kSkipData ? -1 : 0);
    EXPECT_EQ(readings_of("Z_16Hz"), policy == kSkipData ? 0 : 2);
    EXPECT_EQ(ui.messages().back(), policy == kSkipData
                                        ? "Finished importing data, no data accepted"
                                        : "Finished importing data");
  }
}

// The data blocks after a header flagged by the operator belong to that header's line, which is
// not stored: they are skipped, naming the header, and never filed under the line before.
TEST_F(ImportStore, BlocksAfterAFlaggedHeaderAreNeverFiledUnderAnotherLine) {
  ScriptedInteraction ui;
  ASSERT_EQ(import(gdp_fixture("flagged_header.raw"), ui), 0);
  ASSERT_EQ(shown_lines.size(), 2u);
  EXPECT_EQ(shown_lines[0].line, "10000N");
  EXPECT_EQ(shown_lines[1].line, "10200N");
  db::Recordset rs = db.open_recordset(
      "SELECT BlockNumber, trim(SurveyLine) FROM [Readings Data Table] ORDER BY BlockNumber",
      db::RecordsetKind::Snapshot);
  std::vector<std::pair<long long, std::string>> rows;
  for (; !rs.eof(); rs.move_next()) {
    rows.emplace_back(rs.field_at(0).as_int(), rs.field_at(1).as_text());
  }
  EXPECT_EQ(rows, (std::vector<std::pair<long long, std::string>>{{2, "10000N"}, {6, "10200N"}}));
  EXPECT_EQ(count("Header Block Table"), 2);
  EXPECT_EQ(count("Line List Table"), 2);
  EXPECT_TRUE(logged(ui, "Header Block : 3 not stored because Block flagged by operator"));
  EXPECT_TRUE(
      logged(ui, "Data Block : 4 not stored because Header block 3 was flagged by the operator"));
}

// The reading of one analogue channel of a block, as stored (V/A).
std::vector<float> channel_values(db::Database& db, int block, int raw_channel) {
  const db::Value blob = db.scalar(
      "SELECT DataBinary FROM [Readings Data Table] WHERE BlockNumber = ? AND RawChannel = ?",
      {db::Value(static_cast<long long>(block)), db::Value(static_cast<long long>(raw_channel))});
  if (blob.is_null()) return {};
  const std::size_t n = blob.as_bytes().size() / 8;
  std::vector<float> v = db::decode_data_binary(blob.as_bytes(), static_cast<int>(n)).values;
  v.resize(std::min<std::size_t>(v.size(), 3));  // the windows the fixture has
  return v;
}

// Two receiver channels of one set-up identified with one definition are two readings of the
// same data channel in each block; replacing the blocks replaces each with its own values.
TEST_F(ImportStore, ReplacingABlockKeepsTwoInputsOfOneDefinitionApart) {
  ScriptedInteraction ui;
  ASSERT_EQ(import(gdp_fixture("two_channels.raw"), ui), 0);
  ASSERT_EQ(readings_of("Z_16Hz"), 4);

  std::ifstream in(gdp_fixture("two_channels.raw"), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"0.0024583", "0.0034583"},
                                 {"0.0019388", "0.0029388"},
                                 {"0.00169969", "0.00269969"}}) {
    for (std::size_t at; (at = text.find(from)) != std::string::npos;) {
      text.replace(at, from.size(), to);
    }
  }
  ScriptedInteraction again;
  for (int q = 0; q < 3; ++q) again.answer(Answer::Yes);  // the header and both reading blocks
  ASSERT_EQ(import(write_file(text), again), 0);
  EXPECT_EQ(again.unused_answers(), 0u);
  EXPECT_EQ(readings_of("Z_16Hz"), 4);
  for (const int block : {2, 3}) {
    SCOPED_TRACE(block);
    EXPECT_EQ(channel_values(db, block, 1),
              (std::vector<float>{0.0014583f, 0.0009388f, 0.00069969f}));
    EXPECT_EQ(channel_values(db, block, 2),
              (std::vector<float>{0.0034583f, 0.0029388f, 0.00269969f}));
  }
}

// A channel created from a definition whose name is shorter than the family prefix ("Z16") is
// found again by the next block of the same set-up instead of asking for yet another channel.
TEST_F(ImportStore, AChannelMadeFromAShortNameIsFoundAgainForTheNextBlock) {
  std::ifstream in(kExamples + "survey.emh", std::ios::binary);
  std::string emh((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (std::size_t at; (at = emh.find("Z_16Hz")) != std::string::npos;) emh.replace(at, 6, "Z16");
  const std::string emh_path = dir.file("short.emh");
  std::ofstream(emh_path, std::ios::binary) << emh;
  const std::string path = dir.file("short.mdb");
  const std::string cmd = std::string(VELDAR_CLI) + " create '" + path + "' --header '" +
                          emh_path + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  db = db::Database::open(path);
  header = survey::SurveyHeader{};
  survey::HeaderFlags flags;
  survey::load_header(db, header, flags);
  ASSERT_EQ(header.channels[0].name, "Z16");

  policies.tx_loop = kNewChannel;  // the file's loop is 300 m, the definition's 400 m
  ScriptedInteraction ui;
  ui.answer_input("Z16_300");
  ASSERT_EQ(import(gdp_fixture("loop_300.raw"), ui, {1}), 0);
  EXPECT_EQ(ui.texts("input").size(), 1u);
  EXPECT_EQ(readings_of("Z16_300"), 2);
  EXPECT_EQ(count("Antenna Data Table"), 3);
  EXPECT_EQ(header.channels[2].name, "Z16_300");
  EXPECT_FALSE(header.channels[3].defined());
}

TEST(ChannelIdentification, ProposalsAndDone) {
  survey::ChannelSlots defs;
  defs[0].name = "A";
  defs[0].tx_side_x = defs[0].tx_side_y = 100;
  defs[0].tx_turns = 1;
  defs[0].tx_frequency = 16;
  defs[0].antenna_delay = 0.003f;
  defs[1] = defs[0];
  defs[1].name = "B";  // same set-up: A, listed first, is proposed
  defs[2] = defs[0];
  defs[2].name = "C";
  defs[2].tx_frequency = 4;
  const std::vector<InputChannel> inputs = {{"i16", 100, 100, 1, 0, 0, 0, 16},
                                            {"i4", 100, 100, 1, 0, 0.003f, 0, 4},
                                            {"i8", 100, 100, 1, 0, 0.002f, 0, 8}};
  EXPECT_EQ(propose_definition(inputs[0], defs), 1);
  EXPECT_EQ(propose_definition(inputs[1], defs), 3);
  EXPECT_EQ(propose_definition(inputs[2], defs), 0);

  ChangePolicies policies;
  policies.tx_delay = kNewChannel;
  policies.rx_delay = kNewChannel;
  ScriptedInteraction ui;
  ui.answer(Answer::No).answer(Answer::Yes);
  TranslationTable form(inputs, defs, policies, ui);
  ASSERT_TRUE(form.load());
  EXPECT_EQ(form.definition_list(), (std::vector<std::string>{"Skip this input", "A", "B", "C"}));
  EXPECT_EQ(form.policy(PolicyMenu::TxDelay), kNewChannel);
  EXPECT_EQ(form.policy(PolicyMenu::RxDelay), kSkipData);  // starts at "Skip data" each time
  EXPECT_EQ(form.channel_map(), (std::vector<int>{1, 0, 0}));  // only shown inputs are proposed
  form.next();
  form.next();
  EXPECT_FALSE(form.next_enabled());
  EXPECT_EQ(form.channel_map(), (std::vector<int>{1, 3, 0}));
  form.set_policy(PolicyMenu::RxDelay, kIgnoreChange);  // hidden item: no change
  EXPECT_EQ(form.policy(PolicyMenu::RxDelay), kSkipData);
  EXPECT_FALSE(form.done());  // No to the question keeps the form
  EXPECT_TRUE(form.done());
  EXPECT_EQ(policies.rx_delay, kSkipData);

  ScriptedInteraction none;
  const std::vector<InputChannel> no_inputs;
  TranslationTable empty(no_inputs, defs, policies, none);
  ASSERT_TRUE(empty.load());
  EXPECT_FALSE(empty.done());
  EXPECT_EQ(none.messages(), (std::vector<std::string>{
                                 "No input channels have been selected for storage in the database"}));
  const survey::ChannelSlots no_defs{};
  TranslationTable nodefs(inputs, no_defs, policies, none);
  EXPECT_FALSE(nodefs.load());
  EXPECT_EQ(none.messages().back(), "There are no antenna names defined");
}

}  // namespace
}  // namespace veldar::import
