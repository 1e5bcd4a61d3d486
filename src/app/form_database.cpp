/*
 * A modal dialog that browses the database's readings as a tree, grouped by the "Display By"
 * choice. Selecting a reading opens a panel with its header fields, a use check, a decay graph
 * whose windows can be toggled, and a move to another channel of the same frequency. Each edit
 * goes through a review function with an EditContext that gathers `changes_`. finish runs once,
 * whether the dialog ends by Done, by rejection or by the close box, and hands `changes_` and the
 * finishing result to the `finished` callback. After edits that can move a reading, the model is
 * reloaded and the node is found again by walking down from the root. `filling_` keeps
 * programmatic filling from counting as an edit.
 */
#include "app/form_database.hpp"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/browse_model.hpp"
#include "common/numbers.hpp"
#include "common/text.hpp"
#include "database/data_binary.hpp"
#include "display/core/reading_decay.hpp"
#include "display/widgets/graph_control.hpp"
#include "survey/header_store.hpp"
#include "survey/time_windows.hpp"

namespace veldar::app {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A null value shows as an empty box.
QString value_text(const db::Value& v) {
  return v.is_null() ? QString() : q(v.as_text());
}

// Whether a group node holds the reading, by the level's value.
bool node_holds(const review::BrowseNode& n, const review::ReadingRow& r) {
  switch (n.prefix) {
    case 'F': return n.value.as_int() == r.file_id;
    case 'L': return equals_ignore_case(trim(n.value.as_text()), trim(r.line));
    case 'S': return static_cast<float>(n.value.as_double()) == static_cast<float>(r.station);
    case 'C': return equals_ignore_case(trim(n.value.as_text()), trim(r.channel));
    case 'B': return n.value.as_int() == r.block;
    case 'A': return n.value.as_int() == r.raw_channel;
    case 'Q': return static_cast<float>(n.value.as_double()) == r.frequency.as_float();
    default: return false;
  }
}

}  // namespace

