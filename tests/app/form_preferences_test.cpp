/*
 * Tests for the preferences dialog, which edits a Preferences value and a ReceiverDefinitions list
 * passed by reference, with a recording interaction answering its file dialogs. Combo box choices
 * reach prefs only when Done is pressed and are dropped on Cancel, while file choices change
 * prefs, and for the receiver file the list as well, as soon as a file is chosen, and survive
 * Cancel. Each slot builds its own form and objects, so the slots share only the two fixed lists.
 */
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/form_preferences.hpp"
#include "app/recording_interaction.hpp"

using veldar::app::DisplayCoordinate;
using veldar::app::FormPreferences;
using veldar::app::Preferences;
using veldar::app::ReceiverDefinitions;
using veldar::testing::RecordingInteraction;

class FormPreferencesTest : public QObject {
  Q_OBJECT

 private:
  // These lists fill the output variable and output value combos, so index 2 in the first is "Hz"
  // and index 3 in the second is "Maximum".
  const QStringList variables_{"Hx", "Hy", "Hz"};
  const QStringList values_{"Mean", "Median", "Minimum", "Maximum"};

  template <typename T>
  static T* child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(name);
    if (c == nullptr) qWarning("no control %s", name);
    return c;
  }

 private slots:
  void opensOnTheCurrentPreferences() {
    Preferences prefs;
    prefs.output_variable = "Hy";
    prefs.output_value = "Minimum";
    prefs.display_coordinate = DisplayCoordinate::TxID;
    // The character count is shown as text, so 2 must appear as "2" in its combo.
    prefs.rx_id_channel_chars = 2;
    prefs.opening_picture = "/pics/a.bmp";
    prefs.rx_file = "/rx/list.dat";
    ReceiverDefinitions receivers;
    RecordingInteraction ui;
    FormPreferences form(prefs, receivers, ui, variables_, values_);
    QCOMPARE(form.windowTitle(), QString("Veldar Preferences"));
    QCOMPARE(child<QComboBox>(form, "Combo_outputvariable")->currentText(), QString("Hy"));
    QCOMPARE(child<QComboBox>(form, "Combo_outputvalue")->currentText(), QString("Minimum"));
    QCOMPARE(child<QComboBox>(form, "Combo_coordinate")->currentText(), QString("TxID"));
    QCOMPARE(child<QComboBox>(form, "Combo_rxid_characters")->currentText(), QString("2"));
    QCOMPARE(child<QLineEdit>(form, "Text_picture")->text(), QString("/pics/a.bmp"));
    QCOMPARE(child<QLineEdit>(form, "Text_rxfile")->text(), QString("/rx/list.dat"));
  }

  void doneStoresAndCancelDrops() {
    Preferences prefs;
    ReceiverDefinitions receivers;
    RecordingInteraction ui;
    {
      FormPreferences form(prefs, receivers, ui, variables_, values_);
      // Choices made before Cancel must not reach prefs; the defaults Mean and Station stay.
      child<QComboBox>(form, "Combo_outputvalue")->setCurrentIndex(3);
      child<QComboBox>(form, "Combo_coordinate")->setCurrentIndex(2);
      child<QPushButton>(form, "Command_cancel")->click();
      QCOMPARE(form.result(), int(QDialog::Rejected));
    }
    QCOMPARE(prefs.output_value, std::string("Mean"));
    QCOMPARE(prefs.display_coordinate, DisplayCoordinate::Station);
    {
      FormPreferences form(prefs, receivers, ui, variables_, values_);
      // Done stores each combo's text and index: variable index 2 gives "Hz" and 2, value index 3
      // gives "Maximum" and 3, coordinate index 2 gives RxID, character index 1 gives 1.
      child<QComboBox>(form, "Combo_outputvariable")->setCurrentIndex(2);
      child<QComboBox>(form, "Combo_outputvalue")->setCurrentIndex(3);
      child<QComboBox>(form, "Combo_coordinate")->setCurrentIndex(2);
      child<QComboBox>(form, "Combo_rxid_characters")->setCurrentIndex(1);
      child<QPushButton>(form, "Command_done")->click();
      QCOMPARE(form.result(), int(QDialog::Accepted));
    }
    QCOMPARE(prefs.output_variable, std::string("Hz"));
    QCOMPARE(prefs.output_variable_index, 2);
    QCOMPARE(prefs.output_value, std::string("Maximum"));
    QCOMPARE(prefs.output_value_index, 3);
    QCOMPARE(prefs.display_coordinate, DisplayCoordinate::RxID);
    QCOMPARE(prefs.rx_id_channel_chars, 1);
  }

  void fileChoicesTakeEffectAtOnce() {
    QTemporaryDir dir;
    const QString rx = dir.path() + "/rx.dat";
    QFile f(rx);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A header line then one receiver line: after loading the list holds one entry, LOOP, so the
    // header is not taken as a receiver.
    f.write("NAME AREA DELAY\nLOOP 400 0.02\n");
    f.close();

    Preferences prefs;
    ReceiverDefinitions receivers(25);
    RecordingInteraction ui;
    FormPreferences form(prefs, receivers, ui, variables_, values_);
    QSignalSpy picture_chosen(&form, &FormPreferences::openingPictureChosen);

    // ui.files queues the answer of the next file dialog; nullopt stands for a cancelled dialog.
    ui.files = {rx.toStdString()};
    child<QPushButton>(form, "Command_rxfile")->click();
    QCOMPARE(ui.last_choice.title, std::string("Enter name of the Rx defintion file to use"));
    QCOMPARE(ui.last_choice.filter,
             std::string("Rx defintion Files (*.dat)|*.dat|All files (*.*)|*.*"));
    QCOMPARE(ui.last_choice.proposed_path, std::string("*.dat"));
    QCOMPARE(prefs.rx_file, rx.toStdString());
    QCOMPARE(receivers.size(), std::size_t{1});
    QCOMPARE(receivers[0].name, std::string("LOOP"));

    // A cancelled dialog changes nothing; a double-click on the box asks as well.
    ui.files = {std::nullopt};
    QTest::mouseDClick(child<QLineEdit>(form, "Text_picture"),
                       Qt::LeftButton);
    QCOMPARE(ui.last_choice.title, std::string("Enter name of picture to use"));
    QCOMPARE(prefs.opening_picture, std::string());
    // A cancelled choice leaves the picture empty and emits no signal.
    QCOMPARE(picture_chosen.count(), 0);

    ui.files = {"/pics/logo.bmp"};
    child<QPushButton>(form, "Command_picture")->click();
    QCOMPARE(prefs.opening_picture, std::string("/pics/logo.bmp"));
    // openingPictureChosen is emitted once for the accepted picture.
    QCOMPARE(picture_chosen.count(), 1);

    // Cancel keeps the file choices already made.
    child<QPushButton>(form, "Command_cancel")->click();
    // Cancel after a file choice keeps rx_file as chosen.
    QCOMPARE(prefs.rx_file, rx.toStdString());
    QVERIFY(ui.unexpected.empty());
  }
};

QTEST_MAIN(FormPreferencesTest)
#include "form_preferences_test.moc"
