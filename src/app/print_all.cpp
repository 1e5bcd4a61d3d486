/*
 * Runs "Print All" over the saved Print Options selections and serves "&Print" for the plot or
 * window on show. run checks the selections and switches, builds PrintBatchSettings, and asks for
 * the printer and the workbook folder once. It then recreates the Print_Options form, turns it to
 * a progress page and calls run_print_batch with hooks. The hooks update that page, service
 * events, report cancellation and feed pages to a PrintPages job opened at the first page.
 * cancel_clicked, the form's finished signal and the cancelled hook share running_ and
 * cancel_flag_. When the batch ends, errors are reported and "Done" is enabled.
 */
#include "app/print_all.hpp"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/print_options_form.hpp"
#include "common/paths.hpp"
#include "database/engine_error.hpp"
#include "display/widgets/print_pages.hpp"

namespace veldar::app {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Adds a caption and a read-only line edit on one grid row; the caption is handed back through
// `label` so the caller can hide the row.
QLineEdit* field(QGridLayout* grid, int row, const QString& caption, const QString& name,
                 QLabel** label = nullptr) {
  auto* l = new QLabel(caption);
  auto* e = new QLineEdit;
  e->setObjectName(name);
  e->setReadOnly(true);
  grid->addWidget(l, row, 0);
  grid->addWidget(e, row, 1);
  if (label) *label = l;
  return e;
}

}  // namespace

