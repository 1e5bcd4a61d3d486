/*
 * Builds the merge form into the frame's existing vertical layout, fills its lists from the open
 * database, shows the definition held in current_ and runs a merge from what the form holds. The
 * flag filling_ is raised while the panel itself changes controls, so edited() and choose_merge()
 * react only to the user, and only user edits enable "Cancel Changes". load() fills the merge
 * names and channel lists, then load_definition() reloads current_ from the database by its name
 * and show_definition() copies it into the controls. merge_channels() reads the form through
 * settings(), checks it, stores it in current_, runs the merge and refreshes the lists.
 */
#include "app/merge_panel.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "common/text.hpp"
#include "processing/merge_channels.hpp"
#include "database/recordset.hpp"
#include "review/output_values.hpp"
#include "survey/time_windows.hpp"

namespace veldar::app {
namespace {

// Converts with QString::fromStdString, which reads the bytes as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

// The merge's log lines go to the panel's log; everything else to the program's Interaction.
class PanelLog : public ForwardingInteraction {
 public:
  PanelLog(Interaction& inner, QPlainTextEdit* log) : ForwardingInteraction(inner), log_(log) {}
  void log_line(const std::string& text) override {
    log_->appendPlainText(q(text));
    // Scrolls to the bottom after each line so the newest log line stays in view while a merge
    // runs.
    log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
  }

 private:
  // Not owned: the panel's log widget, which outlives each PanelLog because one lives only inside
  // a block of merge_channels.
  QPlainTextEdit* log_;
};

// Selects the item whose text equals the trimmed text, ignoring case, so " ch1 " selects "CH1";
// with no match the index becomes -1 and the box shows no choice.
void select_item(QComboBox* box, const std::string& text) {
  const QString t = q(trim(text));
  int found = -1;
  for (int i = 0; i < box->count(); ++i) {
    if (box->itemText(i).compare(t, Qt::CaseInsensitive) == 0) {
      found = i;
      break;
    }
  }
  box->setCurrentIndex(found);
}

}  // namespace

MergePanel::MergePanel(QFrame* frame, MergePanelContext context)
    : QObject(frame), frame_(frame), context_(std::move(context)) {
  // The setChecked and setText calls below fire toggled and textChanged into edited(); with
  // filling_ raised they leave Cancel disabled.
  filling_ = true;  // the program fills the new form
  // Requires the frame to have a QVBoxLayout already; the cast is not checked.
  auto* layout = static_cast<QVBoxLayout*>(frame_->layout());
  auto* grid = new QGridLayout;
  auto combo = [&](const char* name, const char* label, int row) {
    auto* box = new QComboBox;
    box->setObjectName(name);
    grid->addWidget(new QLabel(label), row, 0);
    grid->addWidget(box, row, 1);
    return box;
  };
  names_ = combo("Combo_mergename", "Defined Merges", 0);
  // Editable so a new merge name can be typed; settings() takes the typed text as the name.
  names_->setEditable(true);
  early_ = combo("Combo_outputvariable4", "Early Time Channel", 1);
  late_ = combo("Combo_outputvariable5", "Late Time Channel", 2);
  method_ = combo("Combo_outputvalue2", "Reduce Data Using", 3);
  for (std::string_view name : review::output_value_list()) method_->addItem(q(std::string(name)));
  // No reduction is chosen until show_definition() selects one.
  method_->setCurrentIndex(-1);
  layout->addLayout(grid);

  const char* const option_captions[3] = {"Merge at fixed time window",
                                          "Merge at threshold voltage",
                                          "Merge at fixed delay time"};
  const char* const text_labels[3] = {"Switch at Window Number", "Threshold Voltage (V)",
                                      "Switch at Delay Time (mS)"};
  const char* const scale_captions[3] = {"Scale using ratio at selected window",
                                         "Scale using ratio at threshold channel",
                                         "Scale using ratio at specified time"};
  auto* methods = new QGroupBox;
  methods->setObjectName("Frame_merge_method");
  auto* methods_layout = new QGridLayout(methods);
  // The group makes the three buttons exclusive; each id, like the array index, is also the index
  // into texts_ and scales_.
  auto* group = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i) {
    options_[i] = new QRadioButton(option_captions[i]);
    options_[i]->setObjectName(QStringLiteral("Option_merge_method%1").arg(i));
    group->addButton(options_[i], i);
    texts_[i] = new QLineEdit;
    texts_[i]->setObjectName(QStringLiteral("Text_merge%1").arg(i));
    texts_[i]->setMaxLength(20);
    scales_[i] = new QCheckBox(scale_captions[i]);
    scales_[i]->setObjectName(QStringLiteral("Check_merge_scale%1").arg(i));
    scales_[i]->setChecked(true);
    methods_layout->addWidget(options_[i], i, 0);
    methods_layout->addWidget(new QLabel(text_labels[i]), i, 1);
    methods_layout->addWidget(texts_[i], i, 2);
    methods_layout->addWidget(scales_[i], i, 3);
    // toggled fires both for the button turned on and for the one turned off; either way the form
    // counts as edited.
    connect(options_[i], &QRadioButton::toggled, this, [this] { edited(); });
    connect(scales_[i], &QCheckBox::toggled, this, [this] { edited(); });
    connect(texts_[i], &QLineEdit::textChanged, this, [this] { edited(); });
  }
  // Threshold at 1 is the form's starting state until a definition is shown.
  options_[1]->setChecked(true);
  texts_[1]->setText("1");
  layout->addWidget(methods);

