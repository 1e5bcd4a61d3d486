/*
 * Builds and writes station workbooks. station_workbook and multi_workbook turn plot matrices or
 * descriptions into a StationWorkbook: data rows, a trailer, fixed axis ranges and one
 * WorkbookChart per plot kind, each series naming two rows of its source block. write_workbook
 * lays this out with libxlsxwriter as the data sheet, one chart sheet per chart and an "Absolute
 * Data" sheet holding the blocks of the charts not drawn from the data sheet, writing a temporary
 * file and renaming it over the target. The remaining functions form the names of the batch tree
 * and keep them unique within a folder.
 */
#include "display/core/workbook_writer.hpp"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/null_values.hpp"
#include "common/numbers.hpp"
#include "common/paths.hpp"
#include "common/text.hpp"
#include "output/output_job.hpp"
#include "review/output_values.hpp"
#include "review/panel_states.hpp"

namespace veldar::display {
namespace {

// Missing values are written as exactly -1e32 (the matrices carry the float marker, which is
// not the same double).
constexpr double kCellBlank = -1e32;

// The most characters of a name that tree_name keeps before making it safe.
constexpr std::size_t kTreeNameLength = 8;

std::string value_name(review::OutputValue v) {
  // An output value not found in kOutputValues is named "Mean".
  for (const auto& c : review::kOutputValues)
    if (c.value == v) return std::string(c.name);
  return "Mean";
}

std::string block_text(float block) {
  char text[32];
  // Rounded to a whole number and zero-padded to at least four characters: 12.6 gives "0013",
  // 12345 gives "12345", -3 gives "-003".
  std::snprintf(text, sizeof text, "%04ld", std::lround(static_cast<double>(block)));
  return text;
}

// The labels of a station matrix's columns, as the data sheet names its rows.
std::vector<std::string> column_labels(const StationDecay& s, const PlotMatrix& m) {
  std::vector<std::string> labels;
  for (std::size_t i = 0; i < m.columns.size(); ++i) {
    const MatrixColumn& c = m.columns[i];
    // A merged station labels its first column "Merged" and every other column "Error", whatever
    // their repeat numbers.
    if (s.merged) {
      labels.push_back(i == 0 ? "Merged" : "Error");
    } else if (c.repeat == 0) {
      labels.push_back(value_name(s.value));
    } else {
      // Repeat numbers count from 1, so repeat r sits at index r - 1 of the panel B states and of
      // the field rows.
      const auto r = static_cast<std::size_t>(c.repeat - 1);
      // A repeat whose state is missing or not accepted gets a leading "*": repeat 3, rejected,
      // from block 7 is "*Repeat 3 (0007)".
      const bool accepted = r < s.repeats.b_states.size() &&
                            review::panel_state_accepts(s.repeats.b_states[r]);
      // Without a block field (its column out of range or no field data) the block reads as 0,
      // shown "0000".
      const float block = review::kFieldBlock < static_cast<int>(s.repeats.columns) && s.repeats.fields.data
                              ? s.repeats.fields.at(r, review::kFieldBlock)
                              : 0.0f;
      labels.push_back(std::string(accepted ? "" : "*") + "Repeat " + std::to_string(c.repeat) +
                       " (" + block_text(block) + ")");
    }
  }
  return labels;
}

std::vector<double> pick(const std::vector<double>& v, const std::vector<std::size_t>& kept) {
  std::vector<double> out;
  out.reserve(kept.size());
  // One value per kept window, in the order of `kept`; a window beyond the vector or a missing
  // value gives kCellBlank.
  for (std::size_t w : kept) out.push_back(w < v.size() && is_present(v[w]) ? v[w] : kCellBlank);
  return out;
}

// Time and value rows of every series, each pair compacted to the points where both are present.
std::vector<SheetRow> pair_rows(const PlotDescription& p) {
  std::vector<SheetRow> rows;
  for (const auto& s : p.series) {
    SheetRow t{"time (ms)", {}};
    SheetRow v{s.label, {}};
    // Only as far as both x and y reach; a point is kept only when both its values pass is_point,
    // so the two rows keep equal length and stay in step.
    for (std::size_t i = 0; i < std::min(s.x.size(), s.y.size()); ++i)
      if (is_point(p, s.x[i]) && is_point(p, s.y[i])) {
        t.values.push_back(s.x[i]);
        v.values.push_back(s.y[i]);
      }
    // Series i has its times in row 2i and its values in row 2i + 1, which the chart series of
    // multi_workbook rely on.
    rows.push_back(std::move(t));
    rows.push_back(std::move(v));
  }
  return rows;
}

void set_ranges(StationWorkbook& b, const PlotDefaults& d) {
  // A range is set only for manual scaling with max above min; otherwise it stays empty and
  // write_workbook writes nothing for it.
  if (!d.auto_response && d.response_max > d.response_min)
    b.response_range = {format_general(d.response_min), format_general(d.response_max)};
  if (!d.auto_decay && d.decay_max > d.decay_min)
    b.decay_range = {format_general(d.decay_min), format_general(d.decay_max)};
}

std::size_t width_of(const std::vector<SheetRow>& rows) {
  std::size_t w = 0;
  for (const auto& r : rows) w = std::max(w, r.values.size());
  return w;
}

lxw_color_t chart_colour(std::uint32_t rgb) {
  // The library reads 0 as "no colour"; black has its own code.
  return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : static_cast<lxw_color_t>(rgb & 0xFFFFFF);
}

void set_axis(lxw_chart_axis* axis, const PlotAxis& a, const char* name) {
  chart_axis_set_name(axis, name);
  if (a.log) {
    chart_axis_set_log_base(axis, 10);
    // A logarithmic axis holds positive values only, and runs between whole decades so that
    // its labels are powers of ten; anything else is left to the chart.
    if (a.min != kAutomatic && a.min > 0.0 && std::isfinite(a.min)) {
      // The low end is a.min lowered to its decade: 3 gives 1, 250 gives 100.
      const double low = std::pow(10.0, std::floor(std::log10(a.min)));
      chart_axis_set_min(axis, low);
      // The high end is a.max raised to its decade and at least one decade above the low end: min
      // 3 with max 50 gives 1 .. 100. Without a usable min neither end is set.
      if (a.max != kAutomatic && a.max > a.min && std::isfinite(a.max))
        chart_axis_set_max(axis, std::max(std::pow(10.0, std::ceil(std::log10(a.max))), low * 10.0));
    }
  } else {
    // A linear axis is fixed only when both ends are given and in order, and a tick step only when
    // it is positive.
    if (a.min != kAutomatic && a.max != kAutomatic && a.max > a.min) {
      chart_axis_set_min(axis, a.min);
      chart_axis_set_max(axis, a.max);
    }
    if (a.tick_step != kAutomatic && a.tick_step > 0.0) chart_axis_set_major_unit(axis, a.tick_step);
  }
}

const char* y_axis_name(PlotKind k) {
  switch (k) {
    case PlotKind::ObservedResponse: return "Response (uV/A)";
    case PlotKind::RateOfDecay: return "Rate of decay";
    case PlotKind::PercentVariation:
    case PlotKind::LogPercentVariation: return "Variation (%)";
    default: return "Variation (uV/A)";
  }
}

// A per-run name beside `path` that no other writer holds.
std::string temporary_beside(const std::string& path, std::string& error) {
  // mkstemp replaces the six X's so that the name is one no existing file has, and creates that
  // file open.
  std::string pattern = path + ".XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    error = "cannot create a file beside " + path + ": " + std::error_code(errno, std::generic_category()).message();
    // An empty name tells write_workbook that no temporary exists.
    return {};
  }
  // mkstemp makes the file private; the workbook gets the mode a newly created file would.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  // The file is closed but left in place, to be written as the workbook.
  close(fd);
  return pattern;
}

}  // namespace

