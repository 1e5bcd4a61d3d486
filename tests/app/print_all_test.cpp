// "Print All" over the example survey: the selection checks, the progress page on the
// Print_Options form, "Cancel" answered No (the batch goes on to "Print All Completed") and Yes
// (it stops), the pages printed to a PDF printer, and the workbooks saved into the chosen folder.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "app/print_all.hpp"
#include "app/print_options_form.hpp"
#include "app/recording_interaction.hpp"
#include "database/engine.hpp"
#include "display/core/print_batch.hpp"
#include "review/channel_cache.hpp"
#include "support/example_survey.hpp"
#include "support/run_cli.hpp"
#include "survey/header_store.hpp"

using veldar::Answer;
using veldar::app::PrintAll;
using veldar::app::PrintAllContext;
using veldar::testing::RecordingInteraction;
namespace db = veldar::db;
namespace display = veldar::display;

// One PrintAll is built afresh for each test over the example survey, which is created once. The
// context it gets reads the fixture's members through lambdas, so a test can change the selections
// or state after `init` and `run` still sees the change.
class PrintAllTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  std::string path_;
  // Opened once in `initTestCase` and shared by every test. PrintAll reaches it through the
  // `database` lambda.
  db::Database db_;
  veldar::survey::ChannelSlots slots_;
  RecordingInteraction ui_;
  veldar::app::PrintSelections selections_;
  // `print_graphs` and `save_spreadsheets` pick the batch's work. `database_path` gives the folder
  // that the folder dialog opens in.
  veldar::app::ProgramState state_;
  QPrinter printer_;
  QString pdf_;
  // Replaced in each `init`, so a form left by one test is not seen by the next.
  std::unique_ptr<PrintAll> print_;
  int jobs_ = 0;  // stations with readings, over both channels

  // Each pair is set to (included, excluded, filled). Everything is included and marked filled, so
  // a test can make one pair unfilled to reach its message.
  void select_everything() {
    selections_ = {};
    selections_.lines = {{"10000N"}, {}, true};
    selections_.channels = {{"Z_16Hz", "Z_4Hz"}, {}, true};
    selections_.graphs = {{"Observed Response", "Rate of Decay"}, {}, true};
    state_.print_graphs = true;
    state_.save_spreadsheets = false;
  }
  // Looks the button up on the PrintAll form, so it must only be called while `form()` is
  // non-null.
  QPushButton* button(const char* name) const { return print_->form()->findChild<QPushButton*>(name); }
  // Clicks the progress page's "Cancel" as soon as the batch lets the window system in.
  void cancel_during_batch() {
    // A zero-delay timer fires on the first event-loop pass, and that pass happens inside `run()`.
    // The QVERIFY in the lambda can only return from the lambda itself, not from the test.
    QTimer::singleShot(0, this, [this] {
      QVERIFY(print_->form() != nullptr);
      button("Command_print_cancel")->click();
    });
  }
  // Returns -1 when pdfinfo prints no "Pages:" field. Otherwise it parses the text after the
  // 6-character key: "Pages:           4" gives 4, because stoi skips the leading spaces.
  int pdf_pages() const {
    const auto r = veldar::testing::run_command("pdfinfo '" + pdf_.toStdString() + "'");
    const auto at = r.out.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(r.out.substr(at + 6));
  }

 private slots:
  void initTestCase() {
    path_ = (dir_.path() + "/example.mdb").toStdString();
    const auto failed = veldar::testing::make_example_survey(path_);
    QVERIFY2(!failed, failed ? failed->c_str() : "");
    db_ = db::Database::open(path_);
    slots_ = veldar::survey::load_channel_definitions(db_);
    for (const char* channel : {"Z_16Hz", "Z_4Hz"}) {
      const auto cache = veldar::review::ChannelCache::load(db_, channel, "Station");
      jobs_ += static_cast<int>(display::channel_jobs(cache, std::vector<std::string>{"10000N"}).size());
    }
    QVERIFY(jobs_ > 2);
    state_.database_path = path_;
  }

  void init() {
    ui_ = RecordingInteraction{};
    select_everything();
    pdf_ = dir_.path() + "/batch.pdf";
    // Removed before each test, so a PDF found later can only come from that test.
    QFile::remove(pdf_);
    PrintAllContext c;
    c.ui = &ui_;
    c.database = [this]() -> db::Database* { return &db_; };
    c.channels = [this]() -> const veldar::survey::ChannelSlots& { return slots_; };
    c.coordinate = [] { return std::string("Station"); };
    c.selections = [this]() -> veldar::app::PrintSelections& { return selections_; };
    c.state = [this]() -> veldar::app::ProgramState& { return state_; };
    c.printer = [this] { return &printer_; };
    // The print dialog's "Print to File".
    c.choose_printer = [this](QPrinter& p) {
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(pdf_);
      return true;
    };
    print_ = std::make_unique<PrintAll>(c);
  }

  // Each row makes one pair unfilled. Graph printing stays on in every row, so the graph list is
  // also required.
  void selectionsNotMadeAreAskedFor_data() {
    QTest::addColumn<int>("unfilled");
    QTest::addColumn<bool>("graphs");
    QTest::addColumn<QString>("message");
    QTest::newRow("lines") << 0 << true << "Use Print Options menu item to select line list before printing";
    QTest::newRow("channels") << 1 << true << "Use Print Options menu item to select channel list before printing";
    QTest::newRow("graphs") << 2 << true << "Use Print Options menu item to select graph list before printing";
  }
  void selectionsNotMadeAreAskedFor() {
    QFETCH(int, unfilled);
    QFETCH(bool, graphs);
    QFETCH(QString, message);
    // The `unfilled` column indexes this array: 0 is lines, 1 is channels, 2 is graphs.
    veldar::app::SelectionPair* pairs[] = {&selections_.lines, &selections_.channels, &selections_.graphs};
    pairs[unfilled]->filled = false;
    state_.print_graphs = graphs;
    print_->run();
    QCOMPARE(ui_.messages, std::vector<std::string>{message.toStdString()});
    // A missing selection stops the run before the form opens or anything is printed.
    QVERIFY(print_->form() == nullptr);
    QVERIFY(!QFile::exists(pdf_));
  }

  void cancelAnsweredNoGoesOnToTheEnd() {
    // Queued before the run, because the Cancel click asks its question while the batch is
    // running.
    ui_.answers.push_back(Answer::No);
    cancel_during_batch();
    print_->run();
    QCOMPARE(ui_.questions, std::vector<std::string>{"Interupt plot generation?"});
    QVERIFY(ui_.unexpected.empty());
    // No answer lets every job finish: two graphs for each job.
    QCOMPARE(print_->result().pages, 2 * jobs_);
    QVERIFY(!print_->result().cancelled);
    auto* form = print_->form();
    QVERIFY(form->isVisible());
    QCOMPARE(form->windowTitle(), QString("Print All Progess"));
    QCOMPARE(form->findChild<QLabel*>("Label_print_status")->text(), QString("Print All Completed"));
    QVERIFY(button("Command_print_done")->isEnabled());
    QCOMPARE(form->findChild<QProgressBar*>("ProgressBar_print")->value(), 100);
    // The fields keep the names of the last job printed: the second channel and the second graph.
    QCOMPARE(form->findChild<QLineEdit*>("Text_print_channel")->text(), QString("Z_4Hz"));
    QCOMPARE(form->findChild<QLineEdit*>("Text_print_graph")->text(), QString("Rate of Decay"));
    QVERIFY(form->findChild<QLineEdit*>("Text_print_graph")->isVisibleTo(form));
    // The PDF page count is checked only where pdfinfo is installed.
    if (veldar::testing::run_command("command -v pdfinfo").status == 0) QCOMPARE(pdf_pages(), 2 * jobs_);
    button("Command_print_done")->click();
    QVERIFY(!form->isVisible());
  }

  void cancelAnsweredYesStops() {
    ui_.answers.push_back(Answer::Yes);
    cancel_during_batch();
    print_->run();
    QCOMPARE(ui_.questions, std::vector<std::string>{"Interupt plot generation?"});
    QVERIFY(print_->result().cancelled);
    // Yes ends the batch early. The form is hidden and no completion message is shown.
    QVERIFY(print_->result().pages < 2 * jobs_);
    QVERIFY(!print_->form()->isVisible());
    QVERIFY(ui_.messages.empty());
  }

  void spreadsheetsGoToTheChosenFolder() {
    state_.print_graphs = false;
    state_.save_spreadsheets = true;
    // Without graphs the graph pair is not required, so the run goes on although it is unfilled.
    selections_.graphs.filled = false;  // not needed without graphs
    selections_.channels.included = {"Z_4Hz"};
    const QString folder = dir_.path() + "/books";
    QVERIFY(QDir().mkpath(folder));
    // The answer to the folder dialog, which is the only file dialog this run should open.
    ui_.files.push_back(folder.toStdString());
    print_->run();
    QCOMPARE(ui_.file_titles.size(), std::size_t{1});
    QCOMPARE(ui_.last_choice.initial_folder, dir_.path().toStdString());  // the survey's folder
    QVERIFY(!QFile::exists(pdf_));
    const auto& r = print_->result();
    QVERIFY(r.workbooks > 0);
    QCOMPARE(static_cast<int>(r.written.size()), r.workbooks);
    for (const auto& p : r.written) QVERIFY2(std::filesystem::exists(p), p.c_str());
    // Workbooks are written under the chosen folder, in a folder for the line and then one for the
    // channel.
    QVERIFY(QFile::exists(folder + "/10000N/Z_4Hz"));
    // The graph field is hidden when only workbooks are being saved.
    QVERIFY(print_->form()->findChild<QLineEdit*>("Text_print_graph")->isHidden());
    QCOMPARE(print_->form()->findChild<QLabel*>("Label_print_status")->text(), QString("Print All Completed"));
  }

  // "&Print": the plot on show as one captioned page, else the window as it is shown.
  void printMenuPrintsThePlotOrTheWindow() {
    if (veldar::testing::run_command("command -v pdftotext").status != 0) QSKIP("poppler-utils is not installed");
    display::PlotDescription plot;
    // The title starts with a space. The search below leaves that space out, so only the text
    // after it has to appear in the PDF.
    plot.title = " Line : 10000N   Plot Point : 9600.0";
    display::PlotSeries series;
    series.x = {0.1, 1.0, 10.0};
    series.y = {100.0, 10.0, 1.0};
    plot.series.push_back(series);
    QWidget window;
    window.resize(400, 300);
    // Given a plot, the plot is printed as one captioned page, with the printer chosen through
    // `choose_printer`.
    print_->print_shown(&plot, window);
    QCOMPARE(pdf_pages(), 1);
    const auto text = veldar::testing::run_command("pdftotext -layout '" + pdf_.toStdString() + "' -").out;
    QVERIFY2(text.find("Line : 10000N   Plot Point : 9600.0") != std::string::npos, text.c_str());
    // Removed so that the count below reads only the second print.
    QFile::remove(pdf_);
    auto* label = new QLabel("Number Passed / Total Number", &window);
    label->move(10, 10);
    window.show();
    // With no plot, the window itself is printed: again one page, and no message.
    print_->print_shown(nullptr, window);
    QCOMPARE(pdf_pages(), 1);
    QVERIFY(ui_.messages.empty());
  }

  void cancellingTheFolderRunsNothing() {
    state_.print_graphs = false;
    state_.save_spreadsheets = true;
    // A nullopt answer is the folder dialog cancelled. The run then opens no form and writes no
    // workbook.
    ui_.files.push_back(std::nullopt);
    print_->run();
    QVERIFY(print_->form() == nullptr);
    QCOMPARE(print_->result().workbooks, 0);
  }
};

QTEST_MAIN(PrintAllTest)
#include "print_all_test.moc"
