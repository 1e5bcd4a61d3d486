// The channel merge against hand-checked recomputations of the fixture's repeats (see
// merge_fixture.hpp for the reduced values every expectation below starts from).
#include "processing/merge_channels.hpp"

#include <gtest/gtest.h>

#include "app/core/core_services.hpp"
#include "common/null_values.hpp"
#include "database/recordset.hpp"
#include "processing/merge_fixture.hpp"
#include "support/scripted_interaction.hpp"

namespace veldar::processing {
namespace {

using testing::MergeSurvey;
using testing::Reading;
using veldar::testing::ScriptedInteraction;

// Checks the channel merge, which combines an early and a late time channel into one merged
// reading per station, against expectations recomputed by hand from the fixture's repeats. Each
// test builds a MergeSurvey, runs run_channel_merge or merge_station with a ScriptedInteraction
// standing in for the user, then reads the merged channel back through merged_rows and compares it
// with expect_vector. A parameterised suite covers techniques 1, 2 and 3 (named in the cases as
// window, threshold and time), each with a data or area ratio. Further tests cover station
// matching, the order of the settings checks, bad names, per-run transactions, silent re-runs,
// default definitions, the panel view and the gain factor. B is the blank marker, which is
// compared exactly rather than within a tolerance.
constexpr float B = kBlank;

// One merged reading as stored: its identities and current, plus the two float arrays decoded from
// its DataBinary blob.
struct MergedRow {
  long long id = 0;
  std::string line;
  float station = 0;
  float tx = 0;
  float rx = 0;
  double current = 0;
  std::vector<float> values;
  std::vector<float> errors;
};

// Returns every reading of channel name in ID order, so an index follows insertion order (the
// station row order for a single run). The window count is taken from each blob's own size, so a
// row's vectors are exactly as long as its blob holds. errors is the blob's second array.
std::vector<MergedRow> merged_rows(db::Database& db, const std::string& name) {
  std::vector<MergedRow> rows;
  db::Recordset rs = db.open_recordset(
      "SELECT * FROM [Readings Data Table] WHERE ReadingDataType = ? ORDER BY ID",
      db::RecordsetKind::Snapshot, {name});
  for (; !rs.eof(); rs.move_next()) {
    MergedRow r;
    r.id = rs.field("ID").as_int();
    r.line = rs.field("SurveyLine").as_text();
    r.station = rs.field("Station").as_float();
    r.tx = rs.field("TxID").as_float();
    r.rx = rs.field("RxID").as_float();
    r.current = rs.field("TransmitterCurrent").as_double();
    const db::Bytes& blob = rs.field("DataBinary").as_bytes();
    const db::WindowData d = db::decode_data_binary(blob, db::data_binary_windows(blob.size()));
    r.values = d.values;
    r.errors = d.second;
    rows.push_back(std::move(r));
  }
  return rows;
}

// Sizes must match before any window is compared. A blank expectation needs an exact blank; any
// other value may differ by 1e-5 x (1 + |want|), so for want 0.125 the allowance is about 1.1e-5.
// Failures name windows counted from 1.
void expect_vector(const std::vector<float>& got, const std::vector<float>& want,
                   const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (want[i] == B) {
      EXPECT_EQ(got[i], B) << what << " window " << i + 1;
    } else {
      EXPECT_NEAR(got[i], want[i], 1e-5f * (1.0f + std::abs(want[i]))) << what << " window " << i + 1;
    }
  }
}

// Builds a definition named Merged_EL whose info slots are, in order: early channel, late channel,
// reduction method, switch window, data-ratio flag ("1" or "0"), parameter, and two empty slots.
// The tests read slot 3 back through switch_window() and slot 5 through parameter().
MergeDefinition definition(int technique, const std::string& method, const std::string& window,
                           bool data_ratio, const std::string& parameter) {
  MergeDefinition d;
  d.name = "Merged_EL";
  d.technique = technique;
  d.info = {"Early", "Late", method, window, data_ratio ? "1" : "0", parameter, "", ""};
  return d;
}

// Slot 3 after the run (switch_window_after) can differ from the value passed in, because the run
// writes the switch window it used back into the definition.
struct TechniqueCase {
  const char* what;
  MergeDefinition definition;
  std::vector<float> values;
  std::vector<float> errors;
  std::vector<float> window_times;
  std::string switch_window_after;  // MergeInfo4 after the run
};

class MergeTechniques : public ::testing::TestWithParam<TechniqueCase> {};

// Runs the merge over the default fixture's single station and checks the merged row, the
// channel's window centres, the switch window written back into the definition, and the stored
// definition.
TEST_P(MergeTechniques, EqualTheHandCheckedMerge) {
  const TechniqueCase& c = GetParam();
  MergeSurvey f;
  f.add_default();
  ScriptedInteraction ui;
  // The definition is copied because the run may rewrite its switch window. c.definition stays as
  // given for the comparison of the stored technique.
  MergeDefinition d = c.definition;
  const MergeRunResult r =
      run_channel_merge(f.db, d, MergeMode::Interactive, "Early", "Late", "Station", ui);
  ASSERT_TRUE(r.completed) << r.problem;
  EXPECT_TRUE(r.database_errors.empty());
  // None of these valid cases shows the user a message, even in interactive mode.
  EXPECT_TRUE(ui.messages().empty());
  const auto rows = merged_rows(f.db, "Merged_EL");
  ASSERT_EQ(rows.size(), 1u);
  expect_vector(rows[0].values, c.values, std::string(c.what) + " values");
  expect_vector(rows[0].errors, c.errors, std::string(c.what) + " errors");
  EXPECT_DOUBLE_EQ(rows[0].current, 10.0);
  EXPECT_EQ(rows[0].tx, 100.0f);

  std::vector<float> times;
  // The merged channel's windows are the early windows before the switch followed by the late
  // windows from it. With switch window 3 that gives 0.1 and 0.2 (early), then 0.8, 1.6 and 3.2
  // (late).
  for (const auto& w : survey::load_windows(f.db, "Merged_EL")) times.push_back(w.centre);
  expect_vector(times, c.window_times, std::string(c.what) + " window times");
  EXPECT_EQ(d.switch_window(), c.switch_window_after);
  // The definition is stored as it was run.
  const auto stored = load_merge_definition(f.db, "Merged_EL");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->technique, c.definition.technique);
  EXPECT_EQ(stored->early(), "Early");
}

