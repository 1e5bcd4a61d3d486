/*
 * Implements a modal dialog whose constructor fixes its mode. Import mode shows the header values
 * of a line about to be imported; edit mode lists the stored lines and edits one at a time. build
 * lays out the same controls for both modes, showing the line list and Store button only when
 * editing and the note only when importing. In edit mode, current_line_ names the line shown and
 * changed_ records unstored edits. Each store or rejection rebuilds the list through reload_lines,
 * which then refills the texts through show_line. confirmer turns import mode into the import's
 * line-confirmation callback.
 */
#include "app/line_info_form.hpp"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/text.hpp"

namespace veldar::app {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// Import mode: the texts start as the given header values, and no line list is loaded.
LineInfoForm::LineInfoForm(db::Database& db, Interaction& ui, const import::LineHeaderValues& shown,
                           QWidget* parent)
    : QDialog(parent), db_(db), ui_(ui), mode_(review::LineMode::Import) {
  build();
  set_values(shown);
}

// Edit mode: reload_lines selects line_to_edit when the list holds it, otherwise the first line.
LineInfoForm::LineInfoForm(db::Database& db, Interaction& ui, const std::string& line_to_edit,
                           QWidget* parent)
    : QDialog(parent), db_(db), ui_(ui), mode_(review::LineMode::Edit) {
  build();
  reload_lines(line_to_edit);
}

void LineInfoForm::build() {
  setObjectName("line_info");
  setWindowTitle("Line Identification Information");
  setModal(true);
  const bool editing = mode_ == review::LineMode::Edit;
  auto* outer = new QVBoxLayout(this);
  auto* grid = new QGridLayout;

  list_label_ = new QLabel("Line to Edit", this);
  list_ = new QComboBox(this);
  list_->setObjectName("Combo_linelist");
  grid->addWidget(list_label_, 0, 0);
  grid->addWidget(list_, 0, 1);
  list_label_->setVisible(editing);
  list_->setVisible(editing);

  line_ = new QLineEdit(this);
  line_->setObjectName("Text_surveyline");
  // The maximum lengths (32, 64 and 10 characters) limit typing only; values() also trims what is
  // typed.
  line_->setMaxLength(32);
  operator_ = new QLineEdit(this);
  operator_->setObjectName("Text_surveyoperator");
  operator_->setMaxLength(64);
  job_ = new QLineEdit(this);
  job_->setObjectName("Text_surveyjobnumber");
  job_->setMaxLength(10);
  grid->addWidget(new QLabel("Survey Line Number", this), 1, 0);
  grid->addWidget(line_, 1, 1);
  grid->addWidget(new QLabel("Operator Name", this), 2, 0);
  grid->addWidget(operator_, 2, 1);
  grid->addWidget(new QLabel("Job Number", this), 3, 0);
  grid->addWidget(job_, 3, 1);
  outer->addLayout(grid);

  note_ = new QLabel(
      "The above information will be associated with the line you are about to store in the "
      "database. If this information is not correct, press Cancel and change the information "
      "using the Header utility. (Note this information will not overwrite information entered "
      "for previous lines)",
      this);
  note_->setObjectName("Label_note");
  note_->setWordWrap(true);
  note_->setVisible(!editing);
  outer->addWidget(note_);

  auto* buttons = new QHBoxLayout;
  store_ = new QPushButton("Store Changes", this);
  store_->setObjectName("Command_store");
  store_->setAutoDefault(false);
  store_->setVisible(editing);
  // Store starts disabled. set_changed enables it only after an edit in edit mode with a line
  // chosen.
  store_->setEnabled(false);
  auto* done = new QPushButton("Done", this);
  done->setObjectName("Command_done");
  // Done is the default button, so Enter presses it. Store and Cancel have auto-default turned off
  // so that focus never makes them the Enter target.
  done->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("Command_cancel");
  cancel->setAutoDefault(false);
  buttons->addWidget(store_);
  buttons->addStretch(1);
  buttons->addWidget(done);
  buttons->addWidget(cancel);
  outer->addLayout(buttons);

  connect(store_, &QPushButton::clicked, this, [this] { press_store(); });
  connect(done, &QPushButton::clicked, this, [this] { press_done(); });
  connect(cancel, &QPushButton::clicked, this, &LineInfoForm::press_cancel);
  // currentIndexChanged also fires on programmatic changes. line_chosen ignores those made while
  // filling_ is set in reload_lines.
  connect(list_, &QComboBox::currentIndexChanged, this, &LineInfoForm::line_chosen);
  for (QLineEdit* e : {line_, operator_, job_}) {
    // textEdited fires only on typing, not on setText, so set_values never marks the form changed.
    connect(e, &QLineEdit::textEdited, this, [this] { set_changed(true); });
  }
}

import::LineHeaderValues LineInfoForm::values() const {
    return {trim(line_->text().toStdString()), trim(operator_->text().toStdString()),
            trim(job_->text().toStdString())};
}  // namespace veldar::app

void LineInfoForm::set_values(const import::LineHeaderValues& v) {
  line_->setText(q(trim(v.line)));
  operator_->setText(q(trim(v.operator_name)));
  job_->setText(q(trim(v.job_number)));
}

void LineInfoForm::set_changed(bool changed) {
  // changed_ can be true only in edit mode with a line shown. For example, an edit with an empty
  // list leaves Store disabled.
  changed_ = changed && mode_ == review::LineMode::Edit && !current_line_.empty();
  store_->setEnabled(changed_);
}

void LineInfoForm::show_line(const std::string& line) {
  current_line_ = line;
  // An empty line skips the lookup. A line that load_line does not find shows its number with
  // empty operator and job texts.
  const auto stored = line.empty() ? std::nullopt : review::load_line(db_, line);
  if (stored) {
    set_values({stored->line, stored->operator_name, stored->job_number});
  } else {
    set_values({line, {}, {}});
  }
  // With no line (an empty list), the three texts are disabled so nothing can be edited.
  for (QLineEdit* e : {line_, operator_, job_}) e->setEnabled(!line.empty());
  // Showing a line discards the changed state, because the texts now match what is stored.
  set_changed(false);
}

void LineInfoForm::reload_lines(const std::string& select) {
  filling_ = true;
  list_->clear();
  int index = -1;
  for (const std::string& line : review::line_list(db_)) {
    // The first case-insensitive match of the trimmed name wins. For example, select "l10" picks
    // "L10".
    if (index < 0 && equals_ignore_case(line, trim(select))) index = list_->count();
    list_->addItem(q(line));
  }
  if (index < 0 && list_->count() > 0) index = 0;
  list_->setCurrentIndex(index);
  filling_ = false;
  // The texts come from the item's own spelling, not from select, and show_line runs after
  // filling_ is cleared.
  show_line(index >= 0 ? list_->itemText(index).toStdString() : std::string());
}

void LineInfoForm::line_chosen(int index) {
  if (filling_ || index < 0) return;
  // The wanted text is read before any store, because a store rebuilds the list and the index may
  // then name a different line.
  const std::string wanted = list_->itemText(index).toStdString();
  if (changed_ && !press_store()) return;  // the list shows the previous line again
  // A store rebuilt the list: find the chosen line again.
  reload_lines(wanted);
}

// Returns false in import mode, when the line is not listed, or when it is already selected.
// Otherwise the index change runs line_chosen, which may store first. True only if that leaves the
// requested line shown; a rejected store reloads the previous line and gives false.
bool LineInfoForm::choose_line(const std::string& line) {
  if (mode_ != review::LineMode::Edit) return false;
  const int index = list_->findText(q(trim(line)), Qt::MatchFixedString);
  if (index < 0 || index == list_->currentIndex()) return false;
  list_->setCurrentIndex(index);
  return equals_ignore_case(current_line_, trim(line));
}

bool LineInfoForm::press_store() {
  // Having nothing to store counts as success, so Done and a line change proceed.
  if (mode_ != review::LineMode::Edit || !changed_) return true;
  const import::LineHeaderValues v = values();
  // The check may ask about appending to an existing line. Its append answer goes into the store.
  const review::LineCheck check =
      review::check_line(db_, ui_, review::LineMode::Edit, v.line, current_line_);
  const review::LineEditResult r =
      check.ok ? review::store_line(db_, ui_, current_line_,
                                    {v.line, v.operator_name, v.job_number}, check.append)
               : review::LineEditResult{};
  if (!r.stored) {
    // Rejected: the previous values and selection come back.
    reload_lines(current_line_);
    return false;
  }
  stored_ = true;
  // renamed_ stays set across later stores, so the caller learns of any rename made while the form
  // was open.
  renamed_ = renamed_ || r.renamed;
  // After a rename r.line differs from current_line_, and the list reselects the line under its
  // new number.
  reload_lines(r.line);
  return true;
}

bool LineInfoForm::press_done() {
  if (mode_ == review::LineMode::Edit) {
    // Unstored edits are stored first. A failed store keeps the form open.
    if (changed_ && !press_store()) return false;
    accept();
    return true;
  }
  bool append = false;
  // check_import_line sets append when the person agrees to add to a stored line. A failed check
  // keeps the form open.
  if (!import::check_import_line(db_, values(), ui_, append)) return false;
  append_ = append;
  // cancelled_ starts true and only Done clears it, so Cancel, Esc and closing the window all
  // count as cancelling.
  cancelled_ = false;
  accept();
  return true;
}

void LineInfoForm::reject() {
  cancelled_ = true;
  QDialog::reject();
}

import::LineInfoForm LineInfoForm::confirmer(db::Database& db, Interaction& ui, QWidget* parent){
    // db and ui are captured by reference and must outlive the returned callback. Each call builds
    // a new form: it returns nullopt unless Done accepted it, and otherwise sets append and
    // returns the trimmed texts.
    return [&db, &ui, parent ](const import::LineHeaderValues& shown, bool& append)
        ->std::optional<import::LineHeaderValues>{LineInfoForm form(db, ui, shown, parent);
if (form.exec() != QDialog::Accepted || form.cancelled()) return std::nullopt;
append = form.append();
return form.values();
}
;
}

}  // namespace veldar::app
