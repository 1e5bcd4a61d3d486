/*
 * Shows the plot defaults held in Preferences as a dialog and writes them back when the person
 * confirms. The constructor fills every control from the preferences. On "Done", done_clicked
 * first asks texts_changed whether anything differs, and rejects the form when nothing does.
 * Otherwise it hands the texts to check_plot_defaults: a problem is shown through Interaction and
 * the form stays open, while valid values are copied into the preferences, changed_ is set and the
 * form is accepted. The three line-style boxes are never shown, so their stored values pass
 * through unchanged.
 */
#include "app/plot_info_form.hpp"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/numbers.hpp"
#include "display/core/plot_defaults_check.hpp"

namespace veldar::app {
namespace {

// Builds a checkbox with an object name, so the control can be found by name, and sets its
// starting state.
QCheckBox* check(const char* name, const QString& caption, bool on) {
  auto* box = new QCheckBox(caption);
  box->setObjectName(name);
  box->setChecked(on);
  return box;
}

// The text uses format_general, the same formatting texts_changed compares against, so an
// untouched field never counts as a change.
QLineEdit* text(const char* name, float value) {
  auto* edit = new QLineEdit(QString::fromStdString(format_general(value)));
  edit->setObjectName(name);
  return edit;
}

}  // namespace

PlotInfoForm::PlotInfoForm(Preferences& prefs, Interaction& ui, QWidget* parent)
    : QDialog(parent), prefs_(prefs), ui_(ui) {
  setObjectName("Plot_Info");
  setWindowTitle("Defaults for Plotting Data");
  auto* layout = new QVBoxLayout(this);
  skipped_ = check("Check_preferred_skipped_readings", "Display skipped readings",
                   prefs.plot_skipped_records);
  spreadsheet_ = check("Check_preferred_graphics", "Write plots to a workbook",
                       prefs.plot_using_excel);
  layout->addWidget(skipped_);
  layout->addWidget(spreadsheet_);

  auto* ranges = new QFormLayout;
  auto_response_ = check("Check_auto_response", "Auto Scale Response Plot", prefs.auto_scale_response);
  min_response_ = text("Text_min_response", prefs.min_response);
  max_response_ = text("Text_max_response", prefs.max_response);
  cutoff_ = text("Text_linear_cutoff", prefs.linear_cutoff);
  cutoff_->setToolTip("Value at which the graph switches from log to linear (must be positive)");
  auto_decay_ = check("Check_auto_decay", "Auto Scale Decay Plot", prefs.auto_scale_decay);
  min_decay_ = text("Text_min_decay", prefs.min_decay);
  max_decay_ = text("Text_max_decay", prefs.max_decay);
  ranges->addRow(auto_response_);
  ranges->addRow("Minimum response", min_response_);
  ranges->addRow("Maximum response", max_response_);
  ranges->addRow("Linear cut-off", cutoff_);
  ranges->addRow(auto_decay_);
  ranges->addRow("Minimum decay", min_decay_);
  ranges->addRow("Maximum decay", max_decay_);
  layout->addLayout(ranges);

  // Stored and restored with the preferences; no plot uses them.
  coloured_ = check("Check_coloured_lines", "Use coloured lines in plots", prefs.use_coloured_lines);
  dashed_ = check("Check_dashed_lines", "Use dashed lines in plots", prefs.use_dashed_lines);
  markers_ = check("Check_markers", "Use markers in plots", prefs.use_markers);
  // The hidden boxes are still added to the layout so the dialog owns them; done_clicked writes
  // their unchanged state back.
  for (QCheckBox* hidden : {coloured_, dashed_, markers_}) {
    hidden->hide();
    layout->addWidget(hidden);
  }

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* done = new QPushButton("Done");
  done->setObjectName("Command_done");
  auto* cancel = new QPushButton("Cancel");
  cancel->setObjectName("Command_cancel");
  buttons->addWidget(done);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  // "Cancel" rejects directly, leaving the preferences untouched and changed() false.
  connect(done, &QPushButton::clicked, this, &PlotInfoForm::done_clicked);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Compares each visible control with the stored preference. Text fields are compared as strings
// against format_general of the stored value, so a text that spells the same number differently
// counts as a change. The spreadsheet switch is compared but never goes to the checker.
bool PlotInfoForm::texts_changed() const {
  auto differs = [](const QLineEdit* e, float v) {
    return e->text().toStdString() != format_general(v);
  };
  return skipped_->isChecked() != prefs_.plot_skipped_records ||
         spreadsheet_->isChecked() != prefs_.plot_using_excel ||
         auto_response_->isChecked() != prefs_.auto_scale_response ||
         auto_decay_->isChecked() != prefs_.auto_scale_decay ||
         differs(min_response_, prefs_.min_response) || differs(max_response_, prefs_.max_response) ||
         differs(cutoff_, prefs_.linear_cutoff) || differs(min_decay_, prefs_.min_decay) ||
         differs(max_decay_, prefs_.max_decay);
}

void PlotInfoForm::done_clicked() {
  // With nothing to store, "Done" behaves as "Cancel": no check runs and changed_ stays false.
  if (!texts_changed()) {
    reject();
    return;
  }
  display::PlotDefaultsTexts t;
  t.display_skipped = skipped_->isChecked();
  t.auto_response = auto_response_->isChecked();
  t.min_response = min_response_->text().toStdString();
  t.max_response = max_response_->text().toStdString();
  t.linear_cutoff = cutoff_->text().toStdString();
  t.auto_decay = auto_decay_->isChecked();
  t.min_decay = min_decay_->text().toStdString();
  t.max_decay = max_decay_->text().toStdString();
  // The result carries either the parsed defaults or a problem text, never both in use.
  const display::PlotDefaultsCheck r = display::check_plot_defaults(t);
  if (!r.defaults) {
    ui_.message(r.problem);
    // Returning without accept keeps the form open so the person can correct the field.
    return;
  }
  const display::PlotDefaults& d = *r.defaults;
  prefs_.plot_skipped_records = d.display_skipped;
  prefs_.plot_using_excel = spreadsheet_->isChecked();
  prefs_.auto_scale_response = d.auto_response;
  // The checked values are narrowed back to float, the type the preferences hold.
  prefs_.min_response = static_cast<float>(d.response_min);
  prefs_.max_response = static_cast<float>(d.response_max);
  prefs_.linear_cutoff = static_cast<float>(d.linear_cutoff);
  prefs_.auto_scale_decay = d.auto_decay;
  prefs_.min_decay = static_cast<float>(d.decay_min);
  prefs_.max_decay = static_cast<float>(d.decay_max);
  prefs_.use_coloured_lines = coloured_->isChecked();
  prefs_.use_dashed_lines = dashed_->isChecked();
  prefs_.use_markers = markers_->isChecked();
  // This is the only place changed_ becomes true, so changed() reports a stored change only after
  // a successful "Done".
  changed_ = true;
  accept();
}

}  // namespace veldar::app