// Early mean 11 7 6 3 (std 1 1 0 1), late mean 5 4 3 1 0.5 (std 1 1 1 0 0); areas 100 and 400.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeTechniques,
    ::testing::Values(
        // Window 3 of both: data ratio 6 / 3 = 2.
        TechniqueCase{"window, data", definition(1, "Mean", "3", true, ""),
                      {11, 7, 6, 2, 1}, {1, 1, 2, 0, 0}, {0.1f, 0.2f, 0.8f, 1.6f, 3.2f}, "3"},
        // Area ratio 100 / 400.
        TechniqueCase{"window, area", definition(1, "Mean", "3", false, ""),
                      {11, 7, 0.75f, 0.25f, 0.125f}, {1, 1, 0.25f, 0, 0},
                      {0.1f, 0.2f, 0.8f, 1.6f, 3.2f}, "3"},
        // Median of two repeats is their mean.
        TechniqueCase{"window, median", definition(1, "Median", "3", true, ""),
                      {11, 7, 6, 2, 1}, {1, 1, 2, 0, 0}, {0.1f, 0.2f, 0.8f, 1.6f, 3.2f}, "3"},
        // Maxima 12 8 6 4 and 6 5 4 1 0.5: ratio 6 / 4.
        TechniqueCase{"window, maximum", definition(1, "Maximum", "3", true, ""),
                      {12, 8, 6, 1.5f, 0.75f}, {1, 1, 1.5f, 0, 0},
                      {0.1f, 0.2f, 0.8f, 1.6f, 3.2f}, "3"},
        // Minima 10 6 6 2 and 4 3 2 1 0.5: ratio 6 / 2.
        TechniqueCase{"window, minimum", definition(1, "Minimum", "3", true, ""),
                      {10, 6, 6, 3, 1.5f}, {1, 1, 3, 0, 0}, {0.1f, 0.2f, 0.8f, 1.6f, 3.2f}, "3"},
        // Late mean x gain factor 2 x 10 A = 100 80 60 20 10 V: window 3 is the last above 50,
        // so the switch is window 4; ratio early(4) / late(4) = 3.
        TechniqueCase{"threshold, data", definition(2, "Mean", "1", true, "50"),
                      {11, 7, 6, 3, 1.5f}, {1, 1, 0, 0, 0}, {0.1f, 0.2f, 0.4f, 1.6f, 3.2f}, "4"},
        TechniqueCase{"threshold, area", definition(2, "Mean", "1", false, "50"),
                      {11, 7, 6, 0.25f, 0.125f}, {1, 1, 0, 0, 0},
                      {0.1f, 0.2f, 0.4f, 1.6f, 3.2f}, "4"},
        // No window above 1000 V: the whole late channel times the area ratio (never window 0).
        TechniqueCase{"threshold never crossed", definition(2, "Mean", "1", true, "1000"),
                      {1.25f, 1, 0.75f, 0.25f, 0.125f}, {0.25f, 0.25f, 0.25f, 0, 0},
                      {0.2f, 0.4f, 0.8f, 1.6f, 3.2f}, "1"},
        // Every late window above 1 V: the switch is past the late channel (window 6), so the
        // merged windows are the early channel's, and window 5, which it lacks, is blank.
        TechniqueCase{"threshold crossed at the last window", definition(2, "Mean", "1", true, "1"),
                      {11, 7, 6, 3, B}, {1, 1, 0, 1, B}, {0.1f, 0.2f, 0.4f, 0.8f, 3.2f}, "6"},
        // Switch at 0.4 ms: early windows at or before it (3), late windows from 0.4 on (4);
        // ratio early(4) / late(2) = 3 / 4. Both windows at 0.4 are kept.
        TechniqueCase{"time, data", definition(3, "Mean", "", true, "0.4"),
                      {11, 7, 6, 3, 2.25f, 0.75f, 0.375f}, {1, 1, 0, 0.75f, 0.75f, 0, 0},
                      {0.1f, 0.2f, 0.4f, 0.4f, 0.8f, 1.6f, 3.2f}, ""},
        TechniqueCase{"time, area", definition(3, "Mean", "", false, "0.4"),
                      {11, 7, 6, 1, 0.75f, 0.25f, 0.125f}, {1, 1, 0, 0.25f, 0.25f, 0, 0},
                      {0.1f, 0.2f, 0.4f, 0.4f, 0.8f, 1.6f, 3.2f}, ""},
        // Switch window 5 with 4 early windows: the early channel gives 1..4, and the data ratio
        // needs an early window 5 that does not exist, so the areas scale late window 5.
        TechniqueCase{"window past the early channel", definition(1, "Mean", "5", true, ""),
                      {11, 7, 6, 3, 0.125f}, {1, 1, 0, 1, 0}, {0.1f, 0.2f, 0.4f, 0.8f, 3.2f},
                      "5"}),
    [](const ::testing::TestParamInfo<TechniqueCase>& param_info) {
      // Test parameter names must be letters, digits or underscores, so every other character of
      // what becomes '_': "window, data" gives "window__data". The unsigned char cast keeps
      // isalnum defined for characters with the high bit set.
      std::string name = param_info.param.what;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// Technique 2 over stations whose switch windows differ: the channel's windows switch at the
// integer mean of the tallied switch windows; a station that never crossed is not tallied.
TEST(MergeThreshold, StoredWindowsUseTheMeanSwitchOfTalliedStations) {
  // Three stations on L1 whose late channels cross 50 V at different windows. One of them never
  // crosses and must be left out of the tally.
  MergeSurvey f;
  f.add_default();  // L1 100 switches at window 4 (threshold 50)
  f.add_station("L1", 200.0f);
  f.add({"L1", 200.0f, "Early", {10, 8, 6, 4}});
  // The 10 V to 200 V step is the late mean x 2 x 10 A, as in the default case. The last window
  // above 50 V is 2, so this station switches at 3.
  f.add({"L1", 200.0f, "Late", {10, 10, 1, 1, 0.1f}});  // 200 200 20 20 2 V: switch at 3
  f.add_station("L1", 300.0f);
  f.add({"L1", 300.0f, "Early", {10, 8, 6, 4}});
  f.add({"L1", 300.0f, "Late", {0.1f, 0.1f, 0.1f, 0.1f, 0.1f}});  // never above 50 V
  ScriptedInteraction ui;
  MergeDefinition d = definition(2, "Mean", "1", true, "50");
  const MergeRunResult r =
      run_channel_merge(f.db, d, MergeMode::Interactive, "Early", "Late", "Station", ui);
  ASSERT_TRUE(r.completed);
  // Only stations 100 (window 4) and 200 (window 3) are tallied. (4 + 3) / 2 is 3.5, which integer
  // division truncates to 3.
  EXPECT_EQ(r.tallied, 2);
  EXPECT_EQ(r.switch_window, 3);  // (4 + 3) / 2
  EXPECT_EQ(d.switch_window(), "3");
  std::vector<float> times;
  for (const auto& w : survey::load_windows(f.db, "Merged_EL")) times.push_back(w.centre);
  // With switch 3: early windows 1 and 2 (0.1, 0.2), then late windows 3 to 5 (0.8, 1.6, 3.2).
  expect_vector(times, {0.1f, 0.2f, 0.8f, 1.6f, 3.2f}, "windows");
  const auto log = ui.log();
  // Station 300 never crossed, so it logs window 0 and the area ratio 100 / 400 = 0.25. Station
  // 200 logs window 3 with ratio early(3) / late(3) = 6 / 1 = 6.
  EXPECT_NE(std::find(log.begin(), log.end(), "Merged at :  0 Ratio :  0.25"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "Merged at :  3 Ratio :  6"), log.end());
}

// One merged reading per station row, filed under that station: readings at fractional
// positions are found, a station without early readings takes the late channel's identities
// (never the previous station's), and one without either takes its own position.
TEST(MergeStations, EveryStationRowGetsItsOwnReading) {
  // The stations cover a fractional position, skipped repeats, a missing channel, an unrelated
  // channel, and a line name written in another case.
  MergeSurvey f;
  f.add_default();
  f.add_station("L1", 150.25f);
  f.add_reading_set("L1", 150.25f);
  f.add_station("L1", 200.0f);
  // Both early repeats at 200 are masked SKP. The expected row still takes tx 201 and rx 211 from
  // them, takes the current 8 from the late reading, and has blank values.
  f.add({"L1", 200.0f, "Early", {1, 1, 1, 1}, "SKP", 201, 211});
  f.add({"L1", 200.0f, "Late", {2, 2, 2, 2, 2}, "RAW", 202, 212, 8.0});
  f.add_station("L2", 300.0f);
  // Station 300 has only a late reading: the expectations take its identities and current (302,
  // 312, 6), with blank values.
  f.add({"L2", 300.0f, "Late", {2, 2, 2, 2, 2}, "RAW", 302, 312, 6.0});
  f.add_station("L2", 400.0f);
  // Station 400 holds only another channel, so its row keeps its own position, current 0 and blank
  // values, and the log reports no data.
  f.add({"L2", 400.0f, "Other", {1}});
  f.add_station("L2", 500.0f);
  // Station 500's only late reading is masked SKP, which is logged as no valid repeats rather than
  // no data.
  f.add({"L2", 500.0f, "Late", {2, 2, 2, 2, 2}, "SKP", 502, 512});
  f.add_station("O'Brien", 100.0f);
  // The readings are filed under "o'brien" while the station row says "O'Brien". The full expected
  // values show that neither the case nor the apostrophe stops the match.
  f.add_reading_set("o'brien", 100.0f);

  ScriptedInteraction ui;
  MergeDefinition d = definition(1, "Mean", "3", true, "");
  MergeRunResult r = run_channel_merge(f.db, d, MergeMode::Interactive, "Early", "Late",
                                       "Station", ui);
  ASSERT_TRUE(r.completed);
  // stations counts station rows (7), one for each row written, including rows with blank values.
  EXPECT_EQ(r.stations, 7);
  auto rows = merged_rows(f.db, "Merged_EL");
  ASSERT_EQ(rows.size(), 7u);
  const std::vector<float> full{11, 7, 6, 2, 1};
  const std::vector<float> blank(5, B);
  struct Expect {
    float station, tx, rx;
    double current;
    const std::vector<float>* values;
  };
  // In station row order, which is also ID order, since merged_rows sorts by ID.
  const Expect want[] = {{100, 100, 100, 10, &full},   {150.25f, 150.25f, 150.25f, 10, &full},
                         {200, 201, 211, 8, &blank},   {300, 302, 312, 6, &blank},
                         {400, 400, 400, 0, &blank},   {500, 502, 512, 0, &blank},
                         {100, 100, 100, 10, &full}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].station, want[i].station);
    EXPECT_EQ(rows[i].tx, want[i].tx);
    EXPECT_EQ(rows[i].rx, want[i].rx);
    EXPECT_DOUBLE_EQ(rows[i].current, want[i].current);
    expect_vector(rows[i].values, *want[i].values, "values");
  }
  const auto log = ui.log();
  EXPECT_NE(std::find(log.begin(), log.end(), "Processing station :  150.25"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "No valid repeats on line L2 at station 500 for "
                                              "channel Late"),
            log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "No data on line L2 at station 400 for channel Late"),
            log.end());

  // Run again, silently: each station's reading is replaced, none added.
  r = run_channel_merge(f.db, d, MergeMode::Silent, "Early", "Late", "Station", ui);
  ASSERT_TRUE(r.completed);
  const auto again = merged_rows(f.db, "Merged_EL");
  ASSERT_EQ(again.size(), rows.size());
  // The same IDs in the same order show that each station's row was replaced under its ID and that
  // no row was appended.
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(again[i].id, rows[i].id);
}

