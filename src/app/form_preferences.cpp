/*
 * Builds the preferences dialog as a three-column grid of caption, field and optional button rows,
 * over Preferences and receiver definitions owned by the caller. The two path boxes are read-only
 * and change only through the file choosers. These choosers write prefs_ at once, and the Rx
 * chooser also reloads the receiver definitions, so Cancel does not undo them. The four lists are
 * copied into prefs_ only by done_clicked, and Cancel leaves them as they were.
 */
#include "app/form_preferences.hpp"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/paths.hpp"

namespace veldar::app {
namespace {

QComboBox* combo(const QString& name, const QStringList& items) {
  auto* box = new QComboBox;
  box->setObjectName(name);
  box->addItems(items);
  return box;
}

// Selects the item with the text, else the item at the index, else the first.
void position(QComboBox* box, const std::string& text, int index) {
  // For example, a stored text missing from the list with a stored index of 3 in a two-item list
  // falls back to item 0. An empty list gets -1.
  int found = box->findText(QString::fromStdString(text));
  if (found < 0) found = index >= 0 && index < box->count() ? index : 0;
  box->setCurrentIndex(box->count() > 0 ? found : -1);
}

}  // namespace

FormPreferences::FormPreferences(Preferences& prefs, ReceiverDefinitions& receivers,
                                 Interaction& ui, const QStringList& variables,
                                 const QStringList& values, QWidget* parent)
    : QDialog(parent), prefs_(prefs), receivers_(receivers), ui_(ui) {
  setObjectName("Form_preferences");
  setWindowTitle("Veldar Preferences");
  auto* grid = new QGridLayout(this);
  int row = 0;
  // Rows are numbered by the shared counter. A button, when given, goes in the third column.
  auto add_row = [&](const QString& caption, QWidget* field, QWidget* button = nullptr) {
    grid->addWidget(new QLabel(caption), row, 0);
    grid->addWidget(field, row, 1);
    if (button != nullptr) grid->addWidget(button, row, 2);
    ++row;
  };

  variable_ = combo("Combo_outputvariable", variables);
  position(variable_, prefs.output_variable, prefs.output_variable_index);
  add_row("Output Variable", variable_);
  value_ = combo("Combo_outputvalue", values);
  position(value_, prefs.output_value, prefs.output_value_index);
  add_row("Output Value", value_);
  coordinate_ = combo("Combo_coordinate", {"Station", "TxID", "RxID"});
  // The enum is stored as the list index both here and in done_clicked, so the entries' order
  // stands for the enum's values.
  coordinate_->setCurrentIndex(static_cast<int>(prefs.display_coordinate));
  add_row("Along line coordinate", coordinate_);
  rx_chars_ = combo("Combo_rxid_characters", {"0", "1", "2"});
  // A stored count outside 0..2 shows as "0".
  rx_chars_->setCurrentIndex(prefs.rx_id_channel_chars >= 0 && prefs.rx_id_channel_chars <= 2
                                 ? prefs.rx_id_channel_chars
                                 : 0);
  add_row("Use last RxID characters as channel ID", rx_chars_);

  picture_ = new QLineEdit(QString::fromStdString(prefs.opening_picture));
  picture_->setObjectName("Text_picture");
  picture_->setReadOnly(true);
  // The box is read-only, so a double-click caught by eventFilter is the other way to open the
  // chooser.
  picture_->installEventFilter(this);
  auto* picture_button = new QPushButton("...");
  picture_button->setObjectName("Command_picture");
  connect(picture_button, &QPushButton::clicked, this, &FormPreferences::choose_picture);
  add_row("Opening Picture", picture_, picture_button);

  rx_file_ = new QLineEdit(QString::fromStdString(prefs.rx_file));
  rx_file_->setObjectName("Text_rxfile");
  rx_file_->setReadOnly(true);
  rx_file_->installEventFilter(this);
  auto* rx_button = new QPushButton("...");
  rx_button->setObjectName("Command_rxfile");
  connect(rx_button, &QPushButton::clicked, this, &FormPreferences::choose_rx_file);
  add_row("Rx Defintions", rx_file_, rx_button);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* done = new QPushButton("Done");
  done->setObjectName("Command_done");
  done->setDefault(true);
  connect(done, &QPushButton::clicked, this, &FormPreferences::done_clicked);
  auto* cancel = new QPushButton("Cancel");
  cancel->setObjectName("Command_cancel");
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(done);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, row, 0, 1, 3);
  grid->setColumnStretch(1, 1);
}

bool FormPreferences::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (watched == picture_) {
      choose_picture();
      // Returning true consumes the double-click so the box itself does not handle it.
      return true;
    }
    if (watched == rx_file_) {
      choose_rx_file();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void FormPreferences::choose_picture() {
  FileChoice choice;
  choice.title = "Enter name of picture to use";
  choice.filter = "Picture Files (*.bmp,*.ico,*.wmf)|*.bmp;*.ico;*.wmf|All files (*.*)|*.*";
  choice.initial_folder = folder_part(prefs_.opening_picture);
  choice.proposed_path = "*.bmp";
  const std::optional<std::string> path = ui_.choose_open_file(choice);
  // A cancelled chooser leaves the preference, the box and the receiver definitions untouched.
  if (!path) return;
  prefs_.opening_picture = *path;
  picture_->setText(QString::fromStdString(*path));
  // Emitted only after a path was chosen and stored.
  emit openingPictureChosen(QString::fromStdString(*path));
}

void FormPreferences::choose_rx_file() {
  FileChoice choice;
  choice.title = "Enter name of the Rx defintion file to use";
  choice.filter = "Rx defintion Files (*.dat)|*.dat|All files (*.*)|*.*";
  choice.initial_folder = folder_part(prefs_.rx_file);
  choice.proposed_path = "*.dat";
  const std::optional<std::string> path = ui_.choose_open_file(choice);
  if (!path) return;
  prefs_.rx_file = *path;
  rx_file_->setText(QString::fromStdString(*path));
  // The caller's receiver definitions are replaced at once with those read from the new file.
  receivers_ = load_receiver_definitions(*path, ui_);
}

void FormPreferences::done_clicked() {
  // The combo's index is the character count, since the entries are "0", "1" and "2".
  prefs_.rx_id_channel_chars = rx_chars_->currentIndex();
  // A list with nothing selected, such as an empty one, keeps the stored text and index.
  if (variable_->currentIndex() >= 0) {
    prefs_.output_variable_index = variable_->currentIndex();
    prefs_.output_variable = variable_->currentText().toStdString();
  }
  if (value_->currentIndex() >= 0) {
    prefs_.output_value_index = value_->currentIndex();
    prefs_.output_value = value_->currentText().toStdString();
  }
  prefs_.display_coordinate = static_cast<DisplayCoordinate>(coordinate_->currentIndex());
  accept();
}

}  // namespace veldar::app
