/*
 * Tests the preferences file from both sides. write_preferences lays out a heading, the recent
 * files and fixed "label : value" lines. read_preferences parses such a file into a Preferences,
 * or creates the file with default lines when it is missing and then reads it. preference_number
 * pulls the number that follows a colon. Most tests start from edited(), where every field differs
 * from its default, so a field that is not carried through shows up as a failure. read_preferences
 * also takes a flag that decides whether the along-line coordinate may change, plus the receiver
 * list that an Rx File line replaces.
 */
#include "app/core/preferences.hpp"

#include <gtest/gtest.h>

#include "app_core/temp_folder.hpp"
#include "support/scripted_interaction.hpp"

namespace veldar::app {
namespace {

using testing::joined;
using testing::read_text;
using testing::ScriptedInteraction;
using testing::TempFolder;
using testing::write_text;

// Each field is set away from the values the missing-file test reads back, for example dashed
// lines on and decay auto-scale off. Four of the six recent-file slots are left empty, and they
// must still be written as bare "File n: " lines.
Preferences edited() {
  Preferences p;
  p.recent_files = {"/jobs/a.mdb", "/jobs/B.mdb", "", "", "", ""};
  p.opening_picture = "/pics/logo.bmp";
  p.rx_file = "";
  p.output_value = "Median";
  p.output_value_index = 1;
  p.display_coordinate = DisplayCoordinate::RxID;
  p.use_coloured_lines = false;
  p.use_dashed_lines = true;
  p.use_markers = true;
  p.plot_skipped_records = false;
  p.plot_using_excel = true;
  p.rx_id_channel_chars = 2;
  p.form_width = 12345.5f;
  p.form_height = 9000.0f;
  p.auto_scale_response = true;
  p.min_response = 1e-05f;
  p.max_response = 250.5f;
  p.linear_cutoff = 0.1f;
  p.auto_scale_decay = false;
  p.min_decay = -6.0f;
  p.max_decay = 1.0f;
  return p;
}

TEST(WritePreferences, LinesInOrder) {
  TempFolder dir;
  const std::string path = dir.file("veldar.prf");
  ASSERT_TRUE(write_preferences(path, edited()));
  EXPECT_EQ(read_text(path), joined({
                                 "VELDAR user preferences",
                                 "",
                                 "File 1: /jobs/a.mdb",
                                 "File 2: /jobs/B.mdb",
                                 "File 3: ",
                                 "File 4: ",
                                 "File 5: ",
                                 "File 6: ",
                                 "",
                                 "Opening picture: /pics/logo.bmp",
                                 "Rx File: ",
                                 "",
                                 "Output Value: Median",
                                 "Along Line Coordinate: RxID",
                                 "",
                                 "Use coloured lines : no",
                                 "Use dashed lines : yes",
                                 "Use markers : yes",
                                 "Plot Skipped Records : no",
                                 "Plot Using Excel : yes",
                                 "Use last Rx ID Characters as Channel ID : 2",
                                 "Form Width : 12346",  // halves to the even neighbour
                                 "Form Height : 9000",
                                 "Auto-scale Response : yes",
                                 "Min Response : 1e-05",
                                 "Max Response : 250.5",
                                 "Linear cut-off : 0.1",
                                 "Auto-scale Decay : no",
                                 "Min Decay : -6",
                                 "Max Decay : 1",
                             }));
}

TEST(ReadPreferences, WhatWasWrittenReadsBack) {
  TempFolder dir;
  const std::string path = dir.file("veldar.prf");
  Preferences written = edited();
  // The width is written rounded, so 12345.5 would come back as 12346 and the exact comparison
  // below would fail.
  written.form_width = 12346.0f;
  ASSERT_TRUE(write_preferences(path, written));

  ScriptedInteraction ui;
  ReceiverDefinitions receivers = built_in_receiver_definitions();
  Preferences read;
  ASSERT_EQ(read_preferences(path, read, true, receivers, ui), PreferencesRead::Read);
  EXPECT_EQ(read.recent_files, written.recent_files);
  EXPECT_EQ(read.opening_picture, written.opening_picture);
  EXPECT_EQ(read.output_value, "Median");
  EXPECT_EQ(read.output_value_index, 1);
  EXPECT_EQ(read.display_coordinate, DisplayCoordinate::RxID);
  EXPECT_EQ(read.use_coloured_lines, false);
  EXPECT_EQ(read.use_dashed_lines, true);
  EXPECT_EQ(read.use_markers, true);
  EXPECT_EQ(read.plot_skipped_records, false);
  EXPECT_EQ(read.plot_using_excel, true);
  EXPECT_EQ(read.rx_id_channel_chars, 2);
  EXPECT_EQ(read.form_width, 12346.0f);
  EXPECT_EQ(read.form_height, 9000.0f);
  EXPECT_EQ(read.auto_scale_response, true);
  EXPECT_EQ(read.min_response, 1e-05f);
  EXPECT_EQ(read.max_response, 250.5f);
  EXPECT_EQ(read.linear_cutoff, 0.1f);
  EXPECT_EQ(read.auto_scale_decay, false);
  EXPECT_EQ(read.min_decay, -6.0f);
  EXPECT_EQ(read.max_decay, 1.0f);
  // A well-formed file is read without showing the user anything.
  EXPECT_TRUE(ui.shown().empty());
  // Written again, the file is the same text.
  const std::string first = read_text(path);
  // Writing what was read must give back the first file byte for byte, which shows that reading
  // and writing undo each other on this layout.
  ASSERT_TRUE(write_preferences(path, read));
  EXPECT_EQ(read_text(path), first);
}

// prefs starts from edited(), so each default read back proves the field was reset rather than
// left alone. The created file has only the listed lines and no Rx File, Plot Using Excel, form
// size or scale lines.
TEST(ReadPreferences, MissingFileIsCreatedWithTheDefaultLinesThenRead) {
  TempFolder dir;
  const std::string path = dir.file("veldar.prf");
  ScriptedInteraction ui;
  ReceiverDefinitions receivers;
  Preferences prefs = edited();
  prefs.form_width = 9000;
  prefs.form_height = 7000;
  ASSERT_EQ(read_preferences(path, prefs, true, receivers, ui), PreferencesRead::Read);
  EXPECT_EQ(read_text(path),
            joined({"VELDAR user preferences", "", "File 1: ", "File 2: ", "File 3: ", "File 4: ",
                    "File 5: ", "File 6: ", "", "Opening picture: ", "", "Output Value: Mean",
                    "Along Line Coordinate: Station", "", "Use coloured lines : yes",
                    "Use dashed lines : no", "Use markers : no", "Plot Skipped Records : yes",
                    "Use last Rx ID Characters as Channel ID : 0"}));
  // Fields that have no line in the created file take the values of a default-constructed
  // Preferences.
  Preferences defaults;
  EXPECT_EQ(prefs.recent_files, defaults.recent_files);
  EXPECT_EQ(prefs.opening_picture, "");
  EXPECT_EQ(prefs.display_coordinate, DisplayCoordinate::Station);
  EXPECT_EQ(prefs.use_dashed_lines, false);
  EXPECT_EQ(prefs.auto_scale_decay, true);
  EXPECT_EQ(prefs.min_decay, -5.0f);
  EXPECT_EQ(prefs.linear_cutoff, 1.0f);
  // The form size is the working form's own size when the file names none.
  EXPECT_EQ(prefs.form_width, 9000.0f);
  EXPECT_EQ(prefs.form_height, 7000.0f);
  EXPECT_TRUE(ui.shown().empty());
}

TEST(ReadPreferences, InvalidFirstLineLeavesDefaults) {
  TempFolder dir;
  const std::string path = dir.file("veldar.prf");
  write_text(path, "Veldar preferences\n\nFile 1: /x.mdb\n\nUse markers : yes\n");
  ScriptedInteraction ui;
  ReceiverDefinitions receivers;
  Preferences prefs = edited();
  EXPECT_EQ(read_preferences(path, prefs, true, receivers, ui), PreferencesRead::Invalid);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Preference file is invalid"});
  EXPECT_EQ(prefs.recent_files[0], "");
  EXPECT_FALSE(prefs.use_markers);
  EXPECT_EQ(prefs.output_value, "Mean");
}

// The heading is accepted with blanks around it and with CR LF line ends. File 3's value is
// trimmed to "/c d.mdb" and keeps its inner blank. The blank line in File 4's place ends the list,
// so File 5 and File 6 are ignored and slots 4 to 6 stay empty. The lines after that are still
// read, and "Yes" with a capital Y counts as yes.
TEST(ReadPreferences, BlankLineInPlaceOfFileFourEndsTheRecentFiles) {
  TempFolder dir;
  const std::string path = dir.file("veldar.prf");
  write_text(path,
             "  VELDAR user preferences  \r\n\r\nFile 1: /a.mdb\r\nFile 2: /b.mdb\r\n"
             "File 3:  /c d.mdb \r\n\r\nFile 5: /e.mdb\r\nFile 6: /f.mdb\r\n\r\n"
             "Use markers : Yes\r\nForm Width : 10000\r\n");
  ScriptedInteraction ui;
  ReceiverDefinitions receivers;
  Preferences prefs;
  ASSERT_EQ(read_preferences(path, prefs, true, receivers, ui), PreferencesRead::Read);
  EXPECT_EQ(prefs.recent_files, (RecentFiles{"/a.mdb", "/b.mdb", "/c d.mdb", "", "", ""}));
  EXPECT_TRUE(prefs.use_markers);
  EXPECT_EQ(prefs.form_width, 10000.0f);
}

// The same file is read twice. With the flag false, RxID stays, which is how an open existing
// database keeps its coordinate. With the flag true, the lower-case "txid" is taken as TxID.
TEST(ReadPreferences, CoordinateIsKeptWhileAnExistingDatabaseIsOpen) {
  TempFolder dir;
  const std::string path = dir.file("veldar.prf");
  write_text(path, "VELDAR user preferences\n\n\nAlong Line Coordinate: txid\n");
  ScriptedInteraction ui;
  ReceiverDefinitions receivers;
  Preferences prefs;
  prefs.display_coordinate = DisplayCoordinate::RxID;
  read_preferences(path, prefs, false, receivers, ui);
  EXPECT_EQ(prefs.display_coordinate, DisplayCoordinate::RxID);
  read_preferences(path, prefs, true, receivers, ui);
  EXPECT_EQ(prefs.display_coordinate, DisplayCoordinate::TxID);
}

// An Rx File line stores its path in rx_file and loads that file, so the 25 built-in receivers are
// replaced by the file's single LOOP1 entry.
TEST(ReadPreferences, RxFileLineLoadsTheReceiverDefinitions) {
  TempFolder dir;
  const std::string rx = dir.file("rx.dat");
  write_text(rx, "Name Area Delay\nLOOP1 400 0.02\n");
  const std::string path = dir.file("veldar.prf");
  write_text(path, "VELDAR user preferences\n\n\nRx File: " + rx + "\n");
  ScriptedInteraction ui;
  ReceiverDefinitions receivers = built_in_receiver_definitions();
  Preferences prefs;
  read_preferences(path, prefs, true, receivers, ui);
  EXPECT_EQ(prefs.rx_file, rx);
  ASSERT_EQ(receivers.size(), 1u);
  EXPECT_EQ(receivers[0].name, "LOOP1");
}

// preference_number accepts a leading sign and an exponent, stops at the first character that
// cannot continue the number ("12abc" gives 12), and gives 0 when no digits follow the colon or
// when the line has no colon.
TEST(PreferenceNumber, ValueAfterTheColon) {
  const struct {
    const char* line;
    float value;
  } cases[] = {
      {"Form Width : 11190", 11190.0f}, {"Min Decay : -5", -5.0f},
      {"Min Response : 1e-05", 1e-05f}, {"Max Response : +2.5", 2.5f},
      {"Linear cut-off : 12abc", 12.0f}, {"Max Decay : abc", 0.0f},
      {"Max Decay : ", 0.0f},           {"Form Height 300", 0.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(preference_number(c.line), c.value) << c.line;
}

}  // namespace
}  // namespace veldar::app
