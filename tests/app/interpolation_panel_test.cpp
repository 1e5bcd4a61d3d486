// The interpolation panel over the merge fixture's survey, run from its controls as the person
// does it: channels and delays shown, the run logged and stored, refusals and the question for
// a target without windows.
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "app/interpolation_panel.hpp"
#include "app/recording_interaction.hpp"
#include "processing/merge_fixture.hpp"

using veldar::app::InterpolationPanel;
using veldar::processing::testing::MergeSurvey;
using veldar::testing::RecordingInteraction;
namespace db = veldar::db;

// Each test builds a new merge survey, puts the panel in a bare frame and wires the panel's
// context to that survey. The database callback hands out the survey's database, readings_changed
// counts notifications in changes_, and select_target_windows logs the target and stores three
// windows for it. The tests then act only through named child controls: they choose combo entries,
// type and click. They read back the recorded messages and questions, the panel's log, the busy
// depth and row counts taken straight from [Readings Data Table]. load() has to run again after
// the survey gains a channel so that the combos list it.
class InterpolationPanelTest : public QObject {
  Q_OBJECT

 private:
  // Recreated in each init, so every test starts from the default survey. cleanup destroys it last
  // because the panel's database callback points into it.
  std::unique_ptr<MergeSurvey> survey_;
  RecordingInteraction ui_;
  std::unique_ptr<QFrame> frame_;
  std::unique_ptr<InterpolationPanel> panel_;
  // Number of times readings_changed fired. A run that stores readings raises it once, and a
  // refused press leaves it at zero.
  int changes_ = 0;
  // Targets the panel asked windows for, in the order it asked.
  std::vector<std::string> window_requests_;

  template <class W>
  W* child(const char* name) const {
    // The search is by object name anywhere under the frame. A missing control is only reported as
    // a warning, and the caller gets nullptr.
    W* w = frame_->findChild<W*>(name);
    if (w == nullptr) qWarning("no control %s", name);
    return w;
  }
  void choose(const char* combo, const char* text) {
    auto* box = child<QComboBox>(combo);
    const int i = box->findText(text);
    // A text that is not in the list fails here, naming that text, before any index is set.
    QVERIFY2(i >= 0, text);
    box->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's pick, so the
    // signal is emitted by hand to run the panel's reaction as a person's choice would.
    emit box->activated(i);
  }
  long long count(const std::string& sql) { return survey_->db.scalar(sql).as_int(); }

 private slots:
  void init() {
    survey_ = std::make_unique<MergeSurvey>();
    survey_->add_default();
    ui_ = RecordingInteraction();
    changes_ = 0;
    window_requests_.clear();
    frame_ = std::make_unique<QFrame>();
    new QVBoxLayout(frame_.get());
    veldar::app::InterpolationPanelContext c;
    c.ui = &ui_;
    c.database = [this]() -> db::Database* { return &survey_->db; };
    c.readings_changed = [this] { ++changes_; };
    c.select_target_windows = [this](const std::string& target) {
      window_requests_.push_back(target);
      // The windows are stored through a separate interaction, so whatever store_windows reports
      // stays out of ui_, whose messages the tests compare exactly.
      RecordingInteraction quiet;
      bool write = true;
      bool pending = false;
      veldar::survey::store_windows(survey_->db, target, write,
                                    {{0.3f, 0.1f}, {0.6f, 0.2f}, {1.2f, 0.4f}}, pending, quiet);
    };
    panel_ = std::make_unique<InterpolationPanel>(frame_.get(), c);
    // load reads the survey's channels and methods into the combos.
    // aTargetWithoutWindowsGetsThemChosen calls it again after adding a channel.
    panel_->load();
  }
  void cleanup() {
    // The panel goes first, then the frame it was built in, then the survey its callbacks reach
    // into.
    panel_.reset();
    frame_.reset();
    survey_.reset();
  }

