// PROTEM dumps through veldar-cli, as a user runs it: the example line stored with its known
// values, a second import of the same file, the fatal errors with their lines, the year option,
// a frequency without gate times, and frequency codes read by the survey's power-line filter.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/protem_file_generator.hpp"
#include "support/run_cli.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace pf = bench_fixture::protem;
using veldar::testing::CliResult;
using veldar::testing::run_cli;

const std::string kExamples = VELDAR_EXAMPLES;
const std::string kMaps = " --map Z_62.5=Z_62Hz --map X_62.5=X_62Hz --map Z_25=Z_25Hz --year 2004";

std::string query(const std::string& db, const std::string& sql) {
  return run_cli("query '" + db + "' \"" + sql + "\"").out;
}

std::string count(const std::string& db, const std::string& table) {
  return query(db, "SELECT COUNT(*) AS Num FROM [" + table + "]");
}

std::string survey(const veldar::testing::TempDir& dir, const std::string& name,
                   const std::string& header = kExamples + "/protem_survey.emh") {
  const std::string db = dir.file(name);
  EXPECT_EQ(run_cli("create '" + db + "' --header '" + header + "'").status, 0);
  return db;
}

// The window values of a reading, decoded from its DataBinary (little-endian singles).
std::vector<float> window_values(const std::string& db, int reading) {
  const std::string out = query(db,
                                "SELECT hex(DataBinary) AS H FROM [Readings Data Table] "
                                "WHERE ID = " +
                                    std::to_string(reading));
  const std::string hex = out.substr(out.find('\n') + 1, out.rfind('\n') - out.find('\n') - 1);
  std::vector<float> values;
  for (std::size_t i = 0; i + 8 <= hex.size() / 2; i += 8) {  // the values: first half
    std::uint8_t b[4];
    for (int k = 0; k < 4; ++k)
      b[k] = static_cast<std::uint8_t>(std::stoi(hex.substr(i + 2 * k, 2), nullptr, 16));
    float f;
    std::memcpy(&f, b, 4);
    values.push_back(f);
  }
  return values;
}

