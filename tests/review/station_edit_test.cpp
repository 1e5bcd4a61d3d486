/*
 * Exercises the station edits against a fixture with two lines: validating a requested line and
 * station, storing the move, and shifting one position or every position by an increment.
 * check_station validates the text and asks whether to append onto an existing station, and its
 * target feeds store_station_change. Each edit names the coordinate column it rewrites. The tests
 * confirm that readings, station rows and repeat counts move together, while other lines and other
 * position columns keep their values.
 */
#include "review/station_edit.hpp"

#include <gtest/gtest.h>

#include "review/review_fixture.hpp"

namespace veldar::review {
namespace {

using testing::ReviewDatabase;
using veldar::testing::ScriptedInteraction;

// Two lines: L1 with stations 100 and 110 (two readings each), O'Brien with station 100.
class StationEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    f.add_station(1, "L1", 100);
    f.add_station(2, "L1", 110);
    f.add_station(3, "O'Brien", 100);
    long long id = 1;
    for (double station : {100.0, 100.0, 110.0, 110.0}) {
      f.add_reading({id++, "L1", station, "Ch1", {1, 2}, {0, 0}});
    }
    f.add_reading({id++, "O'Brien", 100, "Ch1", {1, 2}, {0, 0}});
  }

  // Runs a one-value query and reads it as an integer, for both the COUNT checks and the
  // NumberRepeats sums.
  long long count(const std::string& sql, const std::vector<db::Value>& params = {}) {
    return f.db.scalar(sql, params).as_int();
  }
  // The station is bound as a float, so 100.1 is compared as 100.1f, the value the fractional
  // shift test expects to find.
  long long readings_at(const std::string& line, double station,
                        const std::string& column = "Station") {
    return count("SELECT COUNT(ID) AS N FROM [Readings Data Table] WHERE SurveyLine = ? AND " +
                     column + " = ?",
                 {line, static_cast<float>(station)});
  }
  long long stations_at(const std::string& line, double station) {
    return count(
        "SELECT COUNT(ID) AS N FROM [Station Data Table] WHERE SurveyLine = ? AND "
        "Station = ?",
        {line, static_cast<float>(station)});
  }

  ReviewDatabase f;
  ScriptedInteraction ui;
};

TEST_F(StationEdit, MergingIntoAnExistingStationKeepsOneRow) {
  // Every station row gets 2 repeats, so the merged row's 2 + 2 = 4 can be told apart from either
  // row alone.
  f.db.execute("UPDATE [Station Data Table] SET NumberRepeats = 2");
  ui.answer(Answer::Yes);
  const StationPosition current{"L1", 100};
  // L1 already has station 110, so check_station asks the queued yes/no question, and the Yes
  // marks the target for appending.
  const auto target = check_station(f.db, ui, current, "L1", "110");
  ASSERT_TRUE(target);
  EXPECT_TRUE(target->append);
  EXPECT_EQ(ui.texts("yes_no"),
            std::vector<std::string>{"That station number already exists in the database, do you "
                                     "wish to append data to this station?"});
  const StationEditResult r = store_station_change(f.db, ui, "Station", current, *target);
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(r.position.line, "L1");
  EXPECT_EQ(r.position.station, 110.0);
  EXPECT_EQ(readings_at("L1", 110), 4);
  EXPECT_EQ(readings_at("L1", 100), 0);
  EXPECT_EQ(stations_at("L1", 110), 1);
  EXPECT_EQ(stations_at("L1", 100), 0);
  // Only one L1 row is left, and it holds the summed repeat count.
  EXPECT_EQ(count("SELECT NumberRepeats FROM [Station Data Table] WHERE SurveyLine = 'L1'"), 4);
  // The other line's station 100 is untouched.
  EXPECT_EQ(readings_at("O'Brien", 100), 1);
  EXPECT_EQ(line_stations(f.db, "L1"), std::vector<double>{110.0});
}

