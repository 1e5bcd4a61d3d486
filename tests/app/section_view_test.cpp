// The pseudo-section in the overview frame over the example survey: "App Res" on the profile of
// line 10000N, the picture and its pointer, gridding again, "Save Data", the stretch question's
// refusals, "Profile" and "Done".
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QImage>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/mainmenu.hpp"
#include "app/recording_interaction.hpp"
#include "app/review_panels.hpp"
#include "app/section_view.hpp"
#include "common/numbers.hpp"
#include "display/core/section_grid_file.hpp"
#include "display/widgets/graph_control.hpp"
#include "support/example_survey.hpp"
#include "support/temp_dir.hpp"
#include "survey/header_store.hpp"

using veldar::app::MainMenu;
using veldar::app::ReviewContext;
using veldar::app::ReviewPanels;
using veldar::app::SectionView;
using veldar::testing::RecordingInteraction;
namespace db = veldar::db;
namespace fs = std::filesystem;

class SectionViewTest : public QObject {
  Q_OBJECT

 private:
  // Temporary directory that holds the example database and every file the tests save; it lives
  // for the whole test case.
  std::unique_ptr<veldar::testing::TempDir> dir_;
  // Opened once in initTestCase and shared by every test; the context's database callback hands
  // out its address.
  db::Database db_;
  // Loaded once from the database; a test that edits a slot must restore it, because later tests
  // read the same slots through the context.
  veldar::survey::ChannelSlots slots_;
  veldar::survey::ThresholdSet set_ = veldar::survey::default_threshold_set();
  // Replaced in init, so queued answers and recorded questions never carry over from one test to
  // the next.
  RecordingInteraction ui_;
  std::unique_ptr<MainMenu> menu_;
  // Destroyed before menu_ in cleanup, because its context holds a raw pointer to the menu.
  std::unique_ptr<ReviewPanels> panels_;