void write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(ProtemCli, ExampleLineEndToEnd) {
  veldar::testing::TempDir dir;
  const std::string db = survey(dir, "protem.mdb");
  const std::string file = kExamples + "/protem_line_100.gx7";
  const CliResult r = run_cli("import '" + db + "' '" + file + "'" + kMaps);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Data blocks stored : 10 of 10\n"), std::string::npos) << r.out;
  EXPECT_EQ(count(db, "Readings Data Table"), "Num\n10\n");
  EXPECT_EQ(count(db, "Readings Block Table"), "Num\n10\n");
  EXPECT_EQ(count(db, "Header Block Table"), "Num\n3\n");
  EXPECT_EQ(count(db, "Header Data Table"), "Num\n0\n");
  EXPECT_EQ(query(db, "SELECT Line FROM [Line List Table]"), "Line\n100\n");
  EXPECT_EQ(query(db, "SELECT Station, NumberRepeats FROM [Station Data Table] ORDER BY Station"),
            "Station\tNumberRepeats\n-50\t1\n0\t1\n25\t1\n");
  // The repeat of block 3 was recorded in the minute of block 2: it is its own block, a
  // second later, and no duplicate question was asked.
  EXPECT_EQ(
      query(db,
            "SELECT BlockNumber, ReadingDateTime, ReadingDataType, Station, TxID, RxID, Gain, "
            "NumberCycles, ReadingFrequency, TransmitterCurrent, SoftwareVersion, "
            "trim(SurveyLine) AS L FROM [Readings Data Table] ORDER BY ID"),
      "BlockNumber\tReadingDateTime\tReadingDataType\tStation\tTxID\tRxID\tGain\tNumberCycles\t"
      "ReadingFrequency\tTransmitterCurrent\tSoftwareVersion\tL\n"
      "2\t2004-07-14 09:32:00\tZ_62Hz\t0\t0\t0\t3\t1024\t62.5\t3.1\tPROTEM\t100\n"
      "3\t2004-07-14 09:32:01\tZ_62Hz\t0\t0\t0\t3\t1024\t62.5\t3.1\tPROTEM\t100\n"
      "4\t2004-07-14 09:33:00\tX_62Hz\t0\t0\t0\t4\t1024\t62.5\t3.1\tPROTEM\t100\n"
      "5\t2004-07-14 09:34:00\tZ_25Hz\t0\t0\t0\t2\t512\t25\t3.1\tPROTEM\t100\n"
      "7\t2004-07-14 09:42:00\tZ_62Hz\t25\t25\t25\t3\t1024\t62.5\t3\tPROTEM\t100\n"
      "8\t2004-07-14 09:43:00\tX_62Hz\t25\t25\t25\t4\t1024\t62.5\t3\tPROTEM\t100\n"
      "9\t2004-07-14 09:44:00\tZ_25Hz\t25\t25\t25\t2\t512\t25\t3\tPROTEM\t100\n"
      "11\t2004-07-14 09:53:00\tZ_62Hz\t-50\t-50\t-50\t3\t1024\t62.5\t3\tPROTEM\t100\n"
      "12\t2004-07-14 09:54:00\tX_62Hz\t-50\t-50\t-50\t4\t1024\t62.5\t3\tPROTEM\t100\n"
      "13\t2004-07-14 09:55:00\tZ_25Hz\t-50\t-50\t-50\t2\t512\t25\t3\tPROTEM\t100\n");
  EXPECT_EQ(query(db,
                  "SELECT SurveyDateTime, BlockNumber, trim(SurveyLine) AS L FROM "
                  "[Header Block Table] ORDER BY ID"),
            "SurveyDateTime\tBlockNumber\tL\n2004-07-14 09:30:00\t1\t100\n"
            "2004-07-14 09:41:00\t6\t100\n2004-07-14 09:52:00\t10\t100\n");
  // Window times in ms, the high-frequency series converted from seconds.
  EXPECT_EQ(query(db,
                  "SELECT Z_62Hz_WindowDelay, Z_62Hz_WindowWidth, Z_25Hz_WindowDelay, "
                  "Z_25Hz_WindowWidth FROM [Receiver Delay Times] WHERE ID IN (1, 20) "
                  "ORDER BY ID"),
            "Z_62Hz_WindowDelay\tZ_62Hz_WindowWidth\tZ_25Hz_WindowDelay\tZ_25Hz_WindowWidth\n"
            "0.0353\t0.0065\t0.08813\t0.017\n2.797\t0.674\t6.978\t1.56\n");
  // Values: counts / 2^gain / 52.1 (the definitions' units are V/A: stored as read).
  const std::vector<float> z = window_values(db, 1);  // gain 3: counts 16587 ... 90
  ASSERT_EQ(z.size(), 20u);
  EXPECT_FLOAT_EQ(z[0], 16587.0f / 8.0f / 52.1f);
  EXPECT_FLOAT_EQ(z[19], 90.0f / 8.0f / 52.1f);
  const std::vector<float> x = window_values(db, 3);  // gain 4, negative late counts
  ASSERT_EQ(x.size(), 20u);
  EXPECT_FLOAT_EQ(x[0], 5559.0f / 16.0f / 52.1f);
  EXPECT_FLOAT_EQ(x[12], -91.0f / 16.0f / 52.1f);
}

// A second import of the file finds each record's own block again: replacing keeps one block
// per record (the two records of one minute stay apart), declining adds nothing.
TEST(ProtemCli, SecondImportOfTheFile) {
  veldar::testing::TempDir dir;
  const std::string file = kExamples + "/protem_line_100.gx7";
  const struct {
    const char* answer;
    int status;
  } cases[] = {{"yes", 0}, {"no", 0}};  // header records always add a header row
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::string db = survey(dir, std::string(c.answer) + ".mdb");
    ASSERT_EQ(run_cli("import '" + db + "' '" + file + "'" + kMaps).status, 0);
    const std::vector<float> before = window_values(db, 2);
    const CliResult again = run_cli("import '" + db + "' '" + file + "'" + kMaps +
                                    " --append-lines --replace " + c.answer);
    EXPECT_EQ(again.status, c.status) << again.out;
    EXPECT_EQ(count(db, "Readings Data Table"), "Num\n10\n");
    EXPECT_EQ(count(db, "Readings Block Table"), "Num\n10\n");
    EXPECT_EQ(query(db, "SELECT COUNT(DISTINCT ReadingDateTime) AS N FROM [Readings Data Table]"),
              "N\n10\n");
    EXPECT_EQ(window_values(db, 2), before);
  }
}

// A small file: the instrument record (lines 1-2), a header record (3-4), a data record (5-6).
std::string small_file(const pf::Record& header, const pf::Record& data) {
  return pf::instrument_record() + header.lines() + data.lines();
}

pf::DataFields data_fields() {
  pf::DataFields d;
  for (int k = 0; k < 20; ++k) d.counts.push_back(std::to_string(9000 - 400 * k));
  return d;
}