bool print_dialog(QPrinter& printer, QWidget* parent) {
  QPrintDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

PrintAll::PrintAll(PrintAllContext context, QObject* parent)
    : QObject(parent), c_(std::move(context)) {}

// QPointer reads null once the form is gone, and deleting null does nothing, so a form already
// closed and destroyed is not deleted twice.
PrintAll::~PrintAll() { delete form_.data(); }

bool PrintAll::choose_printer(QPrinter& printer) {
  // A chooser in the context replaces the print dialog; either way the resolution is set only when
  // a printer was chosen.
  const bool chosen = c_.choose_printer ? c_.choose_printer(printer) : print_dialog(printer, c_.parent);
  // The pages are laid out in screen pixels (see PrintPages).
  if (chosen) printer.setResolution(display::kPageResolution);
  return chosen;
}

// The checks run in a fixed order and stop at the first failure with its message. The graph list
// is required only when graphs are printed, and at least one of printing graphs or saving
// spreadsheets must be on.
bool PrintAll::checks() {
  const PrintSelections& sel = c_.selections();
  const ProgramState& state = c_.state();
  if (!sel.lines.filled) {
    c_.ui->message("Use Print Options menu item to select line list before printing");
    return false;
  }
  if (!sel.channels.filled) {
    c_.ui->message("Use Print Options menu item to select channel list before printing");
    return false;
  }
  if (state.print_graphs && !sel.graphs.filled) {
    c_.ui->message("Use Print Options menu item to select graph list before printing");
    return false;
  }
  if (!state.print_graphs && !state.save_spreadsheets) {
    c_.ui->message("Neither graphs or save spreadsheets has been selected");
    return false;
  }
  return true;
}

// Builds the progress page and shows it on the form. "Done" starts disabled and is enabled by run
// only after the batch ends. The graph row is hidden when no graphs are printed.
void PrintAll::build_progress(PrintOptionsForm& form, bool graphs) {
  auto* page = new QWidget;
  auto* outer = new QVBoxLayout(page);
  frame_ = new QGroupBox("Print All Progess");
  frame_->setObjectName("Frame_print_progress");
  outer->addWidget(frame_);
  auto* layout = new QVBoxLayout(frame_);
  auto* grid = new QGridLayout;
  channel_ = field(grid, 0, "Processing Channel", "Text_print_channel");
  line_ = field(grid, 1, "Processing Line", "Text_print_line");
  station_ = field(grid, 2, "Processing Station", "Text_print_station");
  graph_ = field(grid, 3, "Processing Graph", "Text_print_graph", &graph_label_);
  graph_->setVisible(graphs);
  graph_label_->setVisible(graphs);
  layout->addLayout(grid);
  bar_ = new QProgressBar;
  bar_->setObjectName("ProgressBar_print");
  bar_->setRange(0, 100);
  bar_->setValue(0);
  layout->addWidget(bar_);
  status_ = new QLabel;
  status_->setObjectName("Label_print_status");
  layout->addWidget(status_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancel_ = new QPushButton("Cancel");
  cancel_->setObjectName("Command_print_cancel");
  done_ = new QPushButton("Done");
  done_->setObjectName("Command_print_done");
  done_->setEnabled(false);
  buttons->addWidget(cancel_);
  buttons->addWidget(done_);
  layout->addLayout(buttons);
  outer->addStretch(1);
  form.show_page(form.add_page(page));
  form.setWindowTitle("Print All Progess");
  connect(cancel_, &QPushButton::clicked, this, &PrintAll::cancel_clicked);
  connect(done_, &QPushButton::clicked, &form, &QDialog::accept);
  // Closing the form while the batch runs stops it as "Cancel" would.
  connect(&form, &QDialog::finished, this, [this] {
    if (running_) cancel_flag_ = true;
  });
}

// Before or after a batch, "Cancel" just closes the form. During a batch it asks first; a "Yes"
// sets the flag that the cancelled hook returns on the batch's next check, and closes the form.
void PrintAll::cancel_clicked() {
  if (!running_) {
    if (form_) form_->reject();
    return;
  }
  if (c_.ui->ask_yes_no("Interupt plot generation?") != Answer::Yes) return;
  cancel_flag_ = true;
  if (form_) form_->close();
}

void PrintAll::show_state(const display::PrintBatchState& s) {
  // The progress widgets belong to the form's page, so once the form has been deleted they are
  // gone too and must not be touched.
  if (!form_) return;
  channel_->setText(q(s.channel));
  line_->setText(q(s.line));
  station_->setText(q(s.station));
  graph_->setText(q(s.graph));
  bar_->setValue(s.percent);
}

void PrintAll::run() {
  // The hooks service events, so "Print All" could be triggered again while a batch runs; running_
  // refuses that re-entry.
  if (running_ || !checks()) return;
  db::Database* db = c_.database();
  if (db == nullptr) return;
  const PrintSelections& sel = c_.selections();
  ProgramState& state = c_.state();

  display::PrintBatchSettings settings;
  settings.channels = sel.channels.included;
  settings.lines = sel.lines.included;
  // Each selected graph name becomes the PlotKind at its index in kPlotKindNames; a name not in
  // that table is dropped.
  for (const std::string& name : sel.graphs.included)
    for (std::size_t k = 0; k < display::kPlotKindNames.size(); ++k)
      if (name == display::kPlotKindNames[k]) settings.graphs.push_back(static_cast<display::PlotKind>(k));
  settings.print_graphs = state.print_graphs;
  settings.save_workbooks = state.save_spreadsheets;
  // Without a coordinate source the batch uses the "Station" column.
  settings.coordinate = c_.coordinate ? c_.coordinate() : std::string("Station");
  if (c_.plot_defaults) settings.defaults = c_.plot_defaults();
  if (c_.output_value) settings.value = c_.output_value();

  // Where the batch goes is asked once, before it starts.
  QPrinter* printer = nullptr;
  if (settings.print_graphs) {
    printer = c_.printer ? c_.printer() : nullptr;
    if (printer == nullptr || !choose_printer(*printer)) return;
  }
  if (settings.save_workbooks) {
    const auto folder = c_.ui->choose_folder("Select the folder to save the spreadsheets in",
                                             folder_part(state.database_path));
    // A cancelled folder choice, or an empty folder, abandons the run before any form is created.
    if (!folder || folder->empty()) return;
    settings.workbook_folder = *folder;
  }

  // Any earlier batch's form is deleted before the new one replaces it.
  delete form_.data();
  form_ = new PrintOptionsForm(c_.selections(), state, c_.lines ? c_.lines() : std::vector<std::string>{},
                               c_.channel_names ? c_.channel_names() : std::vector<std::string>{},
                               c_.graph_names ? c_.graph_names() : std::vector<std::string>{}, *c_.ui,
                               c_.parent);
  form_->setObjectName("Print_Options");
  build_progress(*form_, settings.print_graphs);
  form_->show();

  running_ = true;
  // The flag is cleared so a cancel from an earlier batch cannot stop this one.
  cancel_flag_ = false;
  std::unique_ptr<display::PrintPages> pages;
  std::string page_error;
  display::PrintBatchHooks hooks;
  hooks.show = [this](const display::PrintBatchState& s) {
    show_state(s);
    QApplication::processEvents();
  };
  hooks.cancelled = [this] {
    QApplication::processEvents();
    return cancel_flag_;
  };
  // The hook captures `pages`, `page_error` and `printer` by reference, so it is valid only while
  // run_print_batch runs. Returning false tells the batch that the page failed, and page_error
  // keeps the reason.
  hooks.page = [&](const display::PrintPage& page) {
    if (!pages) {
      // The printer's job starts at the first page, so that a batch with nothing to print
      // sends nothing.
      pages = std::make_unique<display::PrintPages>(*printer);
      if (!pages->active()) {
        page_error = "the printer could not be opened";
        return false;
      }
    }
    if (pages->add(page.caption, page.plot)) return true;
    page_error = "the page could not be printed";
    return false;
  };
  bool read_failed = false;
  try {
    result_ = display::run_print_batch(*db, c_.channels(), settings, hooks);
  } catch (const db::EngineError& e) {
    read_failed = true;
    // The result is cleared on a read error so no stale errors or flags from the last batch are
    // reported.
    result_ = {};
    c_.ui->message("An error occurred while reading the channel data: " + e.description());
  }
  // The job is finished even after a failure or cancel, so it closes; a failure there is reported
  // only when no earlier page error was kept.
  if (pages && !pages->finish() && page_error.empty()) page_error = "the printer reported a failure";
  pages.reset();
  running_ = false;

  if (!page_error.empty()) c_.ui->message("An error occurred while printing: " + page_error);
  for (const std::string& e : result_.errors) {
    // When the batch stopped and printing did not fail, the last error is taken as the workbook
    // save failure and gets the file prefix. Every other error is shown as it stands.
    const bool workbook = result_.stopped && page_error.empty() && &e == &result_.errors.back();
    c_.ui->message(workbook ? "An error occurred while saving the file: " + e : e);
  }
  // After a cancel or a read failure the buttons are left as they are; a cancelled batch has
  // already closed its form.
  if (!form_ || result_.cancelled || read_failed) return;
  // A stopped batch keeps its bar where it got to and shows no completion text, though "Done" is
  // still enabled.
  if (!result_.stopped) {
    bar_->setValue(100);
    status_->setText("Print All Completed");
  }
  cancel_->setEnabled(false);
  done_->setEnabled(true);
}

// Prints one job outside any batch: the plot on show under its title, or the window as drawn.
// finish is called whatever happened, and any failure gives the same message.
void PrintAll::print_shown(const display::PlotDescription* graph_plot, QWidget& window) {
  QPrinter* printer = c_.printer ? c_.printer() : nullptr;
  if (printer == nullptr || !choose_printer(*printer)) return;
  display::PrintPages pages(*printer);
  bool ok = pages.active();
  if (ok) ok = graph_plot ? pages.add(graph_plot->title, *graph_plot) : pages.add_widget(window);
  ok = pages.finish() && ok;
  if (!ok) c_.ui->message("An error occurred while printing: the printer could not be opened");
}

}  // namespace veldar::app
