// The user guide's field day in the program's own window, step by step as the guide tells it:
// the opening panel, a new survey through the survey design form, the example line imported,
// statistics, thresholds, the overview and profile, a station's repeats, the database browser,
// the XYZ output and the pseudo-section. Each step checks what the guide says the window shows,
// then grabs the window into the guide's picture: into $VELDAR_GUIDE_SHOTS when it is set
// (scripts/guide-screenshots writes docs/guide/ so), else into a scratch folder.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/core/survey_session.hpp"
#include "app/form_database.hpp"
#include "app/form_survey.hpp"
#include "app/line_info_form.hpp"
#include "app/mainform.hpp"
#include "app/mainmenu.hpp"
#include "app/program.hpp"
#include "app/recording_interaction.hpp"
#include "app/translation_table_form.hpp"
#include "display/widgets/graph_control.hpp"

using veldar::app::MainForm;
using veldar::app::ProgramWindow;
using veldar::testing::RecordingInteraction;

namespace {

// Answers the modal forms the window opens, in order: each step waits for the next form of its
// kind to be the active modal window and works it as the person would, closing it. A form no
// step waits for is closed and named in stray(), so that the walk never hangs on it.
class ModalScript : public QObject {
 public:
  ModalScript() {
    connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
    timer_.start(20);
  }
  template <class Form>
  void then(std::function<void(Form&)> step) {
    steps_.push_back([step](QWidget* w) {
      auto* form = qobject_cast<Form*>(w);
      if (form == nullptr) return false;
      step(*form);
      // A step that failed part-way leaves its form open: close it so that the walk goes on
      // to report the failure instead of waiting for ever.
      if (form->isVisible()) form->done(QDialog::Rejected);
      return true;
    });
  }
  bool done() const { return steps_.empty(); }
  const QStringList& stray() const { return stray_; }

 private:
  void poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == handled_) return;
    handled_ = modal;
    if (!steps_.empty() && steps_.front()(modal)) {
      steps_.pop_front();
      return;
    }
    stray_ << QString::fromLatin1(modal->metaObject()->className());
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->done(QDialog::Rejected);
  }
  std::deque<std::function<bool(QWidget*)>> steps_;
  QPointer<QWidget> handled_;
  QStringList stray_;
  QTimer timer_;
};

}  // namespace

class UserGuideTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> work_;
  std::unique_ptr<QTemporaryDir> scratch_shots_;
  QString shots_;
  RecordingInteraction ui_;
  ModalScript modals_;
  ProgramWindow* window_ = nullptr;
  QStringList written_;

  MainForm& form() const { return window_->form; }
  std::string work(const char* name) const { return (work_->path() + "/" + name).toStdString(); }
  template <class W>
  W* child(const char* name) const {
    W* w = form().findChild<W*>(name);
    if (w == nullptr) qWarning("no control %s", name);
    return w;
  }
  QWidget* shown_panel() const { return form().mainmenu()->visible_panel(); }
  long long count(const std::string& sql) const {
    return window_->session.database().scalar(sql).as_int();
  }
  void trigger(const char* caption) {
    QAction* item = form().action(caption);
    QVERIFY2(item != nullptr && item->isEnabled(), caption);
    item->trigger();
  }
  void click(const char* button) {
    auto* b = child<QPushButton>(button);
    QVERIFY2(b != nullptr && b->isEnabled(), button);
    QTest::mouseClick(b, Qt::LeftButton);
  }
  void choose(const char* combo, const char* text) {
    auto* box = child<QComboBox>(combo);
    QVERIFY2(box != nullptr, combo);
    const int i = box->findText(text);
    QVERIFY2(i >= 0, text);
    box->setCurrentIndex(i);
  }
  // The window (a form: the form's own window) as the guide shows it.
  void shot(QWidget* window, const char* name) {
    QApplication::processEvents();
    const QImage image = window->window()->grab().toImage();
    QVERIFY(!image.isNull());
    const QString file = shots_ + "/" + name;
    QVERIFY2(image.save(file, "PNG"), qPrintable(file));
    written_ << name;
  }

  void walk_the_field_day();

 private slots:
  void initTestCase() {
    work_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", (work_->path() + "/config").toUtf8());
    qputenv("XDG_STATE_HOME", (work_->path() + "/state").toUtf8());
    shots_ = qEnvironmentVariable("VELDAR_GUIDE_SHOTS");
    if (shots_.isEmpty()) {
      scratch_shots_ = std::make_unique<QTemporaryDir>();
      shots_ = scratch_shots_->path();
    }
    QVERIFY(QDir().mkpath(shots_));
  }

  void fieldDay() {
    const int status = veldar::app::run_program(ui_, {}, [this](ProgramWindow& w) {
      window_ = &w;
      QTimer::singleShot(0, this, [this] {
        walk_the_field_day();
        QApplication::exit(0);
      });
    });
    QCOMPARE(status, 0);
    QVERIFY2(ui_.unexpected.empty(), ui_.unexpected.empty() ? "" : ui_.unexpected[0].c_str());
    QVERIFY(modals_.done());
    QVERIFY2(modals_.stray().isEmpty(), qPrintable(modals_.stray().join(' ')));
    // Every picture the guide shows was written.
    for (const QString& name : written_) {
      QVERIFY2(QFileInfo(shots_ + "/" + name).size() > 10000, qPrintable(name));
    }
    QCOMPARE(written_.size(), 11);
  }

  void cleanupTestCase() { scratch_shots_.reset(); }
};

