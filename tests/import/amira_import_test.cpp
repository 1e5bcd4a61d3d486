// AMIRA files imported through veldar-cli into a survey of a Z and an X channel.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/null_values.hpp"
#include "database/data_binary.hpp"
#include "database/engine.hpp"
#include "support/run_cli.hpp"
#include "support/temp_dir.hpp"
#include "survey/time_windows.hpp"

namespace veldar {
namespace {

using testing::CliResult;
using testing::run_cli;

// Fixture folder under the test data root. Callers append bare file names to it, so it must keep
// its trailing slash.
const std::string kData = std::string(VELDAR_TEST_DATA) + "/amira/";
// Appended to every import. It maps the file's input channels Z and X onto the survey channels
// Z_AMIRA and X_AMIRA. The leading blank keeps it apart from the quoted file path.
const std::string kMaps = " --map Z=Z_AMIRA --map X=X_AMIRA";

std::string read_text(const std::string& path) {
  // Binary mode keeps the fixture's "\r\n" line ends, so edited variants are written back byte for
  // byte apart from the edits. A file that cannot be opened reads as an empty string, and then
  // every edit in variant fails its check.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fixture, edited, written into `dir` beside a copy of its channel file.
std::string variant(const testing::TempDir& dir, const std::string& name,
                    const std::vector<std::pair<std::string, std::string>>& edits) {
  // Each edit replaces only the first match of its text. An empty replacement deletes it, so
  // {"F=25HZ ", ""} drops the keyword together with its trailing blank. A text that is not found
  // is reported by name, and the remaining edits still run.
  std::string text = read_text(kData + "line_100.tem");
  for (const auto& [from, to] : edits) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  // Several variants in one folder share this single channel file. skip_existing leaves an earlier
  // copy in place instead of failing on it. The copy must sit beside the variant because the
  // reader looks for the channel file there.
  std::filesystem::copy_file(kData + "line_100.chn", dir.file("line_100.chn"),
                             std::filesystem::copy_options::skip_existing);
  const std::string path = dir.file(name);
  // The unnamed stream is flushed and closed at the end of this statement, so the file is complete
  // before its path is returned.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string new_survey(const testing::TempDir& dir, const std::string& name) {
  const std::string db = dir.file(name);
  // A failed create is recorded as a test failure, but the path is still returned, so later checks
  // fail on the database itself.
  EXPECT_EQ(run_cli("create '" + db + "' --header '" + kData + "survey.emh'").status, 0);
  return db;
}

CliResult import(const std::string& db, const std::string& file, const std::string& options = "") {
  // Paths are single-quoted so the command line keeps them whole. Extra options must begin with a
  // blank, as " --frequency 25" does.
  return run_cli("import '" + db + "' '" + file + "'" + kMaps + options);
}

long long count(db::Database& db, const std::string& table) {
  // Table names contain blanks, hence the brackets.
  return db.scalar("SELECT COUNT(*) FROM [" + table + "]").as_int();
}

std::vector<float> values_at(db::Database& db, float station, const std::string& channel) {
  const db::Value blob = db.scalar(
      "SELECT DataBinary FROM [Readings Data Table] WHERE Station = ? AND ReadingDataType = ?",
      {db::Value(station), db::Value(channel)});
  // No reading at this station and channel gives an empty vector, which the size checks below
  // catch.
  if (blob.is_null()) return {};
  // Takes one value per 8 bytes of the blob, so a 40-byte blob decodes as 5 values.
  const std::size_t n = blob.as_bytes().size() / 8;
  return db::decode_data_binary(blob.as_bytes(), static_cast<int>(n)).values;
}

TEST(AmiraImport, LineEndToEnd) {
  testing::TempDir dir;
  const std::string path = new_survey(dir, "a.mdb");
  // Run from another folder: the channel file is found beside the data file.
  const CliResult r = import(path, kData + "line_100.tem");
  ASSERT_EQ(r.status, 0) << r.out;
  // Two Z readings at stations 100 and 150 and one X reading at -200 give three readings, and the
  // line's range -200 to 150.
  EXPECT_NE(r.out.find("Readings stored : 3\n  Z_AMIRA : 2\n  X_AMIRA : 1\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  100 : 3 stations (-200 to 150)\n"), std::string::npos) << r.out;

  db::Database db = db::Database::open(path);
  // One file gives one header, and its three readings give three block rows and three data rows on
  // one line.
  EXPECT_EQ(count(db, "Header Block Table"), 1);
  EXPECT_EQ(count(db, "Header Data Table"), 1);
  EXPECT_EQ(count(db, "Readings Block Table"), 3);
  EXPECT_EQ(count(db, "Readings Data Table"), 3);
  EXPECT_EQ(count(db, "Line List Table"), 1);
  // Every reading carries the same frequency, current, gain and line taken from the file's header.
  // trim drops any padding stored around the line number.
  EXPECT_EQ(db.scalar("SELECT group_concat(ReadingFrequency || '/' || TransmitterCurrent || '/' "
                      "|| Gain || '/' || trim(SurveyLine), ' ') FROM [Readings Data Table]")
                .as_text(),
            "25/8.5/2/100 25/8.5/2/100 25/8.5/2/100");

  const survey::TimeWindows w = survey::load_windows(db, "Z_AMIRA");
  ASSERT_EQ(w.size(), 5u);
  // Each centre is double the one before, and each width is half its centre, so 0.4 has a width of
  // 0.2.
  const float centres[] = {0.1f, 0.2f, 0.4f, 0.8f, 1.6f};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(w[i].centre, centres[i]);
    EXPECT_FLOAT_EQ(w[i].width, centres[i] / 2);
  }
  // uV/A stored as V/A; "*" and -999999 are absent.
  const struct {
    float station;
    const char* channel;
    std::vector<float> v;
  } rows[] = {
      {100, "Z_AMIRA", {1234.5e-6f, 567.8e-6f, kBlank, 12.3e-6f, 4.5e-6f}},
      {150, "Z_AMIRA", {1100e-6f, 500e-6f, 200e-6f, 10e-6f, kBlank}},
      {-200, "X_AMIRA", {98.5e-6f, 40.25e-6f, 12e-6f, 3e-6f, 0.5e-6f}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.station);
    const std::vector<float> got = values_at(db, row.station, row.channel);
    ASSERT_EQ(got.size(), row.v.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      // The tolerance is relative, one millionth of the expected value, to allow for float
      // rounding in the 1e-6 scaling.
      EXPECT_NEAR(got[i], row.v[i], std::fabs(row.v[i]) * 1e-6) << i;
    }
  }
}

// Every AMIRA file has the same (zero) header time: each keeps a header row of its own, and
// deleting one file leaves the other's readings.
TEST(AmiraImport, EachFileHasItsOwnHeader) {
  testing::TempDir dir;
  const std::string path = new_survey(dir, "a.mdb");
  const std::string first = variant(dir, "first.tem", {});
  const std::string second = variant(dir, "second.tem", {{"LINE=100", "LINE=200"}});
  ASSERT_EQ(import(path, first).status, 0);
  const CliResult r = import(path, second);
  ASSERT_EQ(r.status, 0) << r.out;
  {
    db::Database db = db::Database::open(path);
    EXPECT_EQ(count(db, "Header Block Table"), 2);
    // Each file's readings point at a header row of their own, so two header IDs appear.
    EXPECT_EQ(db.scalar("SELECT group_concat(DISTINCT HeaderID) FROM [Readings Data Table]")
                  .as_text(),
              "1,2");
  }
  // --yes answers the command's confirmation in advance, so it cannot stop on a question.
  const CliResult d = run_cli("delete-file '" + path + "' '" + first + "' --yes");
  ASSERT_EQ(d.status, 0) << d.out;
  db::Database db = db::Database::open(path);
  EXPECT_EQ(count(db, "Readings Data Table"), 3);
  EXPECT_EQ(db.scalar("SELECT group_concat(DISTINCT trim(SurveyLine)) FROM [Readings Data Table]")
                .as_text(),
            "200");
}

TEST(AmiraImport, AFileWithoutAFrequencyAsksForIt) {
  testing::TempDir dir;
  const std::string file = variant(dir, "nofreq.tem", {{"F=25HZ ", ""}});
  {
    const std::string path = new_survey(dir, "unanswered.mdb");
    const CliResult r = import(path, file);
    // Without --frequency the import stops with status 1 and names both the question and the
    // option that answers it.
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("veldar-cli: no answer given to the question \"Enter survey frequency\" "
                         "(--frequency HZ answers it)"),
              std::string::npos)
        << r.out;
  }
  // A fresh survey, so the rows counted below come from this import alone.
  const std::string path = new_survey(dir, "answered.mdb");
  const CliResult r = import(path, file, " --frequency 25");
  ASSERT_EQ(r.status, 0) << r.out;
  db::Database db = db::Database::open(path);
  EXPECT_EQ(db.scalar("SELECT group_concat(ReadingFrequency) FROM [Readings Data Table]").as_text(),
            "25,25,25");
  // A non-numeric --frequency gives status 2, unlike the status 1 of an import that fails.
  EXPECT_EQ(run_cli("import '" + path + "' '" + file + "' --frequency x").status, 2);
}

TEST(AmiraImport, AHeaderThatContradictsTheSurveyIsNotStored) {
  testing::TempDir dir;
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> edits;
    // Only the first character is tested: an empty text expects success with the header stored.
    // Otherwise the text must appear in the output, and the exit status is not checked.
    const char* says;  // empty: stored
    long long readings;
  } cases[] = {
      {"ramp within the tolerance", {{"RMP=0.150", "RMP=0.1504"}}, "", 3},
      {"ramp beyond the tolerance", {{"RMP=0.150", "RMP=0.151"}},
       "Header Block : 0 not stored because Transmitter turn off does not match", 0},
      {"another configuration", {{"CONFIG=FIXED", "CONFIG=MOVING"}},
       "Header Block : 0 not stored because Datafile array Moving Loop does not match survey "
       "type Fixed Loop",
       0},
      {"an in-loop array of our own writer", {{"CONFIG=FIXED", "ARRAY=INL"}},
       "Datafile array In Loop does not match survey type Fixed Loop", 0},
      {"no configuration named", {{"CONFIG=FIXED ", ""}}, "", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own survey and its own variant named after the case, while the channel
    // file is copied only once.
    const std::string path = new_survey(dir, std::string(c.name) + ".mdb");
    const CliResult r = import(path, variant(dir, std::string(c.name) + ".tem", c.edits));
    if (*c.says != '\0') {
      EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.status, 0) << r.out;
    }
    db::Database db = db::Database::open(path);
    // Stored cases keep all three readings, and refused ones keep none.
    EXPECT_EQ(count(db, "Readings Data Table"), c.readings);
  }
}

