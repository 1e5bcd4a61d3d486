/*
 * Checks ThresholdsController's editing, applying, clearing, cancelling and resetting against a
 * survey holding two readings and one station. SetUp stores the null threshold set in the database
 * and shows it, so each test starts with applied, unchanged thresholds. The controller works on
 * the fixture's state, set and interaction: tests change set and call show_set, and read the
 * results through view() and state. The last test shares a set with CoreServices to show that
 * reset leaves nothing of one survey's set for the next.
 */
#include "app/core/thresholds_controller.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/core/core_services.hpp"
#include "database/schema.hpp"
#include "support/scripted_interaction.hpp"
#include "support/temp_dir.hpp"

namespace veldar::app {
namespace {

using veldar::testing::ScriptedInteraction;

class Panel : public ::testing::Test {
 protected:
  void SetUp() override {
    ScriptedInteraction quiet;
    ASSERT_TRUE(db::create_database(dir.file("p.mdb"), quiet).ok);
    db = db::Database::open(dir.file("p.mdb"));
    // Two readings on line L1 station 1, with currents 1 and 10 and 16 cycles each.
    db.execute("INSERT INTO [Readings Data Table] (ID, SurveyLine, Station, ReadingDataType, "
               "FieldMask, TransmitterCurrent, NumberCycles, Mask_U, Mask_UA, Mask_UB) VALUES "
               "(1, 'L1', 1, 'Ch', 'RAW', 1, 16, '    ', '    ', '    '), "
               "(2, 'L1', 1, 'Ch', 'RAW', 10, 16, '    ', '    ', '    ')");
    // One station row with 2 repeats, matching the two readings.
    db.execute("INSERT INTO [Station Data Table] (ID, SurveyLine, Station, NumberRepeats) VALUES "
               "(1, 'L1', 1, 2)");
    state.database_open = true;
    state.thresholds_applied = true;
    survey::store_thresholds(db, set);
    controller.show_set();
  }
  veldar::testing::TempDir dir;
  db::Database db;
  ProgramState state;
  survey::ThresholdSet set = survey::null_threshold_set();
  ScriptedInteraction ui;
  // Declared after state, set and ui, so all three exist when the controller is built.
  ThresholdsController controller{state, set, ui};
};

TEST_F(Panel, EditingApplyingAndTheTotals) {
  EXPECT_EQ(controller.view().current_mask, "NULL");
  // Any edit marks the set changed and not applied, and blanks the mask name until the set is
  // saved.
  controller.edit_box(survey::kMinCurrent, "2");
  EXPECT_FALSE(state.thresholds_applied);
  EXPECT_TRUE(state.threshold_set_changed);
  EXPECT_TRUE(controller.view().cancel_enabled);
  EXPECT_FALSE(controller.view().display_results_enabled);
  EXPECT_EQ(controller.view().current_mask, "");

  // "qc" is the answer to the save-file question and comes back as qc.udt.
  ui.answer_file(dir.file("qc"));  // the changed set is written to a file first
  ASSERT_TRUE(controller.apply(db, "Station"));
  EXPECT_TRUE(state.thresholds_applied);
  EXPECT_FALSE(state.threshold_set_changed);
  EXPECT_EQ(controller.view().current_mask, "qc.udt");
  // With a minimum current of 2, only the reading with current 1 falls below it, so the first
  // count is 1.
  EXPECT_EQ(controller.view().count_labels[0], "1");
  EXPECT_EQ(controller.view().count_labels[1], "");
  EXPECT_EQ(controller.view().totals,
            (std::array<std::string, 6>{"2", "1", "1", "1", "0", "1"}));
  EXPECT_TRUE(controller.view().display_results_enabled);
  EXPECT_TRUE(controller.view().output_enabled);
}

TEST_F(Panel, AFailedCheckChangesNoMask) {
  controller.edit_box(survey::kMaxCurrent, "-3");
  // A negative maximum current fails the check before any mask is written, so both rows keep a
  // NULL Mask_A.
  EXPECT_FALSE(controller.apply(db, "Station"));
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"The maximum current must be positive"});
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [Readings Data Table] WHERE Mask_A IS NULL").as_int(),
            2);
}

TEST_F(Panel, BuiltInSetsAskToSaveAChangedSet) {
  controller.edit_box(survey::kMinRepeats, "3");
  // Cancel leaves the edited box as it was; No then discards the edit and loads the default set.
  ui.answer(Answer::Cancel);
  controller.set_default();
  EXPECT_EQ(controller.view().boxes[3], "3");  // cancelled: nothing changed
  ui.answer(Answer::No);
  controller.set_default();
  EXPECT_EQ(ui.texts("yes_no_cancel"),
            (std::vector<std::string>{"Save current thresholds first?",
                                      "Save current thresholds first?"}));
  EXPECT_EQ(controller.view().boxes, (std::array<std::string, 4>{"2", "28", "8", "1"}));
  EXPECT_EQ(controller.view().current_mask, "DEFAULT");
  EXPECT_EQ(controller.view().description, "Typical Survey Thresholds");
  EXPECT_FALSE(state.thresholds_applied);
  EXPECT_FALSE(state.threshold_set_changed);
  EXPECT_FALSE(controller.view().cancel_enabled);
}

