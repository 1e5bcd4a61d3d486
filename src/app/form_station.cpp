/*
 * Builds the Station Information dialog, which shows one line's stations from the database. It
 * lets the user move a station's position, put it on another line, or shift one station or all of
 * them by an increment. current_ holds the selected line and station, show_current copies it into
 * the edit boxes, and changed_ tracks unsaved edits and enables Store and Cancel. Every database
 * change goes through the review:: functions, and a change that took effect rebuilds both lists
 * through reload. filling_ marks changes the code makes to the lists so the selection handlers
 * ignore them. Switching line or station, or pressing Done, first stores pending edits and stops
 * if that store fails.
 */
#include "app/form_station.hpp"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/numbers.hpp"
#include "common/text.hpp"

namespace veldar::app {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Both sides are rounded to float, so a double read back from item data matches a station
// differing only past float precision; 9600.0000001 and 9600.0 compare equal.
bool same_station(double a, double b) { return static_cast<float>(a) == static_cast<float>(b); }

// Compares case-insensitively against the trimmed line and returns the first match, or -1.
int find_line(const QComboBox& combo, const std::string& line) {
  for (int i = 0; i < combo.count(); ++i) {
    if (equals_ignore_case(combo.itemText(i).toStdString(), trim(line))) return i;
  }
  return -1;
}

// Stations are matched by the number kept in item data, not by the label text.
int find_station(const QComboBox& combo, double station) {
  for (int i = 0; i < combo.count(); ++i) {
    if (same_station(combo.itemData(i).toDouble(), station)) return i;
  }
  return -1;
}

}  // namespace

FormStation::FormStation(db::Database& db, Interaction& ui, std::string display_coordinate,
                         const std::optional<review::StationPosition>& initial, QWidget* parent)
    : QDialog(parent), db_(db), ui_(ui), coordinate_(std::move(display_coordinate)) {
  setObjectName("Form_station");
  setWindowTitle("Station Information");
  setModal(true);

  auto* outer = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  // Control arrays carry their index in the name: Combo_linelist(0) is Combo_linelist0.
  lines_ = new QComboBox(this);
  lines_->setObjectName("Combo_linelist0");
  stations_ = new QComboBox(this);
  stations_->setObjectName("Combo_station");
  new_station_ = new QLineEdit(this);
  new_station_->setObjectName("Text_surveystation");
  new_line_ = new QComboBox(this);
  new_line_->setObjectName("Combo_linelist1");
  new_line_->setEditable(true);
  new_line_->setInsertPolicy(QComboBox::NoInsert);
  increment_ = new QLineEdit(this);
  increment_->setObjectName("Text_station_increment");

  grid->addWidget(new QLabel("Current Line Number", this), 0, 0);
  grid->addWidget(lines_, 0, 1);
  grid->addWidget(new QLabel("Current Station Location", this), 1, 0);
  grid->addWidget(stations_, 1, 1);
  grid->addWidget(new QLabel("New Station Location", this), 2, 0);
  grid->addWidget(new_station_, 2, 1);
  grid->addWidget(new QLabel("New Line Number", this), 3, 0);
  grid->addWidget(new_line_, 3, 1);
  grid->addWidget(new QLabel("Station Increment", this), 4, 0);
  grid->addWidget(increment_, 4, 1);
  outer->addLayout(grid);

  auto* increments = new QHBoxLayout;
  increment_one_ = new QPushButton("Increment Station", this);
  increment_one_->setObjectName("Command_increment");
  increment_all_ = new QPushButton("Increment All Stations", this);
  increment_all_->setObjectName("Command_increment_all");
  increments->addWidget(increment_one_);
  increments->addWidget(increment_all_);
  outer->addLayout(increments);

  auto* buttons = new QHBoxLayout;
  store_ = new QPushButton("Store Changes", this);
  store_->setObjectName("Command_store");
  cancel_ = new QPushButton("Cancel Changes", this);
  cancel_->setObjectName("Command_cancel");
  auto* done = new QPushButton("Done", this);
  done->setObjectName("Command_done");
  for (QPushButton* b : {increment_one_, increment_all_, store_, cancel_}) b->setAutoDefault(false);
  done->setDefault(true);
  buttons->addWidget(store_);
  buttons->addWidget(cancel_);
  buttons->addStretch(1);
  buttons->addWidget(done);
  outer->addLayout(buttons);

  connect(store_, &QPushButton::clicked, this, [this] { press_store(); });
  connect(cancel_, &QPushButton::clicked, this, &FormStation::press_cancel_changes);
  connect(done, &QPushButton::clicked, this, [this] { press_done(); });
  connect(increment_one_, &QPushButton::clicked, this, &FormStation::press_increment);
  connect(increment_all_, &QPushButton::clicked, this, &FormStation::press_increment_all);
  connect(lines_, &QComboBox::currentIndexChanged, this, &FormStation::line_chosen);
  connect(stations_, &QComboBox::currentIndexChanged, this, &FormStation::station_chosen);
  connect(new_station_, &QLineEdit::textEdited, this, [this] { set_changed(true); });
  connect(new_line_, &QComboBox::currentTextChanged, this, [this] {
    if (!filling_) set_changed(true);
  });

  reload(initial);
}

