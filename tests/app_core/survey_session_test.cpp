/*
 * Checks SurveySession's opening, closing, creation, save-as and deletion paths against a real
 * database file in a temporary folder. FakeView stores the last value each shell call received, so
 * the tests can read what the session showed. ScriptedInteraction gives scripted answers to
 * questions and collects every message and question text for comparison. The Session fixture
 * builds the session last, from the view, the default services and "Station", and each test starts
 * from a freshly created database.
 */
#include "app/core/survey_session.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "database/lifecycle.hpp"
#include "database/schema.hpp"
#include "support/scripted_interaction.hpp"
#include "support/temp_dir.hpp"

namespace veldar::app {
namespace {

using veldar::testing::ScriptedInteraction;
using veldar::testing::TempDir;
namespace fs = std::filesystem;

struct FakeView : ShellView {
  bool menus_enabled = false;
  bool file_menus = false;
  bool opening_panel = true;
  // Stays -1 until the session calls show_panel, so a test can tell that no panel was shown.
  int panel = -1;
  std::string caption;
  std::vector<std::string> recent;
  void set_menus_enabled(bool on) override { menus_enabled = on; }
  void set_file_menus_visible(bool on) override { file_menus = on; }
  void set_open_menus_visible(bool) override {}
  // Always reports success, so the session never meets a refused panel here.
  bool show_panel(int n) override {
    panel = n;
    return true;
  }
  void show_opening_panel(bool on) override { opening_panel = on; }
  void set_caption(const std::string& c) override { caption = c; }
  void update_recent_files(const std::string& p) override { recent.push_back(p); }
};

// Reads the whole file in binary; a missing file gives an empty string because the stream fails at
// once.
std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Session : public ::testing::Test {
 protected:
  // Creates a survey that has the schema but no rows; the creation messages go to a throwaway
  // interaction.
  std::string make_database(const std::string& name) {
    ScriptedInteraction quiet;
    const std::string path = dir.file(name);
    EXPECT_TRUE(db::create_database(path, quiet).ok);
    return path;
  }
  TempDir dir;
  FakeView view;
  SurveyServices services;
  ProgramState state;
  ScriptedInteraction ui;
  SurveySession session{view, services, "Station"};
};

TEST_F(Session, OpeningTakesABackupUpgradesAndShowsTheDatabase) {
  const std::string path = make_database("Job.MDB");
  session.open_database(state, ui, path);
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_TRUE(state.database_open);
  EXPECT_EQ(state.save_state, kSaveStateOpened);
  EXPECT_FALSE(state.new_database);
  EXPECT_FALSE(state.changes_pending);
  EXPECT_TRUE(state.thresholds_applied);
  // The header path is the survey's stem with .emh in the same folder.
  EXPECT_EQ(state.header_path, dir.file("Job.emh"));
  EXPECT_TRUE(fs::exists(dir.file("Job.bak")));
  EXPECT_TRUE(view.menus_enabled);
  EXPECT_TRUE(view.file_menus);
  EXPECT_FALSE(view.opening_panel);
  // An opened existing survey shows panel 3, while a newly created one shows panel 0.
  EXPECT_EQ(view.panel, 3);
  EXPECT_EQ(view.caption, "EM DATABASE " + path);
  EXPECT_EQ(view.recent, std::vector<std::string>{path});
  EXPECT_TRUE(session.database().has_field("Survey Header", "DisplayCoordinate"));
  // The first reading id in an empty survey is 1.
  EXPECT_EQ(session.next_reading_id(), 1);

  ASSERT_TRUE(session.close_database(state, ui));
  EXPECT_FALSE(state.database_open);
  EXPECT_FALSE(view.file_menus);
}

TEST_F(Session, RefusalsBeforeOpening) {
  const std::string text = dir.file("notes.txt");
  std::ofstream(text) << "x";
  // A folder named with .mdb passes the extension check and so reaches the directory check.
  fs::create_directory(dir.file("folder.mdb"));
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {text, "Database file  name extension must be MDB"},
      {dir.file("missing.mdb"), "The specified database file does not exist"},
      {dir.file("folder.mdb"), "The selected file is a directory, please select another file"},
  };
  for (const auto& c : cases) {
    // Each case gets its own interaction so that only that case's message is compared.
    ScriptedInteraction one;
    session.open_database(state, one, c.path);
    EXPECT_EQ(one.messages(), std::vector<std::string>{c.message}) << c.path;
    EXPECT_FALSE(state.database_open);
  }
}

TEST_F(Session, AFileThatIsNotADatabaseIsLeftAsItWas) {
  const std::string path = dir.file("text.mdb");
  std::ofstream(path) << "plain text, not a survey database\n";
  const std::string before = bytes_of(path);
  session.open_database(state, ui, path);
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].rfind("An error occurred while opening the database: ", 0), 0u);
  EXPECT_FALSE(state.database_open);
  // The caption without a path and the still-shown opening panel show that the view was left in
  // its not-open state.
  EXPECT_EQ(view.caption, "EM DATABASE");
  EXPECT_TRUE(view.opening_panel);
  EXPECT_EQ(bytes_of(path), before);
}

