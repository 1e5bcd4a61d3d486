/*
 * Edits include and exclude selections in one dialog that has two modes. The print-mode
 * constructor works on a copy taken by start_print_edit and shows three pairs plus the two
 * switches. The channel-mode constructor edits one SelectionPair for the multi-channel plot. Both
 * hand their page to build_stack, which puts it at index 0 of the page stack. build_pair ties a
 * PairView to its SelectionEdit and wires the list and button actions, each of which redraws both
 * lists from the edit. done_clicked checks the edit for the active mode and keeps it only when no
 * problem is found.
 */
#include "app/print_options_form.hpp"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace veldar::app {
namespace {

QPushButton* button(const QString& caption, const QString& name) {
  auto* b = new QPushButton(caption);
  b->setObjectName(name);
  return b;
}

}  // namespace

PrintOptionsForm::PrintOptionsForm(PrintSelections& saved, ProgramState& state,
                                   const std::vector<std::string>& lines,
                                   const std::vector<std::string>& channels,
                                   const std::vector<std::string>& graphs, Interaction& ui,
                                   QWidget* parent)
    : QDialog(parent), ui_(ui), saved_(&saved), state_(&state) {
  // print_edit_ is the copy being edited; `saved` and `state` stay untouched until done_clicked
  // keeps the edit.
  print_edit_ = start_print_edit(saved, state, lines, channels, graphs);
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* tabs = new QTabWidget;
  tabs->setObjectName("Tab_print_options");
  // views_[0], [1] and [2] hold lines, channels and graphs. The list handlers keep pointers to
  // these members, so they must not move while the form lives.
  tabs->addTab(build_pair(views_[0], print_edit_.lines, "lines", "Lines to Include", "Lines to Exclude"),
               "Lines");
  tabs->addTab(build_pair(views_[1], print_edit_.channels, "channels", "Channels to Include",
                          "Channels to Exclude"),
               "Channels");
  tabs->addTab(build_pair(views_[2], print_edit_.graphs, "graphs", "Graphs to Include", "Graphs to Exclude"),
               "Graphs");
  layout->addWidget(tabs, 1);
  auto* switches = new QHBoxLayout;
  print_graphs_ = new QCheckBox("Print Graphs");
  print_graphs_->setObjectName("Check_print_graphs");
  print_graphs_->setChecked(print_edit_.print_graphs);
  save_spreadsheets_ = new QCheckBox("Save Spreadsheets");
  save_spreadsheets_->setObjectName("Check_save_spreadsheets");
  save_spreadsheets_->setChecked(print_edit_.save_spreadsheets);
  switches->addWidget(print_graphs_);
  switches->addWidget(save_spreadsheets_);
  switches->addStretch(1);
  auto* done = button("Done", "Command_done");
  auto* cancel = button("Cancel", "Command_cancel");
  switches->addWidget(done);
  switches->addWidget(cancel);
  layout->addLayout(switches);
  connect(done, &QPushButton::clicked, this, &PrintOptionsForm::done_clicked);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  build_stack(page);
}

