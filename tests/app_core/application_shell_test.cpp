/*
 * Tests ApplicationShell's start-up, its saved form size and the save prompt it shows when leaving
 * a database or exiting. A FakeSession records each close, and a ScriptedInteraction answers the
 * prompt. Each test sets ProgramState by hand, answers, and then checks three things: the shell's
 * result, what was shown, and how many closes the session saw along with the save_state at each.
 */
#include "app/core/application_shell.hpp"

#include <gtest/gtest.h>

#include "app_core/temp_folder.hpp"
#include "support/scripted_interaction.hpp"

namespace veldar::app {
namespace {

using testing::read_text;
using testing::ScriptedInteraction;
using testing::TempFolder;
using testing::write_text;

// Closes like the lifecycle does, or fails when told to.
class FakeSession : public DatabaseSession {
 public:
  // Makes close_database return false without touching state, for the refused-close case.
  bool fail_close = false;
  int closes = 0;
  // The save_state the shell left just before closing, which shows whether it marked the save as
  // declined.
  int save_state_at_close = 0;

  // Counts the call and keeps save_state. Unless fail_close is set, it clears database_open and
  // changes_pending and resets a positive save_state to kSaveStateNone.
  bool close_database(ProgramState& state, Interaction&) override {
    ++closes;
    save_state_at_close = state.save_state;
    if (fail_close) return false;
    state.database_open = false;
    if (state.save_state > 0) state.save_state = kSaveStateNone;
    state.changes_pending = false;
    return true;
  }
  void start_new_database(ProgramState&, Interaction&) override {}
  void open_database(ProgramState&, Interaction&, const std::string&) override {}
  bool save_database(ProgramState&, Interaction&) override { return true; }
  void save_database_as(ProgramState&, Interaction&) override {}
  void clear_user_overrides(ProgramState&, Interaction&) override {}
  void clear_data_skips(ProgramState&, Interaction&) override {}
  void delete_interpolated_data(ProgramState&, Interaction&) override {}
  void delete_channel(ProgramState&, Interaction&, const std::string&) override {}
  void upper_case_line_names(ProgramState&, Interaction&) override {}
};

class ShellTest : public ::testing::Test {
 protected:
  // shell is declared last, so dir, ui and session already exist when it is built. Its preferences
  // and log paths lie under the temp folder.
  ShellTest() : shell(ui, dir.file("config/veldar.prf"), dir.file("state/veldar.log")) {
    shell.set_session(&session);
  }

  // A database opened from disk with a change written since.
  void open_with_changes(bool thresholds_applied) {
    ProgramState& s = shell.state();
    s.database_open = true;
    s.save_state = kSaveStateOpened;
    s.changes_pending = true;
    s.thresholds_applied = thresholds_applied;
    // Set so that tests can see whether the shell drops unapplied threshold edits.
    s.threshold_set_changed = true;
    s.new_database = false;
  }

