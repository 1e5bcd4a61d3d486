/*
 * Builds and drives two review screens inside frames owned by the main menu. The first is a
 * section overview grid of passed/total counts by line and station, with a line profile and a
 * section picture. The second is a per-station repeat panel with a data grid, a decay plot page
 * and check boxes that accept or reject repeats. ReviewContext c_ supplies the database, channels,
 * ui and callbacks, and ensure_cache loads the chosen channel's ChannelCache lazily, reloading it
 * once it is marked stale. Accept decisions on an opened station stay in repeats_ until
 * write_masks stores them, while window flags, current edits and inversions are written at once
 * and reload the station.
 */
#include "app/review_panels.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/mainmenu.hpp"
#include "app/not_available.hpp"
#include "app/print_options_form.hpp"
#include "app/section_view.hpp"
#include "common/numbers.hpp"
#include "common/text.hpp"
#include "database/engine_error.hpp"
#include "display/core/multi_plot.hpp"
#include "display/core/palette.hpp"
#include "display/core/plot_workbook.hpp"
#include "display/core/profile_plot.hpp"
#include "display/core/station_source.hpp"
#include "display/widgets/graph_control.hpp"
#include "review/output_values.hpp"
#include "review/repeat_grid.hpp"
#include "survey/time_windows.hpp"

namespace veldar::app {
namespace {

// The toggle row shows this many repeats at a time; box i stands for repeat i + toggle_scroll_,
// and the scroll bar reaches the rest.
constexpr int kToggleBoxes = 12;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Unpacks 0xRRGGBB, so 0xFF8000 gives (255, 128, 0).
QColor colour_of(std::uint32_t rgb) {
  return QColor(static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF),
                static_cast<int>(rgb & 0xFF));
}

// A table whose right-button presses are reported as clicks too (inversion of a repeat).
class ReviewTable : public QTableWidget {
 public:
  std::function<void(int, int)> right_click;

 protected:
  // While right_click is set, a right press never reaches the base handler, so the selection stays
  // as it was; a right press outside any cell is swallowed too.
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::RightButton && right_click) {
      const QModelIndex i = indexAt(e->position().toPoint());
      if (i.isValid()) right_click(i.row(), i.column());
      return;
    }
    QTableWidget::mousePressEvent(e);
  }
};

}  // namespace

// Both builders add to layouts the main menu's frames already hold, so those frames must exist
// with vertical layouts before this runs.
ReviewPanels::ReviewPanels(ReviewContext context, QObject* parent)
    : QObject(parent), c_(std::move(context)) {
  build_section(c_.mainmenu->section_frame());
  build_repeat_panel(c_.mainmenu->repeat_panel());
}

void ReviewPanels::build_section(QFrame* frame) {
  // The static_cast assumes the frame's layout is a QVBoxLayout.
  auto* layout = static_cast<QVBoxLayout*>(frame->layout());
  auto* top = new QHBoxLayout;
  auto* caption = new QLabel("Number Passed / Total Number");
  caption->setObjectName("Label_section");
  top->addWidget(caption);
  top->addStretch(1);
  top->addWidget(new QLabel("Channel"));
  channel_ = new QComboBox;
  channel_->setObjectName("Combo_outputvariable1");
  top->addWidget(channel_);
  auto* close = new QPushButton("Done");
  close->setObjectName("Command_section_done");
  top->addWidget(close);
  layout->addLayout(top);
  overview_ = new QTableWidget;
  overview_->setObjectName("Grid_display");
  overview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  overview_->setSelectionMode(QAbstractItemView::SingleSelection);
  overview_->setFont(QFont("Monospace", 9));
  layout->addWidget(overview_, 3);

  auto* profile_row = new QHBoxLayout;
  profile_row->addWidget(new QLabel("Line"));
  line_list_ = new QComboBox;
  line_list_->setObjectName("Combo_section_line");
  profile_row->addWidget(line_list_);
  auto* show_profile = new QPushButton("Display Profile");
  show_profile->setObjectName("Command_display_profile");
  profile_row->addWidget(show_profile);
  log_plot_ = new QCheckBox("Log Plot");
  log_plot_->setObjectName("Check_log_plot");
  profile_row->addWidget(log_plot_);
  auto* cutoff_label = new QLabel("Minimum scan value to display in the plot");
  profile_row->addWidget(cutoff_label);
  cutoff_ = new QLineEdit("1");
  cutoff_->setObjectName("Text_linear_cutoff");
  cutoff_->setMaximumWidth(80);
  profile_row->addWidget(cutoff_);
  SectionViewContext section_context;
  section_context.ui = c_.ui;
  section_context.database = c_.database;
  section_context.channels = c_.channels;
  // Profile requests made inside the section view come back here, so the profile is drawn in one
  // place.
  section_context.show_profile = [this] { display_profile(); };
  section_ = new SectionView(section_context, this);
  profile_row->addWidget(section_->app_res_button());
  profile_row->addStretch(1);
  layout->addLayout(profile_row);
  profile_ = new display::GraphControl;
  profile_->setObjectName("kqGraph_profile");
  profile_->setMinimumHeight(220);
  profile_->hide();
  layout->addWidget(profile_, 4);
  profile_coords_ = new QLabel;
  profile_coords_->setObjectName("StatusBar_coords");
  layout->addWidget(profile_coords_);
  layout->addWidget(section_->section_widget(), 4);
  section_->set_profile_widgets({log_plot_, cutoff_label, cutoff_, profile_, profile_coords_});

  // An empty text, as a box with no items shows, does not select a channel.
  connect(channel_, &QComboBox::currentTextChanged, this, [this](const QString& name) {
    if (!name.isEmpty()) set_channel(name);
  });
  connect(close, &QPushButton::clicked, this, [this] {
    // The section view drops what it held before the frame is hidden.
    section_->forget();
    c_.mainmenu->show_section_frame(false);
  });
  connect(overview_, &QTableWidget::cellClicked, this,
          [this](int row, int column) { open_cell(row, column); });
  connect(show_profile, &QPushButton::clicked, this, &ReviewPanels::display_profile);
  // Plot options only redraw a profile already on show; a hidden one waits for Display Profile.
  connect(log_plot_, &QCheckBox::toggled, this, [this] {
    if (profile_->isVisible()) display_profile();
  });
  connect(cutoff_, &QLineEdit::editingFinished, this, [this] {
    if (profile_->isVisible()) display_profile();
  });
  connect(profile_, &display::GraphControl::pointer_moved, this, [this](double x, double y) {
    profile_coords_->setText(q(display::profile_readout_x(x) + "   " + display::readout_value(y)));
  });
  connect(profile_, &display::GraphControl::point_clicked, this, [this](int series, int) {
    // The clicked series is appended to the readout as a 1-based number.
    profile_coords_->setText(profile_coords_->text() + QStringLiteral("   %1").arg(series + 1));
  });
}

