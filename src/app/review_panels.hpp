#pragma once
// The overview grid of passed / total repeats (section frame) with the profile of a line, and
// the repeats panel: one station's repeats in a grid or as decay graphs, accepted and rejected
// repeat by repeat and window by window, with "<" and ">" to the neighbouring stations.
#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/print_selections.hpp"
#include "common/interaction.hpp"
#include "common/run_folder.hpp"
#include "database/engine.hpp"
#include "display/core/decay_plot.hpp"
#include "display/core/multi_plot.hpp"
#include "display/core/workbook_writer.hpp"
#include "review/channel_cache.hpp"
#include "review/reading_edits.hpp"
#include "survey/channel_definition.hpp"
#include "survey/threshold_set.hpp"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QStackedWidget;
class QTableWidget;
class QTableWidgetItem;

namespace veldar::display {
class GraphControl;
}

namespace veldar::app {

class MainMenu;
class SectionView;

struct ReviewContext {
  Interaction* ui = nullptr;
  MainMenu* mainmenu = nullptr;
  std::function<db::Database*()> database;
  std::function<std::string()> coordinate;
  std::function<const survey::ThresholdSet&()> thresholds;
  std::function<const survey::ChannelSlots&()> channels;
  std::function<display::PlotDefaults()> plot_defaults;
  std::function<void()> changes_made;    // something was written to the survey
  std::function<void()> masks_recount;   // masks were written this visit: recount the results
  std::function<void()> define_plot;     // "Define Plot": the plot defaults form
  // "Auto Scale" ticked or cleared: the auto setting of the decay (Rate of Decay) or of the
  // response plots is changed and kept with the preferences.
  std::function<void(bool decay, bool on)> set_auto_scale;
  // Merged channels built on `channel` recomputed at a station (may be empty).
  std::function<void(db::Database&, const std::string& channel, const std::string& line,
                     float station)>
      remerge;
  // The multi-channel plot's channel selection ("Select Channels"); may be empty.
  std::function<SelectionPair&()> plot_channels;
  // The plot default "Write plots to a workbook": each plot drawn also writes its workbook.
  std::function<bool()> workbook_mode;
  // Workbook mode shown or left: "Print &Options" follows it.
  std::function<void(bool)> workbook_shown;
  // "Print All": the batch. Left empty, the button stays disabled.
  std::function<void()> print_all;
};

class ReviewPanels : public QObject {
  Q_OBJECT
 public:
  ReviewPanels(ReviewContext context, QObject* parent = nullptr);

  // A database was opened or its readings changed: the channel lists and the cache follow.
  void load();
  void mark_stale() { cache_.mark_stale(); }
  // Shows the overview grid for the chosen channel.
  void show_overview();
  // Opens the repeats panel at a cell of the overview grid (line and station index).
  bool open_cell(int line, int station);
  // "<" and ">" and the other steps over the grid; writes pending masks first.
  void next_cell(int row_step, int column_step);
  void done();
  void cancel();
  // The panel's display: grid or graph.
  void switch_display();
  // The plot defaults changed: the shown graph is drawn again.
  void redraw();
  // Writes the plot on show (the station's graph or the line profile) to a file the person
  // chooses; says so when no plot is shown.
  void save_plot_as();

  // The repeat of a grid row or a series: toggles, window flags, current, inversion.
  void toggle_repeat(int repeat);
  void toggle_window(int repeat, int window);
  void edit_current(int repeat);
  void invert(int repeat);

  // The line profile of the section frame.
  void display_profile();

  // "Select Channels": the multi-channel plot's channels; a changed selection is drawn.
  void select_channels();
  // "Save Sheet": the workbook of the plot on show under a name the person chooses. Nothing
  // happens before a workbook was written.
  void save_sheet();
  // The workbook of the plot last drawn in workbook mode, or an empty path.
  std::string workbook_path() const { return workbook_written_ ? workbook_file() : std::string(); }

  // The lists "Print Options" starts from: the section frame's lines, the panel's channels and
  // the plot kinds.
  std::vector<std::string> line_names();
  std::vector<std::string> channel_names() const;
  static std::vector<std::string> graph_names();

  const review::StationRepeats& repeats() const { return repeats_; }
  const review::ChannelCache& cache() const { return cache_; }
  QTableWidget* overview_grid() const { return overview_; }
  QTableWidget* repeat_grid() const { return grid_; }
  display::GraphControl* repeat_graph() const { return graph_; }
  display::GraphControl* profile_graph() const { return profile_; }
  SectionView* section_view() const { return section_; }
  bool plot_shown() const;

 private:
  void build_section(QFrame* frame);
  void build_repeat_panel(QFrame* frame);
  bool ensure_cache();
  void refresh_channel_lists();
  std::string channel() const;
  void set_channel(const QString& name);
  void fill_overview();
  void reload_station();
  void fill_grid();
  void fill_toggles();
  void draw_plot();
  std::vector<display::DecayChannel> plot_channel_choice(db::Database& db) const;
  void show_workbook_mode(bool on);
  void write_plot_workbook(display::StationWorkbook workbook);
  std::string workbook_file() const;
  void show_auto_scale();
  bool write_masks();
  void on_grid_clicked(int row, int column, bool double_click, bool right_button);
  std::vector<int> selected_repeats(int clicked_row) const;

  ReviewContext c_;
  review::ChannelCache cache_;
  review::StationRepeats repeats_;
  std::optional<review::GridCell> cell_;
  bool masks_written_this_visit_ = false;
  int toggle_scroll_ = 0;

  // Section frame.
  QComboBox* channel_ = nullptr;  // Combo_outputvariable(1)
  QTableWidget* overview_ = nullptr;
  QComboBox* line_list_ = nullptr;
  QCheckBox* log_plot_ = nullptr;
  QLineEdit* cutoff_ = nullptr;
  display::GraphControl* profile_ = nullptr;
  QLabel* profile_coords_ = nullptr;
  SectionView* section_ = nullptr;  // the pseudo-section of the profiled line
  // Repeats panel.
  QGroupBox* frame_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QTableWidget* grid_ = nullptr;
  display::GraphControl* graph_ = nullptr;
  QLabel* coords_ = nullptr;
  QComboBox* value_ = nullptr;   // Combo_outputvalue(1)
  QComboBox* kind_ = nullptr;    // Combo_repeatgraph
  QComboBox* channel3_ = nullptr;  // Combo_outputvariable(3)
  QPushButton* switch_ = nullptr;
  std::vector<QCheckBox*> toggles_;
  QScrollBar* toggle_bar_ = nullptr;
  QCheckBox* multi_station_ = nullptr;
  QCheckBox* multi_channel_ = nullptr;
  QCheckBox* multi_all_ = nullptr;
  QCheckBox* auto_scale_ = nullptr;
  QLineEdit* multi_count_ = nullptr;
  QComboBox* multi_side_ = nullptr;
  QPushButton* save_sheet_ = nullptr;
  QPushButton* print_all_ = nullptr;
  // Workbook mode: the folder of this run the plot's workbook is written to.
  std::optional<RunFolder> workbook_folder_;
  display::StationWorkbook workbook_;
  bool workbook_written_ = false;
};

}  // namespace veldar::app
