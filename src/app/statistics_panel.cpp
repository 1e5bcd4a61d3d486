/*
 * Builds a statistics panel inside the given frame: a channel combo, survey range labels, included
 * and excluded line lists and a read-only table. load fills the channel combo from the distinct
 * reading data types and puts every station line into the included list. compute builds a request
 * from the chosen channel, both lists and the current display coordinate, runs
 * review::compute_statistics and copies the header and grid into the widgets. Changing the channel
 * or moving lines calls compute. up_to_date_ together with computed_coordinate_ lets shown skip
 * work; load and mark_stale clear the flag and each full compute sets it.
 */
#include "app/statistics_panel.hpp"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/text.hpp"
#include "database/recordset.hpp"
#include "review/station_edit.hpp"
#include "review/statistics.hpp"

namespace veldar::app {

StatisticsPanel::StatisticsPanel(QFrame* frame, std::function<db::Database*()> database,
                                 std::function<std::string()> coordinate,
                                 std::function<void(const std::string&)> log)
    : QObject(frame),
      database_(std::move(database)),
      coordinate_(std::move(coordinate)),
      log_(std::move(log)) {
  // The frame's vertical layout is reused when it has one; otherwise a new one is made on the
  // frame.
  auto* outer = qobject_cast<QVBoxLayout*>(frame->layout());
  if (outer == nullptr) outer = new QVBoxLayout(frame);
  auto* top = new QHBoxLayout;
  auto* survey = new QGroupBox("Survey", frame);
  auto* form = new QGridLayout(survey);
  // Each row puts a caption in column 0 and an empty named value label in column 1, and returns
  // the label for compute to fill.
  auto add_row = [&](int row, const char* caption, const char* name) {
    form->addWidget(new QLabel(caption, survey), row, 0);
    auto* value = new QLabel(survey);
    value->setObjectName(name);
    form->addWidget(value, row, 1);
    return value;
  };
  form->addWidget(new QLabel("Stats for Channel", survey), 0, 0);
  channel_ = new QComboBox(survey);
  channel_->setObjectName("Combo_outputvariable2");
  form->addWidget(channel_, 0, 1);
  array_ = add_row(1, "Array Type", "Label_arraytype");
  eprom_ = add_row(2, "Rx EPROM", "Label_rxeprom");
  lines_ = add_row(3, "Min Line / Max Line", "Label_lines");
  stations_ = add_row(4, "Min Station / Max Station", "Label_stations");
  cycles_ = add_row(5, "Min cycles / Max cycles", "Label_cycles");
  top->addWidget(survey, 1);

  auto* selection = new QGroupBox("Line Selection", frame);
  auto* lists = new QGridLayout(selection);
  lists->addWidget(new QLabel("Included Lines", selection), 0, 0);
  lists->addWidget(new QLabel("Excluded Lines", selection), 0, 2);
  included_ = new QListWidget(selection);
  included_->setObjectName("List_included");
  // Extended selection lets several lines move with one click of an arrow button.
  included_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  excluded_ = new QListWidget(selection);
  excluded_->setObjectName("List_excluded");
  excluded_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto* arrows = new QVBoxLayout;
  auto* exclude = new QPushButton(">>", selection);
  auto* include = new QPushButton("<<", selection);
  exclude->setObjectName("Command_excludeline");
  include->setObjectName("Command_includeline");
  arrows->addStretch(1);
  arrows->addWidget(exclude);
  arrows->addWidget(include);
  arrows->addStretch(1);
  lists->addWidget(included_, 1, 0);
  lists->addLayout(arrows, 1, 1);
  lists->addWidget(excluded_, 1, 2);
  top->addWidget(selection, 1);
  outer->addLayout(top);

  grid_ = new QTableWidget(frame);
  grid_->setObjectName("Grid_stats");
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Integer division gives rows 19 pixels high.
  grid_->verticalHeader()->setDefaultSectionSize(295 / 15);
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  outer->addWidget(grid_, 1);

  connect(channel_, &QComboBox::currentIndexChanged, this, [this] {
    // The count check skips index changes of an empty combo, so nothing is computed with no
    // channel.
    if (channel_->count() > 0) compute();
  });
  connect(exclude, &QPushButton::clicked, this, [this] { move_lines(included_, excluded_); });
  connect(include, &QPushButton::clicked, this, [this] { move_lines(excluded_, included_); });
}

void StatisticsPanel::move_lines(QListWidget* from, QListWidget* to) {
  const auto items = from->selectedItems();
  // An empty selection does nothing and does not recompute.
  if (items.isEmpty()) return;
  // takeItem removes each item from the source list and addItem hands it to the target, which is
  // then sorted before the figures are recomputed.
  for (QListWidgetItem* item : items) to->addItem(from->takeItem(from->row(item)));
  to->sortItems();
  compute();
}

void StatisticsPanel::load() {
  db::Database* db = database_();
  // The blocker keeps clear and addItem from triggering compute while the lists are half filled.
  const QSignalBlocker block(channel_);
  channel_->clear();
  included_->clear();
  excluded_->clear();
  // Marking the figures stale makes the next shown call recompute them.
  up_to_date_ = false;
  // With no open database the lists stay empty.
  if (db == nullptr || !db->is_open()) return;
  db::Recordset channels = db->open_recordset(
      "SELECT DISTINCT ReadingDataType FROM [Readings Data Table] ORDER BY ReadingDataType",
      db::RecordsetKind::Snapshot);
  for (; !channels.eof(); channels.move_next()) {
    channel_->addItem(QString::fromStdString(trim(channels.field_at(0).as_text())));
  }
  for (const std::string& line : review::station_lines(*db)) {
    // Lines are listed upper-cased; every line starts in the included list.
    included_->addItem(QString::fromStdString(to_upper(line)));
  }
}

void StatisticsPanel::shown() {
  if (!up_to_date()) compute();
}

void StatisticsPanel::clear_figures() {
  grid_->clear();
  grid_->setRowCount(0);
  grid_->setColumnCount(0);
  for (QLabel* label : {array_, eprom_, lines_, stations_, cycles_}) label->clear();
}

void StatisticsPanel::compute() {
  db::Database* db = database_();
  if (db == nullptr || !db->is_open()) return;
  // With every line excluded there is nothing to sum up: no figures of lines left out stay.
  if (included_->count() == 0) {
    // The labels and table are emptied, and up_to_date_ is left as it was.
    clear_figures();
    return;
  }
  review::StatisticsRequest request;
  request.channel = channel_->currentText().toStdString();
  for (int i = 0; i < included_->count(); ++i) {
    request.included_lines.push_back(included_->item(i)->text().toStdString());
  }
  for (int i = 0; i < excluded_->count(); ++i) {
    request.excluded_lines.push_back(excluded_->item(i)->text().toStdString());
  }
  request.display_coordinate = coordinate_();
  request.log = log_;
  // Between rows, pending events are processed without user input, so the window repaints while
  // clicks cannot start another compute.
  request.row_done = [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
  QApplication::setOverrideCursor(Qt::WaitCursor);
  grid_->clear();
  review::Statistics s;
  try {
    s = review::compute_statistics(*db, request);
  } catch (const db::EngineError&) {
    QApplication::restoreOverrideCursor();
    return;
  }
  array_->setText(QString::fromStdString(s.header.array_type));
  eprom_->setText(QString::fromStdString(s.header.rx_eprom));
  lines_->setText(QString::fromStdString(s.header.min_line + " / " + s.header.max_line));
  stations_->setText(QString::fromStdString(s.header.min_station + " / " + s.header.max_station));
  cycles_->setText(QString::fromStdString(s.header.min_cycles + " / " + s.header.max_cycles));
  // Six columns are titled from kColumns; each row is headed by its row name, and the cells are
  // right-aligned.
  grid_->setColumnCount(6);
  grid_->setRowCount(static_cast<int>(s.grid.rows.size()));
  QStringList columns;
  for (const char* c : review::StatisticsGrid::kColumns) columns << c;
  grid_->setHorizontalHeaderLabels(columns);
  for (int r = 0; r < static_cast<int>(s.grid.rows.size()); ++r) {
    grid_->setVerticalHeaderItem(
        r, new QTableWidgetItem(QString::fromStdString(s.grid.rows[static_cast<std::size_t>(r)])));
    for (int c = 0; c < 6; ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(
          s.grid.cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]));
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid_->setItem(r, c, item);
    }
  }
  up_to_date_ = true;
  // Keeping the coordinate used makes up_to_date false once the display coordinate changes.
  computed_coordinate_ = request.display_coordinate;
  QApplication::restoreOverrideCursor();
}

}  // namespace veldar::app