void UserGuideTest::walk_the_field_day() {
  const std::string examples = VELDAR_EXAMPLES;
  // A readable fixed size for the pictures.
  form().resize(1280, 860);
  QApplication::processEvents();

  // 1. The opening panel: the version; only File and Help until a survey is open.
  QCOMPARE(shown_panel(), child<QWidget>("Frame_open"));
  QVERIFY(child<QLabel>("Label_version")->text().startsWith("Version "));
  QVERIFY(!form().action("&Import EM Data")->isEnabled());
  QVERIFY(form().action("&New Database ...")->isEnabled());
  shot(&form(), "opening-panel.png");

  // 2. A new survey: the example header read into the survey design form, saved as the day's
  // header, back to Veldar, and the database created on the opening panel.
  ui_.files.push_back(examples + "/survey.emh");
  ui_.files.push_back(work("day1.emh"));
  bool designed = false;
  modals_.then<veldar::app::FormSurvey>([&](veldar::app::FormSurvey& design) {
    design.resize(1000, 700);
    design.read_existing_header();
    QVERIFY(design.select_tab(veldar::app::FormSurvey::kReceiverTab));
    auto* channels = design.findChild<QTableWidget*>("Grid_database_channel");
    QVERIFY(channels != nullptr);
    QStringList names;
    for (int r = 0; r < channels->rowCount(); ++r) {
      for (int c = 0; c < channels->columnCount(); ++c) {
        if (channels->item(r, c)) names << channels->item(r, c)->text().trimmed();
      }
    }
    QVERIFY2(names.contains("Z_16Hz") && names.contains("Z_4Hz"), qPrintable(names.join(' ')));
    shot(&design, "survey-design-form.png");
    QVERIFY(design.save_current_header());
    designed = design.return_to_veldar();
    if (!designed) design.cancel_changes();
  });
  trigger("&New Database ...");
  QVERIFY(designed);
  QVERIFY(std::filesystem::exists(work("day1.emh")));
  QCOMPARE(child<QLineEdit>("Text_databasename")->text(), QString("day1"));
  click("Command_createdatabase");
  QVERIFY(form().shell().state().database_open);
  QCOMPARE(form().windowTitle(), QString::fromStdString("EM DATABASE " + work("day1.mdb")));
  QCOMPARE(count("SELECT COUNT(*) FROM [Antenna Data Table]"), 2LL);

  // 3. The import panel: the example line read, identified and stored.
  QCOMPARE(shown_panel(), form().mainmenu()->store_panel(0));
  const std::string raw = examples + "/line_10000n.raw";
  ui_.files.push_back(raw);
  click("Command_selectEMfile");
  QVERIFY(child<QPlainTextEdit>("Text_EMscan")->toPlainText().contains("Channel field found"));
  modals_.then<veldar::app::TranslationTableForm>([&](veldar::app::TranslationTableForm& table) {
    auto* next = table.findChild<QPushButton*>("Command_next");
    QVERIFY(next != nullptr);
    while (next->isEnabled()) table.next_input();
    shot(&table, "channel-identification.png");
    table.press_done();
  });
  modals_.then<veldar::app::LineInfoForm>([&](veldar::app::LineInfoForm& line) {
    QCOMPARE(QString::fromStdString(line.values().line).trimmed(), QString("10000N"));
    QVERIFY(line.press_done());
  });
  click("Store_EMdata");
  QVERIFY(modals_.done());
  QVERIFY(!ui_.messages.empty());
  QCOMPARE(ui_.messages.back(), std::string("Finished importing data"));
  QCOMPARE(count("SELECT COUNT(*) FROM [Station Data Table]"), 20LL);
  const long long readings = count("SELECT COUNT(*) FROM [Readings Data Table]");
  QVERIFY(readings > 40);
  QCOMPARE(child<QListWidget>("Text_filelist")->count(), 1);
  QCOMPARE(child<QListWidget>("Text_filelist")->item(0)->text().toStdString(), raw);
  shot(&form(), "import-panel.png");

  // 4. Statistics of the imported channel.
  trigger("&Statistics");
  QCOMPARE(shown_panel(), form().mainmenu()->store_panel(3));
  choose("Combo_outputvariable2", "Z_16Hz");
  QApplication::processEvents();
  QCOMPARE(child<QLabel>("Label_lines")->text(), QString("10000N / 10000N"));
  QVERIFY(child<QTableWidget>("Grid_stats")->rowCount() > 2);  // current, voltage, windows
  QCOMPARE(child<QListWidget>("List_included")->count(), 1);
  shot(&form(), "statistics-panel.png");

  // 5. The default threshold set with two repeats a station applied: the totals are the
  // survey's readings, passed and failed.
  trigger("Display");  // Thresholds → Display
  QCOMPARE(shown_panel(), form().mainmenu()->store_panel(2));
  trigger("Set Thresholds to &Default");
  // The guide's "--min-repeats 2", typed as the person does.
  auto* min_repeats = child<QLineEdit>("Text_threshold3");
  min_repeats->selectAll();
  QTest::keyClicks(min_repeats, "2");
  // A changed set is kept in a threshold file of its own before it is applied.
  ui_.files.push_back(work("two_repeats.thr"));
  click("Command_maska");
  QCOMPARE(ui_.file_titles.back(), std::string("Enter Name of Threshold File to Write"));
  QVERIFY(std::filesystem::exists(work("two_repeats.thr")));
  QCOMPARE(min_repeats->text(), QString("2"));
  QVERIFY(form().shell().state().thresholds_applied);
  QCOMPARE(child<QLineEdit>("Text_total0")->text().trimmed(), QString::number(readings));
  const int failed = child<QLineEdit>("Text_total1")->text().trimmed().toInt();
  QCOMPARE(child<QLineEdit>("Text_total2")->text().trimmed(), QString::number(readings - failed));
  shot(&form(), "thresholds-panel.png");

  // 6. "Display Results": passed / total repeats of line 10000N, then its profile.
  click("Command_displayresults");
  QCOMPARE(shown_panel(), form().mainmenu()->section_frame());
  choose("Combo_outputvariable1", "Z_16Hz");
  choose("Combo_section_line", "10000N");
  auto* overview = child<QTableWidget>("Grid_display");
  QCOMPARE(overview->rowCount(), 1);
  QCOMPARE(overview->columnCount(), 20);
  int station_9600 = -1;
  for (int c = 0; c < overview->columnCount(); ++c) {
    if (overview->horizontalHeaderItem(c)->text() == "9600.0") station_9600 = c;
  }
  QVERIFY(station_9600 >= 0);
  QCOMPARE(overview->item(0, station_9600)->text().trimmed(), QString("2/2"));
  click("Command_display_profile");
  const auto graphs = form().mainmenu()->section_frame()->findChildren<veldar::display::GraphControl*>();
  bool profile_drawn = false;
  for (auto* g : graphs) profile_drawn |= g->isVisible() && !g->plot().series.empty();
  QVERIFY(profile_drawn);
  shot(&form(), "overview-and-profile.png");

  // The repeats of station 9600 and their decays.
  overview->scrollToItem(overview->item(0, station_9600));
  QTest::mouseClick(overview->viewport(), Qt::LeftButton, {},
                    overview->visualItemRect(overview->item(0, station_9600)).center());
  QCOMPARE(shown_panel(), form().mainmenu()->repeat_panel());
  auto* repeats = child<QTableWidget>("Grid_repeats");
  QCOMPARE(repeats->item(0, 1)->text().trimmed(), QString("PASS"));
  QCOMPARE(repeats->item(1, 1)->text().trimmed(), QString("PASS"));
  click("Command_switch_display");
  QCOMPARE(child<QPushButton>("Command_switch_display")->text(), QString("Display Data"));
  veldar::display::GraphControl* decay = nullptr;
  for (auto* g : form().mainmenu()->repeat_panel()->findChildren<veldar::display::GraphControl*>()) {
    if (g->isVisible()) decay = g;
  }
  QVERIFY(decay != nullptr);
  QCOMPARE(decay->plot().series.size(), std::size_t{3});  // the mean and both repeats
  shot(&form(), "repeats-panel-plot.png");
  click("repeat_done");
  QCOMPARE(shown_panel(), form().mainmenu()->section_frame());

  // The database browser by line, on a reading of station 9600.
  const long long reading =
      count("SELECT MIN(ID) FROM [Readings Data Table] WHERE Station = 9600");
  bool browsed = false;
  modals_.then<veldar::app::FormDatabase>([&](veldar::app::FormDatabase& browser) {
    browser.resize(1100, 760);
    QCOMPARE(browser.grouping(), veldar::review::Grouping::Line);
    QVERIFY(browser.select_reading(reading));
    QCOMPARE(browser.shown_reading().value_or(-1), reading);
    shot(&browser, "database-browser.png");
    browser.press_done();
    browsed = true;
  });
  trigger("Line");
  QVERIFY(browsed);

  // 8. The output panel in XYZ mode, the line written. The overview stays over the panels
  // until its "Done".
  click("Command_section_done");
  trigger("&XYZ");
  QCOMPARE(shown_panel(), form().mainmenu()->store_panel(1));
  QCOMPARE(child<QGroupBox>("Frame_output")->title(), QString("XYZ output"));
  choose("Combo_linelist0", "10000N");
  choose("Combo_outputvariable0", "Z_16Hz");
  const std::string xyz = work("line_10000n.xyz");
  ui_.files.push_back(xyz);
  click("Command6");
  QCOMPARE(ui_.messages.back(), std::string("Data output completed"));
  QVERIFY(std::filesystem::file_size(xyz) > 1000);
  QCOMPARE(child<QLabel>("Label_numout")->text(), QString("20"));
  shot(&form(), "output-panel.png");

  // The apparent-resistivity pseudo-section of the line ("App Res" on its profile).
  trigger("&Display Data");
  QCOMPARE(shown_panel(), form().mainmenu()->section_frame());
  choose("Combo_outputvariable1", "Z_16Hz");
  choose("Combo_section_line", "10000N");
  click("Command_display_profile");
  ui_.inputs.push_back(std::string("1"));
  click("Command_apparent_resistivity");
  QCOMPARE(ui_.questions.back(), std::string("Enter depth stretch factor"));
  QVERIFY(child<QWidget>("Picture_apparent_resistivity")->isVisible());
  QCOMPARE(child<QLineEdit>("Text_cell_size")->text(), QString("10.0"));
  shot(&form(), "section-10000n.png");

  // The day's changes kept.
  trigger("&Save Database");
}

QTEST_MAIN(UserGuideTest)
#include "user_guide_test.moc"