void ReviewPanels::build_repeat_panel(QFrame* frame) {
  auto* outer = static_cast<QVBoxLayout*>(frame->layout());
  frame_ = new QGroupBox;
  frame_->setObjectName("Frame_repeat_caption");
  outer->addWidget(frame_);
  auto* layout = new QVBoxLayout(frame_);

  auto* controls = new QHBoxLayout;
  auto* left = new QPushButton("<");
  left->setObjectName("Command_W");
  left->setToolTip("View next station to the left");
  auto* right = new QPushButton(">");
  right->setObjectName("Command_E");
  right->setToolTip("View next station to the right");
  switch_ = new QPushButton("Display Plot");
  switch_->setObjectName("Command_switch_display");
  value_ = new QComboBox;
  value_->setObjectName("Combo_outputvalue1");
  // draw_plot maps the chosen text back to an OutputValue and falls back to Mean if the name is
  // not recognised.
  for (auto name : review::output_value_list()) value_->addItem(q(std::string(name)));
  kind_ = new QComboBox;
  kind_->setObjectName("Combo_repeatgraph");
  // The combo's index order must follow PlotKind, because draw_plot and the auto-scale code cast
  // currentIndex to it.
  for (auto name : display::kPlotKindNames) kind_->addItem(q(std::string(name)));
  channel3_ = new QComboBox;
  channel3_->setObjectName("Combo_outputvariable3");
  auto* done_button = new QPushButton("Done");
  done_button->setObjectName("repeat_done");
  auto* cancel_button = new QPushButton("Cancel");
  cancel_button->setObjectName("repeat_cancel");
  for (QWidget* w : std::initializer_list<QWidget*>{left, right, switch_, value_, kind_, channel3_})
    controls->addWidget(w);
  controls->addStretch(1);
  // Workbook mode only: the workbook of the plot on show, and the batch.
  save_sheet_ = new QPushButton("Save Sheet");
  save_sheet_->setObjectName("Command_save_sheet");
  print_all_ = new QPushButton("Print All");
  print_all_->setObjectName("Command_print_all");
  // Without a print_all callback, the button is marked as not available.
  if (!c_.print_all) mark_not_available(print_all_, "batch printing");
  // Both buttons stay hidden until show_workbook_mode turns workbook mode on.
  for (QPushButton* b : {save_sheet_, print_all_}) {
    b->hide();
    controls->addWidget(b);
  }
  controls->addWidget(done_button);
  controls->addWidget(cancel_button);
  layout->addLayout(controls);

  auto* multi = new QHBoxLayout;
  multi_station_ = new QCheckBox("Multi Station");
  multi_station_->setObjectName("Check_multi_station0");
  multi_channel_ = new QCheckBox("Multi Channel");
  multi_channel_->setObjectName("Check_multi_station1");
  multi_all_ = new QCheckBox("All");
  multi_all_->setObjectName("Check_multi_all");
  multi_count_ = new QLineEdit("2");
  multi_count_->setObjectName("Text_multi_count");
  multi_count_->setMaximumWidth(50);
  multi_side_ = new QComboBox;
  multi_side_->setObjectName("Combo_multi_side");
  multi_side_->addItems({"Both", "Before", "After"});
  auto_scale_ = new QCheckBox("Auto Scale");
  auto_scale_->setObjectName("Check_auto_scale");
  auto* define = new QPushButton("Define Plot");
  define->setObjectName("Command_define_plot_ranges");
  connect(define, &QPushButton::clicked, this, [this] {
    if (c_.define_plot) c_.define_plot();
  });
  auto* select_channels = new QPushButton("Select Channels");
  select_channels->setObjectName("Command_select_channels");
  connect(select_channels, &QPushButton::clicked, this, &ReviewPanels::select_channels);
  for (QWidget* w : std::initializer_list<QWidget*>{multi_station_, multi_channel_, select_channels,
                                                    multi_all_, multi_count_, multi_side_,
                                                    auto_scale_, define})
    multi->addWidget(w);
  multi->addStretch(1);
  layout->addLayout(multi);

  pages_ = new QStackedWidget;
  auto* table = new ReviewTable;
  grid_ = table;
  grid_->setObjectName("Grid_repeats");
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
  // Right clicks take the same dispatch as left clicks, with right_button set.
  table->right_click = [this](int row, int column) { on_grid_clicked(row, column, false, true); };
  pages_->addWidget(grid_);
  auto* plot_page = new QWidget;
  auto* plot_layout = new QVBoxLayout(plot_page);
  plot_layout->setContentsMargins(0, 0, 0, 0);
  graph_ = new display::GraphControl;
  graph_->setObjectName("kqGraph_repeats");
  plot_layout->addWidget(graph_, 1);
  coords_ = new QLabel;
  coords_->setObjectName("StatusBar_coords_repeats");
  plot_layout->addWidget(coords_);
  pages_->addWidget(plot_page);
  layout->addWidget(pages_, 1);

  auto* toggles = new QHBoxLayout;
  for (int i = 0; i < kToggleBoxes; ++i) {
    auto* box = new QCheckBox;
    box->setObjectName(QStringLiteral("Check_repeat%1").arg(i));
    box->hide();
    toggles->addWidget(box);
    toggles_.push_back(box);
    connect(box, &QCheckBox::clicked, this, [this, i] {
      // With the bar scrolled to 3, box 0 toggles repeat 3. The plot is redrawn so the changed
      // decision shows at once.
      toggle_repeat(i + toggle_scroll_);
      if (plot_shown()) draw_plot();
    });
  }
  toggles->addStretch(1);
  layout->addLayout(toggles);
  toggle_bar_ = new QScrollBar(Qt::Horizontal);
  toggle_bar_->setObjectName("HScroll_repeat");
  toggle_bar_->hide();
  layout->addWidget(toggle_bar_);

  connect(left, &QPushButton::clicked, this, [this] { next_cell(0, -1); });
  connect(right, &QPushButton::clicked, this, [this] { next_cell(0, 1); });
  connect(done_button, &QPushButton::clicked, this, &ReviewPanels::done);
  connect(cancel_button, &QPushButton::clicked, this, &ReviewPanels::cancel);
  connect(switch_, &QPushButton::clicked, this, &ReviewPanels::switch_display);
  connect(save_sheet_, &QPushButton::clicked, this, &ReviewPanels::save_sheet);
  connect(print_all_, &QPushButton::clicked, this, [this] {
    // The batch reads the survey: the decisions made on this station are stored first.
    if (c_.print_all && write_masks()) c_.print_all();
  });
  // The auto-scale box shows the decay setting for RateOfDecay and the response setting for every
  // other kind, so it is re-read whenever the kind changes.
  for (QComboBox* box : {value_, kind_})
    connect(box, &QComboBox::currentIndexChanged, this, [this] {
      show_auto_scale();
      if (plot_shown()) draw_plot();
    });
  connect(auto_scale_, &QCheckBox::clicked, this, [this](bool on) {
    if (c_.set_auto_scale)
      c_.set_auto_scale(kind_->currentIndex() == static_cast<int>(display::PlotKind::RateOfDecay), on);
    if (plot_shown()) draw_plot();
  });
  // The first call sets the box from the saved defaults before anyone clicks it.
  show_auto_scale();
  connect(channel3_, &QComboBox::currentTextChanged, this, [this](const QString& name) {
    // channel3_ mirrors channel_. A choice made here goes through channel_, whose handler runs
    // set_channel, and the same text is ignored so the two boxes do not chase each other.
    if (!name.isEmpty() && name != channel_->currentText()) channel_->setCurrentText(name);
  });
  connect(multi_station_, &QCheckBox::toggled, this, [this](bool on) {
    // Multi Station and Multi Channel exclude each other: checking one unchecks the other.
    if (on) multi_channel_->setChecked(false);
    if (plot_shown()) draw_plot();
  });
  connect(multi_channel_, &QCheckBox::toggled, this, [this](bool on) {
    if (on) multi_station_->setChecked(false);
    if (plot_shown()) draw_plot();
  });
  connect(multi_all_, &QCheckBox::toggled, this, [this] {
    if (plot_shown()) draw_plot();
  });
  connect(multi_side_, &QComboBox::currentIndexChanged, this, [this] {
    if (plot_shown()) draw_plot();
  });
  connect(multi_count_, &QLineEdit::editingFinished, this, [this] {
    if (plot_shown()) draw_plot();
  });
  connect(toggle_bar_, &QScrollBar::valueChanged, this, [this](int v) {
    // Scrolling only changes which repeats the boxes show; no decision changes.
    toggle_scroll_ = v;
    fill_toggles();
  });
  connect(grid_, &QTableWidget::cellClicked, this,
          [this](int row, int column) { on_grid_clicked(row, column, false, false); });
  connect(grid_, &QTableWidget::cellDoubleClicked, this,
          [this](int row, int column) { on_grid_clicked(row, column, true, false); });
  connect(graph_, &display::GraphControl::pointer_moved, this, [this](double x, double y) {
    coords_->setText(q(display::decay_readout_x(x) + "   " + display::readout_value(y)));
  });
  connect(graph_, &display::GraphControl::point_clicked, this, [this](int series, int point) {
    // Clicks on multi-station or multi-channel plots are ignored. The series argument is 1-based,
    // and a series' repeat field is the 1-based repeat, or 0 for the reduced curve.
    if (multi_station_->isChecked() || multi_channel_->isChecked()) return;
    const auto& all = graph_->plot().series;
    if (series < 1 || series > static_cast<int>(all.size())) return;
    const int repeat = all[static_cast<std::size_t>(series - 1)].repeat;
    if (repeat > 0) toggle_window(repeat - 1, point);  // the reduced curve does nothing
  });
}

