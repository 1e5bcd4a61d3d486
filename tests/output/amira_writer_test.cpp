// The AMIRA writer on the example survey: the files compared with hand-checked ones, its checks
// before any file, the header keywords, and the round trip through our own AMIRA reader.
#include "output/amira_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/null_values.hpp"
#include "common/text.hpp"
#include "database/data_binary.hpp"
#include "database/recordset.hpp"
#include "output/example_survey.hpp"
#include "output/number_texts.hpp"
#include "output/station_values.hpp"
#include "support/scripted_interaction.hpp"
#include "survey/time_windows.hpp"

namespace veldar::output {
namespace {

namespace fs = std::filesystem;
using veldar::testing::run_cli;
using veldar::testing::ScriptedInteraction;

const std::string kGolden = std::string(VELDAR_TEST_DATA) + "/output/amira/";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The written text with today's date and the program's version made fixed.
std::string comparable(std::string text) {
  for (const auto& [from, to] : {std::pair{today_text(), std::string("dd/mm/yyyy")},
                                 std::pair{trim(program_title()), std::string("VELDAR  Vx.y")}}) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
      text.replace(at, from.size(), to);
      at += to.size();
    }
  }
  return text;
}

class AmiraWriter : public testing::ExampleSurvey {
 protected:
  void SetUp() override {
    ExampleSurvey::SetUp();
    fs::create_directories(out_dir);
  }

  OutputRequest amira(const std::string& value, const std::string& base) const {
    OutputRequest r = request(value);
    r.base_name = base;
    return r;
  }

  // Writes `r`, answering the file dialog with its proposal.
  OutputResult write(const OutputRequest& r, ScriptedInteraction& ui) {
    const OutputChannel ch = *load_output_channel(db, r.channel);
    ui.answer_file(out_dir + "/" + trim(r.base_name) + "_" + ch.definition.name + ".tem");
    return write_amira(db, ui, r);
  }

  OutputResult write(const OutputRequest& r) {
    ScriptedInteraction ui;
    const OutputResult result = write(r, ui);
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
    return result;
  }

  void expect_golden(const std::string& written) const {
    const std::string name = fs::path(written).filename().string();
    const std::string got = comparable(read_file(written));
    if (std::getenv("VELDAR_UPDATE_GOLDEN") != nullptr) {
      std::ofstream(kGolden + name, std::ios::binary) << got;
    }
    const std::vector<std::string> want = lines_of(read_file(kGolden + name));
    const std::vector<std::string> have = lines_of(got);
    for (std::size_t i = 0; i < std::max(want.size(), have.size()); ++i) {
      ASSERT_EQ(i < have.size() ? have[i] : "<none>", i < want.size() ? want[i] : "<none>")
          << name << " line " << i + 1;
    }
    EXPECT_EQ(got, read_file(kGolden + name)) << name;  // line ends too
  }

  void merge() {
    const auto r = run_cli("merge " + veldar::testing::quoted(path) +
                           " --name Merged_Z --early Z_16Hz --late Z_4Hz --reduce mean "
                           "--switch-time-ms 5");
    ASSERT_EQ(r.status, 0) << r.out;
  }

  std::vector<std::string> out_files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(out_dir)) out.push_back(e.path().string());
    return out;
  }
};

