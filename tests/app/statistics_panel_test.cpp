// The statistics panel over a small survey: its figures follow the line selection and the
// display coordinate.
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "app/recording_interaction.hpp"
#include "app/statistics_panel.hpp"
#include "database/data_binary.hpp"
#include "database/engine.hpp"
#include "database/schema.hpp"

using veldar::app::StatisticsPanel;
using veldar::testing::RecordingInteraction;
namespace db = veldar::db;

// Checks the statistics panel, built in a bare QFrame, over a survey database created afresh for
// each test. init creates the database, adds Z window columns and one delay row, and a header
// naming line L100. It then builds the panel with callbacks that return the fixture's database and
// its current coordinate_, so a change to coordinate_ is seen at the panel's next query. Each test
// inserts readings with reading() and calls load before compute or shown; cleanup destroys the
// panel before its frame and closes the database.
class StatisticsPanelTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  db::Database db_;
  std::string coordinate_ = "Station";
  std::unique_ptr<QFrame> frame_;
  std::unique_ptr<StatisticsPanel> panel_;

  template <class W>
  W* child(const char* name) const {
    W* w = frame_->findChild<W*>(name);
    if (w == nullptr) qWarning("no control %s", name);
    return w;
  }
  // One reading of channel Z on `line`, at station `station` and transmitter `tx`.
  void reading(int id, const char* line, double station, double tx, double current) {
    // SurveyLine is written padded with spaces to 32 characters; "L100" becomes L100 followed by
    // 28 spaces.
    std::string padded = line;
    padded.resize(32, ' ');
    // One window value with a zero flag, encoded together into the DataBinary blob.
    const std::vector<float> values = {1e-6f};
    const std::vector<float> flags = {0.0f};
    // RxID takes the station's value; the voltage of 12 and the 64 cycles are fixed for every
    // reading.
    db_.execute("INSERT INTO [Readings Data Table] (ID, SurveyLine, Station, TxID, RxID, "
                "ReadingDataType, FieldMask, TransmitterCurrent, ReadingVoltage, NumberCycles, "
                "DataBinary) VALUES (?, ?, ?, ?, ?, 'Z', 'RAW', ?, 12, 64, ?)",
                {id, padded, station, tx, station, current,
                 db::encode_data_binary(values, flags)});
    // Each reading gets a matching Station Data Table row with one repeat.
    db_.execute("INSERT INTO [Station Data Table] (ID, SurveyLine, Station, NumberRepeats) "
                "VALUES (?, ?, ?, 1)",
                {id, padded, station});
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    const std::string path = (dir_->path() + "/s.mdb").toStdString();
    // The creation's own prompts go to a throwaway recorder.
    RecordingInteraction quiet;
    QVERIFY(db::create_database(path, quiet).ok);
    db_ = db::Database::open(path);
    // The created schema is given columns for channel Z's window delay and width, then one row of
    // 0.1 and 0.05.
    db_.execute("ALTER TABLE [Receiver Delay Times] ADD COLUMN [Z_WindowDelay] SINGLE");
    db_.execute("ALTER TABLE [Receiver Delay Times] ADD COLUMN [Z_WindowWidth] SINGLE");
    db_.execute("INSERT INTO [Receiver Delay Times] VALUES (1, 0.1, 0.05)");
    db_.execute("INSERT INTO [Header Block Table] (ID, MachineEPROM, SurveyLine) VALUES "
                "(1, ' ', 'L100')");
    coordinate_ = "Station";
    frame_ = std::make_unique<QFrame>();
    // The layout is parented to the frame, which owns and deletes it.
    new QVBoxLayout(frame_.get());
    // The fourth callback ignores the string it is given.
    panel_ = std::make_unique<StatisticsPanel>(
        frame_.get(), [this]() -> db::Database* { return &db_; },
        [this] { return coordinate_; }, [](const std::string&) {});
  }
  void cleanup() {
    panel_.reset();
    frame_.reset();
    db_.close();
  }

  void excludingEveryLineClearsTheFigures() {
    reading(1, "L100", 100, 5, 10);
    reading(2, "L100", 125, 5, 20);
    panel_->load();
    panel_->compute();
    auto* grid = child<QTableWidget>("Grid_stats");
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(grid->horizontalHeaderItem(4)->text(), QString("Std Err (%)"));
    // 15.00 is halfway between the currents 10 and 20 given to the two readings.
    QCOMPARE(grid->item(0, 2)->text(), QString("15.00"));
    // The header's MachineEPROM is a single space, and the label shows N/A.
    QCOMPARE(child<QLabel>("Label_rxeprom")->text(), QString("N/A"));
    // First and last line over the readings; with one line, both are L100.
    QCOMPARE(child<QLabel>("Label_lines")->text(), QString("L100 / L100"));

    auto* included = child<QListWidget>("List_included");
    QCOMPARE(included->count(), 1);
    included->item(0)->setSelected(true);
    QTest::mouseClick(child<QPushButton>("Command_excludeline"), Qt::LeftButton);
    QCOMPARE(child<QListWidget>("List_excluded")->count(), 1);
    // With every line excluded, the table has no rows and each summary label is emptied.
    QCOMPARE(grid->rowCount(), 0);
    for (const char* name :
         {"Label_arraytype", "Label_rxeprom", "Label_lines", "Label_stations", "Label_cycles"}) {
      QVERIFY2(child<QLabel>(name)->text().isEmpty(), name);
    }

    // Brought back, the line's figures are shown again.
    child<QListWidget>("List_excluded")->item(0)->setSelected(true);
    QTest::mouseClick(child<QPushButton>("Command_includeline"), Qt::LeftButton);
    // Including the line again recomputes the figures at once, with no call to compute.
    QCOMPARE(grid->rowCount(), 3);
  }

  void aNewDisplayCoordinateMakesTheFiguresStale() {
    reading(1, "L100", 100, 5, 10);
    reading(2, "L100", 125, 7, 20);
    panel_->load();
    // shown brings the figures up to date, as up_to_date then reports.
    panel_->shown();
    QVERIFY(panel_->up_to_date());
    // Lowest and highest station of the two readings.
    QCOMPARE(child<QLabel>("Label_stations")->text(), QString("100 / 125"));

    coordinate_ = "TxID";
    // Becomes stale from the callback alone: no call to the panel follows the change of
    // coordinate_.
    QVERIFY(!panel_->up_to_date());
    panel_->shown();
    QVERIFY(panel_->up_to_date());
    // Under TxID the same readings span transmitters 5 to 7.
    QCOMPARE(child<QLabel>("Label_stations")->text(), QString("5 / 7"));
  }
};

// Runs every private slot, with init and cleanup around each test.
QTEST_MAIN(StatisticsPanelTest)
#include "statistics_panel_test.moc"
