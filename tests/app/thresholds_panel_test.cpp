// The thresholds panel's "Display Results" opens the overview of the results once the thresholds
// are applied.
#include <QFrame>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/program_state.hpp"
#include "app/core/thresholds_controller.hpp"
#include "app/recording_interaction.hpp"
#include "app/thresholds_panel.hpp"
#include "database/engine.hpp"
#include "database/schema.hpp"
#include "survey/threshold_set.hpp"

namespace db = veldar::db;

// Builds a ThresholdsPanel in a bare QFrame over a new database, with a ProgramState marked as
// having an open database and applied thresholds. The test checks that shown enables "Display
// Results", and that one click emits displayResults exactly once without any unexpected
// interaction.
class ThresholdsPanelTest : public QObject {
  Q_OBJECT

 private slots:
  void displayResultsOpensTheOverviewOnceApplied() {
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/s.mdb").toStdString();
    veldar::testing::RecordingInteraction ui;
    QVERIFY(db::create_database(path, ui).ok);
    db::Database database = db::Database::open(path);
    veldar::app::ProgramState state;
    state.database_open = true;
    // Both flags are set directly, so the controller sees thresholds as already applied.
    state.thresholds_applied = true;
    veldar::survey::ThresholdSet set;
    veldar::app::ThresholdsController controller(state, set, ui);
    QFrame frame;
    new QVBoxLayout(&frame);
    veldar::app::ThresholdsPanel panel(
        &frame, controller, [&]() -> db::Database* { return &database; },
        [] { return std::string("Station"); });
    // shown refreshes the panel from the controller's view, which enables the button.
    panel.shown();
    QVERIFY(controller.view().display_results_enabled);
    auto* display = frame.findChild<QPushButton*>("Command_displayresults");
    QVERIFY(display != nullptr);
    QVERIFY(display->isEnabled());
    // The spy is created before the click, so it counts the signal that the click emits.
    QSignalSpy shown(&panel, &veldar::app::ThresholdsPanel::displayResults);
    display->click();
    QCOMPARE(shown.count(), 1);
    QVERIFY(ui.unexpected.empty());
  }
};

// Runs the private slot under a Qt application.
QTEST_MAIN(ThresholdsPanelTest)
#include "thresholds_panel_test.moc"
