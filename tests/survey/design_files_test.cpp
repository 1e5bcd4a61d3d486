// The files the survey design form reads and writes: channel definitions (*.def), coordinate
// transforms (*.rot), topography (*.xyz) and comment text.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "survey/comment_file.hpp"
#include "survey/def_file.hpp"
#include "survey/rot_file.hpp"
#include "survey/xyz_file.hpp"
#include "support/scripted_interaction.hpp"
#include "support/temp_dir.hpp"

namespace veldar::survey {
namespace {

using veldar::testing::ScriptedInteraction;
using veldar::testing::TempDir;

// Sets every field to a non-default value, so a round trip that dropped or swapped a field would
// fail the equality checks. Only the name and the antenna delay vary between calls.
ChannelDefinition channel(const std::string& name, float delay = 0.05f) {
  ChannelDefinition c;
  c.name = name;
  c.device = "ZONGE TEM/3";
  c.component = "Z";
  c.units = "uV";
  c.side = 1.0f;
  c.area = 10000.0f;
  c.gain = 2.5f;
  c.offset_x = -12.5f;
  c.offset_y = 0.0f;
  c.antenna_delay = delay;
  c.alias_delay = 0.0125f;
  c.tx_frequency = 4.0f;
  c.tx_side_x = 200.0f;
  c.tx_side_y = 100.0f;
  c.tx_turns = 3;
  c.tx_delay = 0.1f;
  return c;
}

// Puts a line feed after every line, including the last, to give the parsers the text a file would
// hold.
std::string join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// --- channel definitions --------------------------------------------------------------------

TEST(DefFile, WrittenLinesCarryTheLabelsAndStopAtTheFirstFreeSlot) {
  ChannelSlots slots;
  slots[0] = channel("Z early");
  slots[2] = channel("after a gap");
  // The empty slots[1] ends the written list, so the channel after the gap is left out. The result
  // is four header lines plus 17 lines for the one channel.
  const std::vector<std::string> lines = def_file_lines(slots);
  ASSERT_EQ(lines.size(), 4u + 17u);
  EXPECT_EQ(lines[0], "!----------------------------!");
  EXPECT_EQ(lines[1], "!     Channel Definitons     !");
  // Each channel block opens with a line holding a single space. After it comes one labelled line
  // per field, with the labels padded to a fixed column before the colon.
  EXPECT_EQ(lines[4], " ");
  EXPECT_EQ(lines[5], " Antenna Name               : Z early");
  EXPECT_EQ(lines[7], " Component Measured         : Z");
  EXPECT_EQ(lines[11], " Antenna Gain               : 2.5");
  EXPECT_EQ(lines[18], " Transmitter Turns          : 3");
  EXPECT_EQ(lines[20], " Transmitter Delay (ms)     : 0.1");
}

TEST(DefFile, WrittenAndReadBackGivesTheSameDefinitions) {
  ChannelSlots slots;
  slots[0] = channel("Z early");
  slots[1] = channel("Z late", 0.0f);
  slots[1].units = "V/A";
  // Parsing what def_file_lines wrote must give back equal definitions, including the zero antenna
  // delay and the changed units.
  std::istringstream in(join(def_file_lines(slots)));
  const DefFileParse parsed = parse_def_file(in);
  ASSERT_TRUE(parsed.ok) << parsed.message;
  ASSERT_EQ(parsed.definitions.size(), 2u);
  EXPECT_EQ(parsed.definitions[0], slots[0]);
  EXPECT_EQ(parsed.definitions[1], slots[1]);
}

TEST(DefFile, RepeatedNamesGetLetterPrefixes) {
  ChannelSlots slots;
  slots[0] = channel("Z");
  slots[1] = channel("z");
  slots[2] = channel("Z");
  std::istringstream in(join(def_file_lines(slots)));
  // The second argument lists names already in use, and Hx takes no part. A clash, compared
  // without case, gets a letter prefix: z clashes with Z and becomes A_z, and the third Z becomes
  // B_Z.
  const DefFileParse parsed = parse_def_file(in, {"Hx"});
  ASSERT_TRUE(parsed.ok) << parsed.message;
  ASSERT_EQ(parsed.definitions.size(), 3u);
  EXPECT_EQ(parsed.definitions[0].name, "Z");
  EXPECT_EQ(parsed.definitions[1].name, "A_z");
  EXPECT_EQ(parsed.definitions[2].name, "B_Z");

  // Against the definitions it is appended to.
  std::istringstream again(join(def_file_lines(slots)));
  // Letters are tried in order until the prefixed name is free of both the given names and earlier
  // ones from the file. Z skips the taken A_Z and becomes B_Z, then z and Z take C and D.
  const DefFileParse appended = parse_def_file(again, {"Z", "A_Z"});
  ASSERT_TRUE(appended.ok);
  EXPECT_EQ(appended.definitions[0].name, "B_Z");
  EXPECT_EQ(appended.definitions[1].name, "C_z");
  EXPECT_EQ(appended.definitions[2].name, "D_Z");
}

TEST(DefFile, ControlCharactersAndOtherBytesAreDroppedFromLines) {
  ChannelSlots slots;
  slots[0] = channel("Hz");
  std::string text;
  for (const std::string& l : def_file_lines(slots)) text += l + "\r\n";
  // Puts two non-ASCII bytes and a tab into the name and ends every line with CRLF. The parser is
  // expected to keep only H and z and still accept the file.
  text.replace(text.find("Hz"), 2, "H\xc3\xa9z\t");
  std::istringstream in(text);
  const DefFileParse parsed = parse_def_file(in);
  ASSERT_TRUE(parsed.ok) << parsed.message;
  EXPECT_EQ(parsed.definitions[0].name, "Hz");
}

TEST(DefFile, FaultyFilesAreRefusedWhole) {
  ChannelSlots two;
  two[0] = channel("Hx");
  two[1] = channel("Hy");
  const std::string good = join(def_file_lines(two));
  // rfind edits the last occurrence, which lies in the second channel's block, so each case
  // expects the error for definitions 2.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    const std::size_t at = t.rfind(from);
    return t.replace(at, from.size(), to);
  };
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "The file does not have the correct format"},
      {"! Start of Survey Header !\n", "The file does not have the correct format"},
      {replaced("Antenna Gain               : 2.5", "Antenna Gain : lots"),
       "Channel definitons 2 are invalid for Antenna Gain"},
      {replaced(" Component Measured         : Z", " Component : Z"),
       "Channel definitons 2 are invalid for Component Measured"},
      {replaced("Transmitter Turns          : 3", "Transmitter Turns : 3e12"),
       "Channel definitons 2 are invalid for Transmitter Turns"},
      {good.substr(0, good.rfind(" Transmitter Delay")),
       "Channel definitons 2 are invalid for Transmitter Delay"},
      {replaced("Antenna Name               : Hy", "Antenna Name : "),
       "Channel definitons 2 are invalid for Antenna Name"},
      {replaced("Antenna Name               : Hy", "Antenna Name : Hy]x"),
       "The descriptive name cannot contain the character ] as it becomes part of the "
       "channel's column names"},
      {replaced("Antenna Name               : Hy", "Antenna Name : Hy merged"),
       "The descriptive name Merged is a reserved name"},
      {replaced("Antenna Name               : Hy", "Antenna Name : Hy.1"),
       "The descriptive name cannot contain punctuation characters"},
  };
  // Any fault refuses the whole file: ok is false, the message names the problem, and no
  // definitions come back, not even the valid first channel.
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    const DefFileParse parsed = parse_def_file(in);
    EXPECT_FALSE(parsed.ok) << c.message;
    EXPECT_EQ(parsed.message, c.message);
    EXPECT_TRUE(parsed.definitions.empty());
  }
}

