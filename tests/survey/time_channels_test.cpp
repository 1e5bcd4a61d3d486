/*
 * Tests the rules behind the time-channel editor and its database round trip. Window edits go
 * through edit_window_cell on three fixed windows, each held as centre and width. Each edit must
 * report Ignored, Refused with one message, or Changed with only the edited row altered. Grid
 * text, the seven value checks and the channel list filter are tested as plain functions. The
 * fixture stores the sample header first, so load_time_channels and save_time_channels work on its
 * two channel rows.
 */
#include "survey/time_channels.hpp"

#include <gtest/gtest.h>

#include "database/schema.hpp"
#include "support/scripted_interaction.hpp"
#include "support/temp_dir.hpp"
#include "survey/header_store.hpp"
#include "survey/sample_header.hpp"

namespace veldar::survey {
namespace {

using veldar::testing::ScriptedInteraction;
using veldar::testing::TempDir;
using Outcome = CellEdit::Outcome;

// Three windows: 1.8..2.0, 2..3 and 4..8 ms.
TimeWindows three() { return {{1.9f, 0.2f}, {2.5f, 1.0f}, {6.0f, 4.0f}}; }

// Worked on row 2, 2 to 3 ms: start 2.5 keeps end 3, giving centre 2.75 and width 0.5, while start
// 0.5 would move the centre to 1.75, below row 1's 1.9. Centres of 6 and 1.9 equal a neighbour's
// and fail, so the order is strict. Width 5 about centre 2.5 starts at exactly 0 and is accepted;
// 5.5 would start at -0.25. Row 3 has no next window, so end 100 gives 4 to 100.
TEST(TimeChannelGrid, EditingRules) {
  // Rows count from 1; a row past the end, the Window column, an empty cell or heading text is
  // ignored without a message.
  const struct {
    int row;
    WindowColumn column;
    const char* text;
    Outcome outcome;
    const char* message;
    TimeWindow after;  // the edited window when changed
  } cases[] = {
      {2, WindowColumn::Centre, "", Outcome::Ignored, "", {}},
      {2, WindowColumn::Centre, "Window", Outcome::Ignored, "", {}},
      {2, WindowColumn::Window, "7", Outcome::Ignored, "", {}},
      {9, WindowColumn::Centre, "7", Outcome::Ignored, "", {}},
      {2, WindowColumn::Centre, "abc", Outcome::Refused, "The specified value is not valid", {}},
      {2, WindowColumn::Width, "1e39", Outcome::Refused, "The specified value is not valid", {}},
      {2, WindowColumn::Width, "0", Outcome::Refused, "The specified value must be positive", {}},
      {2, WindowColumn::Start, "-1", Outcome::Refused, "The specified value must be positive", {}},
      // A new start keeps the end.
      {2, WindowColumn::Start, "2.5", Outcome::Changed, "", {2.75f, 0.5f}},
      {2,
       WindowColumn::Start,
       "0.5",
       Outcome::Refused,
       "The new window start is invalid as it makes the centre of the window less than that for "
       "the previous window",
       {}},
      {2,
       WindowColumn::Start,
       "3",
       Outcome::Refused,
       "The new window start must be less than the window end",
       {}},
      // A new end keeps the start.
      {2, WindowColumn::End, "5", Outcome::Changed, "", {3.5f, 3.0f}},
      {2,
       WindowColumn::End,
       "12",
       Outcome::Refused,
       "The new window start is invalid as it makes the centre of the window larger than that "
       "for the next window",
       {}},
      {2,
       WindowColumn::End,
       "1.5",
       Outcome::Refused,
       "The new window end must be greater than the window start",
       {}},
      {3, WindowColumn::End, "100", Outcome::Changed, "", {52.0f, 96.0f}},
      // A new centre keeps the width.
      {2, WindowColumn::Centre, "2.2", Outcome::Changed, "", {2.2f, 1.0f}},
      {2,
       WindowColumn::Centre,
       "6",
       Outcome::Refused,
       "The new window centre must be less than that for the next window",
       {}},
      {2,
       WindowColumn::Centre,
       "1.9",
       Outcome::Refused,
       "The new window centre must be larger than that for the previous window",
       {}},
      {1,
       WindowColumn::Centre,
       "0.05",
       Outcome::Refused,
       "The new window centre is invalid as it makes the start of the window negative",
       {}},
      // A new width keeps the centre.
      {2, WindowColumn::Width, "5", Outcome::Changed, "", {2.5f, 5.0f}},
      {2,
       WindowColumn::Width,
       "5.5",
       Outcome::Refused,
       "The new window width is invalid as it makes the start of the window negative",
       {}},
  };
  for (const auto& c : cases) {
    TimeWindows w = three();
    // The edit changes w in place and returns the outcome together with the message meant for the
    // user.
    const CellEdit edit = edit_window_cell(w, c.row, c.column, c.text);
    const std::string what = std::to_string(c.row) + "/" + c.text;
    EXPECT_EQ(edit.outcome, c.outcome) << what;
    EXPECT_EQ(edit.message, c.message) << what;
    TimeWindows expected = three();
    // Only a Changed edit may alter a window, and only the one at the 1-based row.
    if (c.outcome == Outcome::Changed) expected[static_cast<std::size_t>(c.row - 1)] = c.after;
    EXPECT_EQ(w, expected) << what;
  }
}

TEST(TimeChannelGrid, RowsAndCellEditors) {
  const TimeWindows w = {{0.05f, 0.02f}, {0.25f, 0.1f}};
  EXPECT_EQ(time_channel_grid_headings(),
            (GridRow{" Window", " Centre", " Start", " End", " Width"}));
  const std::vector<GridRow> rows = time_channel_grid_rows(w);
  ASSERT_EQ(rows.size(), 2u);
  // In this data, values below 0.1 appear in scientific form and values from 0.1 up with three
  // decimals; the edited row always uses three decimals.
  EXPECT_EQ(rows[0], (GridRow{"1", "5.000E-2", "4.000E-2", "6.000E-2", "2.000E-2"}));
  EXPECT_EQ(rows[1], (GridRow{"2", "0.250", "0.200", "0.300", "0.100"}));
  EXPECT_EQ(time_channel_edited_row(w, 1), (GridRow{"1", "0.050", "0.040", "0.060", "0.020"}));
  // Only values under Centre and Width open an editor here; Window and Start cells do not, whether
  // they hold a value or a heading.
  EXPECT_TRUE(cell_opens_editor(WindowColumn::Centre, "0.250"));
  EXPECT_TRUE(cell_opens_editor(WindowColumn::Width, "2.000E-2"));
  EXPECT_FALSE(cell_opens_editor(WindowColumn::Window, "1"));
  EXPECT_FALSE(cell_opens_editor(WindowColumn::Start, "0.000"));
  EXPECT_FALSE(cell_opens_editor(WindowColumn::Start, " Start"));
}

TEST(TimeChannelDone, ChecksInOrder) {
  // Fields in aggregate order: alias delay, antenna delay, Tx delay, Tx frequency, Tx side X, Tx
  // side Y, Tx turns; the delays may be zero, and the other fields must be positive.
  const TimeChannelValues good{"0.003", "0.05", "0", "25", "400", "200", "2"};
  EXPECT_EQ(check_time_channel_values(good), "");
  const struct {
    std::string TimeChannelValues::*field;
    const char* text;
    const char* message;
  } cases[] = {
      {&TimeChannelValues::alias_delay, "x", "The Alias Delay is not valid"},
      {&TimeChannelValues::alias_delay, "-0.1", "The Alias Delay must be non-negative"},
      {&TimeChannelValues::antenna_delay, "", "The Antenna Delay is not valid"},
      {&TimeChannelValues::antenna_delay, "-1", "The Antenna Delay must be non-negative"},
      {&TimeChannelValues::tx_delay, "1,0", "The Tx Delay is not valid"},
      {&TimeChannelValues::tx_delay, "-1", "The Tx Delay must be non-negative"},
      {&TimeChannelValues::tx_side_x, "?", "The Tx Side X is not valid"},
      {&TimeChannelValues::tx_side_x, "0", "The Tx Side X must be positive"},
      {&TimeChannelValues::tx_side_y, "?", "The Tx Side Y is not valid"},
      {&TimeChannelValues::tx_side_y, "-5", "The Tx Side Y must be positive"},
      {&TimeChannelValues::tx_turns, "many", "The Tx Turns is not valid"},
      {&TimeChannelValues::tx_turns, "3e12", "The Tx Turns is not valid"},
      {&TimeChannelValues::tx_turns, "0", "The Tx Turns must be positive"},
      {&TimeChannelValues::tx_frequency, "?", "The Tx frequency is not valid"},
      {&TimeChannelValues::tx_frequency, "0", "The Tx frequency must be positive"},
  };
  for (const auto& c : cases) {
    TimeChannelValues v = good;
    // Each case breaks one field of a good set through a pointer to member; a comma decimal, empty
    // text and a turns count of 3e12 are all refused as not valid.
    v.*c.field = c.text;
    EXPECT_EQ(check_time_channel_values(v), c.message) << c.text;
  }
  // The first failure wins.
  TimeChannelValues two_bad = good;
  two_bad.tx_frequency = "0";
  two_bad.alias_delay = "-1";
  EXPECT_EQ(check_time_channel_values(two_bad), "The Alias Delay must be non-negative");
}

TEST(TimeChannelLists, LoadDefinitionsFromLeavesOutTheChannelAndMergedOnes) {
  // The selected channel, matched without case or trailing blanks, is left out, and so is any name
  // containing Merged.
  EXPECT_EQ(load_definitions_from_entries({"Z_25Hz", "z_6hz", "Z_Merged", "X"}, "Z_6Hz "),
            (std::vector<std::string>{"Z_25Hz", "X"}));
  EXPECT_EQ(time_channels_caption("Z_25Hz"), "Time Channel Information for : Z_25Hz");
}

class TimeChannelsInDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = dir.file("survey.mdb");
    ASSERT_TRUE(db::create_database(path, ui).ok);
    db = db::Database::open(path);
    SurveyHeader h = testing::sample_header();
    HeaderFlags flags;
    store_header(db, h, flags, "Station", changes_pending);
    // The store sets changes_pending, so it is cleared to let each test see only its own changes.
    changes_pending = false;
  }
  TempDir dir;
  ScriptedInteraction ui;
  db::Database db;
  bool changes_pending = false;
};

