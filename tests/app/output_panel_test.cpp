// The output panel over the example survey: the modes, the settings boxes and the checks of
// "Output to File", then a file written by each writer as the person does it.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/output_panel.hpp"
#include "app/recording_interaction.hpp"
#include "support/example_survey.hpp"
#include "support/temp_dir.hpp"

using veldar::app::OutputPanel;
using veldar::output::OutputMode;
using veldar::testing::RecordingInteraction;
namespace db = veldar::db;

// The example database is built once for the whole test case and shared by every test, while the
// panel, frame and recording are rebuilt for each test.
class OutputPanelTest : public QObject {
  Q_OBJECT

 private:
  // Kept for the whole run; it holds example.mdb and the files the tests write.
  std::unique_ptr<veldar::testing::TempDir> dir_;
  std::string path_;
  db::Database db_;
  RecordingInteraction ui_;
  std::unique_ptr<QFrame> frame_;
  std::unique_ptr<OutputPanel> panel_;

  template <class W>
  W* child(const char* name) const {
    W* w = frame_->findChild<W*>(name);
    if (w == nullptr) qWarning("no control %s", name);
    return w;
  }
  // Unlike a picked entry, only the current index changes here; activated is not emitted.
  void choose(const char* combo, const char* text) {
    auto* box = child<QComboBox>(combo);
    const int i = box->findText(text);
    QVERIFY2(i >= 0, text);
    box->setCurrentIndex(i);
  }
  // Types into a box and leaves it, as the person does.
  void type(const char* box, const char* text) {
    auto* edit = child<QLineEdit>(box);
    edit->setText(text);
    // setText does not emit editingFinished, so it is emitted by hand to run the box's check as
    // leaving it would.
    emit edit->editingFinished();
  }
  // Clicks Command6, the "Output to File" button, through its clicked signal.
  void click_output() {
    QTest::mouseClick(child<QPushButton>("Command6"), Qt::LeftButton);
  }

 private slots:
  void initTestCase() {
    dir_ = std::make_unique<veldar::testing::TempDir>();
    path_ = dir_->file("example.mdb");
    // An empty result means the example survey was built. Otherwise it carries the failure text
    // printed by QVERIFY2.
    const auto failed = veldar::testing::make_example_survey(path_, std::string());
    QVERIFY2(!failed, failed.value_or("").c_str());
    db_ = db::Database::open(path_);
  }
  void init() {
    ui_ = RecordingInteraction();
    frame_ = std::make_unique<QFrame>();
    new QVBoxLayout(frame_.get());
    veldar::app::OutputPanelContext c;
    c.ui = &ui_;
    c.database = [this]() -> db::Database* { return &db_; };
    c.database_path = [this] { return path_; };
    c.coordinate = [] { return std::string("Station"); };
    // Every mode is expected to preselect this value in Combo_outputvalue0.
    c.preferred_value = [] { return std::string("Median"); };
    panel_ = std::make_unique<OutputPanel>(frame_.get(), c);
    // Each test starts from a loaded panel.
    panel_->load();
  }
  // The shared database and folder are left in place for the next test.
  void cleanup() {
    panel_.reset();
    frame_.reset();
  }

  // Each row gives, for one mode, the group title, the number of value choices and which of three
  // controls is visible. Fld shares Zonge's caption and controls, and only Amira offers five
  // values.
  void eachModeSetsCaptionValuesAndControls() {
    struct Mode {
      OutputMode mode;
      const char* caption;
      int values;
      bool stations, base_name, smoothness;
    };
    const Mode modes[] = {{OutputMode::Amira, "AMIRA output", 5, false, true, false},
                          {OutputMode::Ubc, "UBC output", 4, true, false, true},
                          {OutputMode::Zonge, "Zonge output", 4, true, false, true},
                          {OutputMode::Fld, "Zonge output", 4, true, false, true},
                          {OutputMode::Xyz, "XYZ output", 4, false, false, false}};
    // isVisible is false for every child of a hidden frame, so the frame is shown before
    // visibility is compared.
    frame_->show();
    for (const Mode& m : modes) {
      panel_->enter_mode(m.mode);
      QCOMPARE(child<QGroupBox>("Frame_output")->title(), QString(m.caption));
      QCOMPARE(child<QComboBox>("Combo_outputvalue0")->count(), m.values);
      QCOMPARE(child<QComboBox>("Combo_outputvalue0")->currentText(), QString("Median"));
      QCOMPARE(child<QComboBox>("Combo_stationlist")->isVisible(), m.stations);
      QCOMPARE(child<QLineEdit>("text_basename")->isVisible(), m.base_name);
      QCOMPARE(child<QLineEdit>("Text_Zonge_smooth")->isVisible(), m.smoothness);
      // No output has been written yet, so the written count reads 0 in every mode.
      QCOMPARE(child<QLabel>("Label_numout")->text(), QString("0"));
      // The panel's folder starts as the folder holding the database file.
      QCOMPARE(QString::fromStdString(panel_->folder()),
               QString::fromStdString(dir_->path().string()));
    }
    // The uncertainty frame takes the data range frame's place and back.
    panel_->enter_mode(OutputMode::Ubc);
    // The two buttons swap Frame_uncertainty and Frame_zonge in the same place.
    QTest::mouseClick(child<QPushButton>("Command_Data_uncertainty"), Qt::LeftButton);
    QVERIFY(child<QGroupBox>("Frame_uncertainty")->isVisible());
    QVERIFY(!child<QGroupBox>("Frame_zonge")->isVisible());
    QTest::mouseClick(child<QPushButton>("Command_Zonge_options"), Qt::LeftButton);
    QVERIFY(child<QGroupBox>("Frame_zonge")->isVisible());
  }