TEST(DefFile, ReadingStopsWhenTheSlotsAreFull) {
  ChannelSlots slots;
  for (int i = 0; i < 3; ++i) slots[static_cast<std::size_t>(i)] = channel("C" + std::to_string(i));
  std::istringstream in(join(def_file_lines(slots)));
  // The third argument caps how many definitions are taken; the rest are ignored without an error.
  const DefFileParse parsed = parse_def_file(in, {}, 2);
  ASSERT_TRUE(parsed.ok);
  EXPECT_EQ(parsed.definitions.size(), 2u);
}

TEST(DefFile, StoreAndReadThroughTheDialogs) {
  TempDir dir;
  ChannelSlots slots;
  slots[0] = channel("Hz");
  slots[1] = channel("Hx");
  ScriptedInteraction ui;
  // The bare name is saved with .def added, and a confirmation message follows.
  ui.answer_file(dir.file("chans"));
  ASSERT_TRUE(store_definitions(slots, ui));
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"The Channel defintions have been saved"});
  ASSERT_TRUE(std::filesystem::exists(dir.file("chans.def")));

  // Overwrite refused: the file stays.
  ui.answer_file(dir.file("chans.def")).answer(Answer::No);
  EXPECT_FALSE(store_definitions(ChannelSlots{}, ui));

  // Appended to the current list: the repeated name gets a prefix.
  ChannelSlots working;
  working[0] = channel("Hz");
  // When reading, the Yes/No answer chooses between appending (Yes) and replacing (No). Appending
  // renames the clashing Hz to A_Hz and places it after the existing entry.
  ui.answer_file(dir.file("chans.def")).answer(Answer::Yes);
  ASSERT_TRUE(read_definitions(working, ui));
  EXPECT_EQ(working[0].name, "Hz");
  EXPECT_EQ(working[1].name, "A_Hz");
  EXPECT_EQ(working[2].name, "Hx");
  EXPECT_FALSE(working[3].defined());

  // Replacing the list.
  ui.answer_file(dir.file("chans.def")).answer(Answer::No);
  ASSERT_TRUE(read_definitions(working, ui));
  EXPECT_EQ(working[0].name, "Hz");
  EXPECT_EQ(working[1].name, "Hx");
  EXPECT_FALSE(working[2].defined());

  // A missing file fails before the append question is asked, which is why no queued answer is
  // left over.
  ui.answer_file(dir.file("missing.def"));
  EXPECT_FALSE(read_definitions(working, ui));
  EXPECT_EQ(ui.messages().back(), "The specified file does not exist");
  EXPECT_EQ(ui.unused_answers(), 0u);
}