// Each fatal error: the field's description, the text as read and the line that holds it.
TEST(ProtemCli, FatalErrorsNameTheFieldTheTextAndTheLine) {
  struct Case {
    const char* name;
    bool in_header;      // the change is to the header record, else the data record
    std::size_t column;  // 1-based in the joined record
    std::string text;
    pf::HeaderFields header;
    std::string message;
  };
  pf::HeaderFields primary;
  primary.primary = "-20";
  const Case cases[] = {
      {"date", true, 1, "1399", {}, "Survey Date is invalid 1399on line : 3"},
      {"header time", true, 65, "    2560", {}, "Survey Time is invalid     2560on line : 3"},
      {"delay", true, 89, "   12..0", {}, "Transmitter Delay is invalid    12..0on line : 3"},
      {"side x", true, 97, "     4O0", {}, "Tx side x is invalid      4O0on line : 3"},
      {"side y", true, 105, "      x4", {}, "Tx side y is invalid       x4on line : 3"},
      {"moment", true, 129, "   31,4 ", {}, "Receiver moment is invalid    31,4 on line : 4"},
      {"primary flag", true, 145, "    -2O0", {}, "Primary flag is invalid     -2O0on line : 4"},
      {"location", false, 10, " 1O00N", {}, "Transmitter location is invalid  1O00on line : 5"},
      {"data time", false, 45, "0975", {}, "Survey Time is invalid 0975on line : 5"},
      {"frequency code", false, 27, "h", {}, "Base Frequency is invalid hon line : 5"},
      {"cycles", false, 31, "3x", {}, "Number of Cycles is invalid 3xon line : 5"},
      {"cycles beyond a whole count",
       false,
       31,
       "99",
       {},
       "Number of Cycles is invalid 99on line : 5"},
      {"current", false, 233, "    3.1A", {}, "Transmitter Current is invalid     3.1Aon line : 6"},
      {"gain", false, 29, "g", {}, "Gain value is invalid gon line : 5"},
      {"gate on the first line",
       false,
       pf::value_column(2),
       "    9O00",
       {},
       "Decay value     9O00 is invalid on line : 5"},
      {"gate beyond a single, on the second line",
       false,
       pf::value_column(15),
       "    1e99",
       {},
       "Decay value     1e99 is invalid on line : 6"},
      {"VP value", false, pf::value_column(21), "     VP?", primary,
       "VP value is invalid      VP?on line : 6"},
  };
  veldar::testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pf::Record header = pf::header_record(c.header);
    pf::Record data = pf::data_record(data_fields());
    (c.in_header ? header : data).at(c.column, c.text);
    const std::string path = dir.file("bad.gx7");
    write(path, small_file(header, data));
    const CliResult r = run_cli("scan '" + path + "' --year 2004");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(c.message + "\n"), std::string::npos) << r.out;
  }
}

// A record the console did not finish is a field's "is invalid", on the line it should be on.
TEST(ProtemCli, ShortRecordsAreInvalidFields) {
  struct Case {
    const char* name;
    bool in_header;
    std::size_t length;
    std::string message;
  };
  const Case cases[] = {
      {"header cut on its first line", true, 100, "Receiver moment is invalid on line : 4"},
      // The time's columns would lie on the record's second line.
      {"header cut before its time", true, 60, "Survey Time is invalid on line : 4"},
      {"data cut before its current", false, 220, "Transmitter Current is invalid on line : 6"},
      {"data cut before its cycles", false, 30, "Number of Cycles is invalid on line : 6"},
  };
  veldar::testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pf::Record header = pf::header_record({});
    pf::Record data = pf::data_record(data_fields());
    (c.in_header ? header : data).cut(c.length);
    const std::string path = dir.file("short.gx7");
    write(path, small_file(header, data));
    const CliResult r = run_cli("scan '" + path + "' --year 2004");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(c.message + "\n"), std::string::npos) << r.out;
  }
}