  template <class W>
  W* child(const char* name) const {
    // Looks the control up by object name anywhere under the menu; a missing name is logged before
    // the caller uses the null result.
    W* w = menu_->findChild<W*>(name);
    if (w == nullptr) qWarning("no control %s", name);
    return w;
  }
  // Dereferences the panels' section view without a check, so it is only used while panels_
  // exists.
  SectionView& view() const { return *panels_->section_view(); }
  void click(const char* button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }
  // Text of status-bar label StatusBar_appres_panel<i>: the tests read 1 as the pointer's x, 2 as
  // its depth and 3 as the value of the pressed cell.
  QString panel(int i) const {
    return child<QLabel>(QStringLiteral("StatusBar_appres_panel%1").arg(i).toUtf8().constData())
        ->text();
  }
  // The profile of 10000N on show, then "App Res" answered with `stretch`.
  void app_res(const char* stretch = "1") {
    panels_->display_profile();
    // Queued before the click, so the stretch prompt that "App Res" raises takes this answer.
    ui_.inputs.push_back(std::string(stretch));
    click("Command_apparent_resistivity");
  }
  // Returns an empty string when the file cannot be opened or is empty, because getline then
  // leaves the line untouched.
  std::string first_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
  }

 private slots:
  void initTestCase() {
    dir_ = std::make_unique<veldar::testing::TempDir>();
    const std::string path = dir_->file("example.mdb");
    // An empty optional means success; otherwise it carries the error text shown by QVERIFY2.
    const auto failed = veldar::testing::make_example_survey(path, std::string());
    QVERIFY2(!failed, failed.value_or("").c_str());
    db_ = db::Database::open(path);
    slots_ = veldar::survey::load_channel_definitions(db_);
  }
  void init() {
    ui_ = RecordingInteraction();
    menu_ = std::make_unique<MainMenu>();
    // A fixed starting size, so the first picture fit is known before the resize in the first
    // test.
    menu_->resize(1000, 800);
    menu_->show_opening_panel(false);
    menu_->show();
    // Wires the panels to this fixture through callbacks that return the fixture's members by
    // pointer or reference, so a change to slots_ or set_ is seen at their next use.
    ReviewContext c;
    c.ui = &ui_;
    c.mainmenu = menu_.get();
    c.database = [this]() -> db::Database* { return &db_; };
    c.coordinate = [] { return std::string("Station"); };
    c.thresholds = [this]() -> const veldar::survey::ThresholdSet& { return set_; };
    c.channels = [this]() -> const veldar::survey::ChannelSlots& { return slots_; };
    panels_ = std::make_unique<ReviewPanels>(c);
    panels_->load();
    panels_->show_overview();
    // These selections are what display_profile and "App Res" work on in every test.
    child<QComboBox>("Combo_outputvariable1")->setCurrentText("Z_16Hz");
    child<QComboBox>("Combo_section_line")->setCurrentText("10000N");
  }
  void cleanup() {
    panels_.reset();
    menu_.reset();
    // Copies the first unexpected entry before the check, so the failure message names it; it
    // stays empty when none was recorded.
    const std::string unexpected = ui_.unexpected.empty() ? "" : ui_.unexpected.front();
    QVERIFY2(ui_.unexpected.empty(), unexpected.c_str());
  }
  void cleanupTestCase() { db_.close(); }

  void appResShowsThePictureInThePlotsPlace() {
    QVERIFY(!child<QPushButton>("Command_apparent_resistivity")->isEnabled());  // no profile yet
    app_res("1");
    // Exactly one question: the stretch prompt. No other dialog was raised.
    QCOMPARE(ui_.questions, std::vector<std::string>{"Enter depth stretch factor"});
    QVERIFY(ui_.messages.empty());
    // A busy depth back at zero shows that every busy state entered during the gridding was left
    // again.
    QCOMPARE(ui_.busy_depth, 0);
    QVERIFY(view().has_grid());
    auto* picture = child<QWidget>("Picture_apparent_resistivity");
    QVERIFY(picture->isVisible());
    const auto& grid = view().job().grid;
    // One image pixel per grid cell: nx columns by ny rows.
    QCOMPARE(view().picture()->image().size(), QSize(grid.nx, grid.ny));
    QVERIFY(view().picture()->fit().width > 100.0);
    // Line 10000N's stations are 50 apart: cells of a fifth of that.
    QCOMPARE(child<QLineEdit>("Text_cell_size")->text(), QString("10.0"));
    QCOMPARE(grid.dx, 10.0);
    // The picture takes the profile graph's place: the log-plot box and "App Res" are hidden, and
    // "Profile" is shown to return.
    QVERIFY(!panels_->profile_graph()->isVisible());
    QVERIFY(!child<QCheckBox>("Check_log_plot")->isVisible());
    QVERIFY(!child<QPushButton>("Command_apparent_resistivity")->isVisible());
    QVERIFY(child<QPushButton>("Command_show_profile")->isVisible());
    QVERIFY(child<QCheckBox>("Check_appres")->isChecked());

    // The pointer: position under it, and the pressed cell; the margin is outside the grid.
    const QRect r = picture->rect();
    QTest::mouseMove(picture, r.center());
    const auto& fit = view().picture()->fit();
    // The expected position is computed with the same function and the same fit, so the status
    // panels must show it to one decimal.
    const auto at = veldar::display::pointer_position(grid, fit, r.center().x(), r.center().y(), 1.0);
    QCOMPARE(panel(1), QString::fromStdString(veldar::format_fixed(at.x, 1)));
    QCOMPARE(panel(2), QString::fromStdString(veldar::format_fixed(at.depth, 1)));
    // The centre falls inside the grid; depths are negative downwards, so y0 is the bottom edge.
    QVERIFY(at.x > grid.x0 && at.x < grid.x1 && at.depth < 0.0 && at.depth > grid.y0);
    QTest::mousePress(picture, Qt::LeftButton, {}, r.center());
    QVERIFY(veldar::parse_number(panel(3).toStdString()).has_value());
    // Point (2,2) lies in the margin outside the fitted grid, so the cell panel reads "null".
    QTest::mousePress(picture, Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(panel(3), QString("null"));
    // A larger box: the picture is fitted again.
    const double width = fit.width;
    menu_->resize(1300, 1000);
    // QTRY_VERIFY keeps processing events until the resize reaches the picture and it is fitted
    // again.
    QTRY_VERIFY(view().picture()->fit().width > width);
    QCOMPARE(view().picture()->fit().width,
             veldar::display::fit_picture(grid, picture->width(), picture->height()).width);
  }

  void updateGridAndTheAppResBoxGridAgain() {
    app_res("2");
    // The column count at the default 10-unit cells, for comparison after the coarser grid.
    const int columns = view().job().grid.nx;
    auto* cell = child<QLineEdit>("Text_cell_size");
    cell->setText("25");
    click("Command_update_grid");
    QCOMPARE(view().job().grid.dx, 25.0);
    // At 25-unit cells the same line needs fewer columns than at 10.
    QVERIFY(view().job().grid.nx < columns);
    QCOMPARE(cell->text(), QString("25.0"));
    QCOMPARE(view().picture()->image().width(), view().job().grid.nx);
    // A size of 0.01 or less, or no number, is ignored: the grid is made again as it was.
    for (const char* ignored : {"0.01", "wide"}) {
      cell->setText(ignored);
      click("Command_update_grid");
      QCOMPARE(view().job().grid.dx, 25.0);
      QCOMPARE(cell->text(), QString("25.0"));
    }
    // The example's apparent resistivities lie above 1 ohm-m (1.8 to 2800), their conductivities
    // below 1.
    float low = 0, high = 0;
    QVERIFY(view().job().values->range(low, high));
    QVERIFY(low > 1.0f);
    // Unchecking the box switches the values to conductivities and grids again, keeping the typed
    // cell size.
    child<QCheckBox>("Check_appres")->click();
    QVERIFY(view().job().values->range(low, high));
    QVERIFY(high < 1.0f);
    QCOMPARE(view().job().grid.dx, 25.0);  // the cell size typed is kept
    QVERIFY(ui_.messages.empty());
    QCOMPARE(ui_.busy_depth, 0);
    // A survey opened: the section of the one before is forgotten.
    panels_->load();
    QVERIFY(!view().has_grid());
    QVERIFY(!view().picture_shown());
  }

  void saveDataWritesTheListingAndTheGrid() {
    app_res();
    const std::string listing = dir_->file("line.xyz");
    // Saving line.xyz also writes line.grd beside it, which the later checks open.
    const std::string grid = dir_->file("line.grd");
    // A name that is its own grid name is refused.
    ui_.files.push_back(grid);
    click("Command_save_data");
    QCOMPARE(ui_.messages.size(), std::size_t{1});
    QVERIFY(!fs::exists(grid));
    QCOMPARE(ui_.last_choice.title, std::string("Enter Name of file to save AppRes data"));
    QCOMPARE(ui_.last_choice.filter, std::string("Appres xyz Files (*.xyz)|*.xyz|All files (*.*)|*.*"));

    ui_.files.push_back(listing);
    click("Command_save_data");
    QCOMPARE(first_line(listing), std::string("Station, Delay, Response, Depth, AppRes, AppCon"));
    const auto& g = view().job().grid;
    // A 512-byte header plus 4 bytes per cell; for example, 100 by 20 cells gives 512 + 8000 =
    // 8512 bytes.
    QCOMPARE(fs::file_size(grid), std::uintmax_t{512 + 4u * g.nx * g.ny});
    std::string error;
    // Returns an empty result and fills error when the file cannot be read.
    const auto saved = veldar::display::read_section_grid(grid, error);
    QVERIFY2(saved, error.c_str());
    QCOMPARE(saved->cells, view().job().values->cells);

    // An existing file: No keeps it, Yes replaces it.
    { std::ofstream(listing) << "kept\n"; }
    ui_.files.push_back(listing);
    ui_.answers.push_back(veldar::Answer::No);
    click("Command_save_data");
    QCOMPARE(first_line(listing), std::string("kept"));
    ui_.files.push_back(listing);
    ui_.answers.push_back(veldar::Answer::Yes);
    click("Command_save_data");
    QCOMPARE(first_line(listing), std::string("Station, Delay, Response, Depth, AppRes, AppCon"));
    // The refused .grd choice raised no question: only the stretch prompt and the two overwrite
    // prompts are recorded.
    QCOMPARE(ui_.questions, (std::vector<std::string>{"Enter depth stretch factor",
                                                      "That file exists, overwrite?",
                                                      "That file exists, overwrite?"}));
    // A cancelled file dialog: nothing is written, and no new message is added to the one from the
    // refused name.
    ui_.files.push_back(std::nullopt);  // cancelled: nothing
    click("Command_save_data");
    QCOMPARE(ui_.messages.size(), std::size_t{1});
  }

  void savePlotAsWritesThePictureAsShown() {
    app_res();
    const std::string png = dir_->file("section.png");
    ui_.files.push_back(png);
    // Takes its file name from the next entry queued in ui_.files.
    panels_->save_plot_as();  // File → Save Plot As
    QCOMPARE(ui_.last_choice.title, std::string("Save Plot As"));
    QVERIFY(ui_.messages.empty());
    const QImage saved(QString::fromStdString(png));
    QVERIFY(!saved.isNull());
    const auto& fit = view().picture()->fit();
    // The saved size is the fitted picture size rounded; for example, a fit of 612.4 by 300.6
    // gives 612 by 301 pixels.
    QCOMPARE(saved.width(), static_cast<int>(std::lround(fit.width)));
    QCOMPARE(saved.height(), static_cast<int>(std::lround(fit.height)));
    // Square cells, not smoothed: the top-left pixel is the grid's top-left cell.
    QCOMPARE(saved.pixel(0, 0), view().picture()->image().pixel(0, 0));
  }

  void stretchRefusalsMakeNoSection() {
    // Cancelled, empty, blank, negative, zero and non-numeric answers; each must be refused.
    const std::optional<std::string> refused[] = {std::nullopt, "", "  ", "-1", "0", "deep"};
    // The profile is shown once; each click below asks for the stretch again.
    panels_->display_profile();
    for (const auto& answer : refused) {
      ui_.inputs.push_back(answer);
      click("Command_apparent_resistivity");
      QVERIFY(!view().has_grid());
      QVERIFY(!view().picture_shown());
      QVERIFY(panels_->profile_graph()->isVisible());
    }
    // One question per click and no message for any of them: refusals are silent.
    QCOMPARE(ui_.questions.size(), std::size(refused));
    QVERIFY(ui_.messages.empty());
  }

  void tooFewPointsSayWhyAndMakeNoSection() {
    // An antenna delay after the last window leaves no window with a depth.
    veldar::survey::ChannelDefinition* def = nullptr;
    // rfind at position 0 is a prefix test; if more than one slot starts with Z_16Hz, the last one
    // wins.
    for (auto& slot : slots_) {
      if (slot.name.rfind("Z_16Hz", 0) == 0) def = &slot;
    }
    QVERIFY(def != nullptr);
    // The old delay is saved and restored right after, because slots_ is shared with the later
    // tests.
    const auto delay = def->antenna_delay;
    def->antenna_delay = 1000.0f;
    app_res("1");
    def->antenna_delay = delay;
    // The message gives the number of points that were left, here 0.
    QCOMPARE(ui_.messages, std::vector<std::string>{"Too few points to grid: 0"});
    QVERIFY(!view().has_grid());
    QVERIFY(!view().picture_shown());
    QVERIFY(panels_->profile_graph()->isVisible());
    QCOMPARE(ui_.busy_depth, 0);
  }

  void profileGoesBackAndDoneForgetsTheGrid() {
    app_res("1.5");
    // "Profile" returns to the graph but keeps the grid.
    click("Command_show_profile");
    QVERIFY(panels_->profile_graph()->isVisible());
    QVERIFY(child<QCheckBox>("Check_log_plot")->isVisible());
    QVERIFY(!view().picture_shown());
    QVERIFY(view().has_grid());
    // The grid is kept: "App Res" shows it again without asking.
    click("Command_apparent_resistivity");
    QVERIFY(view().picture_shown());
    // Still one question: the kept grid is shown again without asking for the stretch.
    QCOMPARE(ui_.questions.size(), std::size_t{1});
    // Pointer depths have the stretch divided out.
    auto* picture = child<QWidget>("Picture_apparent_resistivity");
    // The last pixel row inside the fitted picture: top plus height, minus one.
    const QPoint bottom(picture->width() / 2,
                        static_cast<int>(view().picture()->fit().top + view().picture()->fit().height) - 1);
    QTest::mouseMove(picture, bottom);
    const double depth = veldar::parse_number(panel(2).toStdString()).value_or(0.0);
    // The depth must lie within 2% of y0 divided by the stretch; for example, y0 = -300 expects
    // -200 with a tolerance of 6.
    QVERIFY(std::abs(depth - view().job().grid.y0 / 1.5) < 0.02 * std::abs(view().job().grid.y0));

    // "Done" drops the grid, so showing the overview again leaves no picture.
    click("Command_section_done");
    QVERIFY(!view().has_grid());
    panels_->show_overview();
    QVERIFY(!view().picture_shown());
    app_res("1");
    // With no grid left, "App Res" asks for the stretch again: two questions in all.
    QCOMPARE(ui_.questions.size(), std::size_t{2});
    QVERIFY(view().has_grid());
    // The profile of another channel: the grid belonged to the old one.
    child<QComboBox>("Combo_outputvariable1")->setCurrentText("Z_4Hz");
    panels_->display_profile();
    QVERIFY(!view().has_grid());
    QVERIFY(!view().picture_shown());
  }
};

// Creates the Qt application and runs each private slot in turn, with init and cleanup around each
// test; the moc include is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(SectionViewTest)
#include "section_view_test.moc"