StationWorkbook station_workbook(const StationDecay& s, const PlotDefaults& d, PlotKind shown,
                                 const WorkbookPlace& place) {
  StationWorkbook b;
  b.shown = shown;
  // One matrix per plot kind, index k being kind k; m[0] serves as the observed response.
  std::array<PlotMatrix, 6> m;
  for (std::size_t k = 0; k < m.size(); ++k) m[k] = station_plot_matrix(s, static_cast<PlotKind>(k), d);
  const PlotMatrix& observed = m[0];

  // A window without its reduced (or merged) value is left out of every sheet and chart.
  const bool has_reference = !observed.columns.empty() && (s.merged || observed.accepted >= 1);
  std::vector<std::size_t> kept;
  for (std::size_t w = 0; w < observed.x.size(); ++w)
    if (!has_reference || is_present(observed.columns[0].y[w])) kept.push_back(w);
  const std::vector<std::string> labels = column_labels(s, observed);

  // Row 0 is the time row and row i + 1 column i of the matrix, labelled from the observed matrix
  // by index (empty beyond its labels); the same kept windows serve all six kinds, so their blocks
  // line up.
  const auto matrix_rows = [&](const PlotMatrix& pm) {
    std::vector<SheetRow> rows;
    rows.push_back({"time (ms)", pick(pm.x, kept)});
    for (std::size_t i = 0; i < pm.columns.size(); ++i)
      rows.push_back({i < labels.size() ? labels[i] : std::string(), pick(pm.columns[i].y, kept)});
    return rows;
  };
  b.rows = matrix_rows(observed);
  // Four trailer rows, the first empty; the station has two decimals. The ranges set next go
  // beside the second and third.
  b.trailer = {"", "Line : " + trim(place.line), "Station : " + format_fixed(place.station, 2),
               "Channel : " + trim(place.channel)};
  set_ranges(b, d);

  for (std::size_t k = 0; k < m.size(); ++k) {
    const auto kind = static_cast<PlotKind>(k);
    const PlotDescription p = station_plot_description(m[k], kind, d, place.line, place.station);
    WorkbookChart c;
    c.kind = kind;
    // The title joins the kind's name and the plot title with two spaces.
    c.title = trim(std::string(kPlotKindNames[k])) + "  " + trim(p.title);
    c.x = p.x;
    c.y = p.y;
    // Only the observed response reads the data sheet; every other kind gets its own rows for
    // "Absolute Data".
    c.from_data_sheet = kind == PlotKind::ObservedResponse;
    if (!c.from_data_sheet) c.rows = matrix_rows(m[k]);
    // Series i takes the time row 0 and row i + 1 of its block, with the colour of plot series i.
    for (std::size_t i = 0; i < p.series.size(); ++i)
      c.series.push_back({i < labels.size() ? labels[i] : std::string(), 0, i + 1, p.series[i].colour});
    b.charts.push_back(std::move(c));
  }
  return b;
}

