#pragma once
// Station workbooks (.xlsx): the data sheet "TEM Data" filled as the repeats panel fills it, a
// native chart sheet per plot kind drawn from cells of the workbook, and the folder tree of
// names the batch saves them under. Built from the plot matrices and descriptions of the decay
// graphs; written with libxlsxwriter.
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/interaction.hpp"
#include "display/core/decay_plot.hpp"
#include "display/core/plot_description.hpp"

namespace veldar::display {

inline constexpr std::string_view kDataSheetName = "TEM Data";
inline constexpr std::string_view kAbsoluteSheetName = "Absolute Data";
// The chart sheet of each plot kind, in kind order.
inline constexpr std::array<std::string_view, 6> kChartSheetNames{
    "Response Plot",       "Decay Plot",          "Relative Error Plot",
    "Log Relative Error Plot", "Response Error Plot", "Log Response Error Plot"};

// One sheet row: the label in column A, values from column B (kBlank where missing).
struct SheetRow {
  std::string label;
  std::vector<double> values;
};

// A chart series: x and y taken from two rows of the chart's source block (0-based in it).
struct ChartSeries {
  std::string name;
  std::size_t x_row = 0;
  std::size_t y_row = 0;
  std::uint32_t colour = 0;  // 0xRRGGBB
};

struct WorkbookChart {
  PlotKind kind = PlotKind::ObservedResponse;
  std::string title;
  PlotAxis x;
  PlotAxis y;
  // The observed response is drawn from the data sheet itself; every other kind from its own
  // block of "Absolute Data" (`rows`), where a missing value is an empty cell so that the chart
  // leaves a gap.
  bool from_data_sheet = false;
  std::vector<SheetRow> rows;
  std::vector<ChartSeries> series;
};

struct StationWorkbook {
  // "TEM Data" from row 1; every row is padded with kBlank to the widest.
  std::vector<SheetRow> rows;
  // Column A below the data rows, the first being the empty row.
  std::vector<std::string> trailer;
  // Columns B and C of the second and third trailer rows: the fixed response and decay ranges,
  // empty where the scaling is automatic.
  std::array<std::string, 2> response_range;
  std::array<std::string, 2> decay_range;
  std::vector<WorkbookChart> charts;  // in sheet order
  PlotKind shown = PlotKind::ObservedResponse;
};

// What the trailer of a single-station workbook names.
struct WorkbookPlace {
  std::string line;
  double station = 0.0;
  std::string channel;
};

// The workbook of one station: the observed plot matrix on "TEM Data" (the reduced or merged
// curve, then the plotted repeats, labelled with their block numbers; a window whose reduced
// value is missing is left out) and the six kinds as charts.
StationWorkbook station_workbook(const StationDecay& station, const PlotDefaults& defaults,
                                 PlotKind shown, const WorkbookPlace& place);

enum class MultiWorkbook { Stations, Channels };

// The workbook of a multi plot: pairs of rows (times, values) per plotted station or channel,
// compacted to the points where both are present, and the "Response Plot" and "Decay Plot"
// charts. `observed` and `rate` are the multi plot in those two kinds.
StationWorkbook multi_workbook(const PlotDescription& observed, const PlotDescription& rate,
                               MultiWorkbook what, PlotKind shown, const WorkbookPlace& place,
                               const PlotDefaults& defaults);

// Writes the workbook to `path` through a temporary file of its own beside it, renamed into
// place at the end, so an interrupted write leaves no half file and two writers never share a
// name. Replaces an existing file. False with `error` set on failure.
bool write_workbook(const StationWorkbook& workbook, const std::string& path, std::string& error);

// "Save Sheet": asks "The specified file already exists, overwrite?" before replacing a file;
// false when the person says No or the write fails (reported through `ui`).
bool save_workbook(const StationWorkbook& workbook, const std::string& path, Interaction& ui);

// The folder and file names of the batch's workbook tree (line\channel\station.xlsx).
// The line and the station label are cut to 8 characters; the channel loses blanks, ".", ",",
// "~", "'" and '"' and is cut to 8, or is `number` followed by "Chan" when nothing is left.
// Every name is made safe to be one path element.
std::string line_folder_name(std::string_view line);
std::string channel_folder_name(std::string_view channel, int number);
// The station label: the column header as a whole number, or `column` followed by "stat" when
// the header is empty.
std::string station_label(std::string_view header, int column);

// Names handed out within one folder: a name already given (compared without regard to case,
// as the field computers' file systems do) gets "_2", "_3", … so that two stations whose cut
// names agree never overwrite each other.
class UniqueNames {
 public:
  std::string take(const std::string& folder, const std::string& name);

 private:
  std::set<std::string> used_;
};

}  // namespace veldar::display