TEST_F(StationEdit, RefusedMergeAndBadInputChangeNothing) {
  const StationPosition current{"L1", 100};
  ui.answer(Answer::No);
  // The queued No refuses the append question, so this call fails without adding to messages().
  // The three calls below fail on their input, each leaving one message in order.
  EXPECT_FALSE(check_station(f.db, ui, current, "L1", "110"));
  EXPECT_FALSE(check_station(f.db, ui, current, "L1", "  "));
  // The third character is the letter O, not a zero.
  EXPECT_FALSE(check_station(f.db, ui, current, "L1", "11O"));
  EXPECT_FALSE(check_station(f.db, ui, current, " ", "120"));
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"You cannot use a blank station number",
                                                     "The station number must be numeric",
                                                     "You cannot use a blank line number"}));
  EXPECT_EQ(readings_at("L1", 100), 2);
  EXPECT_EQ(stations_at("L1", 100), 1);
}

TEST_F(StationEdit, UnchangedPositionAsksNothing) {
  // Its own row must not count as an existing station, whatever the case of the line.
  const auto target = check_station(f.db, ui, {"L1", 100}, "l1", "100");
  ASSERT_TRUE(target);
  EXPECT_FALSE(target->append);
  EXPECT_TRUE(ui.shown().empty());
}

TEST_F(StationEdit, MoveToAnotherLineWithAQuote) {
  const StationPosition current{"L1", 110};
  // O'Brien has no station 120, so no question is asked and the target is a plain move.
  const auto target = check_station(f.db, ui, current, "O'Brien", "120");
  ASSERT_TRUE(target);
  EXPECT_FALSE(target->append);
  const StationEditResult r = store_station_change(f.db, ui, "Station", current, *target);
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(readings_at("O'Brien", 120), 2);
  EXPECT_EQ(stations_at("O'Brien", 120), 1);
  EXPECT_EQ(stations_at("L1", 110), 0);
  // L1 is still listed because its station 100 did not move.
  EXPECT_EQ(station_lines(f.db), (std::vector<std::string>{"L1", "O'Brien"}));
  // The moved rows hold the line as the import writes it, padded to the column.
  EXPECT_EQ(
      f.db.scalar("SELECT SurveyLine FROM [Station Data Table] WHERE Station = 120").as_text(),
      testing::padded_line("O'Brien"));
  EXPECT_EQ(f.db.scalar("SELECT MIN(SurveyLine) FROM [Readings Data Table] WHERE Station = 120")
                .as_text(),
            testing::padded_line("O'Brien"));
}

TEST_F(StationEdit, MovesThePositionInTheDisplayCoordinate) {
  // The fixture's TxID is the station + 0.5; the station table holds TxID positions here.
  f.add_station(4, "L2", 300.5);
  f.add_reading({20, "L2", 300, "Ch1", {1}, {0}});
  const StationPosition current{"L2", 300.5};
  const auto target = check_station(f.db, ui, current, "L2", "400");
  ASSERT_TRUE(target);
  EXPECT_TRUE(store_station_change(f.db, ui, "TxID", current, *target).changed);
  EXPECT_EQ(readings_at("L2", 400, "TxID"), 1);
  // Only the column named as the coordinate is rewritten.
  EXPECT_EQ(readings_at("L2", 300, "Station"), 1);  // the Station column keeps its value
  EXPECT_EQ(stations_at("L2", 400), 1);
}

TEST_F(StationEdit, MissingStationRowIsReported) {
  const StationPosition current{"L1", 105};
  const StationEditResult r =
      store_station_change(f.db, ui, "Station", current, {{"L1", 106}, false});
  EXPECT_FALSE(r.changed);
  EXPECT_EQ(ui.messages(),
            std::vector<std::string>{"Station : 105 could not be located in the database"});
}