  void interpolatesFromTheControls() {
    // The default survey offers two channels and two interpolation methods, and the scale starts
    // at 1.
    QCOMPARE(child<QComboBox>("Combo_outputvariable6")->count(), 2);
    QCOMPARE(child<QComboBox>("Combo_interpolation")->count(), 2);
    QCOMPARE(child<QLineEdit>("Text_Channel_scale")->text(), QString("1"));
    choose("Combo_outputvariable6", "Early");
    // Choosing the origin fills the row 0 delays from the survey, while the row 1 fields stay
    // empty.
    QCOMPARE(child<QLineEdit>("Text_SurveyRxDelay0")->text(), QString("0.05"));
    QCOMPARE(child<QLineEdit>("Text_SurveyAliasDelay0")->text(), QString("0.01"));
    QCOMPARE(child<QLineEdit>("Text_SurveyTxDelay0")->text(), QString("0.02"));
    QVERIFY(child<QLineEdit>("Text_SurveyRxDelay1")->text().isEmpty());
    choose("Combo_outputvariable7", "Late");
    choose("Combo_interpolation", "log transformed cubic spline");
    QTest::mouseClick(child<QPushButton>("Command_interpolate_channels"), Qt::LeftButton);
    QCOMPARE(ui_.messages, std::vector<std::string>{"Finished interpolating data"});
    const QString log = child<QPlainTextEdit>("Text_interpolation_log")->toPlainText();
    // The log opens with the start line and then one line per station, beginning with station 100.
    QVERIFY2(log.startsWith("Starting interpolation\nProcessing station :  100\n"), qPrintable(log));
    // Three interpolated readings land on Late, each tagged with its origin Early.
    QCOMPARE(count("SELECT COUNT(*) FROM [Readings Data Table] WHERE ReadingDataType = 'Late' "
                   "AND InterpolatedFrom = 'Early'"),
             3LL);
    QCOMPARE(changes_, 1);
    // Zero means every busy indication the run opened was closed again.
    QCOMPARE(ui_.busy_depth, 0);

    // Again: the earlier results are replaced, and the log says how many.
    ui_.messages.clear();
    QTest::mouseClick(child<QPushButton>("Command_interpolate_channels"), Qt::LeftButton);
    QVERIFY(child<QPlainTextEdit>("Text_interpolation_log")
                ->toPlainText()
                .contains("Number of previous interpolated data deleted : 3"));
    // The second run deletes the three earlier rows and writes three new ones, so the count stays
    // at 3 rather than 6.
    QCOMPARE(count("SELECT COUNT(*) FROM [Readings Data Table] WHERE InterpolatedFrom = 'Early'"),
             3LL);
  }

  void refusesBeforeRunning() {
    // Each press meets one check, in this order: no origin, origin and target the same, then no
    // method.
    QTest::mouseClick(child<QPushButton>("Command_interpolate_channels"), Qt::LeftButton);
    QCOMPARE(ui_.messages,
             std::vector<std::string>{"No originating data channel has been selected"});
    choose("Combo_outputvariable6", "Early");
    choose("Combo_outputvariable7", "Early");
    ui_.messages.clear();
    QTest::mouseClick(child<QPushButton>("Command_interpolate_channels"), Qt::LeftButton);
    QCOMPARE(ui_.messages, std::vector<std::string>{
                               "The originating and target time channels must be distinct"});
    choose("Combo_outputvariable7", "Late");
    ui_.messages.clear();
    QTest::mouseClick(child<QPushButton>("Command_interpolate_channels"), Qt::LeftButton);
    QCOMPARE(ui_.messages, std::vector<std::string>{"No interpolation method has been selected"});
    // None of the refused presses wrote a reading or raised readings_changed.
    QCOMPARE(count("SELECT COUNT(*) FROM [Readings Data Table] WHERE InterpolatedFrom IS NOT NULL"),
             0LL);
    QCOMPARE(changes_, 0);
  }

  // A target without windows: the question, and on Yes the windows are chosen for it.
  void aTargetWithoutWindowsGetsThemChosen() {
    survey_->add({"L1", 100.0f, "Bare", {1, 2, 3}});
    // Reloading lists the new Bare channel in the combos.
    panel_->load();
    choose("Combo_outputvariable6", "Early");
    choose("Combo_outputvariable7", "Bare");
    choose("Combo_interpolation", "linear cubic spline");
    child<QLineEdit>("Text_Channel_scale")->setText("2");
    // The queued Yes answers the panel's one question about the missing windows. The panel then
    // calls select_target_windows, which stores windows for Bare, and the run goes on.
    ui_.answers.push_back(veldar::Answer::Yes);
    QTest::mouseClick(child<QPushButton>("Command_interpolate_channels"), Qt::LeftButton);
    QCOMPARE(ui_.questions.size(), std::size_t{1});
    QCOMPARE(window_requests_, std::vector<std::string>{"Bare"});
    QCOMPARE(ui_.messages, std::vector<std::string>{"Finished interpolating data"});
    QCOMPARE(count("SELECT COUNT(*) FROM [Readings Data Table] WHERE ReadingDataType = 'Bare' "
                   "AND InterpolatedFrom = 'Early'"),
             3LL);
  }
};

QTEST_MAIN(InterpolationPanelTest)
#include "interpolation_panel_test.moc"