// RAW: accepted repeats as data, the rejected ones (SKPB at 9850 and 10150) commented with their
// mask. Mean with repeats: every repeat commented with its mask, then the reduced line, and "No
// Data" for the stations without an accepted repeat. Merged: one reading and a "\SD" line each.
TEST_F(AmiraWriter, TheExampleSurveyAsHandChecked) {
  {
    SCOPED_TRACE("RAW");
    const OutputResult r = write(amira("RAW", "raw"));
    ASSERT_TRUE(r.written);
    EXPECT_EQ(r.count, 20);
    ASSERT_EQ(r.files.size(), 2u);
    EXPECT_EQ(r.files[1], out_dir + "/raw_Z_16Hz.chn");
    expect_golden(r.files[0]);
    expect_golden(r.files[1]);
  }
  {
    SCOPED_TRACE("Mean");
    OutputRequest q = amira("Mean", "mean");
    q.settings.first_window = 2;
    q.settings.last_window = 30;
    const OutputResult r = write(q);
    ASSERT_TRUE(r.written);
    expect_golden(r.files[0]);
    expect_golden(r.files[1]);
  }
  {
    SCOPED_TRACE("Merged");
    merge();
    // The merged readings are stamped with the time of the merge.
    db.execute("UPDATE [Readings Data Table] SET ReadingDateTime = '2004-07-24 08:00:00' "
               "WHERE ReadingDataType = 'Merged_Z'");
    OutputRequest q = amira("Mean", "merged");  // a merged channel is written RAW
    q.channel = "Merged_Z";
    q.settings.max_sem = 50;
    const OutputResult r = write(q);
    ASSERT_TRUE(r.written);
    EXPECT_EQ(r.count, 20);
    expect_golden(r.files[0]);
    expect_golden(r.files[1]);
  }
}

TEST_F(AmiraWriter, ProposesTheBaseNameAndChannelInTheOutputFolder) {
  ScriptedInteraction ui;
  // No extension: ".tem" is added. The channel file's name, a keyword value, has no blank.
  ui.answer_file(out_dir + "/my chosen");
  const OutputResult r = write_amira(db, ui, amira("RAW", " job/1 "));
  ASSERT_EQ(ui.save_choices().size(), 1u);
  EXPECT_EQ(ui.save_choices()[0].proposed_path, out_dir + "/job_1_Z_16Hz.tem");
  EXPECT_EQ(ui.save_choices()[0].filter, "Output data File (*.tem)|*.tem|All files (*.*)|*.*");
  ASSERT_TRUE(r.written);
  EXPECT_EQ(r.files,
            (std::vector<std::string>{out_dir + "/my chosen.tem", out_dir + "/my_chosen.chn"}));
  EXPECT_NE(read_file(out_dir + "/my chosen.tem").find(" CHANNELFILE=my_chosen.chn "),
            std::string::npos);
}

// Each refusal comes before the file dialog, and nothing is written.
TEST_F(AmiraWriter, ChecksBeforeAnyFile) {
  const auto sql = [this](const std::string& s) { db.execute(s); };
  const struct {
    const char* name;
    const char* value;
    const char* base;
    int first, last;
    OutputUnits units;
    const char* setup;  // SQL run first, or nullptr
    const char* channel;
    const char* message;
  } cases[] = {
      {"empty base name", "RAW", "  ", 0, 0, OutputUnits::MicroVoltsPerAmp, nullptr, "Z_16Hz",
       "Please specify a file base name"},
      {"base name with a dot", "Mean", "line.tem", 0, 0, OutputUnits::MicroVoltsPerAmp, nullptr,
       "Z_16Hz", "Please do not include an extension in the base file name"},
      {"two windows", "Mean", "b", 4, 5, OutputUnits::MicroVoltsPerAmp, nullptr, "Z_16Hz",
       "Not enough windows selected for meaningful output, please change start and end windows"},
      {"a channel the survey does not define", "RAW", "b", 0, 0,
       OutputUnits::MicroVoltsPerAmp, nullptr, "Q_1Hz",
       "There is no data of the specified type in the database"},
      {"no data of the channel", "RAW", "b", 0, 0, OutputUnits::MicroVoltsPerAmp,
       "DELETE FROM [Readings Data Table] WHERE ReadingDataType = 'Z_4Hz'", "Z_4Hz",
       "There is no data of the specified type in the database"},
      {"frequency 0", "RAW", "b", 0, 0, OutputUnits::MicroVoltsPerAmp,
       "UPDATE [Antenna Data Table] SET SurveyAntTxFreq = 0 WHERE SurveyAntName = 'Z_16Hz'",
       "Z_16Hz", "The transmitter frequency of channel Z_16Hz is 0: its on-time and off-time "
                 "cannot be written"},
      {"receiver area 0 in nV/Am^2", "RAW", "b", 0, 0, OutputUnits::NanoVoltsPerAmpSquareMetre,
       "UPDATE [Antenna Data Table] SET SurveyAntTxFreq = 16, SurveyAntArea = 0 "
       "WHERE SurveyAntName = 'Z_16Hz'",
       "Z_16Hz",
       "The receiver area of channel Z_16Hz is 0, so its data cannot be written in nV/Am^2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.setup != nullptr) sql(c.setup);
    OutputRequest q = amira(c.value, c.base);
    q.channel = c.channel;
    q.units = c.units;
    q.settings.first_window = c.first;
    q.settings.last_window = c.last;
    ScriptedInteraction ui;
    const OutputResult r = write_amira(db, ui, q);
    EXPECT_FALSE(r.written);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{c.message});
    EXPECT_TRUE(ui.save_choices().empty());
    EXPECT_TRUE(out_files().empty());
  }
}