std::string ReviewPanels::channel() const { return channel_->currentText().toStdString(); }

// Page 0 of the stack is the data grid and page 1 is the plot.
bool ReviewPanels::plot_shown() const { return pages_->currentIndex() == 1; }

void ReviewPanels::load() {
  // A fresh, empty cache makes the next ensure_cache load from the newly opened survey.
  cache_ = review::ChannelCache{};
  section_->forget();  // the section belongs to the survey that was open
  refresh_channel_lists();
}

void ReviewPanels::refresh_channel_lists() {
  const QString keep = channel_->currentText();
  // Signals are blocked so that clearing and refilling does not reach set_channel; the previous
  // choice is restored by text when it still exists.
  QSignalBlocker b1(channel_), b3(channel3_);
  channel_->clear();
  channel3_->clear();
  // With no survey open, both channel lists stay empty.
  if (c_.database() == nullptr) return;
  // Channels made since (a merge, an interpolation target) are offered too.
  for (const std::string& name : survey::defined_channel_names(c_.channels())) {
    channel_->addItem(q(name));
    channel3_->addItem(q(name));
  }
  if (!keep.isEmpty() && channel_->findText(keep) >= 0) {
    channel_->setCurrentText(keep);
    channel3_->setCurrentText(keep);
  }
  // If the kept channel vanished, the box now shows its first item, which differs from the cached
  // channel, so the cache is marked stale.
  if (channel() != cache_.channel()) cache_.mark_stale();
}

