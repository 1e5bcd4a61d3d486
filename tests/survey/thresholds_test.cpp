/*
 * Tests the threshold rules from start to finish. check_thresholds turns four box texts into a
 * ThresholdSet, apply_thresholds marks readings in a database, store_thresholds and
 * load_thresholds keep the set in its single row, and the file functions read and write threshold
 * files and the threshold section of header files. MaskFixture builds a database whose twelve
 * readings start with XXXX in Mask_A and Mask_B, rebuilds the station table and stores a null set.
 * Each mask test then applies thresholds and reads both masks back in ID order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "database/lifecycle.hpp"
#include "database/recordset.hpp"
#include "database/schema.hpp"
#include "support/scripted_interaction.hpp"
#include "support/temp_dir.hpp"
#include "survey/header_file.hpp"
#include "survey/sample_header.hpp"
#include "survey/threshold_file.hpp"
#include "survey/threshold_set.hpp"

namespace veldar::survey {
namespace {

using veldar::testing::ScriptedInteraction;
using veldar::testing::TempDir;

TEST(CheckThresholds, MessagesInOrder) {
  struct Case {
    std::array<std::string, 4> boxes;
    std::string message;  // empty: accepted
  };
  // Cases fix the order of messages: min current positive, max positive, max larger than min,
  // cycles positive, repeats positive. Zero counts as not positive, equal currents fail, an empty
  // box skips its checks, and text such as x or 1 2 is refused as not a number.
  const Case cases[] = {
      {{"2", "28", "8", "1"}, ""},
      {{"", "", "", ""}, ""},
      {{"x", "28", "8", "1"}, "The type A threshold is invalid for Min Tx current (A)"},
      {{"2", "28", "8", "1 2"}, "The type A threshold is invalid for Minimum Repeats"},
      {{"0", "-1", "8", "1"}, "The minimum current must be positive"},
      {{"", "-1", "0", "1"}, "The maximum current must be positive"},
      {{"5", "5", "0", "1"}, "The maximum current must be larger than the minimum current"},
      {{"", "5", "0", "1"}, "The minimum number of cycles must be positive"},
      {{"", "", "", "-2"}, "The minimum number of repeats must be positive"},
  };
  for (const auto& c : cases) {
    ScriptedInteraction ui;
    ThresholdSet set = default_threshold_set();
    const ThresholdSet before = set;
    const int r = check_thresholds(c.boxes, "Survey QC", set, ui);
    if (c.message.empty()) {
      EXPECT_EQ(r, 0);
      EXPECT_TRUE(ui.messages().empty());
      EXPECT_EQ(set.description, "Survey QC");
    } else {
      EXPECT_EQ(r, -1);
      EXPECT_EQ(ui.messages(), std::vector<std::string>{c.message});
      EXPECT_EQ(set, before);
    }
  }
  ScriptedInteraction ui;
  ThresholdSet set;
  // An empty box leaves its value unset, and threshold_box_text turns an unset value back into an
  // empty box.
  check_thresholds({"", "28", "", "3"}, "", set, ui);
  EXPECT_FALSE(set.is_set(kMinCurrent));
  EXPECT_EQ(set.values[kMaxCurrent], 28.0f);
  EXPECT_EQ(threshold_box_text(set.values[kMinCurrent]), "");
  EXPECT_EQ(threshold_box_text(set.values[kMinRepeats]), "3");
}

class MaskFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ScriptedInteraction quiet;
    path = dir.file("qc.mdb");
    ASSERT_TRUE(db::create_database(path, quiet).ok);
    db = db::Database::open(path);
    // One reading per row: the station also fills RxID and TxID, channel fills ReadingDataType,
    // and u, ua and ub are the override masks Mask_U, Mask_UA and Mask_UB.
    struct R {
      int id;
      const char* line;
      double station;
      const char* channel;
      const char* field;
      double current;
      int cycles;
      const char* u;
      const char* ua;
      const char* ub;
    };
    const R rows[] = {
        {1, "L1", 100, "Ch1", "RAW", 10, 16, "", "", ""},
        {2, "L1", 100, "Ch1", "RAW", 2.0, 16, "", "", ""},  // exactly the minimum current
        {3, "L1", 100, "Ch1 MERGED", "RAW", 10, 16, "", "", ""},
        {4, "L1", 200, "Ch1", "RAW", 1.5, 16, "", "", ""},
        {5, "L1", 200, "Ch1", "RAW", -1e32, 4, "", "", ""},  // no current: only cycles fail
        {6, "L1", 200, "Ch1", "SKPF", 10, 16, "", "", ""},
        {7, "L1", 200, "Ch1", "RAW", 30, 16, "", "RAWA", ""},
        {8, "L1", 200, "Ch1", "RAW", 10, 16, "SKP", "", ""},
        {9, "L1", 300, "Ch1", "RAW", 10, 16, "", "", "RAWB"},
        {10, "L1", 400, "Ch1", "SKPF", 10, 16, "RAW", "", ""},
        {11, "L1", 100, "Ch1", "RAW", 10, 16, "", "SKP", ""},
        {12, "O'Brien", 100, "Ch1", "RAW", 10, 16, "", "", ""},
    };
    for (const R& r : rows) {
      std::string line = r.line;
      // Line names and masks are padded with blanks to 32 and 4 characters, so an empty override
      // becomes four blanks and RAW gains one trailing blank.
      line.resize(32, ' ');
      auto four = [](std::string s) {
        s.resize(4, ' ');
        return s;
      };
      db.execute(
          "INSERT INTO [Readings Data Table] (ID, SurveyLine, Station, RxID, TxID, "
          "ReadingDataType, FieldMask, TransmitterCurrent, NumberCycles, Mask_A, Mask_B, Mask_U, "
          "Mask_UA, Mask_UB) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'XXXX', 'XXXX', ?, ?, ?)",
          {r.id, line, r.station, r.station, r.station, r.channel, four(r.field), r.current,
           r.cycles, four(r.u), four(r.ua), four(r.ub)});
    }
    db::rebuild_station_table(db, "Station");
    ThresholdSet stored = null_threshold_set();
    // Leaves a threshold row in place, which the round-trip test expects to be replaced, not added
    // to.
    store_thresholds(db, stored);
  }
  std::vector<std::pair<std::string, std::string>> masks() {
    std::vector<std::pair<std::string, std::string>> out;
    db::Recordset rs = db.open_recordset(
        "SELECT Mask_A, Mask_B FROM [Readings Data Table] ORDER BY ID", db::RecordsetKind::Snapshot);
    for (; !rs.eof(); rs.move_next()) {
      out.emplace_back(rs.field("Mask_A").as_text(), rs.field("Mask_B").as_text());
    }
    return out;
  }
  TempDir dir;
  std::string path;
  db::Database db;
};

TEST_F(MaskFixture, EveryCodeAsComputedByHand) {
  ScriptedInteraction ui;
  ThresholdSet set;
  // Minimum current 2, maximum 28, 8 cycles and 2 repeats, so a station needs at least two usable
  // readings.
  set.values = {2.0f, 28.0f, 8.0f, 2.0f};
  ASSERT_TRUE(apply_thresholds(db, set, "Station", ui));
  EXPECT_TRUE(ui.messages().empty());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"RAW ", "RAW "},  // 1
      {"RAW ", "RAW "},  // 2: at the minimum current passes
      {"RAW ", "RAW "},  // 3: merged, not counted and not marked
      {"SKPA", "SKPA"},  // 4: below the minimum current
      {"SKPA", "SKPA"},  // 5: too few cycles; -1e32 current is no failure
      {"SKPF", "SKPF"},  // 6
      {"RAWA", "SKPB"},  // 7: over the maximum, used by override, alone at its station
      {"SKP ", "SKP "},  // 8: skipped by the user
      {"RAW ", "RAWB"},  // 9: alone at its station, forced back on
      {"RAW ", "SKPB"},  // 10: field skip overridden, alone at its station
      {"SKP ", "SKP "},  // 11: level-A skip override of a usable reading
      {"RAW ", "SKPB"},  // 12: a line name with a quote
  };
  EXPECT_EQ(masks(), expected);
  // One failure each for min current (reading 4 at 1.5), max current (reading 7 at 30) and cycles
  // (reading 5 with 4). Three stations fall short of repeats: L1 200, L1 400, and the line whose
  // name has a quote. L1 300 is forced back on by its RAWB override and not counted.
  EXPECT_EQ(set.failed, (std::array<long long, 4>{1, 1, 1, 3}));
  auto loaded = load_thresholds(db);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->failed, set.failed);
  // The expected 3 matches the three non-merged readings, 1, 2 and 11, at L1 station 100, although
  // only two of them stay usable.
  EXPECT_EQ(db.scalar("SELECT NumberRepeats FROM [Station Data Table] WHERE SurveyLine = 'L1' AND "
                      "Station = 100")
                .as_int(),
            3);
}

TEST_F(MaskFixture, WithoutThresholdsOnlyFieldMasksAndOverridesCount) {
  ScriptedInteraction ui;
  // With a null set no limit applies, so only field masks, user skips and overrides change the
  // codes.
  ThresholdSet set = null_threshold_set();
  ASSERT_TRUE(apply_thresholds(db, set, "Station", ui));
  const auto m = masks();
  // Indexes count from zero: m[3] is reading 4, no longer below any minimum; m[9] is reading 10,
  // whose U override RAW beats its SKPF field mask.
  EXPECT_EQ(m[3], (std::pair<std::string, std::string>{"RAW ", "RAW "}));
  EXPECT_EQ(m[5], (std::pair<std::string, std::string>{"SKPF", "SKPF"}));
  EXPECT_EQ(m[9], (std::pair<std::string, std::string>{"RAW ", "RAW "}));
  EXPECT_EQ(m[7], (std::pair<std::string, std::string>{"SKP ", "SKP "}));
  EXPECT_EQ(set.failed[0] + set.failed[1] + set.failed[2], 0);
  EXPECT_EQ(set.failed[3], 0);  // every station keeps a usable reading
}

TEST_F(MaskFixture, ThresholdSetRoundTripsThroughItsRow) {
  // The 90-character description is cut to 80 on storing, and the fixture's null row is replaced,
  // so one row remains.
  ThresholdSet set = default_threshold_set();
  set.description = std::string(90, 'd');
  set.failed = {4, 3, 2, 1};
  store_thresholds(db, set);
  auto back = load_thresholds(db);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->values, set.values);
  EXPECT_EQ(back->description, std::string(80, 'd'));
  EXPECT_EQ(back->file_name, "DEFAULT");
  EXPECT_EQ(back->failed, set.failed);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [Mask Definition Table]").as_int(), 1);
}

TEST(ThresholdFile, ProposedNames) {
  // The proposed name takes the description up to the first blank or dot, at most eight
  // characters, and adds .udt; an empty description gives the pattern *.udt.
  EXPECT_EQ(proposed_threshold_file_name("Typical Survey Thresholds"), "Typical.udt");
  EXPECT_EQ(proposed_threshold_file_name("Longwordthresholds"), "Longword.udt");
  EXPECT_EQ(proposed_threshold_file_name(""), "*.udt");
  EXPECT_EQ(proposed_threshold_file_name("qc.v2 set"), "qc.udt");
}

TEST(ThresholdFile, WrittenLineForLineAndReadBack) {
  TempDir dir;
  const std::string path = dir.file("Typical.udt");
  ThresholdSet set = default_threshold_set();
  set.values[kMinCycles] = kThresholdNull;
  set.values[kMaxCurrent] = 28.5f;
  ASSERT_TRUE(save_threshold_file(path, set));
  std::ifstream in(path, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // One description line, then each value padded to 12 characters before its ! label, with CRLF
  // endings; the unset cycles value is written as -99999 and reads back as unset.
  EXPECT_EQ(all,
            "Typical Survey Thresholds\r\n"
            "2           ! Minimum Current\r\n"
            "28.5        ! Maximum Current\r\n"
            "-99999      ! Minimum Cycles\r\n"
            "1           ! Minimum Number of Repeats\r\n");
  ThresholdSet back;
  ASSERT_TRUE(load_threshold_file(path, back));
  EXPECT_EQ(back.values, set.values);
  EXPECT_EQ(back.description, set.description);
  // Loading records the path it read as the set's file name.
  EXPECT_EQ(back.file_name, path);
}

TEST(ThresholdFile, ReadsTheThresholdsOfAHeaderFile) {
  TempDir dir;
  const std::string path = dir.file("s.emh");
  std::ofstream(path) << "--------------------------\n! Start of Survey Header   !\n"
                         "--------------------------\nHeader file for s.mdb\n"
                         "! User Defined Thresholds !\n"
                         " Mask Description           : Strict\x01 QC\n"
                         " Minimum Current            : 5\n"
                         " Maximum Current            : 20\n"
                         " Minimum Cycles             : -99999\n"
                         " Minimum Number of Repeats  : 3\n";
  ThresholdSet set;
  set.file_name = "old.udt";
  ASSERT_TRUE(load_threshold_file(path, set));
  EXPECT_EQ(set.description, "Strict QC");
  EXPECT_EQ(set.values, (std::array<float, 4>{5, 20, kThresholdNull, 3}));
  // Loading from a header file clears the old file name instead of recording the header's path.
  EXPECT_EQ(set.file_name, "");
}

// The header file as the program writes it: dashed lines around every section title.
TEST(ThresholdFile, ReadsTheThresholdsOfAHeaderFileTheProgramWrote) {
  TempDir dir;
  SurveyHeader header = testing::sample_header();
  header.thresholds.description = "Strict QC";
  header.thresholds.file_name = dir.file("strict.udt");
  header.thresholds.values = {5, 20, kThresholdNull, 3};
  HeaderFlags flags;
  std::string header_path = dir.file("written.emh");
  ScriptedInteraction ui;
  ASSERT_EQ(write_header_file(header, flags, header_path, {}, ui), 0);

  ThresholdSet set = default_threshold_set();
  set.file_name = "old.udt";
  ui.answer_file(header_path);
  // read_threshold_file asks for the file through the interaction and then parses the header the
  // program wrote, dashed lines included.
  ASSERT_EQ(read_threshold_file(set, ui), 0);
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_EQ(set.description, "Strict QC");
  EXPECT_EQ(set.values, header.thresholds.values);
  EXPECT_EQ(set.file_name, "");
}

TEST(ThresholdFile, BadFilesChangeNothing) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string content;
  };
  // Bad inputs: too few lines, a value that is not a number, no content, a header without a
  // thresholds title, an empty thresholds section with Minimum Current only under a later title,
  // and raw bytes.
  const Case cases[] = {{"short.udt", "desc\n2\n"},
                        {"letters.udt", "desc\n2\nabc\n8\n1\n"},
                        {"empty.udt", ""},
                        {"noheader.emh", "--------------------------\nnothing here\n"},
                        {"nothresholds.emh",
                         "--------------------------\n! User Defined Thresholds    !\n"
                         "--------------------------\n \n"
                         "--------------------------\n! Topographic Information    !\n"
                         "--------------------------\n Minimum Current : 5\n"},
                        {"binary.udt", std::string("\0\xff\xfe\n\x80\n", 6)}};
  for (const auto& c : cases) {
    const std::string path = dir.file(c.name);
    std::ofstream(path, std::ios::binary) << c.content;
    ThresholdSet set = default_threshold_set();
    EXPECT_FALSE(load_threshold_file(path, set)) << c.name;
    // Each failure leaves the set equal to the defaults, so no value read before the failure
    // remains.
    EXPECT_EQ(set, default_threshold_set()) << c.name;
  }
}

TEST(ThresholdFile, Dialogues) {
  TempDir dir;
  ThresholdSet set = default_threshold_set();
  ScriptedInteraction ui;
  // A name given without an extension gets .udt added, and the set keeps the full name.
  ui.answer_file(dir.file("mine"));
  ASSERT_EQ(write_threshold_file(set, true, ui), 0);
  EXPECT_EQ(set.file_name, dir.file("mine.udt"));
  // Picking the now existing file and answering No to the overwrite question returns -1.
  ui.answer_file(dir.file("mine.udt")).answer(Answer::No);
  EXPECT_EQ(write_threshold_file(set, true, ui), -1);
  EXPECT_EQ(ui.texts("yes_no"),
            std::vector<std::string>{"The specified file already exists, overwrite?"});
  ThresholdSet nowhere;
  nowhere.file_name = dir.file("no/such/folder/x.udt");
  // The missing folder makes the write fail with a message and -1.
  EXPECT_EQ(write_threshold_file(nowhere, false, ui), -1);
  EXPECT_EQ(ui.messages().back(), "Failed to write threshold data to file");

  ui.answer_file(dir.file("absent.udt"));
  // Read failures differ by message: first a missing file, then a file whose content cannot be
  // parsed.
  EXPECT_EQ(read_threshold_file(set, ui), -1);
  EXPECT_EQ(ui.messages().back(), "The specified file does not exist");
  std::ofstream(dir.file("bad.udt")) << "x\n";
  ui.answer_file(dir.file("bad.udt"));
  EXPECT_EQ(read_threshold_file(set, ui), -1);
  EXPECT_EQ(ui.messages().back(), "Could not read threshold data from file");
}

}  // namespace
}  // namespace veldar::survey