FormDatabase::FormDatabase(DatabaseFormContext context, review::Grouping grouping, QWidget* parent)
    : QDialog(parent), context_(std::move(context)) {
  setObjectName("Form_database");
  setWindowTitle("Database Contents");
  setModal(true);
  resize(1000, 680);
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  auto* by_row = new QHBoxLayout;
  by_row->addWidget(new QLabel("Display By"));
  display_by_ = new QComboBox;
  display_by_->setObjectName("Combo_display_by");
  // Items are added in index order, so a combo index is also a grouping index.
  for (int i = 0; i < review::kGroupingCount; ++i) {
    display_by_->addItem(q(std::string(review::grouping_name(*review::grouping_from_index(i)))));
  }
  by_row->addWidget(display_by_, 1);
  left->addLayout(by_row);
  model_ = new BrowseModel(this);
  tree_ = new QTreeView;
  tree_->setObjectName("TreeView_database");
  tree_->setModel(model_);
  tree_->setHeaderHidden(true);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  tree_->setUniformRowHeights(true);
  left->addWidget(tree_, 1);
  auto* done = new QPushButton("Done");
  done->setObjectName("Command_done");
  left->addWidget(done);
  layout->addLayout(left, 2);

  reading_ = new QGroupBox;
  reading_->setObjectName("Frame_reading");
  auto* panel = new QVBoxLayout(reading_);
  auto* fields = new QGridLayout;
  const char* const names[6] = {"Text_cycles",  "Text_sp",        "Text_contact",
                                "Text_voltage", "Text_frequency", "Text_multiplier"};
  const char* const labels[6] = {"Cycles", "Self Potential", "Contact Resistance", "Voltage",
                                 "Frequency", "Data Multiplier"};
  for (int i = 0; i < 6; ++i) {
    auto* box = new QLineEdit;
    box->setObjectName(names[i]);
    box->setReadOnly(true);
    read_only_[static_cast<std::size_t>(i)] = box;
    // Three rows per column pair; for example, i = 4 goes to row 1, with its label in column 2 and
    // its box in column 3.
    fields->addWidget(new QLabel(labels[i]), i % 3, (i / 3) * 2);
    fields->addWidget(box, i % 3, (i / 3) * 2 + 1);
  }
  line_ = new QLineEdit;
  line_->setObjectName("Text_line");
  station_ = new QLineEdit;
  station_->setObjectName("Text_station");
  current_ = new QLineEdit;
  current_->setObjectName("Text_current");
  fields->addWidget(new QLabel("Line"), 3, 0);
  fields->addWidget(line_, 3, 1);
  fields->addWidget(new QLabel("Station"), 4, 0);
  fields->addWidget(station_, 4, 1);
  fields->addWidget(new QLabel("Transmitter Current"), 5, 0);
  fields->addWidget(current_, 5, 1);
  save_ = new QPushButton("Save edit");
  save_->setObjectName("Command_save_edit");
  cancel_ = new QPushButton("Cancel edit");
  cancel_->setObjectName("Command_cancel_edit");
  fields->addWidget(save_, 3, 2, 1, 2);
  fields->addWidget(cancel_, 4, 2, 1, 2);
  use_ = new QCheckBox("Use This Reading");
  use_->setObjectName("Check_use_reading");
  fields->addWidget(use_, 5, 2, 1, 2);
  panel->addLayout(fields);
  graph_ = new display::GraphControl;
  graph_->setObjectName("kqGraph_repeats");
  graph_->setMinimumHeight(300);
  panel->addWidget(graph_, 1);
  auto* actions = new QHBoxLayout;
  auto* invert = new QPushButton("Invert Polarity");
  invert->setObjectName("Command_invert");
  actions->addWidget(invert);
  antenna_ = new QComboBox;
  antenna_->setObjectName("Combo_antenna_name");
  antenna_->setMinimumWidth(140);
  actions->addWidget(antenna_);
  auto* move = new QPushButton("Move to selected channel");
  move->setObjectName("Command_move_channel");
  actions->addWidget(move);
  actions->addStretch(1);
  panel->addLayout(actions);
  layout->addWidget(reading_, 3);
  // The tree keeps its width while no reading is shown.
  QSizePolicy keep = reading_->sizePolicy();
  // The panel keeps its room while hidden, so the tree's width does not jump.
  keep.setRetainSizeWhenHidden(true);
  reading_->setSizePolicy(keep);
  reading_->hide();

  popup_ = new QMenu(this);
  QAction* expand = popup_->addAction("Expand Nodes");
  expand->setObjectName("mnuNodes0");
  QAction* hide = popup_->addAction("Hide Nodes");
  hide->setObjectName("mnuNodes1");
  popup_->addSeparator();
  const char* const action_captions[7] = {"Change Channel Name", "Delete", "Invert",
                                          "Scale Readings", "Reset Data Scale",
                                          "Turn Readings On", "Turn Readings Off"};
  // Each caption's position is cast to NodeAction, so the caption order must follow that enum's
  // values. Item 0, the rename item, is kept so node_clicked can hide it.
  for (int k = 0; k < 7; ++k) {
    QAction* a = popup_->addAction(action_captions[k]);
    a->setObjectName(QStringLiteral("mnuAction%1").arg(k));
    if (k == 0) rename_item_ = a;
    connect(a, &QAction::triggered, this,
            [this, k] { run_action(static_cast<review::NodeAction>(k)); });
  }
  connect(expand, &QAction::triggered, this, [this] { expand_nodes(true); });
  connect(hide, &QAction::triggered, this, [this] { expand_nodes(false); });
  connect(tree_, &QTreeView::customContextMenuRequested, this, [this](const QPoint& at) {
    // A right-click first selects the node under the pointer, so the menu acts on it; over empty
    // space the menu acts on the current node.
    const QModelIndex index = tree_->indexAt(at);
    if (index.isValid()) {
      tree_->setCurrentIndex(index);
      node_clicked(index);
    }
    popup_->popup(tree_->viewport()->mapToGlobal(at));
  });
  connect(tree_, &QTreeView::clicked, this, &FormDatabase::node_clicked);
  // `activated` fires only for the person's choices, not for setCurrentIndex.
  connect(display_by_, qOverload<int>(&QComboBox::activated), this, &FormDatabase::choose_grouping);
  connect(done, &QPushButton::clicked, this, &FormDatabase::press_done);
  connect(graph_, &display::GraphControl::point_clicked, this,
          [this](int, int point) { toggle_window(point); });
  for (QLineEdit* box : {line_, station_, current_}) {
    connect(box, &QLineEdit::textEdited, this, &FormDatabase::edited);
  }
  connect(save_, &QPushButton::clicked, this, &FormDatabase::save_edit);
  connect(cancel_, &QPushButton::clicked, this, &FormDatabase::cancel_edit);
  connect(use_, &QCheckBox::toggled, this, [this](bool on) {
    // Checks made while the panel is being filled are not written to the database.
    if (!filling_) use_reading(on);
  });
  connect(invert, &QPushButton::clicked, this, &FormDatabase::invert_polarity);
  connect(move, &QPushButton::clicked, this, &FormDatabase::move_reading);

  display_by_->setCurrentIndex(static_cast<int>(grouping));
  try {
    // An empty database shows a message and leaves an empty tree; a load error shows its
    // description. In both cases `loaded_` stays false.
    if (review::browse_is_empty(*context_.db)) {
      context_.ui->message("There is no data in the database");
      return;
    }
    model_->load(context_.db, grouping);
    loaded_ = true;
  } catch (const db::EngineError& e) {
    context_.ui->message("An error occurred while loading the database form: " + e.description());
  }
}