// Returns whether the cache can be used. It reloads only when needs_reload reports a different
// channel or coordinate, and on a read error it shows a message and returns false.
bool ReviewPanels::ensure_cache() {
  db::Database* db = c_.database();
  if (db == nullptr || channel().empty()) return false;
  if (!cache_.needs_reload(channel(), c_.coordinate())) return true;
  try {
    cache_ = review::ChannelCache::load(*db, channel(), c_.coordinate());
  } catch (const db::EngineError& e) {
    c_.ui->message("An error occurred while reading the channel data: " + e.description());
    return false;
  }
  return true;
}

void ReviewPanels::set_channel(const QString& name) {
  // Pending decisions are written while cache_ still describes the old channel.
  if (repeats_.changed()) write_masks();
  {
    // Blocked so that setting channel3_ does not bounce back through its own handler.
    QSignalBlocker b(channel3_);
    channel3_->setCurrentText(name);
  }
  // When the change came from channel_ itself, the texts already match and this does nothing.
  if (channel_->currentText() != name) channel_->setCurrentText(name);
  cache_.mark_stale();
  fill_overview();
  // With the repeat panel on show, the same cell, or the nearest one next_cell finds with data in
  // the new channel, is reopened.
  if (c_.mainmenu->visible_panel() == c_.mainmenu->repeat_panel() && cell_) {
    repeats_ = {};
    const auto cell = review::next_cell(cache_, *cell_, 0, 0);
    if (cell) open_cell(cell->line, cell->station);
  }
}

void ReviewPanels::show_overview() {
  if (c_.database() == nullptr) return;
  refresh_channel_lists();
  fill_overview();
  c_.mainmenu->show_repeat_panel(false);
  c_.mainmenu->show_section_frame(true);
}

void ReviewPanels::fill_overview() {
  overview_->clear();
  // If the cache cannot be loaded, the grid stays cleared.
  if (!ensure_cache()) return;
  const auto cells = review::overview_cells(cache_);
  // Rows are lines and columns are stations. Headers show each station to one decimal, cut to 8
  // characters, so 12345.67 becomes "12345.7".
  overview_->setRowCount(static_cast<int>(cache_.lines().size()));
  overview_->setColumnCount(static_cast<int>(cache_.stations().size()));
  QStringList stations, lines;
  for (float s : cache_.stations()) stations << q(format_fixed(s, 1)).left(8);
  for (const auto& l : cache_.lines()) lines << q(trim(l));
  overview_->setHorizontalHeaderLabels(stations);
  overview_->setVerticalHeaderLabels(lines);
  for (std::size_t r = 0; r < cells.size(); ++r)
    for (std::size_t c = 0; c < cells[r].size(); ++c)
      overview_->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(q(cells[r][c])));
  overview_->resizeColumnsToContents();
  // The line list is refilled from the same lines, keeping the previous choice when it still
  // exists.
  const QString line = line_list_->currentText();
  line_list_->clear();
  line_list_->addItems(lines);
  if (!line.isEmpty() && line_list_->findText(line) >= 0) line_list_->setCurrentText(line);
}

