#pragma once
// The program's QApplication: an exception that escapes an event handler (an engine error
// nobody expected, a full disk, memory) becomes a message in front of the person, and the
// program goes on, instead of ending it with everything unsaved.
#include <QApplication>
#include <functional>
#include <string>

namespace veldar::app {

class VeldarApplication : public QApplication {
 public:
  VeldarApplication(int& argc, char** argv);
  // Where the message goes (the program's Interaction); a plain message box when unset.
  void set_error_sink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  void report(const std::string& text);
  std::function<void(const std::string&)> sink_;
  bool reporting_ = false;
};

}  // namespace veldar::app
