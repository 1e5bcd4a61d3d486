/*
 * Drives the main window through its menu actions and window events, with FakeSession taking the
 * database lifecycle calls. FakeSession records the paths opened, the number of closes and the
 * whole-database edits, and it updates ProgramState and the form's view the way an open or a close
 * would. init points the XDG config and state folders into a temporary directory, so start_form
 * writes the preferences and log files there and the tests can read them back. The tests check
 * enabled and visible menus, the panel shown, the caption, the recent files, the save prompt and
 * the stored window size. RecordingInteraction supplies the answers and collects the messages.
 */
#include <QAction>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/core/user_folders.hpp"
#include "app/mainform.hpp"
#include "app/mainmenu.hpp"
#include "app/not_available.hpp"
#include "app/recording_interaction.hpp"

using veldar::Answer;
using veldar::Interaction;
using veldar::app::DatabaseSession;
using veldar::app::MainForm;
using veldar::app::ProgramState;
using veldar::testing::RecordingInteraction;

namespace {

// Opens and closes the way the database lifecycle does, driving the shell through its view.
class FakeSession : public DatabaseSession {
 public:
  // Must point at the live form before any open or close, because both reach into it. start_form
  // sets it for each new form.
  MainForm* form = nullptr;
  std::vector<std::string> opened;
  int closes = 0;

  bool close_database(ProgramState& s, Interaction&) override {
    ++closes;
    // Clears the open, save and pending flags and hides the file menus. It always reports success,
    // so callers go on.
    s.database_open = false;
    s.save_state = 0;
    s.changes_pending = false;
    form->set_file_menus_visible(false);
    return true;
  }
  void start_new_database(ProgramState&, Interaction&) override {}
  void open_database(ProgramState& s, Interaction&, const std::string& path) override {
    // The Open item passes an empty path, which is recorded as /jobs/survey.mdb. A recent-file
    // item passes its own path.
    const std::string chosen = path.empty() ? "/jobs/survey.mdb" : path;
    opened.push_back(chosen);
    s.database_open = true;
    s.save_state = 1;
    s.new_database = false;
    s.thresholds_applied = true;
    s.database_path = chosen;
    form->set_file_menus_visible(true);
    form->set_menus_enabled(true);
    form->set_caption("EM DATABASE " + chosen);
    form->show_opening_panel(false);
    // Panel 3 is the one menusFollowTheDatabaseState sees as Frame_store3.
    form->show_panel(3);
    // Puts the path first among the recent files, read back as "&1 /jobs/survey.mdb".
    form->update_recent_files(chosen);
  }
  // Saving always succeeds, so a Yes to the save prompt goes on to the close.
  bool save_database(ProgramState&, Interaction&) override { return true; }
  void save_database_as(ProgramState&, Interaction&) override {}
  // The whole-database edits, in the order asked for.
  std::vector<std::string> edits;
  void clear_user_overrides(ProgramState&, Interaction&) override {
    edits.push_back("clear_user_overrides");
  }
  void clear_data_skips(ProgramState&, Interaction&) override { edits.push_back("clear_data_skips"); }
  void delete_interpolated_data(ProgramState&, Interaction&) override {
    edits.push_back("delete_interpolated_data");
  }
  void delete_channel(ProgramState&, Interaction&, const std::string& name) override {
    edits.push_back("delete_channel " + name);
  }
  void upper_case_line_names(ProgramState&, Interaction&) override {
    edits.push_back("upper_case_line_names");
  }
};

// Returns an empty string when the file cannot be opened, so a missing file fails the startsWith
// and contains checks.
QString read_file(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

// Disabled while no database is open and enabled once one is.
const char* const kDataMenus[] = {"&Import EM Data", "&Header",       "&Line Header",
                                  "&Output",         "&Thresholds",   "&Display Data",
                                  "&Statistics",     "&Channel Data", "&Database"};
// Hidden while no database is open and shown once one is.
const char* const kFileMenus[] = {"&Close Database", "&User Overrides", "Make Line Names Upper Case",
                                  "&Save Database", "Save Database &As ..."};
// Enabled only while the thresholds panel Frame_store2 is showing.
const char* const kThresholdFileMenus[] = {"&Read Thresholds from File", "&Write Thresholds to file",
                                           "Set Thresholds to &Null", "Set Thresholds to &Default"};

}  // namespace

class MainFormTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  RecordingInteraction ui_;
  FakeSession session_;
  std::unique_ptr<MainForm> form_;