// Returns false and changes nothing when the cell has no repeats for this channel or loading
// fails.
bool ReviewPanels::open_cell(int line, int station) {
  if (!ensure_cache()) return false;
  if (cache_.repeat_set(line, station).empty()) return false;
  db::Database* db = c_.database();
  try {
    repeats_ = review::StationRepeats::load(*db, cache_, line, station);
  } catch (const db::EngineError& e) {
    c_.ui->message("An error occurred while loading the repeats: " + e.description());
    return false;
  }
  cell_ = review::GridCell{line, station};
  overview_->setCurrentCell(line, station);
  // A new station starts with its first repeats in the toggle boxes.
  toggle_scroll_ = 0;
  reload_station();
  c_.mainmenu->show_section_frame(false);
  c_.mainmenu->show_repeat_panel(true);
  return true;
}

void ReviewPanels::reload_station() {
  frame_->setTitle(q("Line : " + trim(repeats_.line()) + "   Station : " +
                     format_fixed(repeats_.position(), 2) + "   Channel : " + cache_.channel()));
  fill_grid();
  fill_toggles();
  if (plot_shown()) draw_plot();
}

void ReviewPanels::fill_grid() {
  // The horizontal scroll is kept, so toggling a repeat does not jump the view back to the left.
  const int h_scroll = grid_->horizontalScrollBar()->value();
  grid_->clear();
  db::Database* db = c_.database();
  if (db == nullptr || repeats_.empty()) return;
  const survey::ChannelDefinition* def = survey::find_channel(c_.channels(), cache_.channel());
  const review::RepeatGrid g = review::repeat_grid(
      cache_, repeats_, survey::load_windows(*db, cache_.channel()), def ? def->antenna_delay : 0.0f,
      c_.thresholds());
  grid_->setColumnCount(static_cast<int>(g.headers.size()));
  grid_->setRowCount(static_cast<int>(g.rows.size()));
  QStringList headers;
  for (const auto& h : g.headers) headers << q(h);
  grid_->setHorizontalHeaderLabels(headers);
  grid_->verticalHeader()->hide();
  for (std::size_t r = 0; r < g.rows.size(); ++r) {
    for (std::size_t c = 0; c < g.rows[r].size(); ++c) {
      auto* item = new QTableWidgetItem(q(g.rows[r][c]));
      // A red first cell marks an interpolated row.
      if (c == 0 && r < g.interpolated.size() && g.interpolated[r]) item->setBackground(Qt::red);
      grid_->setItem(static_cast<int>(r), static_cast<int>(c), item);
    }
  }
  grid_->resizeColumnsToContents();
  grid_->horizontalScrollBar()->setValue(h_scroll);
}

void ReviewPanels::fill_toggles() {
  const int n = repeats_.size();
  // The bar appears only for more than 12 repeats on a station that is not merged. Its maximum is
  // n - 12, so 15 repeats give 3 and the last box then shows repeat 15.
  toggle_bar_->setVisible(n > kToggleBoxes && !repeats_.merged());
  toggle_bar_->setMaximum(std::max(0, n - kToggleBoxes));
  for (int i = 0; i < kToggleBoxes; ++i) {
    QCheckBox* box = toggles_[static_cast<std::size_t>(i)];
    const int r = i + toggle_scroll_;
    if (repeats_.merged() || r >= n) {
      box->hide();
      continue;
    }
    const auto f = cache_.fields(repeats_.reading(r));
    // The box text is the 1-based repeat, then its block zero-padded to four digits, then its raw
    // channel, e.g. "3 (0042/…)".
    box->setText(QStringLiteral("%1 (%2/%3)")
                     .arg(r + 1)
                     .arg(static_cast<int>(f[review::kFieldBlock]), 4, 10, QChar('0'))
                     .arg(cache_.reading(repeats_.reading(r)).raw_channel));
    box->setChecked(review::panel_state_accepts(repeats_.b_state(r)));
    QPalette p = box->palette();
    // The colour matches the plot series for the same repeat.
    p.setColor(QPalette::WindowText, colour_of(display::palette_colour(r + 1)));
    box->setPalette(p);
    box->show();
  }
}