TEST_F(AmiraWriter, CancelOrNoToOverwriteWritesNothing) {
  {
    ScriptedInteraction ui;
    ui.answer_file(std::nullopt);
    EXPECT_FALSE(write_amira(db, ui, amira("RAW", "b")).written);
    EXPECT_TRUE(out_files().empty());
  }
  std::ofstream(out_dir + "/b_Z_16Hz.tem") << "kept";
  ScriptedInteraction ui;
  ui.answer_file(out_dir + "/b_Z_16Hz.tem").answer(Answer::No);
  EXPECT_FALSE(write_amira(db, ui, amira("RAW", "b")).written);
  EXPECT_EQ(ui.texts("yes_no"),
            std::vector<std::string>{"The specified file already exists, overwrite?"});
  EXPECT_EQ(read_file(out_dir + "/b_Z_16Hz.tem"), "kept");
  EXPECT_EQ(out_files().size(), 1u);
}

TEST_F(AmiraWriter, AnUnwritableFolderIsAnErrorNotASuccess) {
  ScriptedInteraction ui;
  ui.answer_file(out_dir + "/missing/folder/x.tem");
  const OutputResult r = write_amira(db, ui, amira("RAW", "b"));
  EXPECT_FALSE(r.written);
  EXPECT_EQ(ui.messages(),
            std::vector<std::string>{"An error occured while writing amira data to the output file"});
}

TEST_F(AmiraWriter, ADataFileNamedLikeItsChannelFileIsRefused) {
  ScriptedInteraction ui;
  ui.answer_file(out_dir + "/x.CHN");
  EXPECT_FALSE(write_amira(db, ui, amira("RAW", "b")).written);
  EXPECT_EQ(ui.messages(),
            std::vector<std::string>{"The data file cannot have the channel file's extension .chn"});
  EXPECT_TRUE(out_files().empty());
}

// The keyword line as pairs: texts with blanks and separators written with "_", the real turns,
// the loop area without the turns, the side of the loop.
TEST_F(AmiraWriter, TheKeywordLineKeepsOnePairPerKeyword) {
  db.execute("UPDATE [Receiver Data Table] SET SurveyRxModel = 'Zonge GDP-32 rev:2', "
             "SurveyRxArray = 'In Loop'");
  db.execute("UPDATE [Antenna Data Table] SET SurveyAntTxTurns = 3, SurveyAntTxSideX = 400, "
             "SurveyAntTxSideY = 200, SurveyAntTxDelay = 0.0125 WHERE SurveyAntName = 'Z_16Hz'");
  for (const char* table : {"Readings Data Table", "Station Data Table", "Line List Table"}) {
    const std::string column = std::string(table) == "Line List Table" ? "Line" : "SurveyLine";
    db.execute("UPDATE [" + std::string(table) + "] SET " + column + " = '10000 N'");
  }
  OutputRequest q = amira("RAW", "k");
  q.line = "10000 N";
  q.units = OutputUnits::NanoVoltsPerAmpSquareMetre;
  const OutputResult r = write(q);
  ASSERT_TRUE(r.written);
  EXPECT_EQ(r.count, 20);  // the line's stations are found under its name with the blank
  const std::vector<std::string> lines = lines_of(read_file(r.files[0]));
  ASSERT_GT(lines.size(), 6u);
  EXPECT_EQ(lines[1],
            "UNITS=(nV/Am^2) INSTRUMENT=Zonge_GDP-32_rev_2 TXAREA=80000 TURNS=3 RMP=0.150 "
            "INITDELAY=0.013 LSIDE=283 CHANNELFILE=k_Z_16Hz.chn NCH=31 RXAREA=100 ARRAY=INL C=I "
            "FREQ=16.0000 F=U LINE=10000_N");
  std::istringstream pairs(lines[1]);
  for (std::string pair; pairs >> pair;) {
    EXPECT_EQ(std::count(pair.begin(), pair.end(), '='), 1) << pair;
  }
  EXPECT_EQ(amira_value_text("a b\tc,d'e;f:g=h"), "a_b_c_d_e_f_g_h");
}