  QString prefs_path() const { return QString::fromStdString(veldar::app::preferences_file_path()); }
  QString log_path() const { return QString::fromStdString(veldar::app::log_file_path()); }

  // Each call makes a new form and destroys any earlier one. The session is pointed at the new
  // form and attached before start runs, and the short wait lets events queued during start be
  // handled before the checks.
  MainForm& start_form() {
    form_ = std::make_unique<MainForm>(ui_, veldar::app::preferences_file_path(),
                                       veldar::app::log_file_path());
    session_.form = form_.get();
    form_->set_session(&session_);
    form_->start();
    QTest::qWait(20);
    return *form_;
  }
  // Captions include the & mnemonic exactly as the menus show them. A missing item is warned
  // about, and the caller gets nullptr.
  QAction* item(const char* caption) {
    QAction* a = form_->action(caption);
    if (a == nullptr) qWarning("no menu item %s", caption);
    return a;
  }
  QWidget* panel(const char* name) { return form_->findChild<QWidget*>(name); }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    // The preferences and log paths resolve under these folders.
    // invalidPreferencesFileIsReportedAndReplaced relies on this when it writes into
    // config/veldar.
    qputenv("XDG_CONFIG_HOME", (dir_->path() + "/config").toUtf8());
    qputenv("XDG_STATE_HOME", (dir_->path() + "/state").toUtf8());
    ui_ = RecordingInteraction{};
    // A fresh session, so opens, closes and edits from an earlier test do not carry over.
    session_ = FakeSession{};
  }
  void cleanup() {
    QVERIFY2(ui_.unexpected.empty(), ui_.unexpected.empty() ? "" : ui_.unexpected[0].c_str());
    form_.reset();
  }

  void startUpWritesLogAndPreferencesAndShowsOpeningPanel() {
    MainForm& form = start_form();
    QVERIFY(read_file(log_path()).startsWith("Log file for Veldar : "));
    // The reset rewrote the default file in the program's own form.
    const QString prefs = read_file(prefs_path());
    // Form Width 11190 and Form Height 8180 equal 760×15−210 and 600×15−820, the formula
    // windowSizeIsKeptAndRestored checks, applied to the default 760×600 size.
    QVERIFY(prefs.startsWith("VELDAR user preferences\n\nFile 1: \n"));
    QVERIFY(prefs.contains("\nRx File: \n"));
    QVERIFY(prefs.contains("\nForm Width : 11190\nForm Height : 8180\n"));

    QCOMPARE(form.findChild<QLabel*>("Label_version")->text(),
             QString("Version 3.18 September, 2004"));
    // At start the opening panel shows, with the create panel hidden and no notes.
    QCOMPARE(form.mainmenu()->visible_panel(), panel("Frame_open"));
    QVERIFY(!panel("Frame_createdatabase")->isVisibleTo(form.mainmenu()));
    QVERIFY(!form.mainmenu()->notes_shown());
    QCOMPARE(form.windowTitle(), QString("EM DATABASE"));
    QVERIFY(ui_.messages.empty());

    for (const char* caption : kDataMenus) QVERIFY2(!item(caption)->isEnabled(), caption);
    for (const char* caption : kFileMenus) QVERIFY2(!item(caption)->isVisible(), caption);
    for (const char* caption : kThresholdFileMenus) QVERIFY2(!item(caption)->isEnabled(), caption);
    for (const char* caption : {"&New Database ...", "&Open Database ...", "&Exit", "&Quit"}) {
      QVERIFY2(item(caption)->isVisible() && item(caption)->isEnabled(), caption);
    }
    QVERIFY(!item("Print &Options")->isVisible());
    QVERIFY(!item("&Time Channel for ...")->isVisible());
    // No database has been opened yet, so every recent-file entry is hidden.
    for (QAction* recent : form.recent_file_actions()) QVERIFY(!recent->isVisible());
  }

  void invalidPreferencesFileIsReportedAndReplaced() {
    // The folder is made first so that the bad file lands where the form reads its preferences.
    QDir().mkpath(dir_->path() + "/config/veldar");
    QFile f(prefs_path());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not preferences\n");
    f.close();
    start_form();
    // The bad file is reported once and then overwritten with the default contents.
    QCOMPARE(ui_.messages, std::vector<std::string>{"Preference file is invalid"});
    QVERIFY(read_file(prefs_path()).startsWith("VELDAR user preferences\n"));
  }

  void menusFollowTheDatabaseState() {
    MainForm& form = start_form();
    // With no database open, the Open item opens directly without a save prompt.
    item("&Open Database ...")->trigger();
    QCOMPARE(session_.opened, std::vector<std::string>{"/jobs/survey.mdb"});
    QCOMPARE(form.windowTitle(), QString("EM DATABASE /jobs/survey.mdb"));
    for (const char* caption : kDataMenus) QVERIFY2(item(caption)->isEnabled(), caption);
    for (const char* caption : kFileMenus) QVERIFY2(item(caption)->isVisible(), caption);
    QCOMPARE(form.mainmenu()->visible_panel(), panel("Frame_store3"));
    QCOMPARE(form.recent_file_actions()[0]->text(), QString("&1 /jobs/survey.mdb"));
    QVERIFY(form.recent_file_actions()[0]->isVisible());

    // The threshold file menus are usable only on the thresholds panel.
    for (const char* caption : kThresholdFileMenus) QVERIFY(!item(caption)->isEnabled());
    item("Display")->trigger();
    QCOMPARE(form.mainmenu()->visible_panel(), panel("Frame_store2"));
    for (const char* caption : kThresholdFileMenus) QVERIFY(item(caption)->isEnabled());
    // Every busy indication opened while switching panels was closed again.
    QCOMPARE(ui_.busy_depth, 0);

    // Unapplied threshold edits keep the thresholds panel.
    form.shell().state().thresholds_applied = false;
    item("&Statistics")->trigger();
    QCOMPARE(ui_.messages, std::vector<std::string>{
                               "You must either apply new thresholds or clear changes before "
                               "exiting mask screen"});
    QCOMPARE(form.mainmenu()->visible_panel(), panel("Frame_store2"));
    form.shell().state().thresholds_applied = true;
    // Once the flag is set again, switching works and the threshold file items are disabled off
    // the thresholds panel.
    item("&Import EM Data")->trigger();
    QCOMPARE(form.mainmenu()->visible_panel(), panel("Frame_store0"));
    for (const char* caption : kThresholdFileMenus) QVERIFY(!item(caption)->isEnabled());

    // Close: back to the start state.
    item("&Close Database")->trigger();
    QCOMPARE(session_.closes, 1);
    QCOMPARE(form.mainmenu()->visible_panel(), panel("Frame_open"));
    for (const char* caption : kDataMenus) QVERIFY2(!item(caption)->isEnabled(), caption);
    for (const char* caption : kFileMenus) QVERIFY2(!item(caption)->isVisible(), caption);
    // Closing leaves the recent-file entry in place.
    QVERIFY(form.recent_file_actions()[0]->isVisible());
  }

  void deleteMenuAndUpperCaseRunTheSessionEdits() {
    MainForm& form = start_form();
    // Without a database nothing runs.
    item("&User Overrides")->trigger();
    QVERIFY(session_.edits.empty());
    item("&Open Database ...")->trigger();
    // "&Merged Data" reaches delete_channel with MERGED. Each other item maps to its own session
    // call.
    for (const char* caption : {"&User Overrides", "Data S&kips", "&Interpolated Data",
                                "&Merged Data", "Make Line Names Upper Case"}) {
      QVERIFY2(item(caption)->isEnabled(), caption);
      item(caption)->trigger();
    }
    QCOMPARE(session_.edits,
             (std::vector<std::string>{"clear_user_overrides", "clear_data_skips",
                                       "delete_interpolated_data", "delete_channel MERGED",
                                       "upper_case_line_names"}));
    QVERIFY(form.shell().state().database_open);
  }

  // Items that work are not greyed as not available, before and after a database is opened.
  void workingItemsAreNotMarked() {
    start_form();
    // Round 0 runs with no database and round 1 after Open.
    for (int round = 0; round < 2; ++round) {
      for (const char* caption : {"&Print", "&Statistics", "&Import EM Data", "Data S&kips", "Program",
                                  "Print Set&up ...", "&Merge", "&Interpolate Time-base", "Plots",
                                  "&AMIRA", "&Zonge", "&FLD", "&UBC", "&XYZ", "Data File", "Channel",
                                  "Line", "Station", "Block Number", "Analogue Channel",
                                  "Frequency"}) {
        QVERIFY2(!veldar::app::is_marked_not_available(item(caption)), caption);
      }
      item("&Open Database ...")->trigger();
    }
  }

  void captionDropsTheDatabaseLeft() {
    MainForm& form = start_form();
    QCOMPARE(form.windowTitle(), QString("EM DATABASE"));
    item("&Open Database ...")->trigger();
    QCOMPARE(form.windowTitle(), QString("EM DATABASE /jobs/survey.mdb"));
    item("&Close Database")->trigger();
    QCOMPARE(form.windowTitle(), QString("EM DATABASE"));

    // A new database abandoned in the survey design form: no database, no path in the caption.
    item("&Open Database ...")->trigger();
    // FakeSession's start_new_database changes nothing, so the cleared database_open and the bare
    // caption come from what the form itself does around that call.
    item("&New Database ...")->trigger();
    QVERIFY(!form.shell().state().database_open);
    QCOMPARE(form.windowTitle(), QString("EM DATABASE"));
  }

  void savePromptBeforeOpeningAnotherDatabase() {
    MainForm& form = start_form();
    item("&Open Database ...")->trigger();
    // Pending changes make the next open ask about saving first.
    form.shell().state().changes_pending = true;

    ui_.answers = {Answer::Cancel};
    // Cancel stops everything: no close and no second open.
    item("&Open Database ...")->trigger();
    QCOMPARE(ui_.questions, std::vector<std::string>{"Save changes to current database?"});
    QCOMPARE(session_.closes, 0);
    QVERIFY(form.shell().state().database_open);
    QCOMPARE(session_.opened.size(), std::size_t{1});

    // No closes without saving, then the recent item reopens the same path, so opened holds two
    // entries.
    ui_.answers = {Answer::No};
    item("&1 /jobs/survey.mdb")->trigger();
    QCOMPARE(session_.closes, 1);
    QCOMPARE(session_.opened.back(), std::string("/jobs/survey.mdb"));
    QCOMPARE(session_.opened.size(), std::size_t{2});
  }

  void recentFilesMenu() {
    MainForm& form = start_form();
    // Six entries are kept, newest first. After seven adds they read p7 down to p2, and p1 has
    // dropped off.
    for (int i = 1; i <= 7; ++i) form.update_recent_files("/p" + std::to_string(i) + ".mdb");
    // "/P4.MDB " matches /p4.mdb despite the case and the trailing blank. It moves to the top in
    // its new spelling and the old p4 entry goes, giving P4, p7, p6, p5, p3, p2.
    form.update_recent_files("/P4.MDB ");
    const auto recent = form.recent_file_actions();
    const QStringList expected = {"&1 /P4.MDB ", "&2 /p7.mdb", "&3 /p6.mdb",
                                  "&4 /p5.mdb",  "&5 /p3.mdb", "&6 /p2.mdb"};
    for (int i = 0; i < 6; ++i) {
      QCOMPARE(recent[i]->text(), expected[i]);
      QVERIFY(recent[i]->isVisible());
    }
    // Rebuilding writes the list into the preferences file in the same order, trailing blank kept.
    form.rebuild_recent_menu();
    QVERIFY(read_file(prefs_path()).contains("File 1: /P4.MDB \nFile 2: /p7.mdb\n"));
    // The third entry is p6. No database is open, so it opens without a prompt.
    recent[2]->trigger();
    QCOMPARE(session_.opened, std::vector<std::string>{"/p6.mdb"});
  }

  void exitWritesPreferencesAndQuitDoesNot() {
    {
      MainForm& form = start_form();
      const QString written = read_file(prefs_path());
      form.shell().preferences().use_markers = true;
      // Quit hides the window but leaves the preferences file exactly as start wrote it, despite
      // the changed preference.
      item("&Quit")->trigger();
      QVERIFY(!form.isVisible());
      QCOMPARE(read_file(prefs_path()), written);
    }
    {
      MainForm& form = start_form();
      form.shell().preferences().use_markers = true;
      // Exit writes the current preferences, including the changed marker setting.
      item("&Exit")->trigger();
      QVERIFY(!form.isVisible());
      QVERIFY(read_file(prefs_path()).contains("\nUse markers : yes\n"));
    }
  }

  void closingTheWindowRunsTheSavePrompt() {
    MainForm& form = start_form();
    item("&Open Database ...")->trigger();
    form.shell().state().changes_pending = true;
    ui_.answers = {Answer::Cancel};
    // With changes pending, closing runs the save prompt. Cancel refuses the close, so close()
    // returns false and the window stays.
    QVERIFY(!form.close());
    QVERIFY(form.isVisible());
    // Yes saves, which FakeSession reports as successful, then closes the database and lets the
    // window close.
    ui_.answers = {Answer::Yes};
    QVERIFY(form.close());
    QCOMPARE(session_.closes, 1);
  }

  void windowSizeIsKeptAndRestored() {
    {
      MainForm& form = start_form();
      QCOMPARE(form.size(), QSize(760, 600));
      form.resize(300, 200);
      QTest::qWait(50);
      // A resize below the minimum is held at no less than 585 pixels wide (8761/15 rounded up)
      // and 457 high (6851/15 rounded up).
      QVERIFY(form.width() * 15 >= 8761);
      QVERIFY(form.height() * 15 >= 6851);
      form.resize(900, 700);
      QTest::qWait(50);
      form.resize(1000, 720);
      QTest::qWait(50);
      // The stored width is pixels×15−210, so 1000 gives 14790. The stored height is
      // pixels×15−820, so 720 gives 9980.
      QCOMPARE(form.shell().preferences().form_width, 1000.0f * 15 - 210);
      QCOMPARE(form.shell().preferences().form_height, 720.0f * 15 - 820);
      QCOMPARE(form.reference_width(), 1000.0f * 15 - 210);
      // Exit writes the size, and the next form reads it back.
      item("&Exit")->trigger();
    }
    MainForm& again = start_form();
    QCOMPARE(again.size(), QSize(1000, 720));
  }

  void notesPanel() {
    MainForm& form = start_form();
    item("&What's New")->trigger();
    QVERIFY(form.mainmenu()->notes_shown());
    auto* box = form.findChild<QGroupBox*>("Frame_whats_new");
    QCOMPARE(box->title(), QString("Updates to Veldar"));
    const QString text = form.findChild<QPlainTextEdit*>("Text_whats_new")->toPlainText();
    QVERIFY(text.startsWith("Version 3.18: 1/10/2003\n\nFixed bug in handling data files"));
    // The done button hides the notes, and choosing another menu item while they show hides them
    // too.
    form.findChild<QPushButton*>("Command_whats_new_done")->click();
    QVERIFY(!form.mainmenu()->notes_shown());
    item("&What's New")->trigger();
    item("&Search For Help")->trigger();
    QVERIFY(!form.mainmenu()->notes_shown());
  }

  void timeChannelSubmenu() {
    MainForm& form = start_form();
    // "Hz " is trimmed, the second Hz is dropped and Merged is left out, so the first-seen order
    // gives Hz, Hx.
    form.set_time_channels({"Hz ", "Merged", "Hx", "Hz"});
    QAction* submenu = item("&Time Channel for ...");
    QVERIFY(submenu->isVisible());
    QStringList captions;
    for (QAction* a : submenu->menu()->actions()) captions << a->text();
    QCOMPARE(captions, (QStringList{"Hz", "Hx"}));
    QString chosen;
    connect(&form, &MainForm::timeChannelChosen, [&](const QString& n) { chosen = n; });
    // Triggering an entry emits timeChannelChosen with that entry's caption.
    submenu->menu()->actions()[1]->trigger();
    QCOMPARE(chosen, QString("Hx"));
    // "early MERGED" is also left out, so nothing remains to offer and the submenu is hidden.
    form.set_time_channels({"early MERGED"});
    QVERIFY(!submenu->isVisible());
  }
};

QTEST_MAIN(MainFormTest)
#include "mainform_test.moc"