review::Grouping FormDatabase::grouping() const { return model_->grouping(); }

review::EditContext FormDatabase::edit_context() {
  return review::EditContext{*context_.db, *context_.ui, changes_, context_.cache};
}

QModelIndex FormDatabase::current() const { return tree_->currentIndex(); }

void FormDatabase::choose_grouping(int index) {
  const auto g = review::grouping_from_index(index);
  // An unknown index or the current grouping does nothing.
  if (!g || *g == model_->grouping()) return;
  // The reading on show is remembered, so it can be found and reopened in the new grouping.
  const std::optional<long long> keep = shown_;
  display_by_->setCurrentIndex(index);
  hide_reading();
  try {
    model_->load(context_.db, *g);
  } catch (const db::EngineError& e) {
    context_.ui->message("An error occurred while loading the database form: " + e.description());
    return;
  }
  if (keep) select_reading(*keep);
}

void FormDatabase::reload() {
  try {
    model_->load(context_.db, model_->grouping());
  } catch (const db::EngineError& e) {
    context_.ui->message("An error occurred while loading the database form: " + e.description());
  }
}

// Walks down from the root, fetching each level's children first and taking the first child that
// holds the reading; reading nodes match by id. Returns false when the row cannot be loaded (a
// load error counts as missing) or the path breaks off.
bool FormDatabase::select_reading(long long id) {
  std::optional<review::ReadingRow> row;
  try {
    row = review::load_reading_row(*context_.db, id);
  } catch (const db::EngineError&) {
  }
  if (!row) return false;
  QModelIndex at;
  for (;;) {
    model_->fetch_now(at);
    QModelIndex next;
    for (int r = 0; r < model_->rowCount(at); ++r) {
      const QModelIndex child = model_->index(r, 0, at);
      const review::BrowseNode* n = model_->node(child);
      if (n->prefix == 'R' ? n->value.as_int() == id : node_holds(*n, *row)) {
        next = child;
        break;
      }
    }
    if (!next.isValid()) return false;
    tree_->expand(at);
    at = next;
    // Only a reading node ends the walk; every group level continues it.
    if (model_->node(at)->prefix == 'R') break;
  }
  tree_->setCurrentIndex(at);
  tree_->scrollTo(at);
  node_clicked(at);
  return true;
}

// Descends one level for each text, matching node texts exactly, and fails at the first level with
// no match.
bool FormDatabase::select_node(const std::vector<std::string>& texts) {
  QModelIndex at;
  for (const std::string& text : texts) {
    model_->fetch_now(at);
    QModelIndex next;
    for (int r = 0; r < model_->rowCount(at); ++r) {
      const QModelIndex child = model_->index(r, 0, at);
      if (model_->node(child)->text == text) {
        next = child;
        break;
      }
    }
    if (!next.isValid()) return false;
    tree_->expand(at);
    at = next;
  }
  tree_->setCurrentIndex(at);
  node_clicked(at);
  return true;
}

void FormDatabase::node_clicked(const QModelIndex& index) {
  const review::BrowseNode* n = model_->node(index);
  if (n == nullptr) return;
  // Renaming applies only to level-1 nodes when the tree is grouped by channel.
  rename_item_->setVisible(model_->level(index) == 1 &&
                           model_->grouping() == review::Grouping::Channel);
  if (n->prefix == 'R') {
    show_reading(n->value.as_int());
  } else {
    hide_reading();
  }
}

void FormDatabase::hide_reading() {
  shown_.reset();
  reading_->hide();
}

