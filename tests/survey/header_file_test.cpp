/*
 * Tests the survey header text file. header_file_lines writes a SurveyHeader as "label : value"
 * lines inside titled sections. parse_header_file reads a stream into a HeaderFileParse with a
 * status, a version and a header. read_header_file and write_header_file move a header to and from
 * disk, asking through the interaction for names and confirmations. Most tests write the sample
 * header, edit the text and read it back, so writer and reader are checked against each other.
 */
#include "survey/header_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "common/version.hpp"
#include "support/scripted_interaction.hpp"
#include "support/temp_dir.hpp"
#include "survey/sample_header.hpp"

namespace veldar::survey {
namespace {

using veldar::testing::ScriptedInteraction;
using veldar::testing::TempDir;

// Ends every line with a newline, the last one too, as a file written line by line would be.
std::string join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// Parses text in memory, so the format can be tested without touching the disk.
HeaderFileParse parse_text(const std::string& text) {
  std::istringstream in(text);
  return parse_header_file(in);
}

// A database path, no line headers and 1 June 2004. The opening line shows the database's file
// name and this date as 01/06/2004.
HeaderFileContext context() { return {"/data/jobs/isa_east.mdb", {}, *make_date(2004, 6, 1)}; }

// Binary mode writes the bytes exactly, with no newline translation, so line endings in the tests
// stay as given.
void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Reads the whole file unchanged so a test can see whether it was overwritten.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The version read back is "V" followed by the program's version number, and every field survives
// the round trip.
TEST(HeaderFile, WrittenAndReadBackGivesTheSameHeader) {
  const SurveyHeader original = testing::sample_header();
  const HeaderFileParse parsed = parse_text(join(header_file_lines(original, context())));
  ASSERT_EQ(parsed.status, HeaderFileStatus::Read);
  EXPECT_EQ(parsed.version, "V" + version_number_text());
  EXPECT_EQ(parsed.header, original);
}

// The opening block must match exactly. Elsewhere, labels are padded so the colons line up. A
// whole frequency is written with one decimal (60.0), and the file closes with the end title and
// its border line.
TEST(HeaderFile, LayoutOfTheOpeningAndTheContractorSection) {
  SurveyHeader h = testing::sample_header();
  h.powerline_filter = 60.0f;
  const std::vector<std::string> lines = header_file_lines(h, context());
  const std::vector<std::string> opening = {
      "!--------------------------!",
      "! Start of Survey Header   !",
      "!--------------------------!",
      " ",
      "Header file for isa_east.mdb (VELDAR  V" + version_number_text() + ") 01/06/2004",
      " ",
      "!----------------------------!",
      "! General Survey Information !",
      "!----------------------------!",
      " ",
      " Survey Name                : Mount Isa East fixed loop",
  };
  ASSERT_GE(lines.size(), opening.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + opening.size()), opening);

  auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has(" Survey Start Date          : 03/05/2004"));
  EXPECT_TRUE(has(" Powerline Filter Frequency     : 60.0"));
  EXPECT_TRUE(has(" Transmitter Turn-on  (ms)  : 0.1"));
  EXPECT_TRUE(has(" Channel Number             : 2"));
  EXPECT_TRUE(has(" Transmitter Frequency (Hz) : 6.25"));
  EXPECT_TRUE(has(" Number of Survey Elevations: 3"));
  EXPECT_TRUE(has("Line 1000"));
  EXPECT_TRUE(has("-100 1000 352.75"));
  EXPECT_TRUE(has(" Minimum Current                    : 2"));
  EXPECT_EQ(lines.back(), "!----------------------------!");
  EXPECT_EQ(lines[lines.size() - 2], "! End of Survey Header       !");
}

// An unset date is written as 30/12/1899 and an unset threshold as -99999. An undefined channel is
// not written at all. Reading these back gives an equal header, so the reader turns those values
// back into unset ones.
TEST(HeaderFile, UnsetValuesAndDatesAreWrittenAsTheyRead) {
  SurveyHeader h;
  h.survey_name = "x";
  const std::vector<std::string> lines = header_file_lines(h, context());
  auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has(" Survey Start Date          : 30/12/1899"));
  EXPECT_TRUE(has(" Minimum Number of Repeats          : -99999"));
  EXPECT_FALSE(has(" Channel Number             : 1"));
  const HeaderFileParse parsed = parse_text(join(lines));
  ASSERT_EQ(parsed.status, HeaderFileStatus::Read);
  EXPECT_EQ(parsed.header, h);
}

