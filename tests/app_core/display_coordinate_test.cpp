// The along-line coordinate of an open survey: its own stored one, whatever this machine
// prefers, and a change of it in the preferences.
#include <gtest/gtest.h>

#include "app/core/core_services.hpp"
#include "app/core/survey_session.hpp"
#include "database/recordset.hpp"
#include "database/schema.hpp"
#include "support/run_cli.hpp"
#include "support/scripted_interaction.hpp"
#include "support/temp_dir.hpp"
#include "survey/header_store.hpp"
#include "survey/threshold_set.hpp"

namespace veldar::app {
namespace {

using veldar::testing::ScriptedInteraction;
using veldar::testing::TempDir;

// A fixed-loop line: three receiver stations (Station 100, 200, 300; two readings each), all
// read from one transmitter position (TxID 5).
class DisplayCoordinate : public ::testing::Test {
 protected:
  std::string make_survey(const char* stored_coordinate) {
    const std::string path = dir.file("loop.mdb");
    ScriptedInteraction quiet;
    EXPECT_TRUE(db::create_database(path, quiet).ok);
    db::Database db = db::Database::open(path);
    db.execute("ALTER TABLE [Survey Header] ADD COLUMN DisplayCoordinate TEXT(16)");
    db.execute("INSERT INTO [Survey Header] (ID, VeldarVersion, DisplayCoordinate) VALUES (1, "
               "'V3.18', ?)",
               {db::Value(stored_coordinate)});
    long long id = 1;
    for (double station : {100.0, 100.0, 200.0, 200.0, 300.0, 300.0}) {
      db.execute("INSERT INTO [Readings Data Table] (ID, SurveyLine, Station, TxID, RxID, "
                 "ReadingDataType, FieldMask, TransmitterCurrent, NumberCycles, Mask_U, Mask_UA, "
                 "Mask_UB) VALUES (?, 'L1', ?, 5, ?, 'Z', 'RAW', 10, 16, '    ', '    ', '    ')",
                 {id++, station, station});
    }
    return path;
  }

  std::vector<double> station_rows() {
    std::vector<double> rows;
    db::Recordset rs = session.database().open_recordset(
        "SELECT Station FROM [Station Data Table] ORDER BY Station", db::RecordsetKind::Snapshot);
    for (; !rs.eof(); rs.move_next()) rows.push_back(rs.field_at(0).as_double());
    return rows;
  }
  std::string stored() {
    return session.database().scalar("SELECT DisplayCoordinate FROM [Survey Header]").as_text();
  }

  TempDir dir;
  NoShellView view;
  ScriptedInteraction ui;
  CoreServices services{ui};
  ProgramState state;
  SurveySession session{view, services, "Station"};  // this machine prefers Station
};

TEST_F(DisplayCoordinate, TheSurveysOwnCoordinatePlacesItsStations) {
  session.open_database(state, ui, make_survey("TxID"));
  ASSERT_TRUE(state.database_open);
  EXPECT_EQ(services.display_coordinate(), "TxID");
  EXPECT_EQ(station_rows(), std::vector<double>{5.0});
  // The clean-up applied the thresholds by the same coordinate: the one station has 6 repeats.
  EXPECT_EQ(services.thresholds().failed[3], 0);

  // Saving the header (as "&Header" and the import do) keeps the survey's coordinate, also when
  // handed another one.
  bool pending = false;
  survey::store_header(session.database(), services.header(), services.header_flags(), "Station",
                       pending);
  EXPECT_EQ(stored(), "TxID");
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(DisplayCoordinate, ASurveyWithoutOneTakesThePreference) {
  session.open_database(state, ui, make_survey(" "));
  ASSERT_TRUE(state.database_open);
  EXPECT_EQ(services.display_coordinate(), "Station");
  EXPECT_EQ(station_rows(), (std::vector<double>{100.0, 200.0, 300.0}));
  bool pending = false;
  survey::store_header(session.database(), services.header(), services.header_flags(),
                       services.display_coordinate(), pending);
  EXPECT_EQ(stored(), "Station");
}

TEST_F(DisplayCoordinate, ChangingItRebuildsTheStationsAndRecountsTheRepeats) {
  session.open_database(state, ui, make_survey("Station"));
  ASSERT_TRUE(state.database_open);
  survey::ThresholdSet& set = services.thresholds();
  set.values[survey::kMinRepeats] = 3;
  survey::store_thresholds(session.database(), set);
  ASSERT_TRUE(survey::apply_thresholds(session.database(), set, "Station", ui));
  // Two readings a receiver station: each is below the minimum of 3.
  ASSERT_EQ(set.failed[3], 3);

  ASSERT_TRUE(services.change_display_coordinate(session.database(), "TxID", true));
  EXPECT_EQ(services.display_coordinate(), "TxID");
  EXPECT_EQ(stored(), "TxID");
  EXPECT_EQ(station_rows(), std::vector<double>{5.0});
  // One transmitter position with six usable readings: nothing fails.
  EXPECT_EQ(services.thresholds().failed[3], 0);
  EXPECT_EQ(session.database()
                .scalar("SELECT COUNT(ID) FROM [Readings Data Table] WHERE Mask_B LIKE 'SKP*'")
                .as_int(),
            0);
  EXPECT_EQ(
      session.database().scalar("SELECT NumberRepeats FROM [Station Data Table]").as_int(), 6);
  EXPECT_TRUE(ui.messages().empty());

  // The survey keeps it: the next opening uses it although this machine prefers Station.
  ASSERT_TRUE(session.close_database(state, ui));
  CoreServices again(ui);
  SurveySession reopened(view, again, "Station");
  ProgramState second;
  reopened.open_database(second, ui, dir.file("loop.mdb"));
  ASSERT_TRUE(second.database_open);
  EXPECT_EQ(again.display_coordinate(), "TxID");
}

TEST_F(DisplayCoordinate, UnappliedThresholdEditsAreKept) {
  session.open_database(state, ui, make_survey("Station"));
  ASSERT_TRUE(state.database_open);
  services.thresholds().values[survey::kMinRepeats] = 3;  // edited in the panel, not applied
  ASSERT_TRUE(services.change_display_coordinate(session.database(), "RxID", false));
  EXPECT_EQ(station_rows(), (std::vector<double>{100.0, 200.0, 300.0}));
  EXPECT_EQ(services.thresholds().values[survey::kMinRepeats], 3);
}

// veldar-cli reads a survey by its own coordinate too; --display-coordinate is only this
// machine's preference.
TEST_F(DisplayCoordinate, TheCommandLineUsesTheSurveysCoordinate) {
  using veldar::testing::quoted;
  using veldar::testing::run_cli;
  const std::string db = quoted(make_survey("TxID"));
  const auto opened = run_cli("open " + db + " --display-coordinate=Station");
  ASSERT_EQ(opened.status, 0) << opened.out;
  EXPECT_NE(opened.out.find("display coordinate: TxID"), std::string::npos) << opened.out;
  EXPECT_NE(opened.out.find("stations: 1,"), std::string::npos) << opened.out;
  const auto applied = run_cli("thresholds " + db + " --min-repeats 3");
  ASSERT_EQ(applied.status, 0) << applied.out;
  EXPECT_NE(applied.out.find("stations without a usable repeat: 0"), std::string::npos)
      << applied.out;
}

}  // namespace
}  // namespace veldar::app
