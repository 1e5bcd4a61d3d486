#pragma once
// "Print All" and the "&Print" menu item. Print All runs the batch over the saved Print Options
// selections with the Print_Options form showing its progress page ("Print All Progess"): the
// printer is chosen once at the start (the print dialog; "Print to File" gives one PDF), the
// folder of the workbook tree once as well, and the window system is serviced between steps so
// that "Cancel" can interrupt. "&Print" prints the plot on show, or the main window as shown.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/print_selections.hpp"
#include "app/core/program_state.hpp"
#include "common/interaction.hpp"
#include "database/engine.hpp"
#include "display/core/decay_plot.hpp"
#include "display/core/print_batch.hpp"
#include "review/output_values.hpp"
#include "survey/channel_definition.hpp"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QProgressBar;
class QPushButton;
class QWidget;

namespace veldar::display {
class PrintPages;
}

namespace veldar::app {

class PrintOptionsForm;

// The print dialog on `printer`; false when the person cancelled it.
bool print_dialog(QPrinter& printer, QWidget* parent);

struct PrintAllContext {
  Interaction* ui = nullptr;
  QWidget* parent = nullptr;
  std::function<db::Database*()> database;
  std::function<const survey::ChannelSlots&()> channels;
  std::function<std::string()> coordinate;
  std::function<display::PlotDefaults()> plot_defaults;
  std::function<review::OutputValue()> output_value;  // the panel's figure; may be empty (Mean)
  std::function<PrintSelections&()> selections;
  std::function<ProgramState&()> state;
  // The program's lists the Print_Options form starts from.
  std::function<std::vector<std::string>()> lines;
  std::function<std::vector<std::string>()> channel_names;
  std::function<std::vector<std::string>()> graph_names;
  // The printer the pages go to ("Print Set&up ..." configures it).
  std::function<QPrinter*()> printer;
  // Chooses the printer before printing; false when the person cancelled. Empty: the print
  // dialog. Tests put a PDF file behind the printer instead.
  std::function<bool(QPrinter&)> choose_printer;
};

class PrintAll : public QObject {
  Q_OBJECT
 public:
  explicit PrintAll(PrintAllContext context, QObject* parent = nullptr);
  ~PrintAll() override;

  // "Print All".
  void run();
  // "&Print": `graph_plot` is the plot on show (null when none); otherwise `window` is printed
  // as it is shown.
  void print_shown(const display::PlotDescription* graph_plot, QWidget& window);

  // The form of the last batch (it stays open until "Done" or "Cancel"), and its progress frame.
  PrintOptionsForm* form() const { return form_; }
  QGroupBox* progress_frame() const { return frame_; }
  const display::PrintBatchResult& result() const { return result_; }

 private:
  bool checks();
  bool choose_printer(QPrinter& printer);
  void build_progress(PrintOptionsForm& form, bool graphs);
  void show_state(const display::PrintBatchState& s);
  void cancel_clicked();

  PrintAllContext c_;
  QPointer<PrintOptionsForm> form_;
  QGroupBox* frame_ = nullptr;
  QLineEdit* channel_ = nullptr;
  QLineEdit* line_ = nullptr;
  QLineEdit* station_ = nullptr;
  QLineEdit* graph_ = nullptr;
  QLabel* graph_label_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* done_ = nullptr;
  bool running_ = false;
  bool cancel_flag_ = false;
  display::PrintBatchResult result_;
};

}  // namespace veldar::app