TEST_F(Panel, CancelChangesGoesBackToTheStoredSet) {
  controller.edit_box(survey::kMinCycles, "20");
  // Cancelling reloads the stored null set, so the minimum-cycles box is empty again and the set
  // is applied.
  controller.cancel_changes(db);
  EXPECT_EQ(controller.view().boxes[2], "");
  EXPECT_TRUE(state.thresholds_applied);
  EXPECT_FALSE(state.threshold_set_changed);
}

TEST_F(Panel, ClearingAValueIsAnEditOfTheSet) {
  struct Case {
    survey::ThresholdSet shown;
    bool edited;  // a box held a value: the masks must be applied again
  };
  // Clearing the null set changes no box and so is not an edit; clearing the default set empties
  // boxes that held values.
  const Case cases[] = {{survey::null_threshold_set(), false},
                        {survey::default_threshold_set(), true}};
  for (const Case& c : cases) {
    set = c.shown;
    controller.show_set();
    state.thresholds_applied = true;
    state.threshold_set_changed = false;
    // Recounting makes the counts current, so display results is enabled before the clear.
    controller.recount(db);
    ASSERT_TRUE(controller.view().display_results_enabled);
    controller.clear();
    EXPECT_TRUE(ui.texts("yes_no_cancel").empty());  // nothing unsaved: no question
    EXPECT_EQ(controller.view().boxes, (std::array<std::string, 4>{}));
    EXPECT_EQ(set.values, survey::null_threshold_set().values);
    EXPECT_EQ(state.thresholds_applied, !c.edited) << c.shown.description;
    EXPECT_EQ(state.threshold_set_changed, c.edited) << c.shown.description;
    EXPECT_EQ(controller.view().cancel_enabled, c.edited) << c.shown.description;
    EXPECT_EQ(controller.view().display_results_enabled, !c.edited) << c.shown.description;
    EXPECT_EQ(controller.counts_current(), !c.edited) << c.shown.description;
  }
}

TEST_F(Panel, SavingBeforeClearingWritesTheFileThenClears) {
  controller.edit_box(survey::kMinCurrent, "3");
  // Yes saves first; "kept" is the file answer, written as kept.udt before the boxes are emptied.
  ui.answer(Answer::Yes).answer_file(dir.file("kept"));
  controller.clear();
  EXPECT_TRUE(std::filesystem::exists(dir.file("kept.udt")));
  EXPECT_EQ(controller.view().current_mask, "kept.udt");
  EXPECT_EQ(controller.view().boxes[0], "");
  // The written file holds the set; the emptied boxes are a new edit of it.
  EXPECT_TRUE(state.threshold_set_changed);
  EXPECT_FALSE(state.thresholds_applied);
}

// Closing one database and opening another whose threshold table is empty: the second must
// not receive the first one's set.
TEST_F(Panel, TheResetLeavesNothingOfTheSetForTheNextDatabase) {
  // The controller and CoreServices share one set, so reset must empty the set the services hold.
  CoreServices services(ui);
  ThresholdsController shared(state, services.thresholds(), ui);
  survey::ThresholdSet strict = survey::default_threshold_set();
  strict.file_name = dir.file("strict.udt");
  // Failed counts 1 to 4 appear as count labels, the fourth being "4".
  strict.failed = {1, 2, 3, 4};
  survey::store_thresholds(db, strict);
  services.load_survey(db);
  shared.show_set();
  ASSERT_EQ(services.thresholds(), strict);
  ASSERT_EQ(shared.view().count_labels[3], "4");

  shared.reset();
  EXPECT_EQ(services.thresholds(), survey::null_threshold_set());
  EXPECT_EQ(shared.view().boxes, (std::array<std::string, 4>{}));
  EXPECT_EQ(shared.view().count_labels, (std::array<std::string, 4>{}));
  EXPECT_EQ(shared.view().current_mask, "NULL");
  EXPECT_FALSE(shared.counts_current());

  ScriptedInteraction quiet;
  ASSERT_TRUE(db::create_database(dir.file("second.mdb"), quiet).ok);
  db::Database second = db::Database::open(dir.file("second.mdb"));
  ASSERT_EQ(second.scalar("SELECT COUNT(*) FROM [Mask Definition Table]").as_int(), 0);
  // The empty definitions table is filled from the set the services now hold, which after reset is
  // the null set named "NULL".
  services.fill_empty_definitions(second);
  const auto stored = survey::load_thresholds(second);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->values, survey::null_threshold_set().values);
  EXPECT_EQ(stored->file_name, "NULL");
}

}  // namespace
}  // namespace veldar::app