TEST_F(Session, TooFewTablesIsRefused) {
  const std::string path = make_database("few.mdb");
  {
    db::Database db = db::Database::open(path);
    // Dropping these six tables leaves too few for the session's form check.
    for (const char* t : {"Topo Table", "Merge Technique Table", "Survey Comments",
                          "Mask Definition Table", "Survey Data Files", "Line List Table"}) {
      db.execute(std::string("DROP TABLE [") + t + "]");
    }
  }
  session.open_database(state, ui, path);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"This database does not have the required form"});
  EXPECT_FALSE(state.database_open);
  EXPECT_FALSE(view.menus_enabled);
}

// Services that fail part-way through an opening, after the file has been changed.
struct FailingServices : SurveyServices {
  // Inserts one row and then throws, so the opening fails after the file was changed.
  void fill_empty_definitions(db::Database& db) override {
    db.execute("INSERT INTO [Line List Table] (ID, Line) VALUES (1, 'half written')");
    throw db::EngineError(3044, "disk trouble");
  }
};

TEST_F(Session, AFailedOpeningPutsTheFileBackFromItsBackup) {
  const std::string path = make_database("restore.mdb");
  FailingServices failing;
  SurveySession s(view, failing, "Station");
  s.open_database(state, ui, path);
  EXPECT_EQ(ui.messages(),
            (std::vector<std::string>{"The program failed to open the specified database 2000",
                                      "Err.Description : disk trouble 3044"}));
  EXPECT_FALSE(state.database_open);
  db::Database check = db::Database::open_read_only(path);
  EXPECT_EQ(check.integrity_check(), "ok");
  // Zero lines means the file came back from the backup taken before the insert.
  EXPECT_EQ(check.scalar("SELECT COUNT(*) FROM [Line List Table]").as_int(), 0);
}

TEST_F(Session, CloseRefusesUnappliedThresholds) {
  const std::string path = make_database("t.mdb");
  session.open_database(state, ui, path);
  state.thresholds_applied = false;
  // Closing is refused while thresholds are edited but not applied, and the database stays open.
  EXPECT_FALSE(session.close_database(state, ui));
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"You must either apply new thresholds or clear "
                                                    "changes before saving database"});
  EXPECT_TRUE(state.database_open);
  state.save_state = kSaveStateDeclined;  // the person said not to save: nothing is asked
  EXPECT_TRUE(session.close_database(state, ui));
}