  void settingsBoxesKeepTheirValueOnABadEntry() {
    panel_->enter_mode(OutputMode::Xyz);
    // A fractional entry is rounded to a whole window, e.g. 2.6 becomes 3.
    type("Text_Zonge_channel_min", "2.6");
    QCOMPARE(child<QLineEdit>("Text_Zonge_channel_min")->text(), QString("3"));
    // A non-numeric entry shows one message and puts back the last good value, 3, in both the box
    // and the settings.
    type("Text_Zonge_channel_min", "x");
    QCOMPARE(ui_.messages, std::vector<std::string>{"Minimum channel must be numeric value"});
    QCOMPARE(child<QLineEdit>("Text_Zonge_channel_min")->text(), QString("3"));
    QCOMPARE(panel_->settings().first_window, 3);
    // An empty box is taken as 0, with no message checked for it.
    type("Text_Zonge_channel_min", "");
    QCOMPARE(panel_->settings().first_window, 0);
  }

  // Each click has one more requirement met than the last, so each shows the next message in
  // order: line, station, variable, a numeric multiplier, then a non-zero one.
  void outputToFileChecksItsChoicesInOrder() {
    panel_->enter_mode(OutputMode::Zonge);
    click_output();
    choose("Combo_linelist0", "10000N");
    click_output();
    choose("Combo_stationlist", "All");
    click_output();
    choose("Combo_outputvariable0", "Z_16Hz");
    child<QLineEdit>("Text_multiplier")->setText("two");
    click_output();
    child<QLineEdit>("Text_multiplier")->setText("0");
    click_output();
    QCOMPARE(ui_.messages, (std::vector<std::string>{
                               "Please select which survey line to output",
                               "Please select which station to output",
                               "Please select which variable to output",
                               "The data multiplier value is not numeric",
                               "The data multiplier value cannot be zero"}));
  }

  // A run writes the mode's file where the person chose and says so; an existing file is
  // replaced only after the question.
  void outputToFileWritesTheChosenFile() {
    // XYZ mode has no station list, so only a line and a variable are chosen.
    panel_->enter_mode(OutputMode::Xyz);
    choose("Combo_linelist0", "10000N");
    choose("Combo_outputvariable0", "Z_16Hz");
    const std::string target = dir_->file("line.xyz");
    // Queued as the answer to the file prompt, whose title is checked below.
    ui_.files.push_back(target);
    click_output();
    QCOMPARE(ui_.messages, std::vector<std::string>{"Data output completed"});
    // The run writes more than 1000 bytes and reports 20 values written.
    QVERIFY(std::filesystem::file_size(target) > 1000);
    QCOMPARE(child<QLabel>("Label_numout")->text(), QString("20"));
    QCOMPARE(ui_.last_choice.title, std::string("Enter Name Output Data File"));

    // The write time is kept to show later that a refused overwrite leaves the file untouched.
    const auto written = std::filesystem::last_write_time(target);
    ui_.files.push_back(target);
    // The same file is given again, and No is queued as the answer to the overwrite question.
    ui_.answers.push_back(veldar::Answer::No);
    click_output();
    QCOMPARE(ui_.questions.back(), std::string("The specified file already exists, overwrite?"));
    // No second completion message is shown, and the written count drops back to 0.
    QCOMPARE(ui_.messages.size(), std::size_t{1});
    QCOMPARE(child<QLabel>("Label_numout")->text(), QString("0"));
    QVERIFY(std::filesystem::last_write_time(target) == written);
  }
};

QTEST_MAIN(OutputPanelTest)
#include "output_panel_test.moc"