TEST_F(TimeChannelsInDatabase, LoadEditAndSave) {
  // The channel is found regardless of case; its sample values come back as text, and no windows
  // exist yet.
  std::optional<TimeChannelData> data = load_time_channels(db, "z_6hz", ui);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->values, (TimeChannelValues{"0.0035", "0.05", "0.02", "6.25", "400", "200", "2"}));
  EXPECT_TRUE(data->windows.empty());

  data->values.tx_turns = "3";
  data->values.antenna_delay = "0.07";
  data->windows = three();
  // A successful save flags pending changes; the reload shows the new values and windows, and the
  // other channel keeps its turns.
  ASSERT_TRUE(save_time_channels(db, "Z_6Hz", data->values, data->windows, changes_pending, ui));
  EXPECT_TRUE(changes_pending);
  EXPECT_TRUE(ui.messages().empty());

  const std::optional<TimeChannelData> again = load_time_channels(db, "Z_6Hz", ui);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->values.tx_turns, "3");
  EXPECT_EQ(again->values.antenna_delay, "0.07");
  EXPECT_EQ(again->windows, three());
  // The other channel's row is untouched.
  EXPECT_EQ(load_time_channels(db, "Z_25Hz", ui)->values.tx_turns, "2");
}

TEST_F(TimeChannelsInDatabase, FailedCheckOrUnknownChannel) {
  // An unknown channel gives no data and one message. The bad values fail first on Tx Side X, so
  // nothing is saved: no pending change, and no Z_6Hz_WindowDelay column in Receiver Delay Times.
  EXPECT_FALSE(load_time_channels(db, "Nope", ui).has_value());
  TimeChannelValues bad{"0", "0", "0", "25", "0", "1", "1"};
  EXPECT_FALSE(save_time_channels(db, "Z_6Hz", bad, three(), changes_pending, ui));
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"Selected channel definition was not found",
                                                     "The Tx Side X must be positive"}));
  EXPECT_FALSE(changes_pending);
  EXPECT_FALSE(db.has_field("Receiver Delay Times", "Z_6Hz_WindowDelay"));
}

TEST(ScientificFormat, ThreeDecimalsAndABareExponent) {
  // Three decimals in the mantissa and a signed exponent without padding: 0.0123456 rounds to
  // 1.235E-2, and zero prints as 0.000E+0.
  EXPECT_EQ(format_scientific_3(0.05f), "5.000E-2");
  EXPECT_EQ(format_scientific_3(0.0123456f), "1.235E-2");
  EXPECT_EQ(format_scientific_3(0.0f), "0.000E+0");
  EXPECT_EQ(format_scientific_3(1.0e-12f), "1.000E-12");
}

}  // namespace
}  // namespace veldar::survey