void ReviewPanels::draw_plot() {
  db::Database* db = c_.database();
  const bool workbook_mode = c_.workbook_mode && c_.workbook_mode();
  // The workbook buttons are set even when nothing can be drawn.
  show_workbook_mode(workbook_mode);
  if (db == nullptr || repeats_.empty()) {
    graph_->clear();
    return;
  }
  const survey::ChannelDefinition* def = survey::find_channel(c_.channels(), cache_.channel());
  display::DecayChannel channel;
  channel.name = cache_.channel();
  for (const auto& w : survey::load_windows(*db, channel.name)) channel.windows.centres.push_back(w.centre);
  channel.windows.antenna_delay = def ? def->antenna_delay : 0.0f;
  channel.area = def ? def->area : 0.0;
  channel.merged = cache_.merged();
  const auto kind = static_cast<display::PlotKind>(std::max(0, kind_->currentIndex()));
  display::PlotDefaults defaults = c_.plot_defaults ? c_.plot_defaults() : display::PlotDefaults{};
  const std::string line = repeats_.line();
  const display::WorkbookPlace place{line, repeats_.position(), channel.name};
  try {
    std::function<display::PlotDescription(display::PlotKind)> multi;
    display::MultiWorkbook what = display::MultiWorkbook::Stations;
    if (multi_station_->isChecked()) {
      const auto stations = display::multi_station_list(*db, line, channel.name, c_.coordinate());
      const auto at = std::find(stations.begin(), stations.end(), repeats_.position());
      std::optional<int> count;
      // Unless All is checked, a missing or non-positive count returns early and the previous plot
      // stays.
      const auto n = parse_number(multi_count_->text().toStdString());
      if (!multi_all_->isChecked()) {
        if (!n || *n <= 0) return;
        count = static_cast<int>(*n);
      }
      const auto side = static_cast<display::MultiSide>(std::max(0, multi_side_->currentIndex()));
      const auto span = display::multi_station_span(
          static_cast<int>(stations.size()),
          at == stations.end() ? 1 : static_cast<int>(at - stations.begin()) + 1, count, side);
      // The locals captured by reference are used only while draw_plot runs, by multi(kind) and
      // multi_plot_workbook.
      multi = [&, stations, span](display::PlotKind k) {
        return display::multi_station_plot(*db, channel, line, stations, span, repeats_.position(),
                                           c_.coordinate(), k, defaults);
      };
    } else if (multi_channel_->isChecked()) {
      what = display::MultiWorkbook::Channels;
      multi = [&, others = plot_channel_choice(*db)](display::PlotKind k) {
        return display::multi_channel_plot(*db, channel, others, line, repeats_.position(),
                                           c_.coordinate(), k, defaults);
      };
    }
    if (multi) {
      graph_->set_plot(multi(kind));
      if (workbook_mode) write_plot_workbook(display::multi_plot_workbook(multi, what, kind, place, defaults));
      return;
    }
  } catch (const db::EngineError& e) {
    c_.ui->message("An error occurred while setting up the multi-station data: " + e.description());
    return;
  }
  display::StationDecay sd;
  // Plot times use the lesser of the defined window centres and the cache's window count.
  const std::size_t nwin = std::min(channel.windows.centres.size(),
                                    static_cast<std::size_t>(cache_.window_count()));
  const std::vector<float> times(channel.windows.centres.begin(),
                                 channel.windows.centres.begin() + static_cast<long>(nwin));
  sd.window_times = times;
  sd.antenna_delay = channel.windows.antenna_delay;
  sd.merged = cache_.merged();
  sd.repeats = repeats_.view(cache_);
  // A merged station also takes the window errors of its last reading.
  if (sd.merged) sd.merged_errors = cache_.window_errors(repeats_.reading(repeats_.size() - 1));
  sd.value = review::output_value_from_name(value_->currentText().toStdString())
                 .value_or(review::OutputValue::Mean);
  graph_->set_plot(display::station_plot(sd, kind, defaults, line, repeats_.position()));
  if (workbook_mode) write_plot_workbook(display::station_workbook(sd, defaults, kind, place));
}

std::vector<display::DecayChannel> ReviewPanels::plot_channel_choice(db::Database& db) const {
  // Every defined channel until "Select Channels" kept a choice, then the included ones.
  std::vector<std::string> names;
  for (const auto& c : c_.channels())
    if (c.defined()) names.push_back(trim(c.name));
  // included_of narrows the names to those kept by the last channel choice.
  if (c_.plot_channels) names = included_of(c_.plot_channels(), names);
  std::vector<display::DecayChannel> others;
  for (const std::string& name : names) {
    if (const survey::ChannelDefinition* c = survey::find_channel(c_.channels(), name))
      others.push_back(display::decay_channel(db, *c));
  }
  return others;
}

void ReviewPanels::show_workbook_mode(bool on) {
  save_sheet_->setVisible(on);
  print_all_->setVisible(on);
  if (c_.workbook_shown) c_.workbook_shown(on);
}

std::string ReviewPanels::workbook_file() const {
  // Gives an empty path while no folder has been created.
  return workbook_folder_ ? workbook_folder_->file("plot.xlsx") : std::string();
}

void ReviewPanels::write_plot_workbook(display::StationWorkbook workbook) {
  std::string error;
  // The folder is created on the first write and reused after that. Each write replaces plot.xlsx,
  // and workbook_written_ stays false after a failure, so Save Sheet then does nothing.
  if (!workbook_folder_) workbook_folder_ = RunFolder::create("workbook", "workbook", error);
  workbook_written_ = false;
  workbook_ = std::move(workbook);
  if (workbook_folder_ && display::write_workbook(workbook_, workbook_file(), error)) {
    workbook_written_ = true;
    return;
  }
  c_.ui->message("An error occurred while adding data to the workbook: " + error);
}

