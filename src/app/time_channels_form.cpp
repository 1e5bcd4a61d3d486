/*
 * Builds a dialog that shows one channel's transmitter and delay values in line edits and its time
 * windows in a read-only five-column grid, and loads them from the database on construction.
 * windows_ holds the window data; the grid is always redrawn from it, and single cells are edited
 * through one floating line edit laid over the clicked cell. Typing in a value box, an accepted
 * cell edit, "Load Definitions From" and reading a channel file each set changed_. "Done" writes
 * through survey::save_time_channels only when changed_ is set, and records the write in written_.
 */
#include "app/time_channels_form.hpp"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/numbers.hpp"
#include "common/text.hpp"
#include "survey/chn_file.hpp"

namespace veldar::app {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }

// Creates an unparented line edit; it gets its parent when addRow puts it into the form layout.
QLineEdit* box(const char* name) {
  auto* edit = new QLineEdit;
  edit->setObjectName(name);
  return edit;
}

}  // namespace

TimeChannelsForm::TimeChannelsForm(db::Database& db, const std::string& channel_name,
                                   const std::vector<std::string>& menu_entries,
                                   bool& changes_pending, Interaction& ui, QWidget* parent)
    : QDialog(parent), db_(db), channel_(trim(channel_name)), changes_pending_(changes_pending),
      ui_(ui) {
  setObjectName("TimeChannels");
  setWindowTitle(q(survey::time_channels_caption(channel_)));
  auto* layout = new QVBoxLayout(this);
  auto* menus = new QMenuBar(this);
  layout->setMenuBar(menus);
  QAction* save_file = menus->addAction("Save Channel File");
  save_file->setObjectName("menu_save_channel_file");
  QAction* read_file = menus->addAction("Read Channel File");
  read_file->setObjectName("menu_read_channel_file");
  connect(save_file, &QAction::triggered, this, [this] { save_channel_file(); });
  connect(read_file, &QAction::triggered, this, [this] { read_channel_file(); });

  auto* top = new QHBoxLayout;
  auto* values_box = new QGroupBox("Channel set-up");
  auto* form = new QFormLayout(values_box);
  alias_delay_ = box("Text_alias_delay");
  form->addRow("Anti-alias Delay (ms)", alias_delay_);
  antenna_delay_ = box("Text_antenna_delay");
  form->addRow("Antenna Delay (ms)", antenna_delay_);
  tx_delay_ = box("Text_tx_delay");
  form->addRow("Tx Delay (ms)", tx_delay_);
  tx_frequency_ = box("Text_tx_frequency");
  // The frequency box is read-only and left out of the textEdited loop below, so it never sets
  // changed_, but its text still goes out through values().
  tx_frequency_->setReadOnly(true);
  form->addRow("Tx freq (Hz)", tx_frequency_);
  tx_side_x_ = box("Text_tx_side_x");
  form->addRow("Tx X Side length (m)", tx_side_x_);
  tx_side_y_ = box("Text_tx_side_y");
  form->addRow("Tx Y Side length (m)", tx_side_y_);
  tx_turns_ = box("Text_tx_turns");
  form->addRow("Turns", tx_turns_);
  load_from_ = new QComboBox;
  load_from_->setObjectName("Combo_load_from");
  for (const std::string& e : survey::load_definitions_from_entries(menu_entries, channel_)) {
    load_from_->addItem(q(e));
  }
  // Starts with no entry shown; load_from runs only on activated, which a person's choice emits
  // and this call does not.
  load_from_->setCurrentIndex(-1);
  form->addRow("Load Definitions From", load_from_);
  top->addWidget(values_box);

  grid_ = new QTableWidget(0, 5);
  grid_->setObjectName("Grid_timechan");
  QStringList headings;
  for (const std::string& h : survey::time_channel_grid_headings()) headings << q(h);
  grid_->setHorizontalHeaderLabels(headings);
  grid_->verticalHeader()->hide();
  // The table's own editors never open; every cell edit goes through cell_editor_ so
  // survey::cell_opens_editor and survey::edit_window_cell decide what may change.
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  grid_->setMinimumWidth(420);
  top->addWidget(grid_, 1);
  layout->addLayout(top);

  // A child of the viewport, so the rectangle from visualItemRect places it exactly over the cell.
  cell_editor_ = new QLineEdit(grid_->viewport());
  cell_editor_->setObjectName("Text_cell_edit");
  cell_editor_->hide();
  // The filter catches Escape before the line edit or the dialog sees it.
  cell_editor_->installEventFilter(this);
  // editingFinished comes on Return and on focus loss, and both apply the typed text.
  connect(cell_editor_, &QLineEdit::editingFinished, this, [this] { close_editor(true); });
  connect(grid_, &QTableWidget::cellClicked, this,
          [this](int row, int column) { open_editor(row, column); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* done = new QPushButton("Done");
  done->setObjectName("Command_done");
  auto* cancel = new QPushButton("Cancel");
  cancel->setObjectName("Command_cancel");
  buttons->addWidget(done);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(done, &QPushButton::clicked, this, [this] { done_clicked(); });
  connect(cancel, &QPushButton::clicked, this, [this] { cancel_clicked(); });

  for (QLineEdit* edit : {alias_delay_, antenna_delay_, tx_delay_, tx_side_x_, tx_side_y_,
                          tx_turns_}) {
    connect(edit, &QLineEdit::textEdited, this, [this] {
      // filling_ is set while show_values fills the boxes, so those texts are not counted as
      // edits.
      if (!filling_) changed_ = true;
    });
  }
  connect(load_from_, &QComboBox::activated, this,
          [this](int index) { load_from(load_from_->itemText(index)); });

  std::optional<survey::TimeChannelData> found = survey::load_time_channels(db_, channel_, ui_);
  // When the channel is not found, loaded_ stays false, the boxes stay empty and the grid has no
  // rows.
  if (!found) return;
  loaded_ = true;
  show_values(found->values);
  windows_ = std::move(found->windows);
  show_windows(false);
}

// The texts are taken as typed; no number is parsed here.
survey::TimeChannelValues TimeChannelsForm::values() const {
  survey::TimeChannelValues v;
  v.alias_delay = s(alias_delay_->text());
  v.antenna_delay = s(antenna_delay_->text());
  v.tx_delay = s(tx_delay_->text());
  v.tx_frequency = s(tx_frequency_->text());
  v.tx_side_x = s(tx_side_x_->text());
  v.tx_side_y = s(tx_side_y_->text());
  v.tx_turns = s(tx_turns_->text());
  return v;
}

void TimeChannelsForm::show_values(const survey::TimeChannelValues& v) {
  filling_ = true;
  alias_delay_->setText(q(v.alias_delay));
  antenna_delay_->setText(q(v.antenna_delay));
  tx_delay_->setText(q(v.tx_delay));
  tx_frequency_->setText(q(v.tx_frequency));
  tx_side_x_->setText(q(v.tx_side_x));
  tx_side_y_->setText(q(v.tx_side_y));
  tx_turns_->setText(q(v.tx_turns));
  filling_ = false;
}

// The survey functions count rows from 1 and the grid from 0, so window row 1 goes to grid row 0.
// `edited` picks the edited-row text layout, which read_channel_file uses; a load uses the plain
// grid layout. With no windows the grid is disabled.
void TimeChannelsForm::show_windows(bool edited) {
  grid_->setRowCount(static_cast<int>(windows_.size()));
  for (int row = 1; row <= static_cast<int>(windows_.size()); ++row) {
    const survey::GridRow cells = edited ? survey::time_channel_edited_row(windows_, row)
                                         : survey::time_channel_grid_row(windows_, row);
    for (int column = 0; column < 5; ++column) {
      auto* item = new QTableWidgetItem(q(cells[static_cast<std::size_t>(column)]));
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid_->setItem(row - 1, column, item);
    }
  }
  grid_->setEnabled(!windows_.empty());
}

// The column is cast to survey::WindowColumn, so the grid's column order must follow that enum.
// Row, column and the old text are kept for close_editor.
void TimeChannelsForm::open_editor(int grid_row, int grid_column) {
  QTableWidgetItem* item = grid_->item(grid_row, grid_column);
  if (item == nullptr ||
      !survey::cell_opens_editor(static_cast<survey::WindowColumn>(grid_column),
                                 s(item->text()))) {
    return;
  }
  editor_row_ = grid_row;
  editor_column_ = grid_column;
  editor_original_ = item->text();
  cell_editor_->setGeometry(grid_->visualItemRect(item));
  cell_editor_->setText(item->text());
  cell_editor_->show();
  cell_editor_->setFocus();
  cell_editor_->selectAll();
}

void TimeChannelsForm::close_editor(bool apply) {
  // Already hidden means already closed, so a second editingFinished, or the call from
  // done_clicked, does nothing.
  if (!cell_editor_->isVisible()) return;
  const QString text = cell_editor_->text();
  // Hidden before edit_cell, so a message shown there that takes the focus finds the editor hidden
  // and cannot apply the text twice.
  cell_editor_->hide();
  if (!apply) {
    if (QTableWidgetItem* item = grid_->item(editor_row_, editor_column_)) {
      // Escape puts back the text saved when the editor opened.
      item->setText(editor_original_);
    }
    return;
  }
  // Converts the grid row to the 1-based row edit_cell expects: grid row 2 becomes row 3.
  edit_cell(editor_row_ + 1, static_cast<survey::WindowColumn>(editor_column_), text);
}

bool TimeChannelsForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == cell_editor_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    close_editor(false);
    // Returning true consumes Escape, so the dialog does not treat it as a reject.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

survey::CellEdit TimeChannelsForm::edit_cell(int row, survey::WindowColumn column,
                                             const QString& text) {
  // A refused edit shows its message and leaves the grid as it was; a changed edit redraws all
  // five cells of that row in the edited layout and sets changed_. Any other outcome touches
  // neither.
  survey::CellEdit result = survey::edit_window_cell(windows_, row, column, s(text));
  if (result.outcome == survey::CellEdit::Outcome::Refused) {
    ui_.message(result.message);
  } else if (result.outcome == survey::CellEdit::Outcome::Changed) {
    const survey::GridRow cells = survey::time_channel_edited_row(windows_, row);
    for (int c = 0; c < 5; ++c) {
      if (QTableWidgetItem* item = grid_->item(row - 1, c)) {
        item->setText(q(cells[static_cast<std::size_t>(c)]));
      }
    }
    changed_ = true;
  }
  return result;
}

// Takes another channel's values and windows but keeps channel_, so "Done" writes them under this
// form's channel.
void TimeChannelsForm::load_from(const QString& channel) {
  std::optional<survey::TimeChannelData> found = survey::load_time_channels(db_, s(channel), ui_);
  if (!found) return;
  show_values(found->values);
  windows_ = std::move(found->windows);
  show_windows(false);
  changed_ = true;
}

void TimeChannelsForm::save_channel_file() {
  // Empty or unparsable text gives an antenna delay of 0.
  const float delay = static_cast<float>(parse_number(s(antenna_delay_->text())).value_or(0.0));
  survey::save_channel_file(windows_, delay, ui_);
}

void TimeChannelsForm::read_channel_file() {
  std::optional<survey::TimeWindows> read = survey::read_channel_file(ui_);
  if (!read) return;
  windows_ = std::move(*read);
  show_windows(true);
  changed_ = true;
}

bool TimeChannelsForm::done_clicked() {
  // Applies a cell still being edited before changed_ is tested, so that edit is not lost.
  close_editor(true);
  if (!changed_) {
    // Nothing changed: the form closes without writing, and written_ stays false.
    accept();
    return true;
  }
  if (!survey::save_time_channels(db_, channel_, values(), windows_, changes_pending_, ui_)) {
    // A failed save keeps the form open and returns false.
    return false;
  }
  written_ = true;
  accept();
  return true;
}

void TimeChannelsForm::cancel_clicked() {
  // Hidden without applying, so a cell still being edited is dropped, and a later editingFinished
  // finds the editor hidden.
  cell_editor_->hide();
  reject();
}

}  // namespace veldar::app