// With TxID as the display coordinate, the station rows hold transmitter positions and the
// readings are matched on their TxID column, fractional values included.
TEST(MergeStations, MatchesOnTheDisplayCoordinate) {
  MergeSurvey f;
  // Each window is a pair of values. The later checks use the first value of each pair as the
  // window centre.
  f.add_channel("Early", 100.0f, {{0.1f, 0.05f}, {0.2f, 0.1f}, {0.4f, 0.2f}, {0.8f, 0.4f}});
  f.add_channel("Late", 400.0f,
                {{0.2f, 0.1f}, {0.4f, 0.2f}, {0.8f, 0.4f}, {1.6f, 0.8f}, {3.2f, 1.6f}});
  f.add_station("L1", 100.75f);
  // The readings' Station column is 100, but their TxID is 100.75, which is the station row's
  // position in TxID display.
  f.add({"L1", 100.0f, "Early", {10, 8, 6, 4}, "RAW", 100.75f, 7});
  f.add({"L1", 100.0f, "Early", {12, 6, 6, 2}, "RAW", 100.75f, 7});
  f.add({"L1", 100.0f, "Late", {4, 3, 2, 1, 0.5f}, "RAW", 100.75f, 8});
  f.add({"L1", 100.0f, "Late", {6, 5, 4, 1, 0.5f}, "RAW", 100.75f, 8});
  // At Station 100.75 but another transmitter position: not this station's.
  f.add({"L1", 100.75f, "Late", {600, 600, 600, 600, 600}, "RAW", 101.0f, 9});
  ScriptedInteraction ui;
  MergeDefinition d = definition(1, "Mean", "3", true, "");
  ASSERT_TRUE(
      run_channel_merge(f.db, d, MergeMode::Silent, "Early", "Late", "TxID", ui).completed);
  const auto rows = merged_rows(f.db, "Merged_EL");
  ASSERT_EQ(rows.size(), 1u);
  // The merged row is filed at the station row's position (100.75), not at the readings' Station
  // value. rx 7 comes from the early readings.
  EXPECT_EQ(rows[0].station, 100.75f);
  EXPECT_EQ(rows[0].tx, 100.75f);
  EXPECT_EQ(rows[0].rx, 7.0f);
  expect_vector(rows[0].values, {11, 7, 6, 2, 1}, "values");
}

