// The merge panel over the merge fixture's survey: a definition shown, edited, cancelled and
// run from the controls, as the person does it.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "app/merge_panel.hpp"
#include "app/recording_interaction.hpp"
#include "database/recordset.hpp"
#include "processing/merge_fixture.hpp"

using veldar::app::MergePanel;
using veldar::processing::testing::MergeSurvey;
using veldar::testing::RecordingInteraction;
namespace db = veldar::db;

class MergePanelTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<MergeSurvey> survey_;
  RecordingInteraction ui_;
  std::unique_ptr<QFrame> frame_;
  std::unique_ptr<MergePanel> panel_;
  int channel_refreshes_ = 0;
  bool changes_ = false;

  // Looks a control up by object name anywhere under frame_. A missing name logs a warning naming
  // the control and returns nullptr, so the log shows which name was not found.
  template <class W>
  W* child(const char* name) const {
    W* w = frame_->findChild<W*>(name);
    if (w == nullptr) qWarning("no control %s", name);
    return w;
  }
  // Picks an entry by its shown text. If the text is absent, QVERIFY2 fails the test and returns
  // from this helper only. setCurrentIndex alone does not emit activated, so the signal is emitted
  // by hand, as a person's pick would.
  void choose(const char* combo, const char* text) {
    auto* box = child<QComboBox>(combo);
    const int i = box->findText(text);
    QVERIFY2(i >= 0, text);
    box->setCurrentIndex(i);
    emit box->activated(i);
  }
  // Runs a single-value SQL query on the survey database and reads the result as an integer, for
  // counting stored rows.
  long long count(const std::string& sql) { return survey_->db.scalar(sql).as_int(); }

 private slots:
  // Runs before every test slot, so each test gets a fresh survey with the default data, an empty
  // recording, zeroed counters and a new panel.
  void init() {
    survey_ = std::make_unique<MergeSurvey>();
    survey_->add_default();
    ui_ = RecordingInteraction();
    channel_refreshes_ = 0;
    changes_ = false;
    frame_ = std::make_unique<QFrame>();
    // The layout is parented to the frame, which owns it.
    new QVBoxLayout(frame_.get());
    veldar::app::MergePanelContext c;
    c.ui = &ui_;
    // The callback returns the address of survey_->db on each call rather than a pointer captured
    // once, so it always reaches the survey built by this init.
    c.database = [this]() -> db::Database* { return &survey_->db; };
    c.coordinate = [] { return std::string("Station"); };
    // Each call of channels_changed is counted, and changes_made only raises a flag; the tests
    // check both after a run.
    c.channels_changed = [this] { ++channel_refreshes_; };
    c.changes_made = [this] { changes_ = true; };
    // The panel is built only after every callback in the context is set.
    panel_ = std::make_unique<MergePanel>(frame_.get(), c);
  }
  // Tears down in reverse order of creation, so the panel is gone before the frame it was built in
  // and the survey its callbacks reach.
  void cleanup() {
    panel_.reset();
    frame_.reset();
    survey_.reset();
  }

  // The default definition on a new form: threshold 1 V, data scaling, nothing selected.
  void showsTheCurrentDefinition() {
    // Only this test stores the default definition before load; the other tests load over an empty
    // technique table.
    veldar::processing::store_default_merge_if_empty(survey_->db);
    panel_->load();
    QCOMPARE(child<QComboBox>("Combo_mergename")->currentText(), QString("Merged"));
    QVERIFY(child<QRadioButton>("Option_merge_method1")->isChecked());
    QCOMPARE(child<QLineEdit>("Text_merge1")->text(), QString("1"));
    QVERIFY(child<QCheckBox>("Check_merge_scale1")->isChecked());
    // The output variable list offers two entries, but none is chosen (index -1).
    QCOMPARE(child<QComboBox>("Combo_outputvariable4")->count(), 2);
    QCOMPARE(child<QComboBox>("Combo_outputvariable4")->currentIndex(), -1);
    QCOMPARE(child<QComboBox>("Combo_outputvalue2")->currentIndex(), -1);
    QVERIFY(!child<QPushButton>("Command_cancel_merge")->isEnabled());

    // An edit enables "Cancel Changes"; cancelling shows the stored definition again.
    child<QRadioButton>("Option_merge_method2")->setChecked(true);
    QVERIFY(child<QPushButton>("Command_cancel_merge")->isEnabled());
    // Clicked with the mouse so the button's clicked signal runs, as it would for a person.
    QTest::mouseClick(child<QPushButton>("Command_cancel_merge"), Qt::LeftButton);
    QVERIFY(child<QRadioButton>("Option_merge_method1")->isChecked());
    QVERIFY(!child<QPushButton>("Command_cancel_merge")->isEnabled());
  }

  // Fills a whole definition from the controls, runs it, and checks the message, the log, both
  // tables, the callbacks and the reloaded lists.
  void mergeChannelsRunsTheMergeAndStoresIt() {
    panel_->load();
    // The name is typed into the editable combo box rather than chosen from its list.
    child<QComboBox>("Combo_mergename")->setEditText("Merged_EL");
    choose("Combo_outputvariable4", "Early");
    choose("Combo_outputvariable5", "Late");
    choose("Combo_outputvalue2", "Mean");
    child<QRadioButton>("Option_merge_method0")->setChecked(true);
    // Threshold 3 on method 0 is the value the log must report as "Merged at :  3".
    child<QLineEdit>("Text_merge0")->setText("3");
    child<QCheckBox>("Check_merge_scale0")->setChecked(false);
    QTest::mouseClick(child<QPushButton>("Command_merge_channels"), Qt::LeftButton);
    // Exactly one message is shown, so a run that also warned would fail here.
    QCOMPARE(ui_.messages, std::vector<std::string>{"Finished merging data"});
    const QString log = child<QPlainTextEdit>("Text_merge_log")->toPlainText();
    // Only the start of the log is compared, including its doubled spaces after the colons. On
    // failure the whole log is printed.
    QVERIFY2(log.startsWith("Starting merge\nProcessing line : L1\nProcessing station :  100\n"
                            "Merged at :  3 Ratio :  0.25"),
             qPrintable(log));
    // A run writes readings under the new name as their data type; one row is expected for this
    // fixture.
    QCOMPARE(count("SELECT COUNT(*) FROM [Readings Data Table] WHERE ReadingDataType = "
                   "'Merged_EL'"),
             1LL);
    // The stored definition row is matched by name and by MergeInfo5 '0', which is what the
    // unchecked scale box is expected to store.
    QCOMPARE(count("SELECT COUNT(*) FROM [Merge Technique Table] WHERE MergeName = 'Merged_EL' "
                   "AND MergeInfo5 = '0'"),
             1LL);
    QVERIFY(changes_);
    // channels_changed runs once per successful merge.
    QCOMPARE(channel_refreshes_, 1);
    // The new channel shows up in both the variable list and the merge name list, so the panel
    // refills its lists after the run.
    QVERIFY(child<QComboBox>("Combo_outputvariable4")->findText("Merged_EL") >= 0);
    QVERIFY(child<QComboBox>("Combo_mergename")->findText("Merged_EL") >= 0);
    // Right after storing, the form matches the stored definition, so there is nothing to cancel.
    QVERIFY(!child<QPushButton>("Command_cancel_merge")->isEnabled());
  }

  // A merge name that does not start with "Merged" is refused before anything is stored.
  void aRefusedMergeWritesNothing() {
    panel_->load();
    child<QComboBox>("Combo_mergename")->setEditText("Early merged");
    choose("Combo_outputvariable4", "Early");
    choose("Combo_outputvariable5", "Late");
    choose("Combo_outputvalue2", "Mean");
    QTest::mouseClick(child<QPushButton>("Command_merge_channels"), Qt::LeftButton);
    QCOMPARE(ui_.messages, std::vector<std::string>{
                               "The name for the merged channel must start with the keyword "
                               "\"Merged\" "});
    // The whole technique table is counted, not just the refused name, so no row of any kind may
    // be written.
    QCOMPARE(count("SELECT COUNT(*) FROM [Merge Technique Table]"), 0LL);
    QVERIFY(!changes_);
  }
};

QTEST_MAIN(MergePanelTest)
#include "merge_panel_test.moc"