TEST(ProtemCli, YearOption) {
  veldar::testing::TempDir dir;
  const std::string file = kExamples + "/protem_line_100.gx7";
  const std::string unanswered =
      "veldar-cli: no answer given to the question \"Enter year readings were taken\" "
      "(--year YYYY answers it)\n";
  const struct {
    const char* options;
    int status;
    std::string says;
  } cases[] = {
      {"", 1, unanswered},
      {" --year 1850", 1, "The year must be between 1900 and 2100\n" + unanswered},
      {" --year 04", 0, "Input channels\t3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const CliResult r = run_cli("scan '" + file + "'" + c.options);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
  // A two-digit year is stored as the receivers mean it.
  const std::string db = survey(dir, "year.mdb");
  const std::string maps = " --map Z_62.5=Z_62Hz --map X_62.5=X_62Hz --map Z_25=Z_25Hz";
  ASSERT_EQ(run_cli("import '" + db + "' '" + file + "'" + maps + " --year 97").status, 0);
  EXPECT_EQ(query(db, "SELECT MIN(ReadingDateTime) AS T FROM [Readings Block Table]"),
            "T\n1997-07-14 09:32:00\n");
}

// A frequency whose receiver has no window series is listed as a data error by the scan and
// skipped by the store pass; the file's other records are stored.
TEST(ProtemCli, FrequencyWithoutGateTimesIsSkipped) {
  veldar::testing::TempDir dir;
  pf::DataFields good = data_fields(), slow = data_fields();
  slow.code = "K";
  slow.block = 3;
  slow.time = "0935";
  const std::string path = dir.file("slow.gx7");
  write(path, pf::instrument_record() + pf::header_record({}).lines() +
                  pf::data_record(good).lines() + pf::data_record(slow).lines());
  const std::string reason = "No gate times are known for PROTEM data at 0.625 Hz";
  const CliResult scan = run_cli("scan '" + path + "' --year 2004");
  EXPECT_EQ(scan.status, 0) << scan.out;
  EXPECT_NE(scan.out.find("Fatal data error : " + reason + "\n"), std::string::npos) << scan.out;
  EXPECT_NE(scan.out.find("Input channels\t1\n"), std::string::npos) << scan.out;

  const std::string db = survey(dir, "slow.mdb");
  const CliResult r = run_cli("import '" + db + "' '" + path + "' --map Z_62.5=Z_62Hz --year 2004");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Data Block : 3 not stored because " + reason + "\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Data blocks skipped : 1\n  " + reason + " : 1\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(count(db, "Readings Data Table"), "Num\n1\n");
}

// The scan pass of an import reads the codes by the survey's power-line frequency, as the store
// pass does: in a 60 Hz survey V is 75 Hz and H 30 Hz.
TEST(ProtemCli, FrequencyCodesFollowTheSurveysPowerLine) {
  veldar::testing::TempDir dir;
  std::ifstream in(kExamples + "/protem_survey.emh", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string header = text.str();
  const auto replace = [&header](const std::string& from, const std::string& to) {
    for (std::size_t at = header.find(from); at != std::string::npos;
         at = header.find(from, at + to.size())) {
      header.replace(at, from.size(), to);
    }
  };
  replace("Powerline Filter Frequency     : 50.0", "Powerline Filter Frequency     : 60.0");
  replace("Transmitter Frequency (Hz) : 62.5", "Transmitter Frequency (Hz) : 75");
  replace("Transmitter Frequency (Hz) : 25", "Transmitter Frequency (Hz) : 30");
  const std::string header_path = dir.file("sixty.emh");
  write(header_path, header);
  const std::string db = survey(dir, "sixty.mdb", header_path);
  const CliResult r = run_cli("import '" + db + "' '" + kExamples +
                              "/protem_line_100.gx7' --map Z_75=Z_62Hz "
                              "--map X_75=X_62Hz --map Z_30=Z_25Hz --year 2004");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(query(db,
                  "SELECT ReadingFrequency, COUNT(*) AS N FROM [Readings Data Table] "
                  "GROUP BY ReadingFrequency ORDER BY ReadingFrequency"),
            "ReadingFrequency\tN\n30\t3\n75\t7\n");
}

// A data record on another line than the last confirmed one is confirmed and given a header row
// of its own, at its own time; each line gets its Line List row and its stations.
TEST(ProtemCli, LineChangeWithoutAHeaderRecord) {
  veldar::testing::TempDir dir;
  pf::DataFields first = data_fields(), other = data_fields();
  other.line = "200";
  other.station = "50N";
  other.block = 3;
  other.time = "1005";
  const std::string path = dir.file("two_lines.gx7");
  write(path, pf::instrument_record() + pf::header_record({}).lines() +
                  pf::data_record(first).lines() + pf::data_record(other).lines());
  const std::string db = survey(dir, "two_lines.mdb");
  const CliResult r = run_cli("import '" + db + "' '" + path + "' --map Z_62.5=Z_62Hz --year 2004");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(query(db,
                  "SELECT SurveyDateTime, BlockNumber, trim(SurveyLine) AS L FROM "
                  "[Header Block Table] ORDER BY ID"),
            "SurveyDateTime\tBlockNumber\tL\n2004-07-14 09:30:00\t1\t100\n"
            "2004-07-14 10:05:00\t3\t200\n");
  EXPECT_EQ(query(db, "SELECT Line FROM [Line List Table] ORDER BY ID"), "Line\n100\n200\n");
  EXPECT_EQ(query(db,
                  "SELECT R.HeaderID, trim(R.SurveyLine) AS L, R.Station FROM "
                  "[Readings Data Table] AS R ORDER BY R.ID"),
            "HeaderID\tL\tStation\n1\t100\t0\n2\t200\t50\n");
}

}  // namespace