// The repeats panel's re-merge of one station after a repeat was rejected.
TEST(MergeStations, MergeStationRecomputesOneStation) {
  MergeSurvey f;
  f.add_default();
  f.add_station("L1", 150.25f);
  f.add_reading_set("L1", 150.25f);
  ScriptedInteraction ui;
  // Area ratio 100 / 400 = 0.25 from window 3 on. After the full run, station 150.25 holds late
  // mean 3 x 0.25 = 0.75 in window 3.
  MergeDefinition d = definition(1, "Mean", "3", false, "");
  ASSERT_TRUE(run_channel_merge(f.db, d, MergeMode::Interactive, "Early", "Late", "Station", ui)
                  .completed);
  // Reject the late repeat 6 5 4 1 0.5 at 150.25: the late mean becomes 4 3 2 1 0.5.
  f.db.execute("UPDATE [Readings Data Table] SET Mask_B = 'SKP' WHERE ReadingDataType = 'Late' "
               "AND Station = ? AND ID = (SELECT MAX(ID) FROM [Readings Data Table] WHERE "
               "ReadingDataType = 'Late' AND Station = ?)",
               {150.25f, 150.25f});
  // Re-merges only L1 at 150.25 and writes just that station's row.
  const MergeRunResult r =
      merge_station(f.db, d, MergeMode::Silent, "L1", 150.25f, "Station", ui);
  ASSERT_TRUE(r.completed) << r.problem;
  EXPECT_EQ(r.written, 1);
  const auto rows = merged_rows(f.db, "Merged_EL");
  ASSERT_EQ(rows.size(), 2u);
  // Station 100 keeps the first run's values, with late window 3 at 3 x 0.25 = 0.75.
  expect_vector(rows[0].values, {11, 7, 0.75f, 0.25f, 0.125f}, "untouched station");
  // The late mean at 150.25 is now 4 3 2 1 0.5, so window 3 becomes 2 x 0.25 = 0.5.
  expect_vector(rows[1].values, {11, 7, 0.5f, 0.25f, 0.125f}, "re-merged station");
  // Each late window now rests on one repeat, whose spread is 0, so the scaled errors from window
  // 3 on are 0. The early errors of 1 are unchanged.
  expect_vector(rows[1].errors, {1, 1, 0, 0, 0}, "re-merged errors");
}