std::optional<review::StationPosition> FormStation::position_at(int line_index,
                                                                int station_index) const {
  // Either list with nothing selected means there is no current position.
  if (line_index < 0 || station_index < 0) return std::nullopt;
  return review::StationPosition{lines_->itemText(line_index).toStdString(),
                                 stations_->itemData(station_index).toDouble()};
}

void FormStation::fill_stations(const std::string& line, std::optional<double> select) {
  // The caller's flag is restored afterwards, so calls from reload and line_chosen keep filling_
  // set until they clear it.
  const bool was_filling = filling_;
  filling_ = true;
  stations_->clear();
  for (double s : review::line_stations(db_, line)) {
    stations_->addItem(q(review::station_label(s)), s);
  }
  int index = select ? find_station(*stations_, *select) : -1;
  // An absent or unmatched station falls back to the first one. An empty line leaves -1.
  if (index < 0 && stations_->count() > 0) index = 0;
  stations_->setCurrentIndex(index);
  filling_ = was_filling;
}

void FormStation::reload(const std::optional<review::StationPosition>& select) {
  filling_ = true;
  lines_->clear();
  new_line_->clear();
  for (const std::string& line : review::station_lines(db_)) {
    lines_->addItem(q(line));
    new_line_->addItem(q(line));
  }
  int index = select ? find_line(*lines_, select->line) : -1;
  if (index < 0 && lines_->count() > 0) index = 0;
  lines_->setCurrentIndex(index);
  // The line index may have fallen back to the first line. The requested station is reused only
  // when the line really matches; otherwise asking for station 9600 of a missing line would select
  // 9600 on an unrelated line.
  const bool same_line = select && index >= 0 &&
                         equals_ignore_case(lines_->itemText(index).toStdString(), select->line);
  fill_stations(index >= 0 ? lines_->itemText(index).toStdString() : std::string(),
                same_line ? std::optional<double>(select->station) : std::nullopt);
  current_ = position_at(lines_->currentIndex(), stations_->currentIndex());
  show_current();
  filling_ = false;
  // Called after filling_ is cleared. With no current position it leaves Store and Cancel
  // disabled.
  set_changed(false);
}

void FormStation::show_current() {
  const bool was_filling = filling_;
  filling_ = true;
  if (current_) {
    // The exact position, so that a move to another line keeps a fractional one.
    new_station_->setText(q(format_general(static_cast<float>(current_->station))));
    new_line_->setEditText(q(current_->line));
  } else {
    new_station_->clear();
    new_line_->setEditText(QString());
  }
  filling_ = was_filling;
  const bool any = current_.has_value();
  for (QWidget* w :
       {static_cast<QWidget*>(new_station_), static_cast<QWidget*>(new_line_),
        static_cast<QWidget*>(increment_one_), static_cast<QWidget*>(increment_all_)}) {
    // Without a current position the edit boxes and both increment buttons are disabled.
    w->setEnabled(any);
  }
}

void FormStation::set_changed(bool changed) {
  // Pending edits count only while there is a current position.
  changed_ = changed && current_.has_value();
  store_->setEnabled(changed_);
  cancel_->setEnabled(changed_);
}

void FormStation::apply(const review::StationEditResult& r) {
  // The beep happens even when nothing changed.
  if (r.beep) QApplication::beep();
  if (!r.changed) return;
  stations_changed_ = true;
  // A change rebuilds the lists and selects the position the edit reported.
  reload(r.position);
}

