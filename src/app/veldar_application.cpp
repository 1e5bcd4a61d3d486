/*
 * Overrides notify so that any exception thrown while an event is delivered is caught there and
 * turned into one message, and the event loop keeps running. An engine error that db::is_in_use
 * recognizes gets a fixed text; other errors show their description, plus the engine's error
 * number. report passes the text to the sink if one is set, otherwise to a critical message box.
 * reporting_ keeps a failure raised while a message is showing from opening a second one.
 */
#include "app/veldar_application.hpp"

#include <QMessageBox>
#include <exception>

#include "database/engine_error.hpp"

namespace veldar::app {

VeldarApplication::VeldarApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool VeldarApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const db::EngineError& e) {
    report(db::is_in_use(e) ? std::string("The database is in use by another program")
                            : "Err.Description : " + e.description() + " " +
                                  std::to_string(e.number()));
  } catch (const std::exception& e) {
    report(std::string("Err.Description : ") + e.what());
  } catch (...) {
    report("Err.Description : an unknown error");
  }
  // After a caught exception the event counts as not handled.
  return false;
}

void VeldarApplication::report(const std::string& text) {
  // A second failure while the first is being shown is not shown again.
  if (reporting_) return;
  reporting_ = true;
  if (sink_) {
    sink_(text);
  } else {
    QMessageBox::critical(nullptr, QString(), QString::fromStdString(text));
  }
  reporting_ = false;
}

}  // namespace veldar::app
