/*
 * Tests the time-channel helpers. chn_file_lines and write_chn_file produce the text,
 * parse_chn_file and read_chn_file read it back, and read_channel_file and save_channel_file add
 * the file dialogs and messages, driven by a ScriptedInteraction. The writer subtracts the antenna
 * delay from each window centre, and reading does not add it back.
 */
#include "survey/chn_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/scripted_interaction.hpp"
#include "support/temp_dir.hpp"

namespace veldar::survey {
namespace {

using veldar::testing::ScriptedInteraction;
using veldar::testing::TempDir;

TEST(ChnFile, LinesCarryTheDelayLessTheAntennaDelay) {
  const TimeWindows w = {{0.1f, 0.02f}, {0.25f, 0.05f}};
  // The centres become 0.1 − 0.05 = 0.05 and 0.25 − 0.05 = 0.2, written with four decimals. Widths
  // are written unchanged.
  EXPECT_EQ(chn_file_lines(w, 0.05f), (std::vector<std::string>{"NUMTIMES=2", "DELAY  WIDTH",
                                                                "0.0500 0.0200", "0.2000 0.0500"}));
}

TEST(ChnFile, ReadingBackGivesCentresEarlierByTheAntennaDelay) {
  TempDir dir;
  ScriptedInteraction ui;
  const TimeWindows w = {{0.0875f, 0.0125f}, {0.1125f, 0.0125f}, {0.1375f, 0.0125f}};
  const std::string path = dir.file("z.chn");
  ASSERT_TRUE(write_chn_file(path, w, 0.05f));
  const std::optional<TimeWindows> back = read_chn_file(path, ui);
  ASSERT_TRUE(back.has_value());
  ASSERT_EQ(back->size(), w.size());
  for (std::size_t i = 0; i < w.size(); ++i) {
    // The 5e-5 tolerance allows for the four written decimals; for example, 0.0875 − 0.05 reads
    // back as 0.0375.
    EXPECT_NEAR((*back)[i].centre, w[i].centre - 0.05f, 5e-5);
    EXPECT_NEAR((*back)[i].width, w[i].width, 5e-5);
  }
  EXPECT_TRUE(ui.messages().empty());
}

TEST(ChnFile, ContentsThatAreAccepted) {
  const struct {
    const char* text;
    TimeWindows expected;
  } cases[] = {
      {"NUMTIMES=0\n", {}},
      {"NUMTIMES=2\nDELAY  WIDTH\n1 0.5\n2,1\n", {{1.0f, 0.5f}, {2.0f, 1.0f}}},
      // The count decides: later lines are not read, and a count of 1.5 rounds to 2.
      {"NUMTIMES = 1.5\r\nx\r\n1\t0.5\r\n2;1 extra\r\n3 3\r\n", {{1.0f, 0.5f}, {2.0f, 1.0f}}},
      // More windows than the channel had: the file's count stands.
      {"NUMTIMES=4\n\n1 1\n2 1\n3 1\n4 1", {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    const std::optional<TimeWindows> w = parse_chn_file(in);
    ASSERT_TRUE(w.has_value()) << c.text;
    EXPECT_EQ(*w, c.expected) << c.text;
  }
}

TEST(ChnFile, ContentsThatAreRefused) {
  // The refused cases cover a missing or differently cased count label, a count that is not a
  // number or is too large, fewer window lines than counted, and a window line with a missing or
  // non-numeric width or a centre beyond float range.
  const char* cases[] = {
      "",
      "DELAY  WIDTH\n1 1\n",
      "NUMTIMES 2\n\n1 1\n2 1\n",  // no "="
      "numtimes=1\n\n1 1\n",       // the label as written
      "NUMTIMES=two\n\n1 1\n",
      "NUMTIMES=3\nDELAY  WIDTH\n1 1\n2 1\n",  // cut short
      "NUMTIMES=2000000000\n\n1 1\n",
      "NUMTIMES=1\n\n1 wide\n",
      "NUMTIMES=1\n\n1\n",
      "NUMTIMES=1\n\n1e40 1\n",
      "NUMTIMES=1\n\n\xff\xfe\x00\x01 1\n",
  };
  for (const char* text : cases) {
    std::istringstream in(text);
    EXPECT_FALSE(parse_chn_file(in).has_value()) << text;
  }
}

TEST(ChnFile, DialogsAndMessages) {
  TempDir dir;
  ScriptedInteraction ui;
  const std::string bad = dir.file("bad.chn");
  std::ofstream(bad) << "not a channel file\n";
  // Each dialog call consumes one queued file answer; an unparseable file gives the first expected
  // message.
  ui.answer_file(bad);
  EXPECT_FALSE(read_channel_file(ui).has_value());
  ui.answer_file(dir.file("missing.chn"));
  EXPECT_FALSE(read_channel_file(ui).has_value());
  // A cancelled open dialog fails without adding a message, as the three-entry list below shows.
  ui.answer_file(std::nullopt);
  EXPECT_FALSE(read_channel_file(ui).has_value());
  // The folder does not exist, so the write fails and gives the third message; the cancelled save
  // after it adds none.
  ui.answer_file(dir.file("no/folder/x.chn"));
  EXPECT_FALSE(save_channel_file({{1, 1}}, 0.0f, ui));
  ui.answer_file(std::nullopt);
  EXPECT_FALSE(save_channel_file({{1, 1}}, 0.0f, ui));
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"The file does not have the correct format",
                                                     "The specified file does not exist",
                                                     "Failed to write time channel data to file"}));
  // Only the title of the first open dialog is checked.
  EXPECT_EQ(ui.texts("open").front(), "Enter Name of Time Channel File");
}

}  // namespace
}  // namespace veldar::survey