struct SettingsCase {
  const char* what;
  MergeSettings settings;
  const char* message;  // nullptr: accepted
};

// Defaults to the threshold technique. The text slots hold the switch window, the voltage and the
// time, read for techniques 1, 2 and 3 in that order.
MergeSettings settings(std::string name, int technique = kMergeAtThreshold,
                       std::array<std::string, 3> text = {"", "1", ""},
                       std::string early = "Early", std::string late = "Late",
                       std::string method = "Mean") {
  MergeSettings s;
  s.name = std::move(name);
  s.early = std::move(early);
  s.late = std::move(late);
  s.method = std::move(method);
  s.technique = technique;
  s.text = std::move(text);
  return s;
}

// Each case breaks the earliest check it reaches, so the expected message shows the order in which
// the checks run.
TEST(MergeSettingsCheck, RefusesInThePanelsOrder) {
  // 6 + 26 = 32 characters: the longest name the cases accept.
  const std::string name32 = "Merged" + std::string(26, 'x');
  const SettingsCase cases[] = {
      {"empty name", settings("  "), "No name for the merged channel has been defined"},
      {"keyword later", settings("ChMerged"),
       "The name for the merged channel must start with the keyword \"Merged\" "},
      {"lower case keyword", settings("merged_ch"), nullptr},
      {"32 characters", settings(name32), nullptr},
      {"33 characters", settings(name32 + "y"),
       "The name for the merged channel must be no more than 32 characters long"},
      {"bracket", settings("Merged[1]"),
       "The name for the merged channel cannot contain the character [ as it becomes part of "
       "the channel's column names"},
      {"full stop", settings("Merged.1"),
       "The name for the merged channel cannot be used for its time windows: the name holds the "
       "character '.'"},
      {"no early", settings("Merged", 2, {"", "1", ""}, ""), "No early time channel has been selected"},
      {"no late", settings("Merged", 2, {"", "1", ""}, "Early", " "),
       "No late time channel has been selected"},
      {"same channels", settings("Merged", 2, {"", "1", ""}, "Late", "late "),
       "The early and late time channels must be distinct"},
      {"own input", settings("MergedA", 2, {"", "1", ""}, "mergeda", "Late"),
       "The name for the merged channel must differ from the early and late time channels"},
      {"no method", settings("Merged", 2, {"", "1", ""}, "Early", "Late", ""),
       "No data reduction method has been selected"},
      {"time not numeric", settings("Merged", 3, {"", "", "x"}),
       "The specified crossover time is invalid "},
      {"time zero", settings("Merged", 3, {"", "", "0"}), "The crossover time must be positive"},
      {"window not numeric", settings("Merged", 1, {"a", "", ""}),
       "The specified crossover channel is invalid "},
      {"window zero", settings("Merged", 1, {"0", "", ""}), "The crossover channel must be positive"},
      {"window at the count", settings("Merged", 1, {"5", "", ""}), nullptr},
      {"window past the count", settings("Merged", 1, {"6", "", ""}),
       "The crossover channel must less than the number of delays"},
      {"volts not numeric", settings("Merged", 2, {"", "v", ""}),
       "The specified crossover voltage is invalid"},
      {"volts negative", settings("Merged", 2, {"", "-1", ""}),
       "The crossover voltage must be positive"},
  };
  for (const auto& c : cases) {
    // 5 is the number of delays, so switch window 5 is accepted and 6 is refused.
    const auto problem = merge_settings_problem(c.settings, 5);
    if (c.message == nullptr) {
      EXPECT_FALSE(problem.has_value()) << c.what << ": " << problem.value_or("");
    } else {
      // value_or("accepted") turns an unexpected acceptance into a readable mismatch instead of an
      // exception from value().
      EXPECT_EQ(problem.value_or("accepted"), c.message) << c.what;
    }
  }
}