bool FormStation::press_store() {
  // Nothing pending counts as success, so Done and the selection handlers proceed.
  if (!changed_ || !current_) return true;
  const std::string line = trim(new_line_->currentText().toStdString());
  const std::string station = new_station_->text().toStdString();
  const auto target = review::check_station(db_, ui_, *current_, line, station);
  if (!target) {
    // A rejected edit restores the lists and boxes to the current position and reports failure.
    reload(current_);
    return false;
  }
  // The line is compared exactly after trimming, and the station as floats. An unchanged position
  // needs no database write, only a reset of the boxes.
  if (target->position.line == trim(current_->line) &&
      same_station(target->position.station, current_->station)) {
    show_current();
    set_changed(false);
    return true;
  }
  const review::StationEditResult r =
      review::store_station_change(db_, ui_, coordinate_, *current_, *target);
  if (!r.changed) {
    // The store was refused, so the previous selection and texts are shown again.
    reload(current_);
    return false;
  }
  apply(r);
  return true;
}

void FormStation::press_cancel_changes() {
  show_current();
  set_changed(false);
}

bool FormStation::press_done() {
  // A pending edit is stored first. If that fails, the dialog stays open.
  if (changed_ && !press_store()) return false;
  accept();
  return true;
}

void FormStation::press_increment() {
  if (!current_) return;
  // The increment text is passed as typed and parsed by the review function. Any change or beep is
  // handled by apply.
  apply(review::increment_station(db_, ui_, coordinate_, *current_,
                                  increment_->text().toStdString()));
}

void FormStation::press_increment_all() {
  if (!current_) return;
  apply(review::increment_all_stations(db_, ui_, coordinate_, *current_,
                                       increment_->text().toStdString()));
}

void FormStation::line_chosen(int index) {
  if (filling_ || index < 0) return;
  // The line's text is taken before the store, because a store rebuilds the lists and the index
  // can then point elsewhere.
  const std::string wanted = lines_->itemText(index).toStdString();
  if (changed_ && !press_store()) return;  // the lists show the previous selection again
  // A store rebuilt the lists: find the chosen line again.
  const int now = find_line(*lines_, wanted);
  // Also runs when nothing was stored, and this is how the station list follows a newly chosen
  // line. If the line is gone after the store, the lists stay as reload left them.
  if (now >= 0) {
    filling_ = true;
    lines_->setCurrentIndex(now);
    fill_stations(wanted, std::nullopt);
    filling_ = false;
  }
  current_ = position_at(lines_->currentIndex(), stations_->currentIndex());
  show_current();
  set_changed(false);
}

void FormStation::station_chosen(int index) {
  if (filling_ || index < 0) return;
  const double wanted = stations_->itemData(index).toDouble();
  if (changed_) {
    if (!press_store()) return;
    // The lists were rebuilt; the station chosen may have moved or merged away.
    const int now = find_station(*stations_, wanted);
    // If the station moved or merged away, the selection reload made stands.
    if (now >= 0) {
      filling_ = true;
      stations_->setCurrentIndex(now);
      filling_ = false;
    }
  }
  // current_ follows what the lists show, and the boxes are reset to it with no edit pending.
  current_ = position_at(lines_->currentIndex(), stations_->currentIndex());
  show_current();
  set_changed(false);
}

bool FormStation::choose_line(const std::string& line) {
  const int index = find_line(*lines_, line);
  if (index < 0 || index == lines_->currentIndex()) return false;
  // currentIndexChanged runs line_chosen before this returns, which updates current_.
  lines_->setCurrentIndex(index);
  // True only when current_ now sits on that line. A failed pending store leaves it on the
  // previous line and returns false. Not found, or already current, also returns false.
  return current_ && equals_ignore_case(current_->line, line);
}

bool FormStation::choose_station(double station) {
  const int index = find_station(*stations_, station);
  if (index < 0 || index == stations_->currentIndex()) return false;
  // As in choose_line, station_chosen runs first. The result is false when a failed pending store
  // kept the previous station.
  stations_->setCurrentIndex(index);
  return current_ && same_station(current_->station, station);
}

}  // namespace veldar::app