TEST_F(Session, CreateAndOpenChecksNamesAndKeepsAnOldFileAsBackup) {
  ScriptedInteraction checks;
  // A name of only spaces counts as blank and an empty location is refused; neither creates
  // anything.
  EXPECT_FALSE(session.create_and_open(state, checks, "  ", dir.path().string()));
  EXPECT_FALSE(session.create_and_open(state, checks, "job", ""));
  EXPECT_EQ(checks.messages(), (std::vector<std::string>{"The file root name cannot be blank",
                                                         "No file location has been selected"}));

  std::ofstream(dir.file("job.mdb")) << "old survey";
  // Yes answers the overwrite question; the old file's bytes end up unchanged in job.bak.
  ui.answer(Answer::Yes);
  EXPECT_TRUE(session.create_and_open(state, ui, "job", dir.path().string()));
  EXPECT_EQ(ui.texts("yes_no"),
            std::vector<std::string>{"That file already exists, do you wish to overwrite?"});
  EXPECT_EQ(bytes_of(dir.file("job.bak")), "old survey");
  EXPECT_TRUE(state.database_open);
  EXPECT_TRUE(state.new_database);
  EXPECT_EQ(state.database_path, dir.file("job.mdb"));
  EXPECT_EQ(state.header_path, dir.file("job.emh"));
  EXPECT_EQ(view.panel, 0);
  EXPECT_EQ(view.caption, "EM DATABASE " + dir.file("job.mdb"));
  // A new database has had no clean-up or station rebuild: only the display coordinate.
  EXPECT_EQ(session.open_report(),
            std::vector<std::string>{"added DisplayCoordinate to [Survey Header]"});
}

TEST_F(Session, SaveAsCopiesUnderANewNameAndRefusesTheSameName) {
  const std::string path = make_database("a.mdb");
  session.open_database(state, ui, path);
  // The first chosen file equals the current path and is refused; the second, "b", becomes b.mdb
  // with the extension added.
  ui.answer_file(path).answer_file(dir.file("b"));
  session.save_database_as(state, ui);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{
                               "You must specify a name different from current database name"});
  EXPECT_TRUE(state.database_open);
  EXPECT_EQ(state.database_path, dir.file("b.mdb"));
  EXPECT_TRUE(fs::exists(dir.file("b.mdb")));
  EXPECT_EQ(view.caption, "em DATABASE " + dir.file("b.mdb"));
}

TEST_F(Session, LastFileAndLastLineCannotBeDeleted) {
  const std::string path = make_database("d.mdb");
  session.open_database(state, ui, path);
  session.database().execute("INSERT INTO [Survey Data Files] (ID, SurveyFile) VALUES (1, 'a')");
  // The only data file and the last line are both refused, each with its own message.
  session.delete_data_file(state, ui, "a");
  session.delete_line(state, ui, "L1");
  EXPECT_EQ(ui.messages(),
            (std::vector<std::string>{"You are not permitted to delete the last file from the "
                                      "database",
                                      "Cannot delete last line from database"}));
  session.database().execute("INSERT INTO [Survey Data Files] (ID, SurveyFile) VALUES (2, 'b')");
  ui.answer(Answer::No);
  // Only the name part of the path, "b", appears in the confirmation; answering No cancels.
  session.delete_data_file(state, ui, "/x/b");
  EXPECT_EQ(ui.texts("yes_no"),
            std::vector<std::string>{"Confirm deletion of all data for the data file b"});
  EXPECT_EQ(ui.messages().back(), "Deletion canceled");
}

TEST_F(Session, AnEngineErrorInADeletionIsAMessage) {
  const std::string path = make_database("e.mdb");
  session.open_database(state, ui, path);
  ASSERT_TRUE(state.database_open);
  // Another program changed the schema under the open survey.
  {
    db::Database other = db::Database::open(path);
    // Dropping a table through a second connection makes each edit below fail inside the engine.
    other.execute("DROP TABLE [Readings Data Table]");
  }
  const std::function<void()> edits[] = {
      [&] { session.delete_channel(state, ui, "Z_16Hz"); },
      [&] { session.delete_interpolated_data(state, ui); },
      [&] { session.clear_user_overrides(state, ui); },
      [&] { session.clear_data_skips(state, ui); },
      [&] { session.upper_case_line_names(state, ui); },
  };
  for (const auto& edit : edits) {
    // Yes answers any confirmation an edit asks for, so the edit reaches the engine.
    ui.answer(Answer::Yes);
    // Each edit must add at least one message, the last of which reports the engine error.
    const std::size_t before = ui.messages().size();
    EXPECT_NO_THROW(edit());
    ASSERT_GT(ui.messages().size(), before);
    EXPECT_EQ(ui.messages().back().rfind("Err.Description : ", 0), 0u) << ui.messages().back();
  }
}

}  // namespace
}  // namespace veldar::app