StationWorkbook multi_workbook(const PlotDescription& observed, const PlotDescription& rate,
                               MultiWorkbook what, PlotKind shown, const WorkbookPlace& place,
                               const PlotDefaults& defaults) {
  StationWorkbook b;
  b.shown = shown;
  // The data rows come in pairs per plotted series, as pair_rows lays them out.
  b.rows = pair_rows(observed);
  const std::string count = std::to_string(observed.series.size());
  // The trailer counts the plotted series: the stations of one channel, or the channels of one
  // station.
  if (what == MultiWorkbook::Stations)
    b.trailer = {"", "Line : " + trim(place.line), "Multi Station : " + count,
                 "Channel : " + trim(place.channel)};
  else
    b.trailer = {"", "Line : " + trim(place.line), "Station : " + format_fixed(place.station, 2),
                 "Multi Channels : " + count};
  set_ranges(b, defaults);

  const auto chart = [](PlotKind kind, const PlotDescription& p, bool from_data) {
    WorkbookChart c;
    c.kind = kind;
    c.title = std::string(kPlotKindNames[static_cast<std::size_t>(kind)]) + "  " + trim(p.title);
    c.x = p.x;
    c.y = p.y;
    c.from_data_sheet = from_data;
    if (!from_data) c.rows = pair_rows(p);
    // Series i takes its times from row 2i and its values from row 2i + 1.
    for (std::size_t i = 0; i < p.series.size(); ++i)
      c.series.push_back({p.series[i].label, 2 * i, 2 * i + 1, p.series[i].colour});
    return c;
  };
  // The response chart reads the data sheet and the rate of decay gets its own block, so this
  // workbook has two chart sheets.
  b.charts.push_back(chart(PlotKind::ObservedResponse, observed, true));
  b.charts.push_back(chart(PlotKind::RateOfDecay, rate, false));
  return b;
}