TEST(DefFile, AFaultyFileLeavesTheWorkingCopyAlone) {
  TempDir dir;
  const std::string path = dir.file("bad.def");
  // The only block ends after the device line, so the first missing field reported is Component
  // Measured for channel 1.
  std::ofstream(path) << "!----------------------------!\n Antenna Name : Hq\n Antenna Device : x\n";
  ChannelSlots working;
  working[0] = channel("Hz");
  const ChannelSlots before = working;
  ScriptedInteraction ui;
  ui.answer_file(path).answer(Answer::No);
  EXPECT_FALSE(read_definitions(working, ui));
  EXPECT_EQ(ui.messages(),
            std::vector<std::string>{"Channel definitons 1 are invalid for Component Measured"});
  // The append question was answered No, yet the slots still equal the copy taken before: a
  // refused file does not clear them.
  EXPECT_EQ(working, before);
}

// --- coordinate transforms ------------------------------------------------------------------

CoordinateTransform sample_transform() {
  // The values run in the newer file order, with the zone and map sheets sixth and seventh and the
  // projection, hemisphere, datum and spheroid texts last.
  return {"12.5", "1000", "5000", "345678.25", "6543210.5", "54", "SH54-6",
          "AMG", "Northern", "WGC84", "ANS"};
}

TEST(RotFile, WrittenAndReadBackGivesTheSameElevenValues) {
  const CoordinateTransform t = sample_transform();
  std::istringstream in(join(rot_file_lines(t)));
  CoordinateTransform back;
  ASSERT_TRUE(parse_rot_file(in, back));
  EXPECT_EQ(back, t);
}

