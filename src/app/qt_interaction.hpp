#pragma once
// Interaction for the desktop program: message boxes, input boxes and file dialogs.
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <functional>

#include "common/interaction.hpp"
#include "common/message_kind.hpp"

class QFileDialog;
class QWidget;

namespace veldar::app {

// A filter of the form "Database Files (*.mdb)|*.mdb|All files (*.*)|*.*" as the Qt file
// dialogs read it: "Database Files (*.mdb);;All files (*.*)". A description whose own
// parenthesised patterns differ from the real ones gets the real ones.
QString qt_file_filter(const std::string& filter);

// Sets up an open or save dialog for a file choice: filter, default extension, proposed name,
// and no overwrite question of its own when the caller asks one.
void configure_file_dialog(QFileDialog& dialog, const FileChoice& choice, bool save);

// The message box icon for a kind of message.
QMessageBox::Icon message_icon(MessageKind kind);

class QtInteraction : public Interaction {
 public:
  explicit QtInteraction(QWidget* parent = nullptr) : parent_(parent) {}
  void set_parent(QWidget* parent) { parent_ = parent; }
  // Where log lines go (a panel's log box); dropped when unset.
  void set_log_sink(std::function<void(const std::string&)> sink) { log_sink_ = std::move(sink); }
  // Set by a panel's Cancel button; cleared when the next loop starts asking.
  void request_cancel() { cancel_ = true; }
  void clear_cancel() { cancel_ = false; }

  void message(const std::string& text, const std::string& title = {}) override;
  Answer ask_yes_no(const std::string& text, const std::string& title = {}) override;
  Answer ask_yes_no_cancel(const std::string& text, const std::string& title = {}) override;
  std::optional<std::string> input_box(const std::string& prompt, const std::string& title,
                                       const std::string& default_text) override;
  std::optional<std::string> choose_open_file(const FileChoice& choice) override;
  std::optional<std::string> choose_save_file(const FileChoice& choice) override;
  std::optional<std::string> choose_folder(const std::string& title,
                                           const std::string& initial_folder) override;
  void progress(const std::string& caption, double fraction) override;
  void log_line(const std::string& text) override;
  bool cancel_requested() override;
  void busy(bool on) override;

 private:
  std::optional<std::string> choose_file(const FileChoice& choice, bool save);

  QPointer<QWidget> parent_;
  std::function<void(const std::string&)> log_sink_;
  bool cancel_ = false;
  int busy_depth_ = 0;
};

}  // namespace veldar::app
