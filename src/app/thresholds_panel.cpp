/*
 * Lays out a thin view over ThresholdsController inside the given frame: a mask description, the
 * current mask label, four threshold boxes with failed counts, six read-only totals and four
 * buttons. Each user edit or button click passes to the controller first, and refresh then copies
 * the controller's view back into every widget. The refreshing_ flag guards against edits being
 * read while refresh writes. The database accessor is used only for recounting, applying and
 * cancelling, and apply also passes the current display coordinate.
 */
#include "app/thresholds_panel.hpp"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "survey/threshold_set.hpp"

namespace veldar::app {

ThresholdsPanel::ThresholdsPanel(QFrame* frame, ThresholdsController& controller,
                                 std::function<db::Database*()> database,
                                 std::function<std::string()> coordinate)
    : QObject(frame),
      controller_(controller),
      database_(std::move(database)),
      coordinate_(std::move(coordinate)) {
  auto* outer = qobject_cast<QVBoxLayout*>(frame->layout());
  if (outer == nullptr) outer = new QVBoxLayout(frame);
  auto* title = new QLabel("Thresholds and Masks", frame);
  QFont f = title->font();
  f.setBold(true);
  // The title is bold and 2 points larger than the frame's default font.
  f.setPointSize(f.pointSize() + 2);
  title->setFont(f);
  outer->addWidget(title);

  auto* set_box = new QGroupBox("Threshold Set", frame);
  auto* grid = new QGridLayout(set_box);
  grid->addWidget(new QLabel("Mask Description", set_box), 0, 0);
  description_ = new QLineEdit(set_box);
  description_->setObjectName("Text_maskdescription");
  description_->setMaxLength(80);
  grid->addWidget(description_, 0, 1, 1, 2);
  grid->addWidget(new QLabel("Current Mask", set_box), 1, 0);
  current_mask_ = new QLabel(set_box);
  current_mask_->setObjectName("Label_currentmask");
  grid->addWidget(current_mask_, 1, 1, 1, 2);
  grid->addWidget(new QLabel("Failed", set_box), 2, 2);
  // Rows 3 to 6 each hold a label from kThresholdPanelLabels, the editable box Text_threshold<i>
  // and its failed-count label under the "Failed" heading in row 2.
  for (int i = 0; i < 4; ++i) {
    grid->addWidget(new QLabel(survey::kThresholdPanelLabels[static_cast<std::size_t>(i)], set_box),
                    3 + i, 0);
    boxes_[static_cast<std::size_t>(i)] = new QLineEdit(set_box);
    boxes_[static_cast<std::size_t>(i)]->setObjectName(QString("Text_threshold%1").arg(i));
    grid->addWidget(boxes_[static_cast<std::size_t>(i)], 3 + i, 1);
    counts_[static_cast<std::size_t>(i)] = new QLabel(set_box);
    counts_[static_cast<std::size_t>(i)]->setObjectName(QString("Label_thresholdmask%1").arg(i));
    grid->addWidget(counts_[static_cast<std::size_t>(i)], 3 + i, 2);
    // textEdited fires for user edits only, not setText; refreshing_ also ignores anything during
    // refresh. Each edit sends the box index and text to the controller, then redraws.
    connect(boxes_[static_cast<std::size_t>(i)], &QLineEdit::textEdited, this,
            [this, i](const QString& text) {
              if (refreshing_) return;
              controller_.edit_box(i, text.toStdString());
              refresh();
            });
  }
  connect(description_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (refreshing_) return;
    controller_.edit_description(text.toStdString());
    refresh();
  });
  outer->addWidget(set_box);