// Every line header's operator is written, joined by " , ". On reading, only the first operator
// and the first job number are kept.
TEST(HeaderFile, OperatorAndJobNumberComeFromTheLineHeaders) {
  HeaderFileContext ctx = context();
  ctx.line_headers = {{"B. Jones", "OG0420"}, {"C. Wu", "OG0421"}};
  const SurveyHeader h = testing::sample_header();
  const std::vector<std::string> lines = header_file_lines(h, ctx);
  EXPECT_NE(std::find(lines.begin(), lines.end(), " Survey Operator Name       : B. Jones , C. Wu"),
            lines.end());
  const HeaderFileParse parsed = parse_text(join(lines));
  ASSERT_EQ(parsed.status, HeaderFileStatus::Read);
  EXPECT_EQ(parsed.header.operator_name, "B. Jones");
  EXPECT_EQ(parsed.header.job_number, "OG0420");
}

// Comments must come back byte for byte, including empty text, CRLF breaks, blank lines, a
// trailing break and leading spaces.
TEST(HeaderFile, CommentsKeepTheirLinesExactly) {
  const std::vector<std::string> comments = {"",           "one line", "ends with a break\r\n",
                                             "a\r\n\r\nb", "\r\n\r\n", "  indented\r\n  twice"};
  for (const std::string& c : comments) {
    SurveyHeader h;
    h.survey_name = "x";
    h.comments = c;
    const HeaderFileParse parsed = parse_text(join(header_file_lines(h, context())));
    ASSERT_EQ(parsed.status, HeaderFileStatus::Read) << c;
    EXPECT_EQ(parsed.header.comments, c);
  }
}

// The channel is written under its own number, so it returns to slot 4 instead of moving into free
// slot 2.
TEST(HeaderFile, ChannelAfterAFreeSlotIsWrittenUnderItsNumber) {
  SurveyHeader h = testing::sample_header();
  h.channels[4] = testing::sample_channel("Late", 0.0f);
  const HeaderFileParse parsed = parse_text(join(header_file_lines(h, context())));
  ASSERT_EQ(parsed.status, HeaderFileStatus::Read);
  EXPECT_EQ(parsed.header.channels[4].name, "Late");
  EXPECT_FALSE(parsed.header.channels[2].defined());
}

// An older file: one transmitter set-up, held by channel 1 and spread to every channel.
TEST(HeaderFile, OlderVersionSpreadsTheTransmitterSetUpOfChannelOne) {
  // Older labels such as "DVOE Cost Code", "Survey Start" and "SurveyJobNumber" are accepted.
  // Comma lists keep only their first item, so "J1, J2" reads as J1. Channel 1's blank units read
  // as V/A. The transmitter lines come before any channel and belong to channel 1.
  const std::string text =
      "!--------------------------!\n"
      "! Start of Survey Header   !\n"
      "!--------------------------!\n"
      " \n"
      "Header file for VELDAR_old.mdb (VELDAR  V2.40) 12/03/2001\n"
      " \n"
      "!----------------------------!\n"
      "! General Survey Information !\n"
      "!----------------------------!\n"
      " \n"
      " Survey Name                : Old survey\n"
      " DVOE Cost Code             : CC1\n"
      " Survey Start               : 01/03/2001\n"
      " SurveyJobNumber            : J1, J2\n"
      " Survey Rx Model            : PROTEM, spare\n"
      " Survey Base Frequency      : 6.25\n"
      " Tx x side length (m)       : 300\n"
      " Tx y side length (m)       : 150\n"
      " Transmitter Turns          : 3\n"
      " Transmitter Delay (ms)     : 0.01\n"
      " Anti-alias Delay (ms)      : 0.002\n"
      " Antenna Delay (ms)         : 0.04\n"
      " Channel Number             : 1\n"
      " Antenna Name               : Z1\n"
      " Measurement units          : \n"
      " Channel Number             : 2\n"
      " Antenna Name               : Z2\n"
      " Antenna Delay (ms)         : 0.09\n"
      " AMG Zone number            : 55\n"
      " AMG System                 : AGD84\n"
      " AMG grid X origin          : 500000\n"
      " \n"
      "!----------------------------!\n"
      "! End of Survey Header       !\n"
      "!----------------------------!\n";
  const HeaderFileParse parsed = parse_text(text);
  ASSERT_EQ(parsed.status, HeaderFileStatus::Read);
  EXPECT_EQ(parsed.version, "V2.40");
  const SurveyHeader& h = parsed.header;
  EXPECT_EQ(h.cost_code, "CC1");
  EXPECT_EQ(h.start_date, *make_date(2001, 3, 1));
  EXPECT_EQ(h.job_number, "J1");
  EXPECT_EQ(h.rx_model, "PROTEM");
  EXPECT_EQ(h.zone, 55);
  EXPECT_EQ(h.datum, "AGD84");
  EXPECT_EQ(h.map_x_origin, 500000.0);
  EXPECT_EQ(h.channels[0].units, "V/A");
  const ChannelDefinition& second = h.channels[1];
  EXPECT_EQ(second.name, "Z2");
  // Channel 2 has no transmitter lines of its own, yet it carries channel 1's values, so an older
  // file spreads them to each channel.
  EXPECT_EQ(second.tx_side_x, 300.0f);
  EXPECT_EQ(second.tx_side_y, 150.0f);
  EXPECT_EQ(second.tx_turns, 3);
  EXPECT_EQ(second.tx_delay, 0.01f);
  EXPECT_EQ(second.alias_delay, 0.002f);
  EXPECT_EQ(second.tx_frequency, 6.25f);
  EXPECT_EQ(second.antenna_delay, 0.04f);         // copied from channel 1 before its own key...
  EXPECT_EQ(h.channels[0].antenna_delay, 0.09f);  // ...which sets channel 1 in older files
  EXPECT_EQ(h.channels[2], ChannelDefinition{});  // a free slot holds nothing
}