long long count(db::Database& db, const std::string& sql) { return db.scalar(sql).as_int(); }

// A name that cannot be a channel is refused before the definition, the antenna row or any
// reading is written, also when it comes from a stored definition rather than the panel.
TEST(MergeFaults, BadNameWritesNothing) {
  // Names holding ], . or ', a name equal to the early channel, and a name that begins with Merged
  // but is itself the early input.
  for (const char* name : {"Merged]x", "Merged.x", "Merged'x", "Early", "MergedEarly"}) {
    MergeSurvey f;
    f.add_default();
    if (std::string(name) == "MergedEarly") {
      // Renames the early channel in both tables, so "MergedEarly" passes the keyword check and
      // fails only as being the merge's own input.
      f.db.execute("UPDATE [Readings Data Table] SET ReadingDataType = 'MergedEarly' WHERE "
                   "ReadingDataType = 'Early'");
      f.db.execute("UPDATE [Antenna Data Table] SET SurveyAntName = 'MergedEarly' WHERE "
                   "SurveyAntName = 'Early'");
    }
    ScriptedInteraction ui;
    MergeDefinition d = definition(1, "Mean", "3", true, "");
    d.name = name;
    const std::string early = std::string(name) == "MergedEarly" ? "MergedEarly" : "Early";
    const MergeRunResult r =
        run_channel_merge(f.db, d, MergeMode::Interactive, early, "Late", "Station", ui);
    EXPECT_FALSE(r.completed) << name;
    // Exactly one message, the refusal, is shown.
    EXPECT_EQ(ui.messages().size(), 1u) << name;
    // Every table keeps the counts the default fixture starts with: no definition stored, and no
    // antenna row or reading added.
    EXPECT_EQ(count(f.db, "SELECT COUNT(*) FROM [Merge Technique Table]"), 0) << name;
    EXPECT_EQ(count(f.db, "SELECT COUNT(*) FROM [Antenna Data Table]"), 2) << name;
    EXPECT_EQ(count(f.db, "SELECT COUNT(*) FROM [Readings Data Table]"), 5) << name;
  }
}

