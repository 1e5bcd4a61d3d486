// The store pass end to end: the example survey created by veldar-cli, its GDP file scanned,
// identified and stored through the driver with scripted answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "database/data_binary.hpp"
#include "database/engine.hpp"
#include "database/recordset.hpp"
#include "import/channel_identification.hpp"
#include "import/import_driver.hpp"
#include "import_fixture.hpp"
#include "support/temp_dir.hpp"
#include "survey/header_store.hpp"

namespace veldar::import {
namespace {

using veldar::testing::ScriptedInteraction;

const std::string kExamples = std::string(VELDAR_TEST_DATA) + "/../../examples/";

class ImportStore : public ::testing::Test {
 protected:
  void SetUp() override {
    db_path = dir.file("survey.mdb");
    const std::string cmd = std::string(VELDAR_CLI) + " create '" + db_path + "' --header '" +
                            kExamples + "survey.emh' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    db = db::Database::open(db_path);
    survey::HeaderFlags flags;
    survey::load_header(db, header, flags);
  }

  // Scans `file`, maps the input channels (by proposal, or as given) and stores the file.
  int import(const std::string& file, ScriptedInteraction& ui, std::vector<int> map = {}) {
    ImportDriver driver(ui, policies);
    if (driver.select_file(file) < 0) return -2;
    TranslationTable form(driver.import_state().inputs, header.channels, policies, ui);
    if (!form.load()) return -2;
    while (form.next_enabled()) form.next();
    std::vector<int> chosen = map.empty() ? form.channel_map() : map;
    return driver.store(file, db, header, chosen,
                        [this](const LineHeaderValues& shown, bool& append) {
                          shown_lines.push_back(shown);
                          append = append_lines;
                          if (cancel_line) return std::optional<LineHeaderValues>();
                          if (confirmed_as) return confirmed_as;
                          return std::optional<LineHeaderValues>(shown);
                        });
  }

  long long count(const std::string& table) {
    return db.scalar("SELECT COUNT(*) FROM [" + table + "]").as_int();
  }

  // A copy of the example file with one line replaced.
  std::string edited_example(const std::string& from, const std::string& to) {
    std::ifstream in(kExamples + "line_10000n.raw", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos);
    text.replace(at, from.size(), to);
    const std::string path = dir.file("edited.raw");
    std::ofstream(path, std::ios::binary) << text;
    return path;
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