// In a file written by this version, each channel keeps its own antenna delay and turns; nothing
// is copied from channel 1.
TEST(HeaderFile, CurrentVersionKeepsEachChannelsOwnSetUp) {
  SurveyHeader h = testing::sample_header();
  h.channels[1].antenna_delay = 0.2f;
  h.channels[1].tx_turns = 7;
  const HeaderFileParse parsed = parse_text(join(header_file_lines(h, context())));
  ASSERT_EQ(parsed.status, HeaderFileStatus::Read);
  EXPECT_EQ(parsed.header.channels[0].antenna_delay, 0.05f);
  EXPECT_EQ(parsed.header.channels[1].antenna_delay, 0.2f);
  EXPECT_EQ(parsed.header.channels[1].tx_turns, 7);
}

// Always gives three lines first: Mask Description, Minimum Current and a label the reader does
// not know. Then come the first n of eleven general keys. The labels are unpadded to show that
// padding is not needed.
std::string keys(int n) {
  const char* lines[] = {"Survey Name : a",
                         "Survey Contact : b",
                         "Survey Report Number : c",
                         "Cost Code : d",
                         "Survey Cost : 1",
                         "Survey Production Cost : 2",
                         "Survey Production Rate : 3",
                         "Survey Contractor : e",
                         "Survey Tx Model : f",
                         "Survey Rx Model : g",
                         "Survey Rx Array : h"};
  std::string text = "Mask Description : m\nMinimum Current : 2\nnot a key : 1\n";
  for (int i = 0; i < n; ++i) text += std::string(lines[i]) + "\n";
  return text;
}

// keys(9) still counts only 9, so the three leading lines add nothing to the count. At least 10
// counted keys are needed before the text is taken as a header file.
TEST(HeaderFile, MoreThanNineKeysMakeAHeaderFile) {
  EXPECT_EQ(parse_text(keys(9)).status, HeaderFileStatus::NotAHeader);
  EXPECT_EQ(parse_text(keys(9)).keys, 9);
  EXPECT_EQ(parse_text(keys(10)).status, HeaderFileStatus::Read);
}

// A 13-character job number keeps its first 10 characters, and a 40-character antenna name keeps
// its first 32.
TEST(HeaderFile, LongTextsAreCutToTheirFieldWidths) {
  const std::string text = keys(10) +
                           "Survey Job Number : 1234567890123\n"
                           "Antenna Name : " +
                           std::string(40, 'N') + "\n";
  const HeaderFileParse parsed = parse_text(text);
  ASSERT_EQ(parsed.status, HeaderFileStatus::Read);
  EXPECT_EQ(parsed.header.job_number, "1234567890");
  EXPECT_EQ(parsed.header.channels[0].name, std::string(32, 'N'));
}