TEST(RotFile, OlderLayoutStartsWithTheProjection) {
  CoordinateTransform t;
  t.hemisphere = "Southern";
  t.datum = "AGD66";
  t.spheroid = "ANS";
  // The older layout puts the projection first and stops after the map sheets. Numbers come back
  // in short form (30.0 to 30, 053 to 53), and the three fields it lacks keep the values set
  // above.
  std::istringstream in("AMG\n 30.0\n0\n0.50\n500000\n7000000\n053\nMap A\n");
  ASSERT_TRUE(parse_rot_file(in, t));
  EXPECT_EQ(t.projection, "AMG");
  EXPECT_EQ(t.azimuth, "30");
  EXPECT_EQ(t.local_y_origin, "0.5");
  EXPECT_EQ(t.zone, "53");
  EXPECT_EQ(t.map_sheets, "Map A");
  EXPECT_EQ(t.hemisphere, "Southern");  // kept
  EXPECT_EQ(t.datum, "AGD66");
}

TEST(RotFile, CarriageReturnsEndingTheMapSheetsAreNotKept) {
  // Trailing carriage returns, even with spaces among them, are stripped from the map sheets. A
  // value made only of them becomes empty.
  const std::string cases[] = {"SH54-6\r\r", "SH54-6 \r \r\r", "\r\r"};
  for (const std::string& sheets : cases) {
    std::istringstream in("12.5\n1000\n5000\n345678.25\n6543210.5\n54\n" + sheets +
                          "\nAMG\nNorthern\nWGC84\nANS\n");
    CoordinateTransform t;
    ASSERT_TRUE(parse_rot_file(in, t));
    EXPECT_EQ(t.map_sheets, sheets[0] == 'S' ? "SH54-6" : "");
  }
  // A carriage return inside the text is the text's own and stays.
  std::istringstream in("AMG\n 30.0\n0\n0.50\n500000\n7000000\n053\nA\rB\r\n");
  CoordinateTransform t;
  ASSERT_TRUE(parse_rot_file(in, t));
  EXPECT_EQ(t.map_sheets, "A\rB");
}

TEST(RotFile, UnknownListTextsTakeTheFirstEntry) {
  CoordinateTransform t = sample_transform();
  // Texts not in their lists are replaced on reading by each list's first entry, which the
  // expectations show as UTM, Southern and WGC84.
  t.projection = "LAMBERT";
  t.hemisphere = "south";
  t.datum = "GDA94";
  std::istringstream in(join(rot_file_lines(t)));
  CoordinateTransform back;
  ASSERT_TRUE(parse_rot_file(in, back));
  EXPECT_EQ(back.projection, "UTM");
  EXPECT_EQ(back.hemisphere, "Southern");
  EXPECT_EQ(back.datum, "WGC84");
}

TEST(RotFile, FaultyFilesChangeNothing) {
  const std::string good = join(rot_file_lines(sample_transform()));
  const std::string cases[] = {
      "",
      good.substr(0, good.find("AMG")),      // cut after the map sheets
      "12\nabc\n0\n0\n0\n54\nx\nUTM\nSouthern\nWGC84\nANS\n",
      "UTM\n1\n2\n3\n4\n5\n1e40\nsheet\n",   // zone beyond a 32-bit integer
      "UTM\n1\n2\n3\n",
  };
  // The target starts as the sample and must still equal it after a refusal, so no field is left
  // half-updated.
  for (const std::string& text : cases) {
    CoordinateTransform t = sample_transform();
    std::istringstream in(text);
    EXPECT_FALSE(parse_rot_file(in, t)) << text;
    EXPECT_EQ(t, sample_transform());
  }
}

TEST(RotFile, StoreAddsTheExtensionAndReadsBack) {
  TempDir dir;
  ScriptedInteraction ui;
  // Storing adds .rot to the bare name, which is why the read asks for grid.rot.
  ui.answer_file(dir.file("grid"));
  ASSERT_TRUE(store_transform(sample_transform(), ui));
  CoordinateTransform back;
  ui.answer_file(dir.file("grid.rot"));
  ASSERT_TRUE(read_transform(back, ui));
  EXPECT_EQ(back, sample_transform());
  ui.answer_file(dir.file("none.rot"));
  EXPECT_FALSE(read_transform(back, ui));
  // The successful store and read add no message; only the failed read does.
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Could not read transform from file"});
  ui.answer_file(dir.file("no/such/folder/x.rot"));
  EXPECT_FALSE(store_transform(sample_transform(), ui));
  EXPECT_EQ(ui.messages().back(), "Could not write transform from file");
}