TEST(AmiraImport, WithoutWindowTimesNothingIsStored) {
  testing::TempDir dir;
  const std::string path = new_survey(dir, "a.mdb");
  const CliResult r =
      import(path, variant(dir, "notimes.tem", {{"CHANNELFILE=line_100.chn ", ""}}));
  EXPECT_EQ(r.status, 1) << r.out;
  // The expected message keeps its blank before the line end.
  EXPECT_NE(r.out.find("The channel times for this data file are undefined \n"), std::string::npos)
      << r.out;
  db::Database db = db::Database::open(path);
  EXPECT_EQ(count(db, "Readings Data Table"), 0);
}

}  // namespace
}  // namespace veldar

namespace veldar {
namespace {

TEST(AmiraImport, TheExampleLine) {
  testing::TempDir dir;
  const std::string examples = VELDAR_EXAMPLES;
  const std::string path = dir.file("example.mdb");
  ASSERT_EQ(run_cli("create '" + path + "' --header '" + examples + "/amira_survey.emh'").status,
            0);
  const CliResult r = import(path, examples + "/amira_line_200.tem");
  ASSERT_EQ(r.status, 0) << r.out;
  // The example's line holds 8 stations, with 16 readings stored for them.
  EXPECT_NE(r.out.find("  200N : 8 stations (-200 to 150)\n"), std::string::npos) << r.out;
  db::Database db = db::Database::open(path);
  EXPECT_EQ(count(db, "Readings Data Table"), 16);
  const survey::TimeWindows w = survey::load_windows(db, "X_AMIRA");
  ASSERT_EQ(w.size(), 10u);
  EXPECT_FLOAT_EQ(w[9].centre, 5.388f);
  EXPECT_FLOAT_EQ(w[9].width, 2.45f);
  const std::vector<float> z = values_at(db, -200, "Z_AMIRA");
  ASSERT_EQ(z.size(), 10u);
  EXPECT_NEAR(z[0], 376.4e-6f, 1e-10);
  // .at throws if the reading has fewer than ten values, so a short or missing row fails the test
  // instead of reading past its end.
  EXPECT_FLOAT_EQ(values_at(db, 50, "X_AMIRA").at(9), kBlank);
}

}  // namespace
}  // namespace veldar