// header and before both start as the sample header, and header_path starts at a known old path. A
// failing read can then be shown to leave both untouched.
class ReadingFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    before = testing::sample_header();
    header = before;
  }
  // Writes the text to a file in the temporary folder and reads it into the fixture's header. The
  // result is 0 on success and -1 on failure.
  int read(const std::string& text) {
    const std::string path = dir.file("in.emh");
    write_file(path, text);
    return read_header_file(path, header, header_path, ui);
  }
  TempDir dir;
  ScriptedInteraction ui;
  SurveyHeader before;
  SurveyHeader header;
  std::string header_path = "/old/survey.emh";
};

// A successful read replaces the whole header, sets the path to the file read and shows no
// message.
TEST_F(ReadingFiles, AGoodFileReplacesTheHeaderAndSetsThePath) {
  SurveyHeader other;
  other.survey_name = "Other";
  other.channels[0] = testing::sample_channel("X1", 0.0f);
  EXPECT_EQ(read(join(header_file_lines(other, context()))), 0);
  EXPECT_EQ(header, other);  // nothing of the previous header is left, channel 2 included
  EXPECT_EQ(header_path, dir.file("in.emh"));
  EXPECT_TRUE(ui.messages().empty());
}

// Values that fail to convert or are out of range give the "could not read" message. Text not
// recognised as a header gives the "not a header" message. Either way the header and path are
// unchanged.
TEST_F(ReadingFiles, BadFilesLeaveTheHeaderAndPathUnchanged) {
  const std::string good = join(header_file_lines(testing::sample_header(), context()));
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    // Replaces only the first match, and the tests expect `from` to be present in the text.
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  // Ends the text just before one row of the elevation list, so the list is shorter than its
  // stated count.
  const std::string cut_in_elevations = good.substr(0, good.find("-200 1000"));
  std::string junk;
  // A repeatable 4096-byte run. Multiplying by an odd number and keeping the low byte passes
  // through every byte value, zero and control bytes included.
  for (int i = 0; i < 4096; ++i) junk.push_back(static_cast<char>((i * 7919) & 0xFF));
  const std::string not_read = "Could not read survey header data from file";
  const std::string not_header = "The file specified was not a survey header file, try again";
  // 3e9 does not fit a 32-bit integer and 1e39 is beyond float range, while 31/02/2004 is not a
  // real date. A million-character line with a colon is still not a header.
  const struct {
    const char* name;
    std::string text;
    std::string message;
  } cases[] = {
      {"non-numeric cost", replaced("Survey Cost                : 125000", "Survey Cost : lots"),
       not_read},
      {"cost beyond 32 bits", replaced(": 125000", ": 3e9"), not_read},
      {"single overflow", replaced("Grid Azimuth               : 12.5", "Grid Azimuth : 1e39"),
       not_read},
      {"bad date", replaced("03/05/2004", "31/02/2004"), not_read},
      {"channel 33", replaced("Channel Number             : 2", "Channel Number : 33"), not_read},
      {"elevations cut off", cut_in_elevations, not_read},
      {"empty file", "", not_header},
      {"binary junk", junk, not_header},
      {"one very long line", std::string(1 << 20, 'x') + ":" + std::string(1000, 'y'), not_header},
      {"labels missing", "Survey Name a\nSurvey Cost 3\n", not_header},
  };
  // A fresh interaction per case, so each case must show exactly one message.
  for (const auto& c : cases) {
    ScriptedInteraction local;
    const std::string path = dir.file("bad.emh");
    write_file(path, c.text);
    EXPECT_EQ(read_header_file(path, header, header_path, local), -1) << c.name;
    EXPECT_EQ(local.messages(), std::vector<std::string>{c.message}) << c.name;
    EXPECT_EQ(header, before) << c.name;
    EXPECT_EQ(header_path, "/old/survey.emh") << c.name;
  }
}