void FormDatabase::show_reading(long long id) {
  try {
    std::optional<review::ReadingRow> row = review::load_reading_row(*context_.db, id);
    if (!row) {
      hide_reading();
      return;
    }
    row_ = *row;
    shown_ = id;
    // Set while the boxes and the check are filled, so their signals neither enable Save nor write
    // the use state.
    filling_ = true;
    const db::Value* v[6] = {&row_.cycles,  &row_.self_potential, &row_.contact_resistance,
                             &row_.voltage, &row_.frequency,      &row_.multiplier};
    for (std::size_t i = 0; i < 6; ++i) read_only_[i]->setText(value_text(*v[i]));
    line_->setText(q(trim(row_.line)));
    station_->setText(q(format_general(row_.station)));
    current_->setText(value_text(row_.current));
    save_->setEnabled(false);
    cancel_->setEnabled(false);
    reading_->setTitle(q("Line: " + trim(row_.line) + "  Station: " + format_general(row_.station) +
                         "  Channel: " + trim(row_.channel)));
    // Checked when the second mask, trimmed, reads "RAW".
    use_->setChecked(trim(row_.masks[1]) == "RAW");
    filling_ = false;

    const survey::TimeWindows windows = survey::load_windows(*context_.db, trim(row_.channel));
    times_.clear();
    for (const survey::TimeWindow& w : windows) times_.push_back(w.centre);
    const db::Value blob = context_.db->scalar(
        "SELECT DataBinary FROM [Readings Data Table] WHERE ID = ?", {db::Value(id)});
    // The window count of the reading's channel sizes the decoding of the stored binary data into
    // values and their per-window flags.
    const db::WindowData data = db::decode_data_binary(blob.as_bytes(), times_.size());
    values_ = data.values;
    flags_ = data.second;
    draw_decay();

    // The channels of the reading's frequency it could be moved to.
    antenna_->clear();
    for (const survey::ChannelDefinition& c : survey::load_channel_definitions(*context_.db)) {
      if (!c.defined() || equals_ignore_case(c.name, trim(row_.channel))) continue;
      // Only other defined channels with exactly the same transmitter frequency are offered.
      if (c.tx_frequency == row_.frequency.as_float()) antenna_->addItem(q(c.name));
    }
    // No target is preselected, so "Move" does nothing until one is chosen.
    antenna_->setCurrentIndex(-1);
    reading_->show();
  } catch (const db::EngineError& e) {
    // The flag is reset on an error so later edits register again.
    filling_ = false;
    context_.ui->message("An error occurred while loading the current reading: " + e.description());
  }
}

void FormDatabase::draw_decay() {
  graph_->set_plot(display::reading_decay_description(times_, values_, flags_));
}

void FormDatabase::toggle_window(int window) {
  // `window` is 1-based; for example, point 3 toggles flags_[2].
  if (!shown_ || window < 1 || window > static_cast<int>(flags_.size())) return;
  const bool on = flags_[static_cast<std::size_t>(window - 1)] != 0.0f;
  review::EditContext ctx = edit_context();
  const long long ids[] = {*shown_};
  if (!review::set_window_enabled(ctx, ids, window, on).done) return;
  // The local flag flips only when the edit was done: a nonzero flag becomes 0 and a zero flag
  // becomes 1.
  flags_[static_cast<std::size_t>(window - 1)] = on ? 0.0f : 1.0f;
  draw_decay();
}

void FormDatabase::edited() {
  if (filling_) return;
  save_->setEnabled(true);
  cancel_->setEnabled(true);
}

// Restores the three boxes from row_, the row last loaded.
void FormDatabase::cancel_edit() {
  filling_ = true;
  line_->setText(q(trim(row_.line)));
  station_->setText(q(format_general(row_.station)));
  current_->setText(value_text(row_.current));
  filling_ = false;
  save_->setEnabled(false);
  cancel_->setEnabled(false);
}

void FormDatabase::save_edit() {
  if (!shown_) return;
  const long long id = *shown_;
  review::EditContext ctx = edit_context();
  const review::EditResult r =
      review::save_reading_header(ctx, id, line_->text().toStdString(),
                                  station_->text().toStdString(), current_->text().toStdString());
  // A failed save keeps both buttons enabled, so the person can correct the texts or cancel.
  if (!r.done) return;
  save_->setEnabled(false);
  cancel_->setEnabled(false);
  // The reading may now sit under another line or station.
  reload();
  // If the reading can no longer be found in the reloaded tree, its panel is hidden.
  if (!select_reading(id)) hide_reading();
}