TEST_F(StationEdit, OnlyKnownCoordinateColumnsBecomeSql) {
  EXPECT_EQ(station_column("rxid"), "[RxID]");
  EXPECT_EQ(station_column("Station"), "[Station]");
  // Only known names, matched regardless of case, are turned into bracketed column text; anything
  // else throws before any SQL is built.
  EXPECT_THROW(station_column("Station] = 0; DROP TABLE [Line List Table"), db::EngineError);
  // An unknown column is reported and the transaction leaves nothing behind.
  const StationEditResult r =
      store_station_change(f.db, ui, "Elevation", {"L1", 100}, {{"L1", 120}, false});
  EXPECT_FALSE(r.changed);
  ASSERT_EQ(ui.messages().size(), 1u);
  // rfind at position 0 checks that the message starts with this prefix, whatever error text
  // follows it.
  EXPECT_EQ(ui.messages()[0].rfind("An error occurred while storing the station changes : ", 0),
            0u);
  EXPECT_EQ(stations_at("L1", 100), 1);
}

TEST_F(StationEdit, IncrementStationMovesOnePosition) {
  const StationEditResult r = increment_station(f.db, ui, "Station", {"L1", 100}, "5");
  // Only the readings at L1 100 move; those at L1 110 and O'Brien 100 keep their positions.
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(r.position.station, 105.0);
  EXPECT_EQ(readings_at("L1", 105), 2);
  EXPECT_EQ(stations_at("L1", 105), 1);
  EXPECT_EQ(readings_at("L1", 110), 2);
  EXPECT_EQ(readings_at("O'Brien", 100), 1);
  // The new position is a whole number.
  const StationEditResult half = increment_station(f.db, ui, "Station", {"L1", 105}, "2.5");
  // 105 + 2.5 = 107.5, which comes out as the whole number 108.
  EXPECT_EQ(half.position.station, 108.0);
  EXPECT_EQ(stations_at("L1", 108), 1);
}

TEST_F(StationEdit, IncrementOntoAnExistingStationAsksAndLeavesOneRow) {
  f.db.execute("UPDATE [Station Data Table] SET NumberRepeats = 2");
  const std::string question =
      "That station number already exists in the database, do you wish to append data to this "
      "station?";
  ScriptedInteraction refusing;
  refusing.answer(Answer::No);
  // Moving 100 by 10 lands on the existing 110, so the question is asked. The No leaves every row
  // as it was, and the result keeps the old position.
  const StationEditResult kept = increment_station(f.db, refusing, "Station", {"L1", 100}, "10");
  EXPECT_EQ(refusing.texts("yes_no"), std::vector<std::string>{question});
  EXPECT_FALSE(kept.changed);
  EXPECT_EQ(kept.position.station, 100.0);
  EXPECT_EQ(readings_at("L1", 100), 2);
  EXPECT_EQ(stations_at("L1", 100), 1);

  ui.answer(Answer::Yes);
  // With Yes, the same increment merges just as check_station and store_station_change did above,
  // leaving 4 repeats on one row.
  const StationEditResult merged = increment_station(f.db, ui, "Station", {"L1", 100}, "10");
  EXPECT_EQ(ui.texts("yes_no"), std::vector<std::string>{question});
  EXPECT_TRUE(merged.changed);
  EXPECT_EQ(merged.position.station, 110.0);
  EXPECT_EQ(readings_at("L1", 110), 4);
  EXPECT_EQ(stations_at("L1", 110), 1);
  EXPECT_EQ(stations_at("L1", 100), 0);
  EXPECT_EQ(count("SELECT NumberRepeats FROM [Station Data Table] WHERE SurveyLine = 'L1'"), 4);
  EXPECT_EQ(readings_at("O'Brien", 100), 1);
}

