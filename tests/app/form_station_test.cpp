// "Station Information": lists, moves, merges and increments driven through the form's controls
// and buttons, with the database read back.
#include "app/form_station.hpp"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/recording_interaction.hpp"
#include "database/engine.hpp"
#include "database/schema.hpp"

using veldar::Answer;
using veldar::app::FormStation;
using veldar::testing::RecordingInteraction;
namespace db = veldar::db;

namespace {

// Line names are stored padded with blanks to 32 characters; a longer name would be cut to 32.
std::string padded(std::string line) {
  line.resize(32, ' ');
  return line;
}

}  // namespace

// Each slot gets a new database in a fresh temporary folder: init adds stations L1 100, L1 110 and
// O'Brien 100 with five readings, and cleanup fails the test if the interaction recorded any
// unexpected call.
class FormStationTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  RecordingInteraction ui_;
  db::Database db_;

  std::string path(const char* name) const { return (dir_->path() + "/" + name).toStdString(); }

  // Each station row has one repeat; the station number is stored as a float.
  void add_station(long long id, const std::string& line, double station) {
    db_.execute(
        "INSERT INTO [Station Data Table] (ID, SurveyLine, Station, NumberRepeats) "
        "VALUES (?, ?, ?, 1)",
        {id, padded(line), static_cast<float>(station)});
  }
  // Each reading gets TxID and RxID equal to its station number and the channel 'Ch1'.
  void add_reading(long long id, const std::string& line, double station) {
    db_.execute(
        "INSERT INTO [Readings Data Table] (ID, SurveyLine, Station, TxID, RxID, "
        "ReadingDataType) VALUES (?, ?, ?, ?, ?, 'Ch1')",
        {id, padded(line), static_cast<float>(station), static_cast<float>(station),
         static_cast<float>(station)});
  }
  // Counts readings at a line and station, used to see where readings moved after a store, merge
  // or increment.
  long long readings_at(const std::string& line, double station) {
    return db_
        .scalar(
            "SELECT COUNT(ID) AS N FROM [Readings Data Table] WHERE SurveyLine = ? AND "
            "Station = ?",
            {line, static_cast<float>(station)})
        .as_int();
  }
  long long station_rows() {
    return db_.scalar("SELECT COUNT(ID) AS N FROM [Station Data Table]").as_int();
  }

  template <class T>
  static T* child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(name);
    if (c == nullptr) qWarning("no control %s", name);
    return c;
  }
  // Types into a text box as a person would (clearing it first).
  static void type(QWidget& w, const char* name, const QString& text) {
    auto* edit = child<QLineEdit>(w, name);
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  static QStringList items(QWidget& w, const char* name) {
    auto* combo = child<QComboBox>(w, name);
    QStringList list;
    for (int i = 0; i < combo->count(); ++i) list << combo->itemText(i);
    return list;
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    ui_ = RecordingInteraction{};
    QVERIFY(db::create_database(path("t.mdb"), ui_).ok);
    db_ = db::Database::open(path("t.mdb"));
    // L1: stations 100 and 110 with two readings each; O'Brien: station 100.
    add_station(1, "L1", 100);
    add_station(2, "L1", 110);
    add_station(3, "O'Brien", 100);
    long long id = 1;
    for (double s : {100.0, 100.0, 110.0, 110.0}) add_reading(id++, "L1", s);
    add_reading(id++, "O'Brien", 100);
  }
  void cleanup() {
    // The message argument shows the first unexpected call when there is one.
    QVERIFY2(ui_.unexpected.empty(), ui_.unexpected.empty() ? "" : ui_.unexpected[0].c_str());
    db_.close();
    dir_.reset();
  }

  void showsTheFirstStationOfTheFirstLine() {
    FormStation form(db_, ui_, "Station");
    QCOMPARE(form.windowTitle(), QString("Station Information"));
    QCOMPARE(items(form, "Combo_linelist0"), QStringList({"L1", "O'Brien"}));
    QCOMPARE(items(form, "Combo_linelist1"), QStringList({"L1", "O'Brien"}));
    QCOMPARE(items(form, "Combo_station"), QStringList({"100", "110"}));
    QCOMPARE(child<QLineEdit>(form, "Text_surveystation")->text(), QString("100"));
    QCOMPARE(child<QComboBox>(form, "Combo_linelist1")->currentText(), QString("L1"));
    QVERIFY(!child<QPushButton>(form, "Command_store")->isEnabled());
    QVERIFY(!form.form_changed());
    // A given station is selected first.
    FormStation other(db_, ui_, "Station", veldar::review::StationPosition{"o'brien", 100});
    QCOMPARE(child<QComboBox>(other, "Combo_linelist0")->currentText(), QString("O'Brien"));
    QCOMPARE(other.current()->line, std::string("O'Brien"));
  }

  void mergingIntoAnExistingStation() {
    FormStation form(db_, ui_, "Station");
    // Changing 100 to 110 on L1 collides with an existing station; with Yes answered, the two
    // readings of 100 join those of 110 (2 + 2 = 4) and the station rows drop from 3 to 2.
    type(form, "Text_surveystation", "110");
    QVERIFY(form.form_changed());
    QVERIFY(child<QPushButton>(form, "Command_store")->isEnabled());
    ui_.answers.push_back(Answer::Yes);
    QVERIFY(form.press_store());
    QCOMPARE(ui_.questions,
             std::vector<std::string>{"That station number already exists in the database, do you "
                                      "wish to append data to this station?"});
    QVERIFY(form.stations_changed());
    QCOMPARE(items(form, "Combo_station"), QStringList({"110"}));
    QCOMPARE(form.current()->station, 110.0);
    QCOMPARE(readings_at("L1", 110), 4LL);
    QCOMPARE(station_rows(), 2LL);
    QVERIFY(!form.form_changed());
  }

  void refusedMergeRestoresThePreviousValues() {
    FormStation form(db_, ui_, "Station");
    type(form, "Text_surveystation", "110");
    // A No answer restores the text, press_done returns false and the dialog stays unaccepted,
    // with the data untouched.
    ui_.answers.push_back(Answer::No);
    QVERIFY(!form.press_done());
    QCOMPARE(child<QLineEdit>(form, "Text_surveystation")->text(), QString("100"));
    QVERIFY(!form.stations_changed());
    QCOMPARE(readings_at("L1", 100), 2LL);
    QCOMPARE(station_rows(), 3LL);
    QCOMPARE(form.result(), int(QDialog::Rejected));  // still open, not accepted
  }

  void movingToAnotherLine() {
    FormStation form(db_, ui_, "Station");
    QVERIFY(form.choose_station(110));
    auto* new_line = child<QComboBox>(form, "Combo_linelist1");
    // Index 1 is O'Brien, since the lines are listed as L1 then O'Brien.
    new_line->setCurrentIndex(1);  // O'Brien
    type(form, "Text_surveystation", "200");
    QVERIFY(form.press_done());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(form.stations_changed());
    QCOMPARE(readings_at("O'Brien", 200), 2LL);
    QCOMPARE(form.current()->line, std::string("O'Brien"));
  }

  void choosingAnotherStationStoresFirst() {
    FormStation form(db_, ui_, "Station");
    // Choosing another station with an unsaved edit stores it first: 100 becomes 120 with its two
    // readings, and the list becomes 110, 120.
    type(form, "Text_surveystation", "120");
    QVERIFY(form.choose_station(110));
    QCOMPARE(items(form, "Combo_station"), QStringList({"110", "120"}));
    QCOMPARE(form.current()->station, 110.0);
    QCOMPARE(readings_at("L1", 120), 2LL);
    // A rejected check keeps the previous selection.
    type(form, "Text_surveystation", "abc");
    QVERIFY(!form.choose_station(120));
    QCOMPARE(ui_.messages, std::vector<std::string>{"The station number must be numeric"});
    QCOMPARE(form.current()->station, 110.0);
    QCOMPARE(child<QComboBox>(form, "Combo_station")->currentText(), QString("110"));
    QCOMPARE(child<QLineEdit>(form, "Text_surveystation")->text(), QString("110"));
  }

  void cancelChangesReloads() {
    FormStation form(db_, ui_, "Station");
    type(form, "Text_surveystation", "999");
    // Cancelling changes reloads the stored station, so the text returns to 100 and nothing counts
    // as changed.
    form.press_cancel_changes();
    QCOMPARE(child<QLineEdit>(form, "Text_surveystation")->text(), QString("100"));
    QVERIFY(!form.form_changed());
    QVERIFY(form.press_done());
    QVERIFY(!form.stations_changed());
  }

  void incrementAllStations() {
    FormStation form(db_, ui_, "Station");
    type(form, "Text_station_increment", "5");
    // Increment all adds 5 to every station on every line: L1 100 and 110 become 105 and 115,
    // O'Brien 100 becomes 105.
    form.press_increment_all();
    QVERIFY(form.stations_changed());
    QCOMPARE(items(form, "Combo_station"), QStringList({"105", "115"}));
    QCOMPARE(form.current()->station, 105.0);
    QCOMPARE(readings_at("O'Brien", 105), 1LL);
    QCOMPARE(readings_at("L1", 115), 2LL);
  }

  void incrementStationAndItsInputChecks() {
    FormStation form(db_, ui_, "Station");
    // "x" is rejected with a message and no change; the later -50 moves only the current station,
    // L1 100 to 50, and leaves O'Brien 100 as it was.
    type(form, "Text_station_increment", "x");
    form.press_increment();
    QCOMPARE(ui_.messages,
             std::vector<std::string>{"The specified station increment is not valid"});
    QVERIFY(!form.stations_changed());
    type(form, "Text_station_increment", "-50");
    form.press_increment();
    QVERIFY(form.stations_changed());
    QCOMPARE(items(form, "Combo_station"), QStringList({"50", "110"}));
    QCOMPARE(child<QLineEdit>(form, "Text_surveystation")->text(), QString("50"));
    QCOMPARE(readings_at("O'Brien", 100), 1LL);
  }

  void incrementOntoAnExistingStationAsksFirst() {
    FormStation form(db_, ui_, "Station");
    // Adding 10 takes L1 100 onto the existing 110: No leaves everything, and the second press
    // with Yes merges as storing does, asking the same question again.
    type(form, "Text_station_increment", "10");
    ui_.answers.push_back(Answer::No);
    form.press_increment();
    QVERIFY(!form.stations_changed());
    QCOMPARE(items(form, "Combo_station"), QStringList({"100", "110"}));
    ui_.answers.push_back(Answer::Yes);
    form.press_increment();
    const std::string question =
        "That station number already exists in the database, do you wish to append data to "
        "this station?";
    QCOMPARE(ui_.questions, (std::vector<std::string>{question, question}));
    QVERIFY(form.stations_changed());
    QCOMPARE(items(form, "Combo_station"), QStringList({"110"}));
    QCOMPARE(form.current()->station, 110.0);
    QCOMPARE(readings_at("L1", 110), 4LL);
    QCOMPARE(station_rows(), 2LL);
  }

  void emptyDatabaseShowsNothingToEdit() {
    // With no station rows, current() is empty, the text box is disabled, and increment all and
    // Done change nothing.
    db_.execute("DELETE FROM [Station Data Table]");
    FormStation form(db_, ui_, "Station");
    QVERIFY(!form.current());
    QVERIFY(!child<QLineEdit>(form, "Text_surveystation")->isEnabled());
    form.press_increment_all();
    QVERIFY(form.press_done());
    QVERIFY(!form.stations_changed());
  }
};

QTEST_MAIN(FormStationTest)
#include "form_station_test.moc"
