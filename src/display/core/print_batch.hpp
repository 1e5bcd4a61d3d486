#pragma once
// Batch printing ("Print All"): every station with readings on the chosen lines of each chosen
// channel's overview grid, drawn in each chosen plot kind as one captioned page, and/or saved as
// one station workbook in the tree folder\line\channel\station.xlsx. The core plans the jobs,
// counts the steps and builds the plots and workbooks; the caller draws the pages (PDF or a
// printer), shows the progress and says when the person asked to stop.
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/engine.hpp"
#include "display/core/decay_plot.hpp"
#include "display/core/plot_description.hpp"
#include "display/core/workbook_writer.hpp"
#include "review/channel_cache.hpp"
#include "review/output_values.hpp"
#include "survey/channel_definition.hpp"

namespace veldar::display {

// One non-empty cell of a channel's overview grid.
struct PrintJob {
  int line_index = 0;     // in the channel cache
  int station_index = 0;  // in the channel cache; the grid column is station_index + 1
  std::string line;       // as the grid shows it (trimmed)
  float station = 0.0f;   // the station's position
  std::string label;      // the station label: the column header as a whole number
};

// The jobs of one channel: each line of the cache that is in `lines` (compared as the cache
// compares lines; other lines are skipped), in grid order, and on it each station column with
// readings, left to right.
std::vector<PrintJob> channel_jobs(const review::ChannelCache& cache,
                                   std::span<const std::string> lines);

// The steps of one channel: the cells, times the plot kinds when graphs are printed.
long long batch_steps(std::size_t cells, std::size_t graphs, bool print_graphs);

// The progress bar's value after `step` of `steps`: step × 100 / steps, whole part, kept within
// 0 to 100; 0 when there are no steps.
int progress_percent(long long step, long long steps);

// The caption of a printed page: "Line : L   Station : S   Channel : C   <plot kind>".
std::string page_caption(std::string_view line, std::string_view station_label,
                         std::string_view channel, PlotKind kind);

// The paths of the workbook tree under `root`: root/line/channel/station.xlsx with the tree's
// folder and file names. A name that another line, channel or station already took in the same
// folder (their cut names agree) gets "_2", "_3", …; the same line or channel keeps its folder
// for the whole batch.
class WorkbookTree {
 public:
  explicit WorkbookTree(std::string root) : root_(std::move(root)) {}
  const std::string& root() const { return root_; }
  // `channel_number` (1-based in the batch's channel list) names a channel left with no
  // characters ("3Chan").
  std::string station_path(const std::string& line, const std::string& channel,
                           int channel_number, const std::string& label);

 private:
  std::string root_;
  UniqueNames names_;
  std::map<std::string, std::string> line_folders_;
  std::map<std::pair<std::string, std::string>, std::string> channel_folders_;
};

struct PrintBatchSettings {
  std::vector<std::string> channels;  // data channels, in batch order
  std::vector<std::string> lines;
  std::vector<PlotKind> graphs;
  bool print_graphs = true;
  bool save_workbooks = false;
  std::string workbook_folder;  // root of the workbook tree
  std::string coordinate = "Station";
  PlotDefaults defaults;
  review::OutputValue value = review::OutputValue::Mean;
};

// What the progress frame shows; `graph` is empty when no graphs are printed.
struct PrintBatchState {
  std::string channel;
  std::string line;
  std::string station;
  std::string graph;
  int percent = 0;
};

struct PrintPage {
  std::string caption;
  PlotDescription plot;
};

struct PrintBatchHooks {
  std::function<void(const PrintBatchState&)> show;  // the progress changed (may be empty)
  std::function<bool(const PrintPage&)> page;        // draws one page; false stops the batch
  std::function<bool()> cancelled;                   // asked between steps (may be empty)
};

struct PrintBatchResult {
  int cells = 0;      // stations visited
  int pages = 0;      // pages drawn
  int workbooks = 0;  // workbooks written
  bool cancelled = false;
  bool stopped = false;             // a page could not be drawn or a workbook written
  std::vector<std::string> errors;  // what went wrong, in the program's words
  std::vector<std::string> written;  // workbook paths
};

// Runs the batch over the survey. The workbook folders are made as needed. Throws
// db::EngineError when the survey cannot be read.
PrintBatchResult run_print_batch(db::Database& db, const survey::ChannelSlots& slots,
                                 const PrintBatchSettings& settings, const PrintBatchHooks& hooks);

}  // namespace veldar::display