  log_ = new QPlainTextEdit;
  log_->setObjectName("Text_merge_log");
  log_->setReadOnly(true);
  // Stretch factor 1 gives the log all spare height.
  layout->addWidget(log_, 1);

  auto* buttons = new QHBoxLayout;
  merge_ = new QPushButton("Merge Channels");
  merge_->setObjectName("Command_merge_channels");
  cancel_ = new QPushButton("Cancel Changes");
  cancel_->setObjectName("Command_cancel_merge");
  cancel_->setEnabled(false);
  buttons->addWidget(merge_);
  buttons->addWidget(cancel_);
  buttons->addStretch(1);
  layout->addLayout(buttons);

  auto* note = new QLabel(
      "Note: The merged data is calculated by scaling the late time data to match the early "
      "time data at the specified or threshold channel. The antenna for the resulting merged "
      "channel is given the name in the Defined Merges Combo box and is assigned the "
      "parameters of the antenna for the selected early time channel.");
  note->setObjectName("Label_merge_note");
  note->setWordWrap(true);
  layout->addWidget(note);

  // activated is emitted for user choices, not for setCurrentIndex, so the program's refills do
  // not reach edited() through these boxes.
  for (QComboBox* box : {early_, late_, method_}) {
    connect(box, qOverload<int>(&QComboBox::activated), this, [this] { edited(); });
  }
  // textActivated also comes from user choices; choose_merge still checks filling_.
  connect(names_, &QComboBox::textActivated, this, &MergePanel::choose_merge);
  connect(merge_, &QPushButton::clicked, this, &MergePanel::merge_channels);
  connect(cancel_, &QPushButton::clicked, this, &MergePanel::cancel_changes);
  filling_ = false;
}

// Once enabled, Cancel stays enabled until cancel_changes() or merge_channels() disables it.
void MergePanel::edited() {
  if (!filling_) cancel_->setEnabled(true);
}

// Refills both channel lists from the distinct reading types and reselects the previous choices by
// text, so a choice that no longer exists becomes no selection. The old filling_ value is restored
// rather than cleared, so a caller that is already filling stays guarded.
void MergePanel::fill_channel_lists() {
  db::Database* db = context_.database();
  const QString early = early_->currentText();
  const QString late = late_->currentText();
  const bool was = filling_;
  filling_ = true;
  early_->clear();
  late_->clear();
  if (db != nullptr) {
    try {
      // The data channels: those with readings.
      db::Recordset rs = db->open_recordset(
          "SELECT DISTINCT ReadingDataType FROM [Readings Data Table] ORDER BY ReadingDataType",
          db::RecordsetKind::Snapshot);
      for (; !rs.eof(); rs.move_next()) {
        const QString name = q(trim(rs.field_at(0).as_text()));
        if (name.isEmpty()) continue;
        early_->addItem(name);
        late_->addItem(name);
      }
    } catch (const db::EngineError&) {
    }
  }
  // A database error leaves the lists empty, so both selections fall to -1 here.
  select_item(early_, early.toStdString());
  select_item(late_, late.toStdString());
  filling_ = was;
}

// Without a database nothing changes. The first stored merge name is selected, but
// show_definition() then overwrites the edit text with current_.name, so the definition shown
// stays the program's current one.
void MergePanel::load() {
  db::Database* db = context_.database();
  if (db == nullptr) return;
  filling_ = true;
  names_->clear();
  try {
    for (const processing::StoredMerge& m : processing::load_merge_definitions(*db)) {
      names_->addItem(q(m.definition.name));
    }
  } catch (const db::EngineError&) {
  }
  names_->setCurrentIndex(names_->count() > 0 ? 0 : -1);
  filling_ = false;
  // filling_ is lowered first; fill_channel_lists() saves and restores it itself.
  fill_channel_lists();
  load_definition();
  show_definition();
}

void MergePanel::shown() {
  if (context_.database() != nullptr) show_definition();
}