// Files that read but would give unusable or silently wrong channels: the message names the file,
// the line and the problem.
TEST_F(ReadingFiles, UnusableChannelsAndCutFilesAreRefused) {
  // These files parse, but their channels clash or the text stops early, so the read is refused
  // with a message naming the file and line.
  const std::string good = join(header_file_lines(testing::sample_header(), context()));
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  // The 1-based line of the first occurrence of `text`.
  auto line_of = [](const std::string& in, const std::string& text) {
    const std::size_t at = in.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    return std::count(in.begin(), in.begin() + static_cast<long>(at), '\n') + 1;
  };
  // For a cut file the reported line is the count of newlines, which is the last whole line kept.
  auto lines_in = [](const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
  };
  // In the sample header this is the second channel's name line; the first channel is Z_25Hz.
  const std::string second_name = "Antenna Name               : Z_6Hz";
  // Both names share their first 32 characters, so cutting them to 32 makes them equal.
  const std::string long_a = std::string(32, 'N') + "-early";
  const std::string long_b = std::string(32, 'N') + "-late";
  std::string long_names =
      replaced("Antenna Name               : Z_25Hz", "Antenna Name : " + long_a);
  long_names.replace(long_names.find(second_name), second_name.size(), "Antenna Name : " + long_b);
  // Cut in half inside channel 2 (before its area), inside the comments, and before the end
  // marker's title.
  const std::string cut_in_channel =
      good.substr(0, good.find(" Antenna Area", good.find(second_name)));
  const std::string cut_in_comments = good.substr(0, good.find("  Station 300"));
  const std::string cut_at_end = good.substr(0, good.find("! End of Survey Header"));
  // Names are compared without regard to case and after cutting to 32 characters. Brackets are
  // refused because the name becomes part of column names. A file cut just before the end title is
  // still inside User Comments, so that title closes the section.
  const struct {
    const char* name;
    std::string text;
    long line;
    std::string problem;
  } cases[] = {
      {"names differing in case", replaced(second_name, "Antenna Name : z_25HZ"),
       line_of(good, second_name),
       "the names of channels 1 and 2 (Z_25Hz, z_25HZ) differ only in case"},
      {"the same name twice", replaced(second_name, "Antenna Name : Z_25Hz"),
       line_of(good, second_name), "channels 1 and 2 have the same name Z_25Hz"},
      {"the same name once cut to 32 characters", long_names, line_of(good, second_name),
       "channels 1 and 2 have the same name " + std::string(32, 'N')},
      {"closing bracket", replaced(second_name, "Antenna Name : Z]6Hz"), line_of(good, second_name),
       "channel 2: The descriptive name cannot contain the character ] as it becomes part of "
       "the channel's column names"},
      {"opening bracket", replaced(second_name, "Antenna Name : [Z6Hz"), line_of(good, second_name),
       "channel 2: The descriptive name cannot contain the character [ as it becomes part of "
       "the channel's column names"},
      {"cut inside channel 2", cut_in_channel, lines_in(cut_in_channel),
       "the file ends inside the Contractor Information section, before the end of the survey "
       "header"},
      {"cut inside the comments", cut_in_comments, lines_in(cut_in_comments),
       "the file ends inside the User Comments section, before the end of the survey header"},
      {"cut before the end title", cut_at_end, lines_in(cut_at_end),
       "the file ends inside the User Comments section, before the end of the survey header"},
  };
  for (const auto& c : cases) {
    ScriptedInteraction local;
    const std::string path = dir.file("bad.emh");
    write_file(path, c.text);
    EXPECT_EQ(read_header_file(path, header, header_path, local), -1) << c.name;
    // The message is the fixed text, the file path, then a line break followed by "Line N: " and
    // the problem.
    EXPECT_EQ(local.messages(),
              std::vector<std::string>{"Could not read survey header data from file " + path +
                                       "\nLine " + std::to_string(c.line) + ": " + c.problem})
        << c.name;
    EXPECT_EQ(header, before) << c.name;
    EXPECT_EQ(header_path, "/old/survey.emh") << c.name;
  }
}

// Names the database tells apart stay apart; a file with its end marker but nothing after it,
// and a list of keys without any sections, are whole files.
TEST_F(ReadingFiles, DistinctNamesAndWholeFilesAreRead) {
  // Z_25Hz_b and "Z 25Hz" differ from Z_25Hz by more than case, so all three channels are
  // accepted.
  SurveyHeader other = testing::sample_header();
  other.channels[1].name = "Z_25Hz_b";
  other.channels[2] = testing::sample_channel("Z 25Hz", 0.0f);
  const std::string text = join(header_file_lines(other, context()));
  // Dropping the final newline shows that the last marker line needs no line end.
  EXPECT_EQ(read(text.substr(0, text.size() - 1)), 0);  // no line end after the last marker
  EXPECT_EQ(header, other);
  // Ten counted keys read as a header even with no section titles or end marker.
  EXPECT_EQ(parse_text(keys(10)).status, HeaderFileStatus::Read);
}

