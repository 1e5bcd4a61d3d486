/*
 * Tests receiver definitions. built_in_receiver_definitions gives a fixed list of 25 entries, each
 * with a name, an area and a delay. load_receiver_definitions returns that list when no file is
 * named, returns the file's entries when the file reads cleanly, and otherwise shows one message
 * through ScriptedInteraction and keeps the built-in list.
 */
#include "app/core/receiver_definitions.hpp"

#include <gtest/gtest.h>

#include "app_core/temp_folder.hpp"
#include "support/scripted_interaction.hpp"

namespace veldar::app {
namespace {

using testing::ScriptedInteraction;
using testing::TempFolder;
using testing::write_text;

TEST(ReceiverDefinitions, BuiltInList) {
  const ReceiverDefinitions list = built_in_receiver_definitions();
  // This spot-checks entries by position, for example positions 2 and 3, which share a name, so
  // the list allows repeated names.
  ASSERT_EQ(list.size(), 25u);
  const struct {
    std::size_t index;
    const char* name;
    float area;
    float delay;
  } spots[] = {{0, "RVR1E", 10000, 0.011f},     {2, "RVR3C_X", 10000, 0.005f},
               {3, "RVR3C_X", 10000, 0.005f},   {9, "RUSS92", 200000, 0.07f},
               {12, "DVOE94_B", 2500, 0.135f},  {18, "DVOE95_D", 15, 0.275f},
               {22, "DVOE95_H", 15, 0.025f},    {24, "C_DH_XY", 2800, 0.0f}};
  for (const auto& s : spots) {
    EXPECT_EQ(list[s.index].name, s.name);
    EXPECT_EQ(list[s.index].area, s.area) << s.name;
    EXPECT_EQ(list[s.index].delay, s.delay) << s.name;
  }
}

// An empty path is not treated as a missing file, so no message is shown.
TEST(ReceiverDefinitions, NoFileNamedGivesTheBuiltInList) {
  ScriptedInteraction ui;
  EXPECT_EQ(load_receiver_definitions("", ui).size(), 25u);
  EXPECT_TRUE(ui.shown().empty());
}

TEST(ReceiverDefinitions, FileEntriesReplaceTheBuiltInList) {
  TempFolder dir;
  const std::string path = dir.file("rx.dat");
  // Lower-case heading, the token separators, a blank line and a CR LF line end.
  write_text(path,
             "name, area, delay\nLOOP_A 400 0.02\n\nCOIL_B,10000;0.015\r\nC3\t2.5e3\t0\n");
  ScriptedInteraction ui;
  const ReceiverDefinitions list = load_receiver_definitions(path, ui);
  EXPECT_TRUE(ui.shown().empty());
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].name, "LOOP_A");
  EXPECT_EQ(list[0].area, 400.0f);
  EXPECT_EQ(list[0].delay, 0.02f);
  EXPECT_EQ(list[1].name, "COIL_B");
  EXPECT_EQ(list[1].area, 10000.0f);
  EXPECT_EQ(list[1].delay, 0.015f);
  EXPECT_EQ(list[2].name, "C3");
  EXPECT_EQ(list[2].area, 2500.0f);
  EXPECT_EQ(list[2].delay, 0.0f);
}

TEST(ReceiverDefinitions, ProblemsAreReportedAndKeepTheBuiltInList) {
  TempFolder dir;
  const struct {
    const char* file;      // nullptr: the file does not exist
    const char* contents;
    const char* message;   // after "The Rx defintion file: " + path, or the whole text
    bool whole;
  } cases[] = {
      {nullptr, "", " could not be located", false},
      {"wrong.dat", "Device Area Delay\nX 1 2\n", " does not have the correct format", false},
      {"empty.dat", "NAME AREA DELAY\n\n   \n", " does not have any defintions", false},
      {"heading.dat", "", " does not have the correct format", false},
      {"bad.dat", "NAME\nX 1 2\nY ten 0.1\n",
       "An error occurred while reading the Rx definitions: line 3 does not give a name, an area "
       "and a delay",
       true},
  };
  for (const auto& c : cases) {
    const std::string path = dir.file(c.file != nullptr ? c.file : "missing.dat");
    if (c.file != nullptr) write_text(path, c.contents);
    ScriptedInteraction ui;
    const ReceiverDefinitions list = load_receiver_definitions(path, ui);
    EXPECT_EQ(list.size(), 25u) << path;
    // When whole is false, the expected text is the prefix and path followed by the case's ending.
    const std::string expected =
        c.whole ? std::string(c.message) : "The Rx defintion file: " + path + c.message;
    EXPECT_EQ(ui.messages(), std::vector<std::string>{expected});
  }
}

}  // namespace
}  // namespace veldar::app