// A run is one transaction: when the engine gives up part-way nothing of the run stands; a
// refused statement is reported and the run goes on with the other stations.
TEST(MergeFaults, OneTransactionPerRun) {
  // readings and definitions are the merged readings and stored definitions expected to remain
  // after the run.
  struct Case {
    const char* raise;
    bool completed;
    long long readings;
    long long definitions;
  };
  // RAISE(ROLLBACK) ends the whole transaction, so nothing of the run stands and it is not
  // completed. RAISE(ABORT) undoes only the refused insert, so station 100's reading and the
  // definition remain and the run completes.
  for (const Case c : {Case{"ROLLBACK", false, 0, 0}, Case{"ABORT", true, 1, 1}}) {
    SCOPED_TRACE(c.raise);
    MergeSurvey f;
    f.add_default();
    f.add_station("L1", 150.25f);
    f.add_reading_set("L1", 150.25f);
    // The trigger refuses only the merged reading for station 150.25, so station 100's reading is
    // written before the fault.
    f.exec_raw(std::string("CREATE TRIGGER fault BEFORE INSERT ON [Readings Data Table] WHEN "
                           "NEW.Station = 150.25 AND NEW.ReadingDataType = 'Merged_EL' BEGIN "
                           "SELECT RAISE(") + c.raise + ", 'refused'); END");
    ScriptedInteraction ui;
    MergeDefinition d = definition(1, "Mean", "3", true, "");
    const MergeRunResult r =
        run_channel_merge(f.db, d, MergeMode::Interactive, "Early", "Late", "Station", ui);
    EXPECT_EQ(r.completed, c.completed);
    ASSERT_EQ(r.database_errors.size(), 1u);
    EXPECT_EQ(r.database_errors[0],
              "An error occurred while storing the merged data record: refused");
    // The database error is the only message shown to the user.
    EXPECT_EQ(ui.messages(), std::vector<std::string>{r.database_errors[0]});
    EXPECT_EQ(count(f.db, "SELECT COUNT(*) FROM [Readings Data Table] WHERE ReadingDataType = "
                          "'Merged_EL'"),
              c.readings);
    EXPECT_EQ(count(f.db, "SELECT COUNT(*) FROM [Merge Technique Table]"), c.definitions);
    // Neither outcome leaves a transaction open.
    EXPECT_FALSE(f.db.in_transaction());
  }
}

// The clean-up's silent re-run: every stored definition runs, database errors are logged with
// the merge's name and counted, and nothing is shown.
TEST(MergeRerun, SilentRerunLogsAndCountsDatabaseErrors) {
  MergeSurvey f;
  f.add_default();
  f.add_station("L1", 150.25f);
  f.add_reading_set("L1", 150.25f);
  // With no definitions yet, the default one is stored. Having no channels, it is refused on
  // re-run and counted as a refusal, not as a database error.
  store_default_merge_if_empty(f.db);  // no channels: refused, not an error
  store_merge_definition(f.db, definition(1, "Mean", "3", true, ""));
  f.exec_raw("CREATE TRIGGER fault BEFORE INSERT ON [Readings Data Table] WHEN NEW.Station = "
             "150.25 AND NEW.ReadingDataType = 'Merged_EL' BEGIN SELECT RAISE(ABORT, 'refused'); "
             "END");
  ScriptedInteraction ui;
  app::CoreServices services(ui);
  services.rerun_merges(f.db);
  const RerunReport& report = services.last_merge_rerun();
  // Two merges ran: the refused default and Merged_EL, whose 150.25 insert was aborted.
  EXPECT_EQ(report.merges, 2);
  EXPECT_EQ(report.refused, 1);
  EXPECT_EQ(report.database_errors, 1);
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_EQ(ui.log(), (std::vector<std::string>{
                          "Merge Merged_EL: An error occurred while storing the merged data "
                          "record: refused",
                          "Re-running 2 merges met 1 database errors"}));
  // ABORT undid only the 150.25 insert, so station 100's merged reading stands.
  EXPECT_EQ(merged_rows(f.db, "Merged_EL").size(), 1u);
}