// With no file to open, the message carries no path and the header is not changed.
TEST_F(ReadingFiles, AMissingFileCannotBeRead) {
  EXPECT_EQ(read_header_file(dir.file("none.emh"), header, header_path, ui), -1);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Could not read survey header data from file"});
  EXPECT_EQ(header, before);
}

// A name that does not exist shows a message and gives no value. A cancelled dialog (nullopt) also
// gives no value. The open dialog is asked both times.
TEST_F(ReadingFiles, ChoosingAFileThatDoesNotExist) {
  ui.answer_file(dir.file("none.emh"));
  EXPECT_FALSE(choose_header_file_to_read(ui).has_value());
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"The specified file does not exist"});
  ui.answer_file(std::nullopt);
  EXPECT_FALSE(choose_header_file_to_read(ui).has_value());
  EXPECT_EQ(ui.texts("open").size(), 2u);
}

class WritingFiles : public ::testing::Test {
 protected:
  TempDir dir;
  ScriptedInteraction ui;
  SurveyHeader header = testing::sample_header();
  // file_out_of_date is false after a successful write and true after a failed or cancelled one.
  HeaderFlags flags{false, true, false};
  std::string header_path;
};

// A name without an extension gets ".emh". A blank mask file name becomes the same name with
// ".udt". Reading the file back gives an equal header, and no file with ".tmp~" appended is left
// behind.
TEST_F(WritingFiles, DialogNameGetsTheExtensionAndTheMaskFileName) {
  header.thresholds.file_name.clear();
  ui.answer_file(dir.file("isa_east"));
  HeaderWriteRequest request;
  request.database_path = "/data/isa_east.mdb";
  ASSERT_EQ(write_header_file(header, flags, header_path, request, ui), 0);
  EXPECT_EQ(header_path, dir.file("isa_east.emh"));
  EXPECT_EQ(header.thresholds.file_name, dir.file("isa_east.udt"));
  EXPECT_FALSE(flags.file_out_of_date);
  EXPECT_EQ(ui.texts("save"),
            std::vector<std::string>{"Enter Name of Survey Header File to Write"});

  SurveyHeader read_back;
  std::string read_path;
  ASSERT_EQ(read_header_file(header_path, read_back, read_path, ui), 0);
  EXPECT_EQ(read_back, header);
  EXPECT_FALSE(std::filesystem::exists(header_path + ".tmp~"));
}

// With a known path and no request to ask, the file is replaced without any dialog. The mask file
// name afterwards is DEFAULT.
TEST_F(WritingFiles, KnownPathIsWrittenOverWithoutAsking) {
  header_path = dir.file("known.emh");
  write_file(header_path, "old");
  ASSERT_EQ(write_header_file(header, flags, header_path, {}, ui), 0);
  EXPECT_NE(file_text(header_path), "old");
  EXPECT_TRUE(ui.shown().empty());
  EXPECT_EQ(header.thresholds.file_name, "DEFAULT");
}

// With ask set, the dialog is shown even though a path could be known. An existing file with an
// upper-case ".EMH" extension still triggers the overwrite question.
TEST_F(WritingFiles, DeclinedOverwriteAndCancelWriteNothing) {
  const std::string existing = dir.file("there.EMH");
  write_file(existing, "keep");
  HeaderWriteRequest request;
  request.ask = true;
  request.scanned_file = "/field/day1/line100.raw";
  // Declining the overwrite returns -1 and leaves the file's contents as they were.
  ui.answer_file(existing).answer(Answer::No);
  EXPECT_EQ(write_header_file(header, flags, header_path, request, ui), -1);
  EXPECT_EQ(file_text(existing), "keep");
  EXPECT_EQ(ui.texts("yes_no"),
            std::vector<std::string>{"The specified file already exists, overwrite?"});
  // Cancelling the dialog also returns -1, clears header_path and leaves the header marked out of
  // date.
  ui.answer_file(std::nullopt);
  EXPECT_EQ(write_header_file(header, flags, header_path, request, ui), -1);
  EXPECT_TRUE(header_path.empty());
  EXPECT_TRUE(flags.file_out_of_date);
}

// A path inside folders that do not exist cannot be written, so the call returns -1 with a failure
// message.
TEST_F(WritingFiles, AFolderThatCannotBeWrittenFails) {
  header_path = dir.file("no/such/folder/x.emh");
  EXPECT_EQ(write_header_file(header, flags, header_path, {}, ui), -1);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Failed to write survey header data to file"});
  EXPECT_TRUE(flags.file_out_of_date);
}

}  // namespace
}  // namespace veldar::survey
