// The overview grid and the repeats panel over a small survey: cells, toggles written when the
// station is left, Cancel, window clicks on the graph, "<" and ">", the profile.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/mainmenu.hpp"
#include "app/recording_interaction.hpp"
#include "app/review_panels.hpp"
#include "database/data_binary.hpp"
#include "database/engine.hpp"
#include "database/schema.hpp"
#include "display/widgets/graph_control.hpp"

using veldar::app::MainMenu;
using veldar::app::ReviewContext;
using veldar::app::ReviewPanels;
using veldar::testing::RecordingInteraction;
namespace db = veldar::db;

// Each test gets a new database with two stations, L1 at 100 and 200, each with two Z readings
// over two windows. The panels are wired through lambdas to the fixture's counters.
class ReviewPanelsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  db::Database db_;
  RecordingInteraction ui_;
  veldar::survey::ThresholdSet set_;
  veldar::survey::ChannelSlots slots_;
  std::unique_ptr<MainMenu> menu_;
  std::unique_ptr<ReviewPanels> panels_;
  // Counts the calls of `changes_made`, the panels' signal that the data was edited.
  int changes_ = 0;
  // Each `set_auto_scale` call as (decay, on).
  std::vector<std::pair<bool, bool>> auto_scale_;

  // The line is "L1" padded to 32 characters, and the mask goes into both Mask_A and Mask_B. The
  // block number equals the ID, and both window flags start at 0.
  void reading(int id, double station, float first, float second, const char* mask = "RAW ") {
    const std::string line = std::string("L1") + std::string(30, ' ');
    const std::vector<float> values = {first, second};
    const std::vector<float> flags = {0.0f, 0.0f};
    db_.execute("INSERT INTO [Readings Data Table] (ID, SurveyLine, Station, TxID, RxID, "
                "ReadingDataType, FieldMask, Mask_A, Mask_B, Mask_U, Mask_UA, Mask_UB, "
                "TransmitterCurrent, NumberCycles, BlockNumber, RawChannel, DataBinary) VALUES "
                "(?, ?, ?, 0, 0, 'Z', 'RAW ', ?, ?, '    ', '    ', '    ', 10, 64, ?, 1, ?)",
                {id, line, station, mask, mask, id, db::encode_data_binary(values, flags)});
  }
  std::string stored(const char* column, int id) {
    return db_.scalar(std::string("SELECT ") + column + " FROM [Readings Data Table] WHERE ID = ?",
                      {id}).as_text();
  }
  QTableWidget* grid() { return panels_->repeat_grid(); }
  void click_cell(QTableWidget* t, int row, int column) {
    const QRect r = t->visualItemRect(t->item(row, column));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, r.center());
  }

 private slots:
  void init() {
    ui_.messages.clear();
    ui_.inputs.clear();
    auto_scale_.clear();
    dir_ = std::make_unique<QTemporaryDir>();
    const std::string path = (dir_->path() + "/s.mdb").toStdString();
    RecordingInteraction quiet;
    QVERIFY(db::create_database(path, quiet).ok);
    db_ = db::Database::open(path);
    // Window columns for channel Z. Window 1 is at 0.1 with width 0.05, window 2 at 1.0 with width
    // 0.5.
    db_.execute("ALTER TABLE [Receiver Delay Times] ADD COLUMN [Z_WindowDelay] SINGLE");
    db_.execute("ALTER TABLE [Receiver Delay Times] ADD COLUMN [Z_WindowWidth] SINGLE");
    db_.execute("INSERT INTO [Receiver Delay Times] VALUES (1, 0.1, 0.05), (2, 1.0, 0.5)");
    for (int id : {1, 2}) {
      db_.execute("INSERT INTO [Station Data Table] (ID, SurveyLine, Station, NumberRepeats) "
                  "VALUES (?, 'L1', ?, 2)", {id, 100.0 * id});
    }
    reading(1, 100, 100e-6f, 10e-6f);
    reading(2, 100, 120e-6f, 12e-6f);
    reading(3, 200, 80e-6f, 8e-6f);
    // Reading 4 is stored as skipped (SKPA), and its current of 1 is below the minimum of 2 set
    // below.
    reading(4, 200, 90e-6f, 9e-6f, "SKPA");
    db_.execute("UPDATE [Readings Data Table] SET TransmitterCurrent = 1 WHERE ID = 4");
    slots_ = {};
    slots_[0].name = "Z";
    set_ = {};
    set_.values[veldar::survey::kMinCurrent] = 2.0f;  // reading 4 fails it
    menu_ = std::make_unique<MainMenu>();
    menu_->resize(1000, 700);
    menu_->show_opening_panel(false);  // a survey is open
    menu_->show();
    ReviewContext c;
    c.ui = &ui_;
    c.mainmenu = menu_.get();
    c.database = [this]() -> db::Database* { return &db_; };
    c.coordinate = [] { return std::string("Station"); };
    c.thresholds = [this]() -> const veldar::survey::ThresholdSet& { return set_; };
    c.channels = [this]() -> const veldar::survey::ChannelSlots& { return slots_; };
    c.changes_made = [this] { ++changes_; };
    c.set_auto_scale = [this](bool decay, bool on) { auto_scale_.emplace_back(decay, on); };
    panels_ = std::make_unique<ReviewPanels>(c);
    panels_->load();
  }
  // The panels go before the menu they draw into, and the database is closed last.
  void cleanup() {
    panels_.reset();
    menu_.reset();
    db_.close();
  }

  void overviewShowsPassedOverTotal() {
    panels_->show_overview();
    QCOMPARE(menu_->visible_panel(), menu_->section_frame());
    QTableWidget* overview = panels_->overview_grid();
    QCOMPARE(overview->rowCount(), 1);
    QCOMPARE(overview->columnCount(), 2);
    // Station 100 passes both repeats. At station 200, reading 4 fails the current threshold,
    // which gives 1/2.
    QCOMPARE(overview->item(0, 0)->text(), QString("2/2     "));
    QCOMPARE(overview->item(0, 1)->text(), QString("1/2     "));
    // The column headers are the station positions with one decimal.
    QCOMPARE(overview->horizontalHeaderItem(1)->text(), QString("200.0"));
  }

  void togglesAreWrittenWhenTheStationIsLeft() {
    panels_->show_overview();
    click_cell(panels_->overview_grid(), 0, 0);
    QCOMPARE(menu_->visible_panel(), menu_->repeat_panel());
    QCOMPARE(grid()->item(0, 1)->text(), QString("PASS "));
    // Column 1 is the repeat's mask: a click turns PASS into SKIP, on the panel only.
    click_cell(grid(), 0, 1);
    QCOMPARE(grid()->item(0, 1)->text(), QString("SKIP "));
    QCOMPARE(stored("Mask_B", 1), std::string("RAW "));  // not yet written
    QVERIFY(!menu_->findChild<QCheckBox*>("Check_repeat0")->isChecked());
    menu_->findChild<QPushButton*>("Command_E")->click();  // ">"
    // Leaving the station writes the toggle into Mask_B and Mask_UA as "SKP ".
    QCOMPARE(stored("Mask_B", 1), std::string("SKP "));
    QCOMPARE(stored("Mask_UA", 1), std::string("SKP "));
    QCOMPARE(panels_->repeats().position(), 200.0f);
    QCOMPARE(grid()->item(1, 1)->text(), QString("SKPA "));
    // Using the threshold-failed repeat, then Cancel: nothing of this station is written.
    click_cell(grid(), 1, 1);
    QCOMPARE(grid()->item(1, 1)->text(), QString("USEA "));
    menu_->findChild<QPushButton*>("repeat_cancel")->click();
    QCOMPARE(stored("Mask_B", 4), std::string("SKPA"));
    QCOMPARE(menu_->visible_panel(), menu_->section_frame());
    // Cancel left station 200 unwritten, but station 100's skip was stored earlier, so its cell
    // now shows 1/2.
    QCOMPARE(panels_->overview_grid()->item(0, 0)->text(), QString("1/2     "));
  }

  void summaryRowsReduceTheAcceptedRepeats() {
    QVERIFY(panels_->open_cell(0, 0));
    // Two repeats, an empty row, then Min, Max, Mean, Med, StdDev, StdErr.
    QCOMPARE(grid()->rowCount(), 9);
    QCOMPARE(grid()->item(3, 0)->text(), QString("Min"));
    // Column 12 is window 1. The Min of 100e-6 and 120e-6 is 1.0000E-04, and the Mean is
    // 1.1000E-04.
    QCOMPARE(grid()->item(3, 12)->text(), QString("1.0000E-04 "));
    QCOMPARE(grid()->item(5, 0)->text(), QString("Mean"));
    QCOMPARE(grid()->item(5, 12)->text(), QString("1.1000E-04 "));
    QCOMPARE(grid()->item(5, 11)->text(), QString("10.00 "));
    QCOMPARE(grid()->item(7, 11)->text(), QString("0.00 "));  // StdDev of two equal currents
    // Once repeat 1 is rejected, only 120e-6 is left, so Min and Max are both 1.2000E-04.
    click_cell(grid(), 0, 1);  // repeat 1 rejected: the figures are repeat 2's
    QCOMPARE(grid()->item(3, 12)->text(), QString("1.2000E-04 "));
    QCOMPARE(grid()->item(4, 12)->text(), QString("1.2000E-04 "));
  }

  void clickingARepeatPointSwitchesItsWindow() {
    QVERIFY(panels_->open_cell(0, 0));
    panels_->switch_display();
    QVERIFY(panels_->plot_shown());
    QCOMPARE(menu_->findChild<QPushButton*>("Command_switch_display")->text(), QString("Display Data"));
    veldar::display::GraphControl* graph = panels_->repeat_graph();
    QCOMPARE(graph->plot().series.size(), std::size_t{3});  // reduced curve and two repeats
    // The click sets window 2's flag of reading 2 to 1 in DataBinary and marks that row's cell in
    // column 13 with a trailing "*".
    emit graph->point_clicked(3, 2);  // repeat 2, window 2
    const auto blob = db::decode_data_binary(
        db_.scalar("SELECT DataBinary FROM [Readings Data Table] WHERE ID = 2").as_bytes(), 2);
    QCOMPARE(blob.second, (std::vector<float>{0.0f, 1.0f}));
    QVERIFY(grid()->item(1, 13)->text().endsWith("*"));
    // A click on the reduced curve leaves reading 1's blob exactly as inserted.
    emit graph->point_clicked(1, 1);  // the reduced curve: nothing
    QCOMPARE(db_.scalar("SELECT DataBinary FROM [Readings Data Table] WHERE ID = 1").as_bytes(),
             db::encode_data_binary(std::vector<float>{100e-6f, 10e-6f}, std::vector<float>{0, 0}));
    QVERIFY(changes_ > 0);
  }

  void currentIsAskedAndChecked() {
    QVERIFY(panels_->open_cell(0, 0));
    // Queued for the input box that the click on the current column (11) opens.
    ui_.inputs.push_back("5");
    click_cell(grid(), 0, 11);
    QCOMPARE(grid()->item(0, 11)->text(), QString("5.00 "));
    QCOMPARE(db_.scalar("SELECT TransmitterCurrent FROM [Readings Data Table] WHERE ID = 1").as_double(), 5.0);
    // With the current lowered from 10 to 5, window 1's 1.0000E-04 is shown as 2.0000E-04.
    QCOMPARE(grid()->item(0, 12)->text(), QString("2.0000E-04"));  // 10 A → 5 A doubles
  }

  void autoScaleFollowsThePlotKind() {
    QVERIFY(panels_->open_cell(0, 0));
    auto* box = menu_->findChild<QCheckBox*>("Check_auto_scale");
    auto* kind = menu_->findChild<QComboBox*>("Combo_repeatgraph");
    QVERIFY(box->isChecked());  // auto response by default
    // The first click is recorded with the response kind as (false, false). After the switch to
    // "Rate of Decay", the second click is recorded as (true, false).
    box->click();
    kind->setCurrentIndex(1);  // "Rate of Decay"
    box->click();
    QCOMPARE(auto_scale_, (std::vector<std::pair<bool, bool>>{{false, false}, {true, false}}));
  }

  void savingWithoutAPlotSaysWhy() {
    panels_->show_overview();
    panels_->save_plot_as();
    QCOMPARE(ui_.messages, std::vector<std::string>{
        "There is no plot on show to save: display a station's plot or a profile first"});
  }

  void profileNeedsTwoStations() {
    panels_->show_overview();
    // The profile spans both stations and draws one series for each of the two windows.
    panels_->display_profile();
    QVERIFY(panels_->profile_graph()->isVisible());
    QCOMPARE(panels_->profile_graph()->plot().series.size(), std::size_t{2});  // one per window
    QVERIFY(ui_.messages.empty());
  }
};

QTEST_MAIN(ReviewPanelsTest)
#include "review_panels_test.moc"