// An opened database with no definition gets the default one, stored as the table keeps slots.
TEST(MergeDefinitions, DefaultStoredOnceAndSlotsPadded) {
  MergeSurvey f;
  ScriptedInteraction ui;
  app::CoreServices services(ui);
  // The second call finds a definition and stores nothing, which leaves exactly one row.
  services.fill_empty_definitions(f.db);
  services.fill_empty_definitions(f.db);
  db::Recordset rs = f.db.open_recordset("SELECT * FROM [Merge Technique Table]",
                                         db::RecordsetKind::Snapshot);
  ASSERT_FALSE(rs.eof());
  EXPECT_EQ(rs.field("ID").as_int(), 1);
  EXPECT_EQ(rs.field("MergeName").as_text(), "Merged");
  EXPECT_EQ(rs.field("MergeTechnique").as_int(), 2);
  // An empty slot is stored as one space; a filled slot is padded with spaces to 32 characters.
  EXPECT_EQ(rs.field("MergeInfo1").as_text(), " ");
  EXPECT_EQ(rs.field("MergeInfo3").as_text(), "0" + std::string(31, ' '));
  EXPECT_EQ(rs.field("MergeInfo6").as_text(), "1" + std::string(31, ' '));
  rs.move_next();
  EXPECT_TRUE(rs.eof());
  // The padded row reads back equal to default_merge_definition(), and a name that is not stored
  // still yields it.
  EXPECT_EQ(load_merge_definition(f.db, "anything"), default_merge_definition());

  // A definition of the same name is updated in place.
  MergeDefinition d = default_merge_definition();
  d.technique = 3;
  d.info[5] = "0.5";
  // Stored under the same name, so the row count stays 1. The lookup by "MERGED" shows that names
  // are matched regardless of case.
  store_merge_definition(f.db, d);
  EXPECT_EQ(count(f.db, "SELECT COUNT(*) FROM [Merge Technique Table]"), 1);
  EXPECT_EQ(load_merge_definition(f.db, "MERGED")->parameter(), "0.5");
}

TEST(MergePanelView, ShowsTheTechniquesParameters) {
  struct Case {
    MergeDefinition d;
    int option;
    std::array<std::string, 3> text;
    int scale_box;
    bool ticked;
  };
  // option and scale_box are the technique minus 1. Only the technique's own text slot is filled,
  // and a window definition's parameter "7" is not shown. A non-numeric voltage shows as "1", and
  // a time definition with no parameter shows "10".
  const Case cases[] = {
      {definition(1, "Mean", "4", true, "7"), 0, {"4", "", ""}, 0, true},
      {definition(1, "Mean", "4", false, ""), 0, {"4", "", ""}, 0, false},
      {definition(2, "Median", "4", true, "0.5"), 1, {"", "0.5", ""}, 1, true},
      {definition(2, "Median", "4", true, "volts"), 1, {"", "1", ""}, 1, true},
      {definition(3, "Maximum", "4", false, ""), 2, {"", "", "10"}, 2, false},
      {definition(3, "Maximum", "4", true, "0.4"), 2, {"", "", "0.4"}, 2, true},
  };
  for (const Case& c : cases) {
    const MergePanelView v = merge_panel_view(c.d);
    EXPECT_EQ(v.option, c.option);
    EXPECT_EQ(v.text, c.text);
    EXPECT_EQ(v.scale_box, c.scale_box);
    EXPECT_EQ(v.scale_ticked, c.ticked);
    EXPECT_EQ(v.method, c.d.method());
  }
  MergeDefinition blank_scale = definition(1, "Mean", "4", true, "");
  // An empty data-ratio slot still shows the box ticked.
  blank_scale.info[4] = "";
  EXPECT_TRUE(merge_panel_view(blank_scale).scale_ticked);
}

TEST(MergeGain, FactorOfTheGainText) {
  // Every expected factor here is 2 raised to the sum of the text's digits, with other characters
  // ignored: "102" gives 2^3 = 8, "x3" gives 8, and "" gives 1.
  EXPECT_EQ(gain_factor("000"), 1.0);
  EXPECT_EQ(gain_factor("102"), 8.0);
  EXPECT_EQ(gain_factor("1"), 2.0);
  EXPECT_EQ(gain_factor("x3"), 8.0);
  EXPECT_EQ(gain_factor(""), 1.0);
}

}  // namespace
}  // namespace veldar::processing