TEST_F(AmiraWriter, ResponseLimitsAndTheUnitFactorMarkValuesMissing) {
  // One value of the fixture, in V/A, to set the limits around.
  const LineReadings readings = LineReadings::load(db, "10000N", "Z_16Hz", "Station", 31);
  const StationReading& first = readings.at(9550).front();
  const double v1 = first.data.values[0];
  OutputRequest q = amira("RAW", "lim");
  q.units = OutputUnits::VoltsPerAmp;
  q.multiplier = 2.0;
  q.settings.response_min = 2.0 * v1 * 0.999;  // window 1 of 9550's first repeat is just above
  q.settings.response_max = 2.0 * v1 * 1.001;
  const OutputResult r = write(q);
  ASSERT_TRUE(r.written);
  const std::vector<std::string> lines = lines_of(read_file(r.files[0]));
  ASSERT_GT(lines.size(), 7u);
  const std::string& row = lines[7];  // the first reading line
  ASSERT_EQ(row.substr(0, 22), "        9550.00   10.3");
  EXPECT_EQ(row.substr(22, 12), number_field(2.0 * v1, "0.0000E+00", 12));
  EXPECT_EQ(row.substr(34, 12), "           *");  // window 2 falls outside the limits
}

// Without the repeats as comments: one line per station, the reduced one or "No Data"; a window
// whose relative standard deviation exceeds the maximum SEM is "*".
TEST_F(AmiraWriter, ReducedOutputWithoutRepeatsAndAMaximumSem) {
  OutputRequest q = amira("Median", "sem");
  q.settings.include_repeats = false;
  q.settings.max_sem = 1.0;
  const OutputResult r = write(q);
  ASSERT_TRUE(r.written);
  const std::vector<std::string> lines = lines_of(read_file(r.files[0]));
  ASSERT_EQ(lines.size(), 6u + 20u);
  const LineReadings readings = LineReadings::load(db, "10000N", "Z_16Hz", "Station", 31);
  int stars = 0;
  int numbers = 0;
  for (std::size_t i = 0; i < 20; ++i) {
    const std::string& line = lines[6 + i];
    const OutputStation s = line_stations(db, "10000N")[i];
    SCOPED_TRACE(s.text);
    const StationValues sv = reduce_station(readings.at(s.position), false, 31);
    if (sv.repeats == 0) {
      EXPECT_EQ(line, "\\ No Data for station " + number_text(s.position, "0.00"));
      continue;
    }
    ASSERT_EQ(line.size(), 11u + 7u + 31u * 12u);
    for (int w = 1; w <= 31; ++w) {
      const std::string field = line.substr(18 + static_cast<std::size_t>(w - 1) * 12, 12);
      if (sv.relerr(w) > 1.0) {
        EXPECT_EQ(field, "           *") << w;
        ++stars;
      } else {
        EXPECT_EQ(field, number_field(sv.value(w, review::OutputValue::Median) * 1e6,
                                      "0.0000E+00", 12))
            << w;
        ++numbers;
      }
    }
  }
  EXPECT_GT(stars, 0);
  EXPECT_GT(numbers, 0);
}

