/*
 * Implements the desktop Interaction with Qt dialogs. Each message, question, input or file
 * request opens a modal dialog over the stored parent widget and maps its result back to an Answer
 * or an optional string; a rejected or closed dialog becomes No, Cancel or nullopt. File requests
 * go through configure_file_dialog, which turns the program's pipe-separated filter into Qt's form
 * with qt_file_filter. Progress and cancel polling pump the Qt event loop so the window keeps
 * painting during long loops, and busy() nests the wait cursor by a depth count.
 */
#include "app/qt_interaction.hpp"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QStringList>

namespace veldar::app {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// An empty title falls back to the program name, so no box shows a blank caption.
QString caption(const std::string& title) { return title.empty() ? QStringLiteral("Veldar") : q(title); }

}  // namespace

// The text is read as description|patterns pairs, and an odd trailing piece is dropped. For
// example, "Database Files (*.mdb)|*.mdb|All files (*.*)|*.*" gives "Database Files (*.mdb);;All
// files (*.*)".
QString qt_file_filter(const std::string& filter) {
  const QStringList parts = q(filter).split('|');
  QStringList entries;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    for (QString& p : patterns) p = p.trimmed();
    const QString joined = patterns.join(' ');
    const QString own = "(" + joined + ")";
    // For example, "Data (*.x)|*.dat;*.bin" builds own "(*.dat *.bin)", which the description
    // lacks. Its last "(" is at 5 and it ends with ")", so it becomes "Data (*.dat *.bin)". A
    // description without parentheses just gets own appended, and one that starts with "(" is not
    // cut.
    if (!description.endsWith(own)) {
      const int open = description.lastIndexOf('(');
      if (open > 0 && description.endsWith(')')) description = description.left(open).trimmed();
      description += " " + own;
    }
    entries << description;
  }
  // A filter with no "|", such as "*.txt", forms no pair and is passed through whole.
  if (entries.isEmpty() && !filter.empty()) entries << q(filter);
  return entries.join(";;");
}

QMessageBox::Icon message_icon(MessageKind kind) {
  switch (kind) {
    case MessageKind::Error:
      return QMessageBox::Critical;
    case MessageKind::Warning:
      return QMessageBox::Warning;
    case MessageKind::Information:
      break;
  }
  // Information is also the icon for any kind the switch does not name.
  return QMessageBox::Information;
}

void QtInteraction::message(const std::string& text, const std::string& title) {
  // The icon comes from classifying the message text itself, not from anything the caller passes.
  QMessageBox box(message_icon(message_kind(text)), caption(title), q(text), QMessageBox::Ok,
                  parent_);
  box.exec();
}

Answer QtInteraction::ask_yes_no(const std::string& text, const std::string& title) {
  const auto button = QMessageBox::question(parent_, caption(title), q(text),
                                            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
  // Yes is the default button; any other result, including a closed box, counts as No.
  return button == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

Answer QtInteraction::ask_yes_no_cancel(const std::string& text, const std::string& title) {
  const auto button =
      QMessageBox::question(parent_, caption(title), q(text),
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                            QMessageBox::Yes);
  if (button == QMessageBox::Yes) return Answer::Yes;
  if (button == QMessageBox::No) return Answer::No;
  // Any result other than Yes or No, such as closing the box, counts as Cancel.
  return Answer::Cancel;
}

std::optional<std::string> QtInteraction::input_box(const std::string& prompt,
                                                    const std::string& title,
                                                    const std::string& default_text) {
  bool ok = false;
  const QString text = QInputDialog::getText(parent_, caption(title), q(prompt), QLineEdit::Normal,
                                             q(default_text), &ok);
  // A cancelled box gives nullopt, while OK on an empty field gives an empty string, so callers
  // can tell the two apart.
  if (!ok) return std::nullopt;
  return text.toStdString();
}

void configure_file_dialog(QFileDialog& dialog, const FileChoice& choice, bool save) {
  dialog.setWindowTitle(q(choice.title));
  if (!choice.initial_folder.empty()) dialog.setDirectory(q(choice.initial_folder));
  dialog.setNameFilter(qt_file_filter(choice.filter));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // One question only: the program's own, when it asks one.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, save && choice.caller_confirms_overwrite);
  // A save accepts a new name, while an open insists on an existing file.
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // The proposed path names the default extension ("*.dat") and may name a file.
  const QFileInfo proposed(q(choice.proposed_path));
  // "*.xlsx" gives the default suffix "xlsx", but a wildcard suffix such as the one in "*.*" is
  // not used.
  if (!proposed.suffix().isEmpty() && !proposed.suffix().contains('*')) {
    dialog.setDefaultSuffix(proposed.suffix());
  }
  // A wildcard name like "*.xlsx" only sets the extension; only a real name or path is
  // preselected.
  if (!choice.proposed_path.empty() && !proposed.fileName().contains('*')) {
    dialog.selectFile(q(choice.proposed_path));
  }
}

std::optional<std::string> QtInteraction::choose_file(const FileChoice& choice, bool save) {
  QFileDialog dialog(parent_);
  configure_file_dialog(dialog, choice, save);
  // Only the first selected file is returned; a rejected dialog or an empty selection gives
  // nullopt.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

std::optional<std::string> QtInteraction::choose_open_file(const FileChoice& choice) {
  return choose_file(choice, false);
}

std::optional<std::string> QtInteraction::choose_save_file(const FileChoice& choice) {
  return choose_file(choice, true);
}

std::optional<std::string> QtInteraction::choose_folder(const std::string& title,
                                                        const std::string& initial_folder) {
  const QString folder = QFileDialog::getExistingDirectory(
      parent_, QString::fromStdString(title), QString::fromStdString(initial_folder));
  // The dialog returns an empty string when cancelled, and that maps to nullopt.
  if (folder.isEmpty()) return std::nullopt;
  return folder.toStdString();
}

void QtInteraction::progress(const std::string&, double) {
  // The caption and fraction are ignored; user input is held back so clicks elsewhere cannot act
  // in the middle of the work.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtInteraction::log_line(const std::string& text) {
  if (log_sink_) log_sink_(text);
}

bool QtInteraction::cancel_requested() {
  // Lets the window system repaint and deliver a click on a Cancel button.
  QApplication::processEvents();
  // A Cancel click handled during processEvents runs request_cancel, so the flag can change within
  // this call.
  return cancel_;
}

void QtInteraction::busy(bool on) {
  if (on) {
    // Only the first nested busy(true) pushes the cursor and only the matching last busy(false)
    // restores it; an extra busy(false) at depth zero is ignored.
    if (busy_depth_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
  } else if (busy_depth_ > 0) {
    if (--busy_depth_ == 0) QApplication::restoreOverrideCursor();
  }
}

}  // namespace veldar::app
