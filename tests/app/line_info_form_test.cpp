// "Line Identification Information" in both modes: the import's confirmation (checks, append,
// Cancel, and the modal entry point the import uses) and editing stored lines.
#include "app/line_info_form.hpp"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/recording_interaction.hpp"
#include "database/engine.hpp"
#include "database/schema.hpp"

using veldar::Answer;
using veldar::app::LineInfoForm;
using veldar::testing::RecordingInteraction;
namespace db = veldar::db;
namespace import = veldar::import;

namespace {

// Checks the line identification form against a real database file that each test creates in a
// temporary directory and seeds with lines L1 and L2, each with one row in each of five tables.
// Import mode is built from header values and only checks and confirms them, reporting through
// press_done, cancelled, append and values. Edit mode is built from a stored line name and writes
// edits, renames and appends into the tables, which rows_on counts. The recording interaction
// hands queued answers to the form's questions and collects its messages. kAppend is the question
// asked when the entered line already exists.
const std::string kAppend =
    "That line number already exists in the database, do you wish to append data to this line?";

// resize pads with spaces up to 32 characters or cuts a longer name. The readings block, readings
// data and station tables get SurveyLine stored this way, while the line list and header tables
// get the bare name.
std::string padded(std::string line) {
  line.resize(32, ' ');
  return line;
}

}  // namespace

class LineInfoFormTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  RecordingInteraction ui_;
  db::Database db_;

  std::string path(const char* name) const { return (dir_->path() + "/" + name).toStdString(); }

  template <class T>
  static T* child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(name);
    if (c == nullptr) qWarning("no control %s", name);
    return c;
  }
  static void type(QWidget& w, const char* name, const QString& text) {
    auto* edit = child<QLineEdit>(w, name);
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  static QString text(QWidget& w, const char* name) { return child<QLineEdit>(w, name)->text(); }

  // Rows on a line in [Line List Table], [Header Block Table], [Readings Block Table],
  // [Readings Data Table] and [Station Data Table].
  std::vector<long long> rows_on(const std::string& line) {
    // Five counts in the order named above: the line list is matched on Line and the other four on
    // SurveyLine, all with the bare name. The counts of 1 for L1 in the rejection test show that
    // this bare name also matches the padded rows.
    std::vector<long long> n;
    n.push_back(
        db_.scalar("SELECT COUNT(ID) AS N FROM [Line List Table] WHERE Line = ?", {line}).as_int());
    for (const char* table : {"[Header Block Table]", "[Readings Block Table]",
                              "[Readings Data Table]", "[Station Data Table]"}) {
      n.push_back(
          db_.scalar(std::string("SELECT COUNT(ID) AS N FROM ") + table + " WHERE SurveyLine = ?",
                     {line})
              .as_int());
    }
    return n;
  }

 private slots:
  void init() {
    // A new temporary directory per test, so each test starts from a freshly created database.
    dir_ = std::make_unique<QTemporaryDir>();
    ui_ = RecordingInteraction{};
    // create_database must succeed before open, and anything it reports goes to the freshly reset
    // ui_.
    QVERIFY(db::create_database(path("t.mdb"), ui_).ok);
    db_ = db::Database::open(path("t.mdb"));
    // Each line uses the same ID in every table (1 for L1, 2 for L2), and its readings block's
    // HeaderID points at its header row.
    long long id = 1;
    for (const char* line : {"L1", "L2"}) {
      db_.execute(
          "INSERT INTO [Line List Table] (ID, Line, Operator, JobNumber) "
          "VALUES (?, ?, ?, ?)",
          {id, std::string(line), std::string("Op ") + line, std::string("J") + line});
      db_.execute("INSERT INTO [Header Block Table] (ID, SurveyLine) VALUES (?, ?)",
                  {id, std::string(line)});
      db_.execute(
          "INSERT INTO [Readings Block Table] (ID, HeaderID, SurveyLine) "
          "VALUES (?, ?, ?)",
          {id, id, padded(line)});
      db_.execute("INSERT INTO [Readings Data Table] (ID, SurveyLine, Station) VALUES (?, ?, 100)",
                  {id, padded(line)});
      db_.execute(
          "INSERT INTO [Station Data Table] (ID, SurveyLine, Station, NumberRepeats) "
          "VALUES (?, ?, 100, 1)",
          {id, padded(line)});
      ++id;
    }
  }
  void cleanup() {
    // Fails the test on any interaction the form made that the test did not expect, naming the
    // first one.
    QVERIFY2(ui_.unexpected.empty(), ui_.unexpected.empty() ? "" : ui_.unexpected[0].c_str());
    // The database is closed before the directory and its file are removed.
    db_.close();
    dir_.reset();
  }

  void importModeShowsTheHeaderAndTheNote() {
    // The blanks around " L9 " are dropped, as both the shown text and values() confirm.
    LineInfoForm form(db_, ui_, import::LineHeaderValues{" L9 ", "Smith", "J9"});
    QCOMPARE(form.windowTitle(), QString("Line Identification Information"));
    QVERIFY(form.import_mode());
    // Import mode hides the line list and the store button and shows the note in their place.
    QVERIFY(child<QComboBox>(form, "Combo_linelist")->isHidden());
    QVERIFY(child<QPushButton>(form, "Command_store")->isHidden());
    QVERIFY(!child<QLabel>(form, "Label_note")->isHidden());
    QVERIFY(
        child<QLabel>(form, "Label_note")
            ->text()
            .startsWith(
                "The above information will be associated with the line you are about to store"));
    QCOMPARE(text(form, "Text_surveyline"), QString("L9"));
    QCOMPARE(text(form, "Text_surveyoperator"), QString("Smith"));
    // A new line is accepted without a message or a question, and append stays off.
    QVERIFY(form.press_done());
    QVERIFY(!form.cancelled());
    QVERIFY(!form.append());
    QCOMPARE(form.values(), (import::LineHeaderValues{"L9", "Smith", "J9"}));
    QVERIFY(ui_.messages.empty() && ui_.questions.empty());
  }

  void importModeChecks() {
    LineInfoForm form(db_, ui_, import::LineHeaderValues{"L1", "", ""});
    // Seventeen characters, one over the 16 allowed.
    type(form, "Text_surveyline", "L2345678901234567");
    QVERIFY(!form.press_done());
    QCOMPARE(ui_.messages,
             std::vector<std::string>{"You cannot use a line number with more than 16 characters"});
    // After a refused line the form reads as cancelled until a later press succeeds.
    QVERIFY(form.cancelled());
    // An existing line: No keeps the form open, Yes appends.
    type(form, "Text_surveyline", "l1");
    ui_.answers = {Answer::No, Answer::Yes};
    // The first press gets No and the form stays open. The second gets Yes and is accepted with
    // append set.
    QVERIFY(!form.press_done());
    QVERIFY(form.press_done());
    QCOMPARE(ui_.questions, std::vector<std::string>(2, kAppend));
    QVERIFY(form.append());
    QVERIFY(!form.cancelled());
  }

  void importModeCancelStopsTheLine() {
    LineInfoForm form(db_, ui_, import::LineHeaderValues{"L9", "", ""});
    // The form is shown first so that the hiding done by Cancel can be seen.
    form.show();
    form.press_cancel();
    QVERIFY(form.cancelled());
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Rejected));
  }

  void confirmerHandsBackOrCancels() {
    // confirmer returns a callable that runs the form modally and gives back the confirmed values,
    // or nothing on Cancel. It writes the append choice into the bool it is passed.
    const import::LineInfoForm confirm = LineInfoForm::confirmer(db_, ui_, nullptr);
    bool append = false;
    // The zero-delay timer fires only once the modal dialog's event loop is running, so the lambda
    // finds the form as the active modal widget and presses in the person's place.
    QTimer::singleShot(0, [] {
      auto* form = qobject_cast<LineInfoForm*>(QApplication::activeModalWidget());
      QVERIFY(form != nullptr);
      form->press_cancel();
    });
    QVERIFY(!confirm({"L9", "a", "b"}, append));

    QTimer::singleShot(0, [] {
      auto* form = qobject_cast<LineInfoForm*>(QApplication::activeModalWidget());
      QVERIFY(form != nullptr);
      // L8 replaces the L9 passed in. As a new line it returns with append still false.
      type(*form, "Text_surveyline", "L8");
      form->press_done();
    });
    const auto confirmed = confirm({"L9", "a", "b"}, append);
    QVERIFY(confirmed.has_value());
    QCOMPARE(confirmed->line, std::string("L8"));
    QVERIFY(!append);
  }

  void editModeListsAndShowsLines() {
    // Edit mode opens on L2 with that line's stored fields.
    LineInfoForm form(db_, ui_, "L2");
    QVERIFY(!form.import_mode());
    QVERIFY(!child<QComboBox>(form, "Combo_linelist")->isHidden());
    QVERIFY(!child<QPushButton>(form, "Command_store")->isHidden());
    QVERIFY(child<QLabel>(form, "Label_note")->isHidden());
    QCOMPARE(child<QComboBox>(form, "Combo_linelist")->count(), 2);
    QCOMPARE(text(form, "Text_surveyline"), QString("L2"));
    QCOMPARE(text(form, "Text_surveyoperator"), QString("Op L2"));
    // choose_line loads L1's fields and returns true because nothing was changed first.
    QVERIFY(form.choose_line("L1"));
    QCOMPARE(text(form, "Text_surveyjobnumber"), QString("JL1"));
    // Nothing has been edited since the load, so the store button stays disabled.
    QVERIFY(!child<QPushButton>(form, "Command_store")->isEnabled());
  }

  void renamingALineWithAQuote() {
    LineInfoForm form(db_, ui_, "L1");
    type(form, "Text_surveyline", "O'Neil");
    type(form, "Text_surveyoperator", "Brown");
    QVERIFY(form.form_changed());
    QVERIFY(form.press_done());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(form.stored());
    QVERIFY(form.renamed());
    // All five tables follow the rename, and nothing is left under L1.
    QCOMPARE(rows_on("O'Neil"), (std::vector<long long>{1, 1, 1, 1, 1}));
    QCOMPARE(rows_on("L1"), (std::vector<long long>{0, 0, 0, 0, 0}));
    QCOMPARE(
        db_.scalar("SELECT Operator FROM [Line List Table] WHERE Line = ?", {std::string("O'Neil")})
            .as_text(),
        std::string("Brown"));
    QVERIFY(ui_.messages.empty());
  }

  void editModeRejectionsKeepThePreviousValues() {
    LineInfoForm form(db_, ui_, "L1");
    type(form, "Text_surveyline", "L2345678901234567");
    QVERIFY(!form.press_done());
    QCOMPARE(ui_.messages,
             std::vector<std::string>{"You cannot use a line number with more than 16 characters"});
    // The refused name is put back to the line's stored name.
    QCOMPARE(text(form, "Text_surveyline"), QString("L1"));
    QVERIFY(!form.stored());
    // Choosing another line with a refused change keeps the line being edited.
    type(form, "Text_surveyline", "L2");
    ui_.answers.push_back(Answer::No);
    QVERIFY(!form.choose_line("L2"));
    QCOMPARE(form.current_line(), std::string("L1"));
    QCOMPARE(child<QComboBox>(form, "Combo_linelist")->currentText(), QString("L1"));
    // L1's rows are untouched.
    QCOMPARE(rows_on("L1"), (std::vector<long long>{1, 1, 1, 1, 1}));
  }

  void editModeAppendAndStoreChanges() {
    LineInfoForm form(db_, ui_, "L1");
    // Renaming L1 to the existing L2 raises the append question, which is answered Yes.
    type(form, "Text_surveyline", "L2");
    ui_.answers.push_back(Answer::Yes);
    QVERIFY(form.press_store());
    QVERIFY(form.stored());
    // L1 leaves the list once it is merged into L2.
    QCOMPARE(child<QComboBox>(form, "Combo_linelist")->count(), 1);
    QCOMPARE(form.current_line(), std::string("L2"));
    // The merged line keeps L2's stored header fields rather than L1's.
    QCOMPARE(text(form, "Text_surveyoperator"), QString("Op L2"));
    // Both lines read station 100: appending leaves one station row holding both repeats.
    QCOMPARE(rows_on("L2"), (std::vector<long long>{1, 2, 2, 2, 1}));
    // The two station rows, with 1 repeat each, become one row with 1 + 1 = 2.
    QCOMPARE(db_.scalar("SELECT NumberRepeats FROM [Station Data Table] WHERE SurveyLine = ?",
                        {std::string("L2")})
                 .as_int(),
             2);
  }

  void editModeMissingLine() {
    LineInfoForm form(db_, ui_, "L1");
    // The row is removed after the form loaded it, so storing can no longer find L1.
    db_.execute("DELETE FROM [Line List Table] WHERE ID = 1");
    type(form, "Text_surveyoperator", "New");
    QVERIFY(!form.press_done());
    QCOMPARE(ui_.messages, std::vector<std::string>{"Line : L1 could not be located in database"});
    QVERIFY(!form.stored());
  }

  void editModeCancelStoresNothing() {
    LineInfoForm form(db_, ui_, "L1");
    type(form, "Text_surveyoperator", "Changed");
    form.press_cancel();
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QVERIFY(!form.stored());
    // Cancel wrote nothing, so the stored operator is still the seeded one.
    QCOMPARE(db_.scalar("SELECT Operator FROM [Line List Table] WHERE ID = 1").as_text(),
             std::string("Op L1"));
  }
};

QTEST_MAIN(LineInfoFormTest)
#include "line_info_form_test.moc"