void FormDatabase::use_reading(bool on) {
  if (!shown_) return;
  review::EditContext ctx = edit_context();
  const long long ids[] = {*shown_};
  // A failed switch puts the check back without writing again.
  if (!review::set_readings_enabled(ctx, ids, on).done) {
    filling_ = true;
    use_->setChecked(!on);
    filling_ = false;
  }
}

void FormDatabase::invert_polarity() {
  if (!shown_) return;
  review::EditContext ctx = edit_context();
  const long long ids[] = {*shown_};
  // Inverting is scaling by -1; the panel is reloaded to show the new values.
  if (review::scale_readings(ctx, ids, -1.0).done) show_reading(*shown_);
}

void FormDatabase::move_reading() {
  // Needs both a reading on show and a chosen target channel.
  if (!shown_ || antenna_->currentIndex() < 0) return;
  const long long id = *shown_;
  review::EditContext ctx = edit_context();
  const long long ids[] = {id};
  if (!review::move_readings(ctx, ids, antenna_->currentText().toStdString()).done) return;
  reload();
  if (!select_reading(id)) hide_reading();
}

void FormDatabase::run_action(review::NodeAction action) {
  const QModelIndex index = current();
  const review::BrowseNode* n = model_->node(index);
  if (n == nullptr) return;
  review::SelectedNode node;
  node.path = model_->path(index);
  if (n->prefix == 'R') node.reading = n->value.as_int();
  // The node to come back to: the reading itself, else the node's texts from the root.
  std::vector<std::string> texts;
  for (QModelIndex at = index; at.isValid(); at = at.parent()) {
    texts.insert(texts.begin(), model_->node(at)->text);
  }
  const std::optional<long long> reading = node.reading;
  review::EditContext ctx = edit_context();
  // Only a channel root is renamed through the asking path; any other node goes through
  // run_node_action.
  if (action == review::NodeAction::RenameChannel && node.path.values.size() == 1 &&
      !reading && node.path.grouping == review::Grouping::Channel) {
    // The renamed root is selected again under its new name.
    const auto renamed = review::rename_channel_asking(ctx, node.path.values[0].as_text());
    // No name comes back when the rename did not take place, and then nothing is reloaded.
    if (!renamed) return;
    hide_reading();
    reload();
    select_node({*renamed});
    return;
  }
  const review::EditResult r = review::run_node_action(ctx, node, action);
  if (!r.done) return;
  const bool on_reading = reading.has_value();
  const bool deleted = action == review::NodeAction::Delete;
  // Deleting a reading falls through to the reload below.
  if (on_reading && !deleted) {
    // Scaling, inverting or switching one reading: its panel shows the new values.
    show_reading(*reading);
    return;
  }
  hide_reading();
  reload();
  // Back to the node, or after a deletion to the nearest node above it that is left.
  while (!texts.empty() && !select_node(texts)) texts.pop_back();
}

void FormDatabase::expand_nodes(bool expand) {
  const QModelIndex index = current();
  if (!index.isValid()) return;
  std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& at) {
    // Expanding fetches each level before walking it; collapsing walks only children already
    // loaded.
    if (expand) model_->fetch_now(at);
    for (int r = 0; r < model_->rowCount(at); ++r) walk(model_->index(r, 0, at));
    if (expand) {
      tree_->expand(at);
    } else {
      tree_->collapse(at);
    }
  };
  walk(index);
}

void FormDatabase::finish() {
  // The guard makes finish run once, since Done, rejection and the close box can each reach it.
  if (finished_) return;
  finished_ = true;
  review::FinishResult result;
  try {
    // On an engine error the default result is still passed to the callback, together with the
    // changes gathered.
    result = review::finish_browser_edits(*context_.db, changes_, context_.coordinate,
                                          context_.hooks);
  } catch (const db::EngineError& e) {
    context_.ui->message("An error occurred while updating the database: " + e.description());
  }
  if (context_.finished) context_.finished(changes_, result);
}

void FormDatabase::press_done() {
  finish();
  accept();
}

void FormDatabase::reject() {
  // Rejection, such as Escape, does the same closing work as Done.
  finish();
  QDialog::reject();
}

void FormDatabase::closeEvent(QCloseEvent* event) {
  // The close box does the closing work as "Done" does.
  finish();
  QDialog::closeEvent(event);
}

}  // namespace veldar::app