bool write_workbook(const StationWorkbook& b, const std::string& path, std::string& error) {
  // On failure temporary_beside has already set `error`.
  const std::string temporary = temporary_beside(path, error);
  if (temporary.empty()) return false;
  // Errors removing the temporary are ignored; every failure below removes it before returning.
  const auto drop_temporary = [&] {
    std::error_code ec;
    std::filesystem::remove(temporary, ec);
  };
  lxw_workbook* wb = workbook_new(temporary.c_str());
  if (!wb) {
    drop_temporary();
    error = "cannot start the workbook " + path;
    return false;
  }
  const std::string data_name(kDataSheetName);
  const std::string absolute_name(kAbsoluteSheetName);
  lxw_worksheet* data = workbook_add_worksheet(wb, data_name.c_str());

  // Data sheet: every cell of the data block holds a number, -1e32 where nothing is written.
  const std::size_t width = width_of(b.rows);
  // Labels go into column A only when not empty, values into columns B onward, every row padded to
  // `width`.
  for (std::size_t r = 0; r < b.rows.size(); ++r) {
    const auto row = static_cast<lxw_row_t>(r);
    if (!b.rows[r].label.empty()) worksheet_write_string(data, row, 0, b.rows[r].label.c_str(), nullptr);
    for (std::size_t j = 0; j < width; ++j) {
      const auto& v = b.rows[r].values;
      const double value = j < v.size() && is_present(v[j]) ? v[j] : kCellBlank;
      worksheet_write_number(data, row, static_cast<lxw_col_t>(j + 1), value, nullptr);
    }
  }
  // Trailer row t lies t rows below the last data row; empty entries leave their cell blank.
  for (std::size_t t = 0; t < b.trailer.size(); ++t)
    if (!b.trailer[t].empty())
      worksheet_write_string(data, static_cast<lxw_row_t>(b.rows.size() + t), 0, b.trailer[t].c_str(), nullptr);
  const auto write_range = [&](std::size_t row, const std::array<std::string, 2>& range) {
    for (std::size_t j = 0; j < 2; ++j)
      if (!range[j].empty())
        worksheet_write_string(data, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(j + 1),
                               range[j].c_str(), nullptr);
  };
  // The ranges go into columns B and C of the second and third trailer rows.
  write_range(b.rows.size() + 1, b.response_range);
  write_range(b.rows.size() + 2, b.decay_range);

  // Chart sheets first so that they follow the data sheet; their blocks go on "Absolute Data",
  // one after another with an empty row between, each headed by its kind.
  std::vector<lxw_chartsheet*> sheets;
  for (const auto& c : b.charts)
    sheets.push_back(workbook_add_chartsheet(wb, std::string(kChartSheetNames[static_cast<std::size_t>(c.kind)]).c_str()));
  lxw_worksheet* absolute = workbook_add_worksheet(wb, absolute_name.c_str());
  // A1 of "Absolute Data" repeats A1 of the data sheet as a formula.
  worksheet_write_formula(absolute, 0, 0, ("='" + data_name + "'!A1").c_str(), nullptr);

  // Blocks start at row 2, the third row, below that formula and one empty row.
  std::size_t next_row = 2;
  for (std::size_t i = 0; i < b.charts.size(); ++i) {
    const WorkbookChart& c = b.charts[i];
    std::size_t first_row = 0;
    const std::string* source = &data_name;
    const std::vector<SheetRow>* rows = &b.rows;
    if (!c.from_data_sheet) {
      worksheet_write_string(absolute, static_cast<lxw_row_t>(next_row), 0,
                             std::string(kPlotKindNames[static_cast<std::size_t>(c.kind)]).c_str(), nullptr);
      first_row = next_row + 1;
      for (std::size_t r = 0; r < c.rows.size(); ++r) {
        const auto row = static_cast<lxw_row_t>(first_row + r);
        if (!c.rows[r].label.empty()) worksheet_write_string(absolute, row, 0, c.rows[r].label.c_str(), nullptr);
        // A missing value stays an empty cell: the chart leaves a gap there. So does a value a
        // logarithmic axis cannot place (zero or negative; the linear kind beside it keeps them).
        for (std::size_t j = 0; j < c.rows[r].values.size(); ++j)
          if (is_present(c.rows[r].values[j]) && (!c.y.log || c.rows[r].values[j] > 0.0))
            worksheet_write_number(absolute, row, static_cast<lxw_col_t>(j + 1), c.rows[r].values[j], nullptr);
      }
      // A block of 3 rows headed at row 2 fills rows 3 .. 5, and the next heading goes at row 7,
      // leaving row 6 empty.
      next_row = first_row + c.rows.size() + 1;
      source = &absolute_name;
      rows = &c.rows;
    }
    lxw_chart* chart = workbook_add_chart(wb, LXW_CHART_SCATTER_STRAIGHT_WITH_MARKERS);
    chart_title_set_name(chart, c.title.c_str());
    // Series of the data sheet span its padded width; series of a block span the values of their
    // own y row.
    const std::size_t source_width = c.from_data_sheet ? width : width_of(*rows);
    for (const auto& s : c.series) {
      // A series whose rows lie outside its block, or that has no points, is left out of the
      // chart.
      if (s.x_row >= rows->size() || s.y_row >= rows->size()) continue;
      const std::size_t points = c.from_data_sheet ? source_width : (*rows)[s.y_row].values.size();
      if (points == 0) continue;
      lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
      // Column 0 holds the labels, so the points occupy columns 1 .. points of the x row
      // (categories) and of the y row (values).
      const auto last_col = static_cast<lxw_col_t>(points);
      chart_series_set_categories(series, source->c_str(), static_cast<lxw_row_t>(first_row + s.x_row), 1,
                                  static_cast<lxw_row_t>(first_row + s.x_row), last_col);
      chart_series_set_values(series, source->c_str(), static_cast<lxw_row_t>(first_row + s.y_row), 1,
                              static_cast<lxw_row_t>(first_row + s.y_row), last_col);
      if (!s.name.empty()) chart_series_set_name(series, s.name.c_str());
      // Line and marker share the series colour; the marker outline reuses the 1-point line.
      lxw_chart_line line{};
      line.color = chart_colour(s.colour);
      line.width = 1.0f;
      chart_series_set_line(series, &line);
      lxw_chart_fill fill{};
      fill.color = chart_colour(s.colour);
      chart_series_set_marker_fill(series, &fill);
      chart_series_set_marker_line(series, &line);
    }
    set_axis(chart->x_axis, c.x, "time (ms)");
    set_axis(chart->y_axis, c.y, y_axis_name(c.kind));
    // The time axis stays at the foot of the graph whatever the sign of the values.
    chart_axis_set_crossing_min(chart->y_axis);
    chart_legend_set_position(chart, LXW_CHART_LEGEND_RIGHT);
    chartsheet_set_chart(sheets[i], chart);
    // The chart sheet of the shown kind is the one active when the workbook is opened.
    if (c.kind == b.shown) chartsheet_activate(sheets[i]);
  }

  // The file is written at close; on failure the temporary is removed and `path` is left as it
  // was.
  const lxw_error e = workbook_close(wb);
  if (e != LXW_NO_ERROR) {
    drop_temporary();
    error = "cannot write the workbook " + path + ": " + lxw_strerror(e);
    return false;
  }
  std::error_code ec;
  // The rename replaces any file at path; it needs the temporary on the same file system, which
  // creating it beside path gives.
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    drop_temporary();
    error = "cannot write the workbook " + path + ": " + ec.message();
    return false;
  }
  return true;
}