PrintOptionsForm::PrintOptionsForm(SelectionPair& plot_channels,
                                   const std::vector<std::string>& channels, Interaction& ui,
                                   QWidget* parent)
    : QDialog(parent), ui_(ui), plot_channels_(&plot_channels) {
  // Channel mode uses only views_[0]. saved_ and state_ stay null, and channel_mode() keeps
  // done_clicked from touching them.
  channel_edit_ = start_edit(plot_channels, channels);
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* frame = new QGroupBox;
  frame->setObjectName("Frame_plot_channels");
  auto* frame_layout = new QVBoxLayout(frame);
  frame_layout->addWidget(build_pair(views_[0], channel_edit_, "plot_channels",
                                     "Channels to Include", "Channels to Exclude"));
  layout->addWidget(frame, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* done = button("Done", "Command_done");
  auto* cancel = button("Cancel ", "Command_cancel");
  buttons->addWidget(done);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(done, &QPushButton::clicked, this, &PrintOptionsForm::done_clicked);
  // Cancel clears redraw_, so the caller never redraws after a cancelled form.
  connect(cancel, &QPushButton::clicked, this, [this] {
    redraw_ = false;
    reject();
  });
  build_stack(page);
}

// Both constructors call this last. pages_ exists only from here on, so add_page and show_page
// work only on a fully built form.
void PrintOptionsForm::build_stack(QWidget* selection_page) {
  setObjectName("Print_Options");
  setWindowTitle("Select Data to Print/Save");
  pages_ = new QStackedWidget;
  pages_->setObjectName("Stack_print_options");
  pages_->addWidget(selection_page);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  resize(560, 420);
}

int PrintOptionsForm::add_page(QWidget* page) { return pages_->addWidget(page); }

void PrintOptionsForm::show_page(int index) { pages_->setCurrentIndex(index); }

// Builds the included list, the "Add All" / "Remove All" column and the excluded list, and fills
// both lists from the edit. The object names carry `name` so each pair's widgets can be found by
// name.
QWidget* PrintOptionsForm::build_pair(PairView& view, SelectionEdit& edit, const QString& name,
                                      const QString& include_caption,
                                      const QString& exclude_caption) {
  view.edit = &edit;
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  auto column = [&](const QString& caption, const QString& list_name) {
    auto* c = new QVBoxLayout;
    c->addWidget(new QLabel(caption));
    auto* list = new QListWidget;
    list->setObjectName(list_name);
    c->addWidget(list, 1);
    row->addLayout(c, 1);
    return list;
  };
  view.included = column(include_caption, "List_" + name + "_include");
  auto* middle = new QVBoxLayout;
  middle->addStretch(1);
  auto* add_all = button("Add All <<", "Command_add_all_" + name);
  auto* remove_all = button("Remove All >>", "Command_remove_all_" + name);
  middle->addWidget(add_all);
  middle->addWidget(remove_all);
  middle->addStretch(1);
  row->addLayout(middle);
  view.excluded = column(exclude_caption, "List_" + name + "_exclude");
  show_pair(view);

  // The handlers capture a pointer to the view, not a copy, and use this form as their context, so
  // their connections end with the form.
  const PairView* v = &view;
  connect(view.included, &QListWidget::itemDoubleClicked, this, [v](QListWidgetItem* item) {
    // The clicked row is the entry's index in the edit's vector, because show_pair fills each list
    // in vector order. `true` means the entry moves out of the included side. The lists are
    // redrawn only when move_entry reports a move.
    if (move_entry(*v->edit, true, static_cast<std::size_t>(v->included->row(item)))) show_pair(*v);
  });
  connect(view.excluded, &QListWidget::itemDoubleClicked, this, [v](QListWidgetItem* item) {
    if (move_entry(*v->edit, false, static_cast<std::size_t>(v->excluded->row(item)))) show_pair(*v);
  });
  connect(add_all, &QPushButton::clicked, this, [v] {
    include_all(*v->edit);
    show_pair(*v);
  });
  connect(remove_all, &QPushButton::clicked, this, [v] {
    exclude_all(*v->edit);
    show_pair(*v);
  });
  return box;
}

// Clears and refills both lists completely, which keeps list rows and edit indices in step after
// every change.
void PrintOptionsForm::show_pair(const PairView& view) {
  const auto fill = [](QListWidget* list, const std::vector<std::string>& names) {
    list->clear();
    for (const auto& n : names) list->addItem(QString::fromStdString(n));
  };
  fill(view.included, view.edit->pair.included);
  fill(view.excluded, view.edit->pair.excluded);
}

void PrintOptionsForm::done_clicked() {
  if (channel_mode()) {
    // In channel mode, keep_channel_edit either returns a problem, shown while the form stays
    // open, or keeps the selection in the plot's pair and sets redraw_.
    if (auto problem = keep_channel_edit(channel_edit_, *plot_channels_, redraw_)) {
      ui_.message(*problem);
      return;
    }
    accept();
    return;
  }
  // The switches are copied into the edit first, because print_done_problem checks them together
  // with the lists.
  print_edit_.print_graphs = print_graphs_->isChecked();
  print_edit_.save_spreadsheets = save_spreadsheets_->isChecked();
  if (auto problem = print_done_problem(print_edit_)) {
    ui_.message(*problem);
    return;
  }
  // Only after the check passes are the lists and switches written into the saved selections and
  // program state.
  keep_print_edit(print_edit_, *saved_, *state_);
  accept();
}

}  // namespace veldar::app
