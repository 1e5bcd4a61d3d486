// The repeats panel in workbook mode and with a channel selection: every plot drawn writes its
// workbook, "Save Sheet" saves it under the chosen name (asking before replacing), and "Select
// Channels" limits the multi-channel plot to the channels kept.
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/mainmenu.hpp"
#include "app/print_options_form.hpp"
#include "app/recording_interaction.hpp"
#include "app/review_panels.hpp"
#include "database/data_binary.hpp"
#include "database/engine.hpp"
#include "database/schema.hpp"
#include "display/widgets/graph_control.hpp"

using veldar::app::MainMenu;
using veldar::app::PrintOptionsForm;
using veldar::app::ReviewContext;
using veldar::app::ReviewPanels;
using veldar::app::SelectionPair;
using veldar::testing::RecordingInteraction;
namespace db = veldar::db;

namespace {

// A part of a written .xlsx: "xl/workbook.xml" names the sheets, "xl/sharedStrings.xml" holds
// the texts of the cells.
QString workbook_part(const QString& xlsx, const QString& part = "xl/workbook.xml") {
  // Prints the part to stdout with `unzip -p` and waits for it to end. It returns an empty string
  // when unzip is missing or the part is absent, so the checks below then fail.
  QProcess unzip;
  unzip.start("unzip", {"-p", xlsx, part});
  unzip.waitForFinished();
  return QString::fromUtf8(unzip.readAllStandardOutput());
}

}  // namespace