bool save_workbook(const StationWorkbook& b, const std::string& path, Interaction& ui) {
  std::error_code ec;
  // An existing file is replaced only after a Yes; any other answer returns false without a
  // message. A failed existence check counts as no file.
  if (std::filesystem::exists(path, ec) &&
      ui.ask_yes_no("The specified file already exists, overwrite?") != Answer::Yes)
    return false;
  std::string error;
  if (!write_workbook(b, path, error)) {
    ui.message("An error occurred while saving the file: " + error);
    return false;
  }
  return true;
}

namespace {

std::string tree_name(std::string_view text) {
  // The text is cut before it is made safe; when nothing safe is left the name is "_".
  std::string cut(text.substr(0, std::min(text.size(), kTreeNameLength)));
  std::string safe = output::safe_file_name(cut);
  return safe.empty() ? "_" : safe;
}

}  // namespace

std::string line_folder_name(std::string_view line) { return tree_name(trim(line)); }

std::string channel_folder_name(std::string_view channel, int number) {
  std::string kept;
  // E.g. "Ch 1.5" gives "Ch15".
  for (char c : channel)
    if (c != ' ' && c != '.' && c != ',' && c != '~' && c != '\'' && c != '"') kept.push_back(c);
  // The fallback is not cut: channel 12 with nothing left gives "12Chan".
  if (kept.empty()) return std::to_string(number) + "Chan";
  return tree_name(kept);
}

std::string station_label(std::string_view header, int column) {
  const std::string h = trim(header);
  // The fallback is not cut: column 3 with an empty header gives "3stat".
  if (h.empty()) return std::to_string(column) + "stat";
  // A numeric header is written with no decimals, so "1234.0" gives "1234"; any other header is
  // used as it stands; either is then cut to 8.
  const auto v = parse_number(h);
  return tree_name(v ? format_fixed(*v, 0) : h);
}

std::string UniqueNames::take(const std::string& folder, const std::string& name) {
  // Keys are per folder, the folder compared exactly and the name in lower case.
  const auto key = [&](const std::string& n) { return folder + '\n' + to_lower(n); };
  if (used_.insert(key(name)).second) return name;
  // Later uses try _2, _3, … until a key is free, passing over any candidate already taken, even
  // one handed out as a name of its own, and return it in the case given.
  for (int k = 2;; ++k) {
    std::string candidate = name + "_" + std::to_string(k);
    if (used_.insert(key(candidate)).second) return candidate;
  }
}

}  // namespace veldar::display