  TempFolder dir;
  ScriptedInteraction ui;
  FakeSession session;
  ApplicationShell shell;
};

TEST_F(ShellTest, StartCreatesTheLogThenReadsPreferences) {
  write_text(dir.file("old.log"), "");
  std::filesystem::create_directories(dir.path() / "state");
  // The earlier run's text must be gone afterwards: only the header line and "next" remain.
  write_text(dir.file("state/veldar.log"), "a line of an earlier run\n");
  // make_date(2004, 9, 7, 14, 5, 9) appears in the log header as 07/09/2004 14:05:09, day first.
  const DateTime started = *make_date(2004, 9, 7, 14, 5, 9);
  EXPECT_EQ(shell.start(11190, 8180, started), PreferencesRead::Read);
  shell.log().line("next");
  EXPECT_EQ(read_text(dir.file("state/veldar.log")),
            "Log file for Veldar : 07/09/2004 14:05:09\nnext\n");
  // First start: the default preferences file was written and read.
  EXPECT_EQ(read_text(dir.file("config/veldar.prf")).rfind("VELDAR user preferences\n", 0), 0u);
  EXPECT_EQ(shell.preferences().form_width, 11190.0f);
  // The size passed to start equals the default preference width and height, so the saved size
  // does not apply.
  EXPECT_FALSE(shell.saved_size_applies(11190, 8180));
}

TEST_F(ShellTest, SavedFormSizeAppliesWhenBothArePositiveAndDiffer) {
  Preferences& p = shell.preferences();
  const struct {
    float w, h;
    bool applies;
  } cases[] = {{12000, 9000, true}, {11190, 9000, true}, {11190, 8180, false},
               {0, 9000, false},     {12000, -1, false}};
  for (const auto& c : cases) {
    p.form_width = c.w;
    p.form_height = c.h;
    EXPECT_EQ(shell.saved_size_applies(11190, 8180), c.applies) << c.w << " x " << c.h;
  }
}

TEST_F(ShellTest, SavePromptCancelChangesNothing) {
  open_with_changes(true);
  ui.answer(Answer::Cancel);
  // Cancel makes leave_database return false and leaves state and the session as they were.
  EXPECT_FALSE(shell.leave_database(LeaveAction::OpenDatabase));
  EXPECT_EQ(ui.texts("yes_no_cancel"),
            std::vector<std::string>{"Save changes to current database?"});
  EXPECT_TRUE(shell.state().database_open);
  EXPECT_EQ(shell.state().save_state, kSaveStateOpened);
  EXPECT_TRUE(shell.state().threshold_set_changed);
  EXPECT_EQ(session.closes, 0);
}

TEST_F(ShellTest, SavePromptNoDropsThresholdEditsAndSkipsTheThresholdCheck) {
  open_with_changes(false);
  ui.answer(Answer::No);
  // No discards the changes: save_state is declined at close and threshold_set_changed is cleared.
  // No thresholds message appears although none were applied.
  EXPECT_TRUE(shell.leave_database(LeaveAction::OpenDatabase));
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_EQ(session.closes, 1);
  EXPECT_EQ(session.save_state_at_close, kSaveStateDeclined);
  EXPECT_FALSE(shell.state().threshold_set_changed);
  EXPECT_FALSE(shell.state().database_open);
}

TEST_F(ShellTest, SavePromptYesNeedsAppliedThresholdsBeforeAnotherDatabase) {
  for (LeaveAction action :
       {LeaveAction::NewDatabase, LeaveAction::OpenDatabase, LeaveAction::RecentFile}) {
    // Each action gets its own shell, interaction and session, so the single Yes and the message
    // list belong to that action alone.
    ScriptedInteraction asked;
    ApplicationShell other(asked, dir.file("p.prf"), dir.file("l.log"));
    FakeSession s;
    other.set_session(&s);
    other.state().database_open = true;
    other.state().save_state = kSaveStateOpened;
    other.state().changes_pending = true;
    other.state().thresholds_applied = false;
    asked.answer(Answer::Yes);
    // With Yes and unapplied thresholds the shell refuses before any close, for every action that
    // opens another database.
    EXPECT_FALSE(other.leave_database(action));
    EXPECT_EQ(asked.messages(),
              std::vector<std::string>{"You must apply thresholds before opening new database"});
    EXPECT_EQ(s.closes, 0);
    EXPECT_TRUE(other.state().database_open);
  }
}

TEST_F(ShellTest, SavePromptYesClosesWhenThresholdsAreApplied) {
  open_with_changes(true);
  ui.answer(Answer::Yes);
  EXPECT_TRUE(shell.leave_database(LeaveAction::NewDatabase));
  EXPECT_EQ(session.closes, 1);
  // Yes keeps save_state as opened at close, unlike No.
  EXPECT_EQ(session.save_state_at_close, kSaveStateOpened);
  EXPECT_TRUE(shell.state().threshold_set_changed);  // the close writes the threshold file
}

TEST_F(ShellTest, NoQuestionWithoutPendingChanges) {
  open_with_changes(true);
  shell.state().changes_pending = false;
  // Without pending changes the shell closes without asking anything.
  EXPECT_TRUE(shell.leave_database(LeaveAction::RecentFile));
  EXPECT_TRUE(ui.shown().empty());
  EXPECT_EQ(session.closes, 1);
}

TEST_F(ShellTest, FailedCloseStopsAndKeepsTheDatabaseOpen) {
  open_with_changes(true);
  session.fail_close = true;
  ui.answer(Answer::Yes);
  // A close that returns false makes leave_database return false as well.
  EXPECT_FALSE(shell.leave_database(LeaveAction::OpenDatabase));
  EXPECT_TRUE(shell.state().database_open);
}

TEST_F(ShellTest, ExitWithYesClosesEvenWithUnappliedThresholds) {
  shell.start(11190, 8180, *make_date(2004, 1, 2));
  open_with_changes(false);
  // Removing the preferences file shows whether exit writes it again.
  std::filesystem::remove(dir.file("config/veldar.prf"));
  ui.answer(Answer::Yes);
  // Unlike leaving for another database, exit with Yes closes despite unapplied thresholds. It
  // then rewrites the preferences and closes the log.
  EXPECT_TRUE(shell.confirm_exit());
  EXPECT_EQ(session.closes, 1);
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_TRUE(std::filesystem::exists(dir.file("config/veldar.prf")));
  EXPECT_FALSE(shell.log().is_open());
}

TEST_F(ShellTest, ExitCancelledWritesNothing) {
  shell.start(11190, 8180, *make_date(2004, 1, 2));
  open_with_changes(true);
  std::filesystem::remove(dir.file("config/veldar.prf"));
  ui.answer(Answer::Cancel);
  // Cancel leaves the removed preferences unwritten and the log still open.
  EXPECT_FALSE(shell.confirm_exit(LeaveAction::CloseWindow));
  EXPECT_FALSE(std::filesystem::exists(dir.file("config/veldar.prf")));
  EXPECT_TRUE(shell.log().is_open());
}

TEST_F(ShellTest, ExitWithoutAnOpenDatabaseAsksNothing) {
  // Changes pending from a database whose close was declined earlier.
  shell.state().save_state = kSaveStateOpened;
  shell.state().changes_pending = true;
  // Without database_open nothing is asked, whatever save_state and changes_pending say.
  EXPECT_TRUE(shell.confirm_exit());
  EXPECT_TRUE(ui.shown().empty());
}

TEST_F(ShellTest, QuitAsksNothingAndLeavesThePreferencesFileAlone) {
  shell.start(11190, 8180, *make_date(2004, 1, 2));
  // Writing first gives a file to compare with after quit.
  ASSERT_TRUE(shell.write_preferences());
  const std::string before = read_text(dir.file("config/veldar.prf"));
  open_with_changes(false);
  shell.preferences().use_markers = true;
  // quit closes with save_state declined and asks nothing. It neither writes the changed
  // use_markers into the preferences file nor leaves the log open.
  shell.quit();
  EXPECT_TRUE(ui.shown().empty());
  EXPECT_EQ(session.closes, 1);
  EXPECT_EQ(session.save_state_at_close, kSaveStateDeclined);
  EXPECT_EQ(read_text(dir.file("config/veldar.prf")), before);
  EXPECT_FALSE(shell.log().is_open());
}

}  // namespace
}  // namespace veldar::app
