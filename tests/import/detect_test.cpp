/*
 * Checks how a reader is picked for a raw file. The reader kind comes from the first data line's
 * text, and that line is found past blank, semicolon and colon lines. Missing or empty files are
 * refused through the interaction's messages.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "import/detect.hpp"
#include "support/scripted_interaction.hpp"
#include "support/temp_dir.hpp"

namespace veldar::import {
namespace {

TEST(Detect, ReaderFromTheFirstDataLine) {
  struct Case {
    const char* line;
    ReaderKind kind;
  } cases[] = {
      {"0001", ReaderKind::Gdp},
      {"00012", ReaderKind::Amira},            // five digits
      {"0001  ", ReaderKind::Amira},           // trailing blanks count
      {"[PROTEM dump]", ReaderKind::Sirotem},  // "[" wins over PROTEM
      {"Geonics protem 47", ReaderKind::Protem},
      {"em58 receiver", ReaderKind::Protem},
      {"POLY loop", ReaderKind::Protem},
      {"ab12", ReaderKind::Amira},
      {"LINE 100 STATION 5", ReaderKind::Amira},
  };
  // Each line is passed exactly as written, blanks included; the streamed line names any case that
  // fails.
  for (const Case& c : cases) EXPECT_EQ(detect_reader(c.line), c.kind) << c.line;
}

TEST(Detect, FirstDataLineSkipsBlankSemicolonAndColonLines) {
  std::istringstream in("\r\n ; \r\n:\r\n   \r\n0001\r\nTEM\r\n");
  // CR LF line ends are taken off and the blank, ";" and ":" lines are skipped; the "TEM" line
  // after "0001" keeps it from being the last line.
  EXPECT_EQ(first_data_line(in), std::optional<std::string>("0001"));
  // The data line that is the file's last line is not taken.
  std::istringstream last(";\n0001\n");
  EXPECT_EQ(first_data_line(last), std::nullopt);
  std::istringstream last_no_end(";\n0001");
  EXPECT_EQ(first_data_line(last_no_end), std::nullopt);
}

TEST(Detect, MissingAndEmptyFilesAreRefusedWithTheirMessages) {
  veldar::testing::TempDir dir;
  veldar::testing::ScriptedInteraction ui;
  // A missing file and a file of only skipped lines each give nullopt and one message; the GDP
  // file adds none, so the list below holds both messages in call order.
  EXPECT_EQ(detect_file(dir.file("none.raw"), ui), std::nullopt);
  {
    std::ofstream(dir.file("empty.raw")) << ";\n\n:\n";
  }
  EXPECT_EQ(detect_file(dir.file("empty.raw"), ui), std::nullopt);
  {
    std::ofstream(dir.file("gdp.raw")) << "0001\nTEM V4.1\n";
  }
  EXPECT_EQ(detect_file(dir.file("gdp.raw"), ui), ReaderKind::Gdp);
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"That file does not exist",
                                                     "That file contained no data"}));
}

}  // namespace
}  // namespace veldar::import