void ReviewPanels::save_sheet() {
  // There is nothing to save unless the last workbook write succeeded.
  if (!workbook_written_) return;
  FileChoice choice;
  choice.filter = "Worksheet Files (*.xlsx)|*.xlsx|All files (*.*)|*.*";
  choice.title = "Enter Name of file to save worksheet";
  // "*.xlsx" gives the dialog its default extension without preselecting a name.
  choice.proposed_path = "*.xlsx";
  choice.caller_confirms_overwrite = true;  // save_workbook asks
  const auto path = c_.ui->choose_save_file(choice);
  if (!path || path->empty()) return;
  display::save_workbook(workbook_, *path, *c_.ui);
}

void ReviewPanels::select_channels() {
  if (!c_.plot_channels) return;
  PrintOptionsForm form(c_.plot_channels(), channel_names(), *c_.ui, c_.mainmenu);
  form.exec();
  // The plot is redrawn only if the form reports a changed choice and the plot page is showing.
  if (form.redraw() && plot_shown()) draw_plot();
}

std::vector<std::string> ReviewPanels::line_names() {
  // The line list is filled on demand from the overview.
  if (line_list_->count() == 0) fill_overview();
  std::vector<std::string> names;
  for (int i = 0; i < line_list_->count(); ++i) names.push_back(line_list_->itemText(i).toStdString());
  return names;
}

std::vector<std::string> ReviewPanels::channel_names() const {
  std::vector<std::string> names;
  for (int i = 0; i < channel3_->count(); ++i) names.push_back(channel3_->itemText(i).toStdString());
  return names;
}

std::vector<std::string> ReviewPanels::graph_names() {
  return {display::kPlotKindNames.begin(), display::kPlotKindNames.end()};
}

void ReviewPanels::switch_display() {
  const bool to_plot = !plot_shown();
  pages_->setCurrentIndex(to_plot ? 1 : 0);
  switch_->setText(to_plot ? "Display Data" : "Display Plot");
  if (to_plot) draw_plot();
  else show_workbook_mode(false);
}

void ReviewPanels::show_auto_scale() {
  const display::PlotDefaults d = c_.plot_defaults ? c_.plot_defaults() : display::PlotDefaults{};
  const bool decay = kind_->currentIndex() == static_cast<int>(display::PlotKind::RateOfDecay);
  QSignalBlocker block(auto_scale_);
  auto_scale_->setChecked(decay ? d.auto_decay : d.auto_response);
}

void ReviewPanels::redraw() {
  show_auto_scale();
  if (plot_shown()) draw_plot();
}

// Picks the plot on show: the station plot first, then the section picture, then the profile.
void ReviewPanels::save_plot_as() {
  QWidget* shown = c_.mainmenu->visible_panel();
  if (shown == c_.mainmenu->repeat_panel() && plot_shown()) {
    graph_->save_plot_as();
  } else if (shown == c_.mainmenu->section_frame() && section_->picture_shown()) {
    section_->save_picture_as();
  } else if (shown == c_.mainmenu->section_frame() && profile_->isVisible()) {
    profile_->save_plot_as();
  } else {
    c_.ui->message("There is no plot on show to save: display a station's plot or a profile first");
  }
}

// Returns true when there is nothing to store. It returns false only on an engine error, and
// callers then stay on the station. The callback passes this channel, line and station to remerge.
bool ReviewPanels::write_masks() {
  db::Database* db = c_.database();
  if (db == nullptr || !repeats_.changed()) return true;
  try {
    const std::string channel_name = cache_.channel();
    repeats_.write_masks(*db, cache_, c_.coordinate(), [&](db::Database& d) {
      if (c_.remerge) c_.remerge(d, channel_name, repeats_.line(), repeats_.position());
    });
  } catch (const db::EngineError& e) {
    c_.ui->message("An error occurred while storing the masks: " + e.description());
    return false;
  }
  masks_written_this_visit_ = true;
  if (c_.changes_made) c_.changes_made();
  // Only the open cell's overview text is refreshed, from freshly computed counts.
  if (cell_) {
    const auto cells = review::overview_cells(cache_);
    if (auto* item = overview_->item(cell_->line, cell_->station))
      item->setText(q(cells[static_cast<std::size_t>(cell_->line)][static_cast<std::size_t>(cell_->station)]));
  }
  return true;
}

// The move happens only after masks are stored, and nothing happens when next_cell finds no
// neighbour.
void ReviewPanels::next_cell(int row_step, int column_step) {
  if (!cell_) return;
  if (!write_masks()) return;
  const auto to = review::next_cell(cache_, *cell_, row_step, column_step);
  if (to) open_cell(to->line, to->station);
}

// The panel closes even if storing fails. masks_recount runs once for the visit, and only if some
// station's masks were written.
void ReviewPanels::done() {
  write_masks();
  c_.mainmenu->show_repeat_panel(false);
  c_.mainmenu->show_section_frame(true);
  if (masks_written_this_visit_ && c_.masks_recount) c_.masks_recount();
  masks_written_this_visit_ = false;
}

// Masks written earlier in this visit stay written, so they still trigger the recount.
void ReviewPanels::cancel() {
  repeats_ = {};  // the station's unwritten decisions are dropped
  fill_overview();
  c_.mainmenu->show_repeat_panel(false);
  c_.mainmenu->show_section_frame(true);
  if (masks_written_this_visit_ && c_.masks_recount) c_.masks_recount();
  masks_written_this_visit_ = false;
}