// Z_4Hz has one repeat a station: 9850's is rejected and 10150 has none; both say "No Data".
TEST_F(AmiraWriter, StationsWithoutAnAcceptedRepeatSayNoData) {
  OutputRequest q = amira("Maximum", "none");
  q.channel = "Z_4Hz";
  const OutputResult r = write(q);
  ASSERT_TRUE(r.written);
  EXPECT_EQ(r.count, 20);
  std::vector<std::string> no_data;
  std::vector<std::string> comments_9850;
  for (const std::string& line : lines_of(read_file(r.files[0]))) {
    if (line.starts_with("\\ No Data")) no_data.push_back(line);
    if (line.find("9850.00") != std::string::npos) comments_9850.push_back(line.substr(0, 5));
  }
  EXPECT_EQ(no_data, (std::vector<std::string>{"\\ No Data for station 9850.00",
                                               "\\ No Data for station 10150.00"}));
  EXPECT_EQ(comments_9850, (std::vector<std::string>{"\\SKPB", "\\ No "}));
}

// ---------------------------------------------------------------------------------------------
// AMIRA writer round trip: what the writer writes, our own AMIRA reader imports into a fresh
// survey, with the values equal to 5 significant figures, the same stations and window times.

struct Imported {
  float station = 0.0f;
  float current = 0.0f;
  std::vector<float> values;
};

std::vector<Imported> imported(db::Database& db, const std::string& channel) {
  std::vector<Imported> out;
  const std::size_t windows = survey::load_windows(db, channel).size();
  db::Recordset rs = db.open_recordset(
      "SELECT Station, TransmitterCurrent, DataBinary FROM [Readings Data Table] "
      "WHERE ReadingDataType = ? ORDER BY ID",
      db::RecordsetKind::Snapshot, {db::Value(channel)});
  for (; !rs.eof(); rs.move_next()) {
    Imported i;
    i.station = rs.field("Station").as_float();
    i.current = rs.field("TransmitterCurrent").as_float();
    i.values = db::decode_data_binary(rs.field("DataBinary").as_bytes(), windows).values;
    out.push_back(std::move(i));
  }
  return out;
}

// A value as written ("0.0000E+00" of uV/A) and read back (V/A): equal to 5 significant figures.
void expect_five_figures(double read, double original) {
  EXPECT_NEAR(read, original, std::fabs(original) * 5.0001e-5 + 1e-30);
}

class AmiraWriterRoundTrip : public AmiraWriter {
 protected:
  // A fresh survey of the same header, into which `file` is imported with `maps`.
  db::Database reimport(const std::string& file, const std::string& maps) {
    const std::string fresh = dir.file("fresh" + std::to_string(++fresh_count_) + ".mdb");
    const std::string examples = VELDAR_EXAMPLES;
    EXPECT_EQ(run_cli("create " + veldar::testing::quoted(fresh) + " --header " +
                      veldar::testing::quoted(examples + "/survey.emh")).status, 0);
    const auto r = run_cli("import " + veldar::testing::quoted(fresh) + " " +
                           veldar::testing::quoted(file) + " " + maps);
    EXPECT_EQ(r.status, 0) << r.out;
    return db::Database::open(fresh);
  }

  int fresh_count_ = 0;

  void expect_window_times(db::Database& fresh, const std::string& channel, int first,
                           int last) {
    const OutputChannel ch = *load_output_channel(db, "Z_16Hz");
    const survey::TimeWindows got = survey::load_windows(fresh, channel);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(last - first + 1));
    for (int w = first; w <= last; ++w) {
      EXPECT_NEAR(got[static_cast<std::size_t>(w - first)].centre, ch.window_time(w), 5.1e-5)
          << "window " << w;
    }
  }
};