// Replaces current_ with the stored definition of the same name; when none is stored, or a read
// error is shown, current_ keeps its values.
void MergePanel::load_definition() {
  db::Database* db = context_.database();
  if (db == nullptr) return;
  try {
    if (auto d = processing::load_merge_definition(*db, current_.name)) current_ = *d;
  } catch (const db::EngineError& e) {
    context_.ui->message("An error occurred while reading the Merge defintions: " +
                         e.description());
  }
}

void MergePanel::show_definition() {
  filling_ = true;
  const processing::MergePanelView v = processing::merge_panel_view(current_);
  // v.option and v.scale_box index three-element arrays, so they must be 0 to 2.
  options_[static_cast<std::size_t>(v.option)]->setChecked(true);
  select_item(early_, v.early);
  select_item(late_, v.late);
  select_item(method_, v.method);
  for (std::size_t i = 0; i < 3; ++i) texts_[i]->setText(q(v.text[i]));
  // Only one scale box is set from the definition; the other two keep whatever they showed.
  scales_[static_cast<std::size_t>(v.scale_box)]->setChecked(v.scale_ticked);
  names_->setEditText(q(current_.name));
  // A previous merge's log disappears whenever a definition is shown or a change is cancelled.
  log_->clear();
  filling_ = false;
}

// If no merge of that name is stored, only current_.name changes and the rest of the previous
// definition is shown under the new name.
void MergePanel::choose_merge(const QString& name) {
  if (filling_) return;
  current_.name = name.toStdString();
  load_definition();
  show_definition();
}

// Discards the form's edits by reloading current_ by its name and showing it again.
void MergePanel::cancel_changes() {
  load_definition();
  show_definition();
  cancel_->setEnabled(false);
}

processing::MergeSettings MergePanel::settings() const {
  processing::MergeSettings s;
  s.name = names_->currentText().toStdString();
  // An unselected channel or method becomes an empty string, not the box's text.
  s.early = early_->currentIndex() >= 0 ? early_->currentText().toStdString() : "";
  s.late = late_->currentIndex() >= 0 ? late_->currentText().toStdString() : "";
  s.method = method_->currentIndex() >= 0 ? method_->currentText().toStdString() : "";
  // Window and time are tested explicitly; threshold is also the result when no button is checked.
  s.technique = options_[0]->isChecked()   ? processing::kMergeAtWindow
                : options_[2]->isChecked() ? processing::kMergeAtTime
                                           : processing::kMergeAtThreshold;
  for (std::size_t i = 0; i < 3; ++i) {
    s.text[i] = texts_[i]->text().toStdString();
    s.scale[i] = scales_[i]->isChecked();
  }
  return s;
}

void MergePanel::merge_channels() {
  db::Database* db = context_.database();
  if (db == nullptr) return;
  Interaction& ui = *context_.ui;
  const processing::MergeSettings s = settings();
  // No working channel is loaded here: the switch window is bounded by the late channel's
  // windows, which are the merged channel's.
  const int windows = static_cast<int>(survey::load_windows(*db, trim(s.late)).size());
  // A problem stops the merge before current_ is touched, so a rejected form leaves the held
  // definition as it was.
  if (auto problem = processing::merge_settings_problem(s, windows)) {
    ui.message(*problem);
    return;
  }
  // current_ takes the form's values before the run, so they stay current even if the merge does
  // not complete.
  current_ = processing::capture_merge_settings(s);
  processing::MergeRunResult result;
  {
    // The busy scope ends with this block, before any message below is shown.
    BusyScope busy(ui);
    log_->clear();
    PanelLog panel_log(ui, log_);
    result = processing::run_channel_merge(*db, current_, processing::MergeMode::Interactive,
                                           current_.early(), current_.late(),
                                           context_.coordinate(), panel_log);
  }
  // A run that did not complete but reported database errors still counts as a change to the
  // database.
  if (result.completed || !result.database_errors.empty()) {
    if (context_.changes_made) context_.changes_made();
  }
  // Cancel is disabled even after an incomplete run, since current_ already holds the form's
  // settings.
  cancel_->setEnabled(false);
  if (!result.completed) return;
  filling_ = true;
  // MatchFixedString without MatchCaseSensitive ignores case, so "Merge1" is not added again as
  // "MERGE1".
  if (names_->findText(q(current_.name), Qt::MatchFixedString) < 0) names_->addItem(q(current_.name));
  names_->setEditText(q(current_.name));
  // The average switch window of a threshold merge.
  texts_[0]->setText(q(current_.switch_window()));
  filling_ = false;
  // Refilled so the new merged channel appears in both channel lists.
  fill_channel_lists();
  if (context_.channels_changed) context_.channels_changed();
  ui.message("Finished merging data");
}

}  // namespace veldar::app