// One station at 100 with two Z readings and one reading each for X and Y. It covers workbook
// writing, Save Sheet and the channel selection of the multi-channel plot.
class ReviewWorkbookTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  db::Database db_;
  RecordingInteraction ui_;
  veldar::survey::ThresholdSet set_;
  veldar::survey::ChannelSlots slots_;
  // The pair that "Select Channels" edits. It starts unfilled, and then the plot draws every
  // channel.
  SelectionPair plot_channels_;
  // Read through the context on each plot, so a test can switch it on after the panels are built.
  bool workbook_mode_ = false;
  // Each `workbook_shown` call in order, so `back()` is the latest state.
  std::vector<bool> shown_;
  std::unique_ptr<MainMenu> menu_;
  std::unique_ptr<ReviewPanels> panels_;

  void reading(int id, const char* channel, double station, float first, float second) {
    const std::string line = std::string("L1") + std::string(30, ' ');
    const std::vector<float> values = {first, second};
    const std::vector<float> flags = {0.0f, 0.0f};
    db_.execute("INSERT INTO [Readings Data Table] (ID, SurveyLine, Station, TxID, RxID, "
                "ReadingDataType, FieldMask, Mask_A, Mask_B, Mask_U, Mask_UA, Mask_UB, "
                "TransmitterCurrent, NumberCycles, BlockNumber, RawChannel, DataBinary) VALUES "
                "(?, ?, ?, 0, 0, ?, 'RAW ', 'RAW ', 'RAW ', '    ', '    ', '    ', 10, 64, ?, 1, ?)",
                {id, line, station, std::string(channel), id, db::encode_data_binary(values, flags)});
  }
  // Every member is reached through lambdas, so the context can be built again for a second panel
  // over the same fixture.
  ReviewContext context() {
    ReviewContext c;
    c.ui = &ui_;
    c.mainmenu = menu_.get();
    c.database = [this]() -> db::Database* { return &db_; };
    c.coordinate = [] { return std::string("Station"); };
    c.thresholds = [this]() -> const veldar::survey::ThresholdSet& { return set_; };
    c.channels = [this]() -> const veldar::survey::ChannelSlots& { return slots_; };
    c.plot_channels = [this]() -> SelectionPair& { return plot_channels_; };
    c.workbook_mode = [this] { return workbook_mode_; };
    c.workbook_shown = [this](bool on) { shown_.push_back(on); };
    return c;
  }
  QPushButton* button(const char* name) { return menu_->findChild<QPushButton*>(name); }
  // Goes from the overview to the first station's repeats, then to its plot.
  void open_plot() {
    panels_->show_overview();
    QVERIFY(panels_->open_cell(0, 0));
    panels_->switch_display();
    QVERIFY(panels_->plot_shown());
  }
  // The series of the repeat graph by label, in drawing order.
  QStringList series_labels() {
    QStringList out;
    for (const auto& s : panels_->repeat_graph()->plot().series) out << QString::fromStdString(s.label);
    return out;
  }

 private slots:
  void init() {
    ui_ = RecordingInteraction{};
    workbook_mode_ = false;
    shown_.clear();
    plot_channels_ = {};
    dir_ = std::make_unique<QTemporaryDir>();
    const std::string path = (dir_->path() + "/s.mdb").toStdString();
    RecordingInteraction quiet;
    QVERIFY(db::create_database(path, quiet).ok);
    db_ = db::Database::open(path);
    // Adds delay and width columns for channels Z, X and Y.
    for (const char* c : {"Z", "X", "Y"}) {
      db_.execute(std::string("ALTER TABLE [Receiver Delay Times] ADD COLUMN [") + c + "_WindowDelay] SINGLE");
      db_.execute(std::string("ALTER TABLE [Receiver Delay Times] ADD COLUMN [") + c + "_WindowWidth] SINGLE");
    }
    // Each row is an ID followed by the delay and width of Z, X and Y: window 1 at 0.1/0.05 and
    // window 2 at 1.0/0.5 for all three.
    db_.execute("INSERT INTO [Receiver Delay Times] VALUES (1, 0.1, 0.05, 0.1, 0.05, 0.1, 0.05), "
                "(2, 1.0, 0.5, 1.0, 0.5, 1.0, 0.5)");
    db_.execute("INSERT INTO [Station Data Table] (ID, SurveyLine, Station, NumberRepeats) "
                "VALUES (1, 'L1', 100, 2)");
    reading(1, "Z", 100, 100e-6f, 10e-6f);
    reading(2, "Z", 100, 120e-6f, 12e-6f);
    reading(3, "X", 100, 50e-6f, 5e-6f);
    reading(4, "Y", 100, 30e-6f, 3e-6f);
    slots_ = {};
    slots_[0].name = "Z";
    slots_[1].name = "X";
    slots_[2].name = "Y";
    set_ = {};
    menu_ = std::make_unique<MainMenu>();
    menu_->resize(1000, 700);
    menu_->show_opening_panel(false);
    menu_->show();
    panels_ = std::make_unique<ReviewPanels>(context());
    panels_->load();
  }
  void cleanup() {
    panels_.reset();
    menu_.reset();
    db_.close();
  }

  void saveSheetDoesNothingBeforeAWorkbookWasWritten() {
    open_plot();
    QVERIFY(!button("Command_save_sheet")->isVisibleTo(menu_.get()));
    // Outside workbook mode the plot reports the workbook controls as hidden.
    QCOMPARE(shown_.back(), false);
    // Nothing has been written yet, so Save Sheet opens no file dialog.
    panels_->save_sheet();
    QVERIFY(ui_.file_titles.empty());
    QVERIFY(panels_->workbook_path().empty());
  }

  void workbookModeWritesEachPlotAndSaveSheetSavesIt() {
    workbook_mode_ = true;
    open_plot();
    QCOMPARE(shown_.back(), true);
    QVERIFY(button("Command_save_sheet")->isVisibleTo(menu_.get()));
    QPushButton* print_all = button("Command_print_all");
    QVERIFY(print_all->isVisibleTo(menu_.get()));
    QVERIFY(!print_all->isEnabled());  // no batch wired in
    QVERIFY(!panels_->repeat_graph()->plot().series.empty());  // still drawn on screen
    // Drawing the plot in workbook mode has already written this file, before any save.
    const QString written = QString::fromStdString(panels_->workbook_path());
    QVERIFY(QFileInfo(written).isFile());
    QVERIFY(workbook_part(written).contains("name=\"TEM Data\""));

    // The test's save path. The survey's folder was created fresh for this test, so the first save
    // finds no file there.
    const QString saved = dir_->path() + "/station 100.xlsx";
    ui_.files.push_back(saved.toStdString());
    button("Command_save_sheet")->click();
    QCOMPARE(ui_.last_choice.title, std::string("Enter Name of file to save worksheet"));
    QCOMPARE(ui_.last_choice.filter, std::string("Worksheet Files (*.xlsx)|*.xlsx|All files (*.*)|*.*"));
    QVERIFY(ui_.messages.empty());
    const QString book = workbook_part(saved);
    QVERIFY2(book.contains("name=\"TEM Data\"") && book.contains("name=\"Response Plot\"") &&
                 book.contains("name=\"Decay Plot\""),
             qPrintable(book));

    // A second save over it asks first; No leaves the file as it was.
    const QDateTime before = QFileInfo(saved).lastModified();
    const qint64 size = QFileInfo(saved).size();
    ui_.files.push_back(saved.toStdString());
    ui_.answers.push_back(veldar::Answer::No);
    // The wait puts any rewrite at a later modification time than `before`.
    QTest::qWait(20);
    button("Command_save_sheet")->click();
    // No is queued for this question, so the file keeps its time and its size.
    QCOMPARE(ui_.questions.back(), std::string("The specified file already exists, overwrite?"));
    QCOMPARE(QFileInfo(saved).lastModified(), before);
    QCOMPARE(QFileInfo(saved).size(), size);
    QVERIFY(ui_.unexpected.empty());

    // Leaving the plot leaves workbook mode's buttons too.
    panels_->switch_display();
    QCOMPARE(shown_.back(), false);
    QVERIFY(!button("Command_save_sheet")->isVisibleTo(menu_.get()));
  }

  void printAllStoresThePendingMasksFirst() {
    // A panel with a batch wired in, on a frame of its own.
    panels_.reset();
    menu_ = std::make_unique<MainMenu>();
    menu_->resize(1000, 700);
    menu_->show_opening_panel(false);
    menu_->show();
    ReviewContext c = context();
    std::string mask_at_print;
    // Runs when "Print All" is clicked and records reading 1's four masks at that moment.
    c.print_all = [&] {
      mask_at_print = db_.scalar("SELECT Mask_A || Mask_B || Mask_UA || Mask_UB FROM [Readings Data Table] WHERE ID = 1").as_text();
    };
    panels_ = std::make_unique<ReviewPanels>(c);
    panels_->load();
    workbook_mode_ = true;
    open_plot();
    const std::string before =
        db_.scalar("SELECT Mask_A || Mask_B || Mask_UA || Mask_UB FROM [Readings Data Table] WHERE ID = 1").as_text();
    // Only the panel changes here. The check below shows that the database row is unchanged.
    panels_->toggle_repeat(0);  // decided on the panel, not yet written
    QCOMPARE(db_.scalar("SELECT Mask_A || Mask_B || Mask_UA || Mask_UB FROM [Readings Data Table] WHERE ID = 1").as_text(), before);
    QPushButton* print_all = button("Command_print_all");
    QVERIFY(print_all->isEnabled());
    print_all->click();
    // The masks differ by the time the batch runs, so the click stores the pending decision before
    // calling `print_all`.
    QVERIFY2(mask_at_print != before, mask_at_print.c_str());  // the batch reads the decision
  }

  void multiChannelPlotDrawsOnlyTheSelectedChannels() {
    open_plot();
    menu_->findChild<QCheckBox*>("Check_multi_station1")->setChecked(true);
    QCOMPARE(series_labels(), (QStringList{"Z", "X", "Y"}));  // nothing chosen yet: every channel

    // "Select Channels": Y double-clicked out, then Done; the plot is drawn again.
    bool driven = false;
    // Fires inside the modal form's own event loop. If the active modal widget is not the form, or
    // Y is not found exactly once, the lambda returns and `driven` stays false.
    QTimer::singleShot(0, this, [&] {
      auto* form = qobject_cast<PrintOptionsForm*>(QApplication::activeModalWidget());
      if (form == nullptr) return;
      QVERIFY(QTest::qWaitForWindowExposed(form));
      auto* include = form->findChild<QListWidget*>("List_plot_channels_include");
      const auto found = include->findItems("Y", Qt::MatchExactly);
      if (found.size() != 1) return;
      const QPoint at = include->visualItemRect(found.front()).center();
      // Press, then double-click on Y, as in the form's own tests. Done then closes the form with
      // Y excluded.
      QTest::mouseClick(include->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(include->viewport(), Qt::LeftButton, {}, at);
      form->findChild<QPushButton*>("Command_done")->click();
      driven = true;
    });
    button("Command_select_channels")->click();
    QVERIFY(driven);
    QCOMPARE(plot_channels_.excluded, std::vector<std::string>{"Y"});
    QCOMPARE(series_labels(), (QStringList{"Z", "X"}));

    // In workbook mode the multi-channel workbook follows the same choice.
    workbook_mode_ = true;
    // Redrawing in workbook mode writes the multi-channel workbook again, now with only Z and X.
    panels_->redraw();
    const QString texts = workbook_part(QString::fromStdString(panels_->workbook_path()),
                                        "xl/sharedStrings.xml");
    // The shared strings hold the cell texts: a count of 2 channels, X present and Y absent.
    QVERIFY2(texts.contains("Multi Channels : 2") && texts.contains("<t>X</t>") &&
                 !texts.contains("<t>Y</t>"),
             qPrintable(texts));
  }
};

QTEST_MAIN(ReviewWorkbookTest)
#include "review_workbook_test.moc"
