#pragma once
// "Select Data to Print/Save" (`Print_Options`): the include / exclude lists of lines, channels
// and plot kinds and the "Print Graphs" / "Save Spreadsheets" switches for batch printing, or,
// in channel mode, the channels of the multi-channel plot. The lists live in PrintSelections;
// the form edits a copy and keeps it only on "Done".
//
// The form is a stack of pages. Page 0 is the selection page; the batch adds its progress page
// with add_page() and turns to it with show_page(), so that the batch runs with this form shown.
#include <QDialog>
#include <array>
#include <string>
#include <vector>

#include "app/core/print_selections.hpp"
#include "app/core/program_state.hpp"
#include "common/interaction.hpp"

class QCheckBox;
class QListWidget;
class QStackedWidget;

namespace veldar::app {

class PrintOptionsForm : public QDialog {
  Q_OBJECT
 public:
  // Print mode: `lines`, `channels` and `graphs` are the program's lists, shown all included
  // the first time a pair is opened.
  PrintOptionsForm(PrintSelections& saved, ProgramState& state, const std::vector<std::string>& lines,
                   const std::vector<std::string>& channels, const std::vector<std::string>& graphs,
                   Interaction& ui, QWidget* parent = nullptr);
  // Channel mode: the multi-channel plot's pair, `channels` the panel's channel list.
  PrintOptionsForm(SelectionPair& plot_channels, const std::vector<std::string>& channels,
                   Interaction& ui, QWidget* parent = nullptr);

  bool channel_mode() const { return plot_channels_ != nullptr; }
  // Channel mode: "Done" kept a changed selection and the caller draws the plot again.
  bool redraw() const { return redraw_; }

  // "Done": the checks (a problem is shown and the form stays open), then the lists are kept.
  void done_clicked();

  // The pages: 0 is the selection page. add_page returns the new page's index.
  QStackedWidget* pages() const { return pages_; }
  int add_page(QWidget* page);
  void show_page(int index);

 private:
  // One include / exclude pair on the form and the edit behind it.
  struct PairView {
    SelectionEdit* edit = nullptr;
    QListWidget* included = nullptr;
    QListWidget* excluded = nullptr;
  };
  QWidget* build_pair(PairView& view, SelectionEdit& edit, const QString& name,
                      const QString& include_caption, const QString& exclude_caption);
  static void show_pair(const PairView& view);
  void build_stack(QWidget* selection_page);

  Interaction& ui_;
  PrintSelections* saved_ = nullptr;
  ProgramState* state_ = nullptr;
  SelectionPair* plot_channels_ = nullptr;
  PrintOptionsEdit print_edit_;
  SelectionEdit channel_edit_;
  std::array<PairView, 3> views_{};
  bool redraw_ = false;
  QCheckBox* print_graphs_ = nullptr;
  QCheckBox* save_spreadsheets_ = nullptr;
  QStackedWidget* pages_ = nullptr;
};

}  // namespace veldar::app