// --- topography -----------------------------------------------------------------------------

TEST(XyzFile, PointsAndLineMarkers) {
  // A first field that is a word marks a line and is kept with its number and an empty elevation.
  // Spaces, commas, semicolons and tabs all separate fields, the blank line is skipped, and extra
  // trailing fields are ignored.
  std::istringstream in("Line 1000\n100 200 350.5\n110,200,351\n\nLINE\t1010\n  120;200;352 extra\n");
  const XyzFileParse parsed = parse_xyz_file(in);
  ASSERT_TRUE(parsed.ok) << parsed.message;
  const std::vector<TopoPoint> expected = {{"Line", "1000", ""},   {"100", "200", "350.5"},
                                           {"110", "200", "351"},  {"LINE", "1010", ""},
                                           {"120", "200", "352"}};
  EXPECT_EQ(parsed.points, expected);
}

TEST(XyzFile, ErrorsCarryTheLineNumberInFront) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"line abc\n", "1Error decoding line number on line "},
      {"1 2 3\nLine\n", "2Error decoding line number on line "},
      {"1 2 3\n\nline 5 6\n", "3Error decoding line number on line "},
      {"x 2 3\n", "1Error decoding local easting on line "},
      {"1 2 3\n1 two 3\n", "2Error decoding local northing on line "},
      {"1 2\n", "1Error decoding elevation on line "},
      {"1 2 \xff\xfe\n", "1Error decoding elevation on line "},
  };
  // Each expected message starts with the one-based line number. The blank line counts in the
  // numbering, which gives 3 in the third case.
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    const XyzFileParse parsed = parse_xyz_file(in);
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.message, c.message);
    EXPECT_TRUE(parsed.points.empty());
  }
}

TEST(XyzFile, AnErrorEmptiesThePoints) {
  TempDir dir;
  const std::string path = dir.file("topo.xyz");
  std::ofstream(path) << "1 2 3\n4 5 six\n";
  std::vector<TopoPoint> points = {{"1", "1", "1"}};
  ScriptedInteraction ui;
  ui.answer_file(path);
  // A failed read returns false, shows the message and empties the points already held. A
  // cancelled dialog returns nullopt and keeps them.
  EXPECT_EQ(read_topography_file(points, ui), std::optional<bool>(false));
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"2Error decoding elevation on line "});
  EXPECT_TRUE(points.empty());
  ui.answer_file(std::nullopt);
  points = {{"1", "1", "1"}};
  EXPECT_EQ(read_topography_file(points, ui), std::nullopt);
  EXPECT_EQ(points.size(), 1u);
}

// --- comments -------------------------------------------------------------------------------

TEST(CommentFile, EveryLineEndsWithCarriageReturnAndLineFeed) {
  std::istringstream in("first\r\nsecond\nthird");
  // CRLF endings, LF endings and a last line without one all come out ending in CRLF. NUL bytes
  // are dropped, and empty input gives empty text.
  EXPECT_EQ(comment_text(in), "first\r\nsecond\r\nthird\r\n");
  std::istringstream with_nul(std::string("a\0b\n", 4));
  EXPECT_EQ(comment_text(with_nul), "ab\r\n");
  std::istringstream empty("");
  EXPECT_EQ(comment_text(empty), "");
}

TEST(CommentFile, UnreadableFileIsReported) {
  TempDir dir;
  ScriptedInteraction ui;
  ui.answer_file(dir.file("none.txt"));
  EXPECT_EQ(load_comment_file(ui), std::nullopt);
  ASSERT_EQ(ui.messages().size(), 1u);
  // rfind at position 0 only tests that the message begins with this text.
  EXPECT_EQ(ui.messages()[0].rfind("Error reading text file ", 0), 0u);
}

}  // namespace
}  // namespace veldar::survey
