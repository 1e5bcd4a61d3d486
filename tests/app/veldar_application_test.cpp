/*
 * Checks that an exception thrown from a queued event handler becomes a message at the
 * application's error sink while later events still run. main builds the VeldarApplication before
 * qExec, so the slot can cast the core instance to it.
 */
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "app/veldar_application.hpp"
#include "database/engine_error.hpp"

using veldar::app::VeldarApplication;

class VeldarApplicationTest : public QObject {
  Q_OBJECT

 private slots:
  void anExceptionFromAnEventHandlerIsAMessageAndTheProgramGoesOn() {
    auto* app = static_cast<VeldarApplication*>(QCoreApplication::instance());
    std::vector<std::string> shown;
    app->set_error_sink([&](const std::string& text) { shown.push_back(text); });
    QTimer::singleShot(0, [] { throw veldar::db::EngineError(13, "database or disk is full"); });
    QTimer::singleShot(0, [] { throw veldar::db::EngineError(5, "database is locked"); });
    QTimer::singleShot(0, [] { throw std::runtime_error("out of paper"); });
    bool later = false;
    // The four zero-delay timers run in the order queued, so once this flag is set all three
    // throws have been handled.
    QTimer::singleShot(0, [&] { later = true; });
    QTRY_VERIFY(later);
    QCOMPARE(shown.size(), std::size_t{3});
    // Code 13 shows its description followed by its number, code 5 gets a fixed text of its own,
    // and a non-engine exception shows its description alone.
    QCOMPARE(shown[0], std::string("Err.Description : database or disk is full 13"));
    QCOMPARE(shown[1], std::string("The database is in use by another program"));
    QCOMPARE(shown[2], std::string("Err.Description : out of paper"));
  }
};

int main(int argc, char** argv) {
  VeldarApplication app(argc, argv);
  VeldarApplicationTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "veldar_application_test.moc"