// A merged station has no per-repeat decisions. False from toggle_repeat means nothing changed,
// and the decision is stored later by write_masks.
void ReviewPanels::toggle_repeat(int repeat) {
  db::Database* db = c_.database();
  if (db == nullptr || repeats_.merged()) return;
  try {
    if (!repeats_.toggle_repeat(repeat, *db, cache_, c_.thresholds())) return;
  } catch (const db::EngineError& e) {
    c_.ui->message("An error occurred while evaluating the masks: " + e.description());
    return;
  }
  fill_grid();
  fill_toggles();
}

void ReviewPanels::toggle_window(int repeat, int window) {
  db::Database* db = c_.database();
  if (db == nullptr || repeats_.merged() || repeat < 0 || repeat >= repeats_.size()) return;
  try {
    // Window flags are stored at once, hence changes_made and a full reload.
    review::toggle_window(*db, cache_, repeats_.reading(repeat), window);
  } catch (const db::EngineError& e) {
    c_.ui->message("An error occurred while storing the window flag: " + e.description());
    return;
  }
  if (c_.changes_made) c_.changes_made();
  reload_station();
}

void ReviewPanels::edit_current(int repeat) {
  db::Database* db = c_.database();
  if (db == nullptr || repeat < 0 || repeat >= repeats_.size()) return;
  if (repeats_.merged()) {
    c_.ui->message("You can only edit the transmitter current for raw data channels");
    return;
  }
  // No value, as when the question is declined, leaves the reading untouched.
  const auto current = review::ask_current(*c_.ui, cache_, repeats_.reading(repeat));
  if (!current) return;
  try {
    review::correct_current(*db, cache_, repeats_.reading(repeat), *current, *c_.ui);
  } catch (const db::EngineError& e) {
    c_.ui->message("An error occurred while storing the current: " + e.description());
    return;
  }
  if (c_.changes_made) c_.changes_made();
  reload_station();
}

void ReviewPanels::invert(int repeat) {
  db::Database* db = c_.database();
  if (db == nullptr || repeats_.merged() || repeat < 0 || repeat >= repeats_.size()) return;
  try {
    review::invert_reading(*db, cache_, repeats_.reading(repeat));
  } catch (const db::EngineError& e) {
    c_.ui->message("An error occurred while inverting the reading: " + e.description());
    return;
  }
  if (c_.changes_made) c_.changes_made();
  reload_station();
}

// With rows 2–5 selected, a click on row 2 returns every repeat, while a click on row 5, the
// bottom row, or on an unselected row returns only that row.
std::vector<int> ReviewPanels::selected_repeats(int clicked_row) const {
  // A selection running below the clicked row means every repeat of the station.
  for (const QTableWidgetSelectionRange& r : grid_->selectedRanges())
    if (r.topRow() <= clicked_row && r.bottomRow() > clicked_row) {
      std::vector<int> all(static_cast<std::size_t>(repeats_.size()));
      for (int i = 0; i < repeats_.size(); ++i) all[static_cast<std::size_t>(i)] = i;
      return all;
    }
  return {clicked_row};
}

// The column decides the action: a single left click on column 1 toggles the repeat, a left click
// on the current column edits currents, and a right click on the first window column inverts
// readings. A double click on a window column flips that window; the window is 1-based, so
// kGridFirstWindowColumn is window 1.
void ReviewPanels::on_grid_clicked(int row, int column, bool double_click, bool right_button) {
  if (repeats_.merged() || row < 0 || row >= repeats_.size()) return;
  const int nwin = cache_.window_count();
  if (column == 1 && !right_button) {
    if (!double_click) toggle_repeat(row);
    return;
  }
  if (column == review::kGridCurrentColumn && !right_button) {
    if (double_click) return;  // the single click of the pair already asked
    for (int r : selected_repeats(row)) edit_current(r);
    return;
  }
  if (column == review::kGridFirstWindowColumn && right_button) {
    for (int r : selected_repeats(row)) invert(r);
    return;
  }
  if (double_click && column >= review::kGridFirstWindowColumn &&
      column < review::kGridFirstWindowColumn + nwin) {
    const int window = column - review::kGridFirstWindowColumn + 1;
    db::Database* db = c_.database();
    if (db == nullptr) return;
    try {
      // An error stops the loop part way, and the station still reloads to show what was stored.
      for (int r : selected_repeats(row)) review::toggle_window(*db, cache_, repeats_.reading(r), window);
    } catch (const db::EngineError& e) {
      c_.ui->message("An error occurred while storing the window flag: " + e.description());
    }
    if (c_.changes_made) c_.changes_made();
    reload_station();
  }
}

void ReviewPanels::display_profile() {
  const QString line = line_list_->currentText();
  // With no line chosen or no cache, nothing is drawn.
  if (line.isEmpty() || !ensure_cache()) return;
  std::string error;
  const auto profile = display::line_profile(cache_, line.toStdString(), error);
  if (!profile) {
    c_.ui->message(error);
    return;
  }
  section_->set_profile(*profile, line.toStdString(), cache_.channel());
  profile_->show();
  // The cutoff text goes to profile_plot unparsed.
  profile_->set_plot(display::profile_plot(*profile, line.toStdString(), cache_.channel(),
                                           log_plot_->isChecked(), cutoff_->text().toStdString()));
}

}  // namespace veldar::app