// In each unit and with a multiplier: the reader makes V/A of uV/A, V/A and nV/Am^2 (with the
// receiver area), so the values read back are the stored ones times the multiplier.
TEST_F(AmiraWriterRoundTrip, RawOutputReadsBackAsTheAcceptedRepeats) {
  // The accepted repeats of the original, in station then ID order, as the file holds them.
  std::vector<std::pair<float, StationReading>> accepted;
  const LineReadings original = LineReadings::load(db, "10000N", "Z_16Hz", "Station", 31);
  for (const OutputStation& s : line_stations(db, "10000N")) {
    for (const StationReading& x : original.at(s.position)) {
      if (x.raw()) accepted.emplace_back(s.position, x);
    }
  }
  ASSERT_EQ(accepted.size(), 36u);  // 39 readings, 3 of them rejected

  const struct {
    OutputUnits units;
    double multiplier;
  } cases[] = {{OutputUnits::MicroVoltsPerAmp, 1.0},
               {OutputUnits::VoltsPerAmp, 1.0},
               {OutputUnits::NanoVoltsPerAmpSquareMetre, -2.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(units_text(c.units)));
    OutputRequest q = amira("RAW", "trip");
    q.units = c.units;
    q.multiplier = c.multiplier;
    ScriptedInteraction ui;
    ui.answer_file(out_dir + "/trip_" + std::to_string(static_cast<int>(c.units)) + ".tem");
    const OutputResult r = write_amira(db, ui, q);
    ASSERT_TRUE(r.written);
    db::Database fresh = reimport(r.files[0], "--map I=Z_16Hz");
    expect_window_times(fresh, "Z_16Hz", 1, 31);

    const std::vector<Imported> back = imported(fresh, "Z_16Hz");
    ASSERT_EQ(back.size(), accepted.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
      SCOPED_TRACE(i);
      const auto& [station, x] = accepted[i];
      EXPECT_EQ(back[i].station, station);
      EXPECT_NEAR(back[i].current, x.current, 0.05 + 1e-6);
      ASSERT_EQ(back[i].values.size(), 31u);
      for (std::size_t w = 0; w < 31; ++w) {
        if (is_present(x.data.values[w]) && x.data.second[w] == 0.0f) {
          expect_five_figures(back[i].values[w], x.data.values[w] * c.multiplier);
        } else {
          EXPECT_FALSE(is_present(back[i].values[w])) << "window " << w + 1;
        }
      }
    }
  }
}

TEST_F(AmiraWriterRoundTrip, MeanOutputReadsBackAsRepeatsAndReducedValues) {
  OutputRequest q = amira("Mean", "trip");
  q.settings.first_window = 3;
  q.settings.last_window = 28;
  const OutputResult r = write(q);
  ASSERT_TRUE(r.written);
  // Its "\RAW" comment rows are the input channel RAW; the reduced rows the header's component.
  // Z_4Hz is a 4 Hz channel: its frequency question is answered "ignore".
  db::Database fresh =
      reimport(r.files[0], "--map RAW=Z_4Hz --map I=Z_16Hz --frequency-policy ignore");
  expect_window_times(fresh, "Z_16Hz", 3, 28);
  expect_window_times(fresh, "Z_4Hz", 3, 28);

  const LineReadings original = LineReadings::load(db, "10000N", "Z_16Hz", "Station", 31);
  std::vector<std::pair<float, StationValues>> reduced;
  std::size_t accepted = 0;
  for (const OutputStation& s : line_stations(db, "10000N")) {
    const std::vector<StationReading>& rs = original.at(s.position);
    StationValues sv = reduce_station(rs, false, 31);
    accepted += static_cast<std::size_t>(sv.repeats);
    if (sv.repeats > 0) reduced.emplace_back(s.position, std::move(sv));
  }
  EXPECT_EQ(imported(fresh, "Z_4Hz").size(), accepted);

  const std::vector<Imported> back = imported(fresh, "Z_16Hz");
  ASSERT_EQ(back.size(), reduced.size());  // the two stations without a repeat give none
  ASSERT_EQ(back.size(), 18u);
  for (std::size_t i = 0; i < back.size(); ++i) {
    SCOPED_TRACE(back[i].station);
    const auto& [station, sv] = reduced[i];
    EXPECT_EQ(back[i].station, station);
    EXPECT_NEAR(back[i].current, sv.current_value(review::OutputValue::Mean), 0.05 + 1e-6);
    ASSERT_EQ(back[i].values.size(), 26u);
    for (int w = 3; w <= 28; ++w) {
      const double v = sv.value(w, review::OutputValue::Mean);
      const float got = back[i].values[static_cast<std::size_t>(w - 3)];
      if (is_present(v) && is_present(sv.relerr(w))) expect_five_figures(got, v);
      else EXPECT_FALSE(is_present(got)) << "window " << w;
    }
  }
}

}  // namespace
}  // namespace veldar::output