TEST_F(StationEdit, IncrementAllStationsShiftsTheDisplayCoordinate) {
  // With TxID as the coordinate the station rows hold TxID positions (station + 0.5 here).
  f.db.execute("DELETE FROM [Station Data Table]");
  f.add_station(1, "L1", 100.5);
  f.add_station(2, "L1", 110.5);
  f.add_station(3, "O'Brien", 100.5);
  // Every TxID on both lines moves by 5. L1's 100.5 and 110.5 become 105.5 and 115.5, and the
  // given position 110.5 is returned as 115.5.
  const StationEditResult r = increment_all_stations(f.db, ui, "TxID", {"L1", 110.5}, "5");
  ASSERT_TRUE(r.changed);
  EXPECT_EQ(r.position.station, 115.5);
  EXPECT_EQ(line_stations(f.db, "L1"), (std::vector<double>{105.5, 115.5}));
  EXPECT_EQ(readings_at("L1", 105.5, "TxID"), 2);
  EXPECT_EQ(readings_at("L1", 115.5, "TxID"), 2);
  EXPECT_EQ(readings_at("O'Brien", 105.5, "TxID"), 1);
  // The other position columns keep their values.
  EXPECT_EQ(readings_at("L1", 100, "Station"), 2);
  // The fixture's RxID is station + 1.5, so 101.5 is the unchanged RxID of the readings at station
  // 100.
  EXPECT_EQ(readings_at("L1", 101.5, "RxID"), 2);
}

TEST_F(StationEdit, IncrementAllStationsShiftsEveryLine) {
  // The shift is not limited to the line of the given position: O'Brien moves too.
  const StationEditResult r = increment_all_stations(f.db, ui, "Station", {"L1", 110}, "5");
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(r.position.station, 115.0);
  EXPECT_EQ(line_stations(f.db, "L1"), (std::vector<double>{105.0, 115.0}));
  EXPECT_EQ(line_stations(f.db, "O'Brien"), std::vector<double>{105.0});
  EXPECT_EQ(readings_at("L1", 105), 2);
  EXPECT_EQ(readings_at("L1", 115), 2);
  EXPECT_EQ(readings_at("O'Brien", 105), 1);
}

TEST_F(StationEdit, FractionalShiftLeavesPositionsThatCanBeFound) {
  const StationEditResult r = increment_all_stations(f.db, ui, "Station", {"L1", 100}, "0.1");
  ASSERT_TRUE(r.changed);
  // The 0.1 fraction is kept, at float precision.
  EXPECT_EQ(r.position.station, static_cast<double>(100.1f));
  EXPECT_EQ(readings_at("L1", 100.1), 2);
  const auto target = check_station(f.db, ui, r.position, "L1", "130");
  ASSERT_TRUE(target);
  // Moving from the returned position finds its row, with no "could not be located" message, so
  // the shifted rows hold that same float.
  EXPECT_TRUE(store_station_change(f.db, ui, "Station", r.position, *target).changed);
  EXPECT_EQ(readings_at("L1", 130), 2);
  EXPECT_EQ(stations_at("L1", 130), 1);
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(StationEdit, IncrementInputChecks) {
  struct Case {
    const char* text;
    bool beep;
    std::vector<std::string> messages;
  };
  // Blank text only beeps. Non-numeric text gives a message. A zero increment returns unchanged,
  // with neither a beep nor a message.
  const Case cases[] = {{"", true, {}},
                        {"  ", true, {}},
                        {"five", false, {"The specified station increment is not valid"}},
                        {"0", false, {}}};
  for (const Case& c : cases) {
    // Both increment forms are checked, each with a fresh interaction, so messages from one call
    // do not carry over into the next.
    for (bool all : {false, true}) {
      ScriptedInteraction quiet;
      const StationEditResult r =
          all ? increment_all_stations(f.db, quiet, "Station", {"L1", 100}, c.text)
              : increment_station(f.db, quiet, "Station", {"L1", 100}, c.text);
      EXPECT_FALSE(r.changed) << c.text;
      EXPECT_EQ(r.beep, c.beep) << c.text;
      EXPECT_EQ(quiet.messages(), c.messages) << c.text;
      EXPECT_EQ(r.position.station, 100.0);
    }
  }
  // None of the rejected increments moved a station.
  EXPECT_EQ(line_stations(f.db, "L1"), (std::vector<double>{100.0, 110.0}));
}

TEST(StationLabel, WholeNumbers) {
  EXPECT_EQ(station_label(100.0), "100");
  // 100.5 rounds up to 101, and -20.25 goes to -20.
  EXPECT_EQ(station_label(100.5), "101");
  EXPECT_EQ(station_label(-20.25), "-20");
}

}  // namespace
}  // namespace veldar::review