  auto* results = new QGroupBox("Results", frame);
  auto* rgrid = new QGridLayout(results);
  const char* columns[] = {"Total Available", "Number Failed", "Total Passed"};
  for (int c = 0; c < 3; ++c) rgrid->addWidget(new QLabel(columns[c], results), 0, 1 + c);
  rgrid->addWidget(new QLabel("Readings", results), 1, 0);
  rgrid->addWidget(new QLabel("Stations", results), 2, 0);
  // i / 3 picks the row (readings, then stations) and i % 3 the column; i = 4 lands in row 2,
  // column 2: Stations, Number Failed.
  for (int i = 0; i < 6; ++i) {
    auto* box = new QLineEdit(results);
    box->setReadOnly(true);
    box->setObjectName(QString("Text_total%1").arg(i));
    totals_[static_cast<std::size_t>(i)] = box;
    rgrid->addWidget(box, 1 + i / 3, 1 + i % 3);
  }
  outer->addWidget(results);

  auto* buttons = new QHBoxLayout;
  apply_ = new QPushButton("Apply Thresholds", frame);
  apply_->setObjectName("Command_maska");
  clear_ = new QPushButton("Clear Thresholds", frame);
  clear_->setObjectName("Command_cleara");
  cancel_ = new QPushButton("Cancel Changes", frame);
  cancel_->setObjectName("Command_cancelmask");
  display_ = new QPushButton("Display Results", frame);
  display_->setObjectName("Command_displayresults");
  for (QPushButton* b : {apply_, clear_, cancel_, display_}) buttons->addWidget(b);
  outer->addLayout(buttons);
  outer->addStretch(1);

  connect(apply_, &QPushButton::clicked, this, &ThresholdsPanel::apply);
  connect(clear_, &QPushButton::clicked, this, &ThresholdsPanel::clear);
  connect(cancel_, &QPushButton::clicked, this, &ThresholdsPanel::cancel_changes);
  connect(display_, &QPushButton::clicked, this, &ThresholdsPanel::displayResults);
  refresh();
}

void ThresholdsPanel::refresh() {
  refreshing_ = true;
  const ThresholdsView& v = controller_.view();
  for (std::size_t i = 0; i < 4; ++i) {
    // Text is replaced only when it differs, so a box being typed in keeps its cursor when the
    // controller echoes the same text.
    if (boxes_[i]->text().toStdString() != v.boxes[i]) {
      boxes_[i]->setText(QString::fromStdString(v.boxes[i]));
    }
    counts_[i]->setText(QString::fromStdString(v.count_labels[i]));
  }
  if (description_->text().toStdString() != v.description) {
    description_->setText(QString::fromStdString(v.description));
  }
  current_mask_->setText(QString::fromStdString(v.current_mask));
  for (std::size_t i = 0; i < 6; ++i) totals_[i]->setText(QString::fromStdString(v.totals[i]));
  // Cancel and Display follow the controller's view; Apply and Clear stay enabled.
  cancel_->setEnabled(v.cancel_enabled);
  display_->setEnabled(v.display_results_enabled);
  refreshing_ = false;
}

void ThresholdsPanel::shown() {
  if (db::Database* db = database_(); db != nullptr && db->is_open()) {
    // Counts are redone only when the controller says they are stale; without an open database the
    // panel just redraws.
    if (!controller_.counts_current()) controller_.recount(*db);
  }
  refresh();
}

void ThresholdsPanel::apply() {
  db::Database* db = database_();
  if (db == nullptr || !db->is_open()) return;
  // outputEnabled is emitted only when the controller's apply returns true; the view is redrawn
  // either way.
  if (controller_.apply(*db, coordinate_())) emit outputEnabled();
  refresh();
}

void ThresholdsPanel::clear() {
  controller_.clear();
  refresh();
}

void ThresholdsPanel::cancel_changes() {
  // Without an open database nothing is cancelled, and the panel only redraws.
  if (db::Database* db = database_(); db != nullptr && db->is_open()) {
    controller_.cancel_changes(*db);
  }
  refresh();
}

// No button in this panel is connected to this or the three actions below; each runs the
// controller's action, then redraws.
void ThresholdsPanel::set_null() {
  controller_.set_null();
  refresh();
}

void ThresholdsPanel::set_default() {
  controller_.set_default();
  refresh();
}

void ThresholdsPanel::read_from_file() {
  controller_.read_from_file();
  refresh();
}

void ThresholdsPanel::write_to_file() {
  controller_.write_to_file();
  refresh();
}

}  // namespace veldar::app
