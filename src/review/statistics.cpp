/*
 * Builds the statistics page for one channel and renders it as text. compute_statistics first
 * fills the header from separate queries on the receiver, header-block and readings tables. It
 * then loads every RAW reading of the channel into one flat row-major table whose columns are
 * current, voltage and each window. Each column is reduced to one grid row. The same line filter,
 * as SQL text plus bound values, is added to every query that reads the header-block and readings
 * tables. statistics_table only formats a finished Statistics.
 */
#include "review/statistics.hpp"

#include <chrono>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "common/numbers.hpp"
#include "common/text.hpp"
#include "database/data_binary.hpp"
#include "database/lifecycle.hpp"
#include "database/recordset.hpp"
#include "review/reduction.hpp"

namespace veldar::review {
namespace {

// "(SurveyLine = ? OR SurveyLine = ? ...)" with the included lines bound, or nothing when no
// line is excluded.
struct LineFilter {
  std::string sql;
  std::vector<db::Value> params;
  bool active() const { return !sql.empty(); }
};

// The filter is built only when some line is excluded, and it then lists the included lines, each
// trimmed before binding. Example: included {"L1", " L2 "} gives "(SurveyLine = ? OR SurveyLine =
// ?)" bound to "L1" and "L2".
LineFilter line_filter(const StatisticsRequest& r) {
  LineFilter f;
  if (r.excluded_lines.empty()) return f;
  f.sql = "(";
  for (std::size_t i = 0; i < r.included_lines.size(); ++i) {
    f.sql += i == 0 ? "SurveyLine = ?" : " OR SurveyLine = ?";
    f.params.emplace_back(trim(r.included_lines[i]));
  }
  f.sql += ")";
  return f;
}

// A null aggregate becomes an empty field, not a number.
std::string number_text(const db::Value& v) {
  return v.is_null() ? std::string() : format_general(v.as_float());
}

}  // namespace

Statistics compute_statistics(db::Database& db, const StatisticsRequest& request) {
  const auto started = std::chrono::steady_clock::now();
  Statistics s;
  const LineFilter filter = line_filter(request);
  // Queries that add nothing to the WHERE clause can reuse filter.params unchanged as their only
  // bound values.
  const std::string where = filter.active() ? " WHERE " + filter.sql : "";
  const std::string column = "[" + db::display_coordinate_column(request.display_coordinate) + "]";

  {
    // A null result leaves the header's default "N/A".
    db::Value array = db.scalar("SELECT SurveyRxArray FROM [Receiver Data Table] ORDER BY rowid");
    if (!array.is_null()) s.header.array_type = trim(array.as_text());
  }
  {
    // A blank EPROM (stored as one blank) says nothing: with no other, the field is "N/A".
    std::set<std::string> eproms;
    // The set holds upper-cased values, so "v1.2" and "V1.2" count once, and the page shows the
    // first spelling met. One distinct value gives that value, two or more give "Various", and
    // none keeps "N/A".
    std::string first;
    db::Recordset rs = db.open_recordset(
        "SELECT MachineEPROM FROM [Header Block Table]" + where + " ORDER BY rowid",
        db::RecordsetKind::Snapshot, filter.params);
    for (; !rs.eof(); rs.move_next()) {
      const db::Value& v = rs.field_at(0);
      if (v.is_null()) continue;
      const std::string eprom = trim(v.as_text());
      if (eprom.empty()) continue;
      if (eproms.empty()) first = eprom;
      eproms.insert(to_upper(eprom));
    }
    if (eproms.size() == 1) {
      s.header.rx_eprom = first;
    } else if (eproms.size() > 1) {
      s.header.rx_eprom = "Various";
    }
  }
  // The ranges of positions, lines and cycles in one pass over the readings.
  {
    // The CASE yields NULL for non-RAW rows and for cycle counts of zero or less, so Count, Min
    // and Max skip them.
    const std::string cycles = "(CASE WHEN NumberCycles > 0 AND FieldMask = 'RAW' THEN "
                               "NumberCycles END)";
    db::Recordset rs = db.open_recordset(
        "SELECT Count(" + column + ") AS Num,Min(" + column + ") AS Min,MAx(" + column +
            ") AS Max, Count(SurveyLine) AS LineNum, Min(SurveyLine) AS LineMin, MAx(SurveyLine) "
            "AS LineMax, Count(" + cycles + ") AS CycleNum, Min(" + cycles + ") AS CycleMin, MAx(" +
            cycles + ") AS CycleMax FROM [Readings Data Table]" + where,
        db::RecordsetKind::Snapshot, filter.params);
    // A count of zero means every value was null, so the defaults stay: empty station and line
    // fields, "N/A" for cycles.
    if (rs.field("Num").as_int() > 0) {
      s.header.min_station = number_text(rs.field("Min"));
      s.header.max_station = number_text(rs.field("Max"));
    }
    if (rs.field("LineNum").as_int() > 0) {
      s.header.min_line = trim(rs.field("LineMin").as_text());
      s.header.max_line = trim(rs.field("LineMax").as_text());
    }
    if (rs.field("CycleNum").as_int() > 0) {
      s.header.min_cycles = number_text(rs.field("CycleMin"));
      s.header.max_cycles = number_text(rs.field("CycleMax"));
    }
  }

  if (request.log) request.log("start stats");

  // Every reading of the channel not skipped in the field, loaded once: current, voltage, then
  // the window values (x 1e6) with their use flags.
  const std::string channel = trim(request.channel);
  const bool merged = to_upper(channel).find("MERGED") != std::string::npos;
  const std::size_t windows = static_cast<std::size_t>(db::channel_window_count(db, channel));
  const std::size_t columns = windows + 2;
  std::vector<float> values;
  std::vector<float> flags;
  db::WindowData decoded;
  // The channel is bound first because its placeholder comes before the filter's placeholders in
  // the SQL below.
  std::vector<db::Value> params = {db::Value(channel)};
  params.insert(params.end(), filter.params.begin(), filter.params.end());
  db::Recordset rs = db.open_recordset(
      "SELECT TransmitterCurrent, ReadingVoltage, DataBinary FROM [Readings Data Table] WHERE "
      "FieldMask = 'RAW' AND ReadingDataType = ?" + (filter.active() ? " AND " + filter.sql : ""),
      db::RecordsetKind::Snapshot, params);
  for (; !rs.eof(); rs.move_next()) {
    // Each reading appends one row of `columns` cells, set to kBlank with flag 0, so column c of
    // reading r sits at r * columns + c.
    const std::size_t base = values.size();
    values.resize(base + columns, kBlank);
    flags.resize(base + columns, 0.0f);
    const db::Value& current = rs.field_at(0);
    const db::Value& voltage = rs.field_at(1);
    if (current.is_number()) values[base] = current.as_float();
    if (voltage.is_number()) values[base + 1] = voltage.as_float();
    const db::Value& blob = rs.field_at(2);
    // Without a blob, or when the channel has no windows, the window cells of this row stay
    // kBlank.
    if (blob.is_bytes() && windows > 0) {
      db::decode_data_binary(blob.as_bytes(), windows, decoded);
      const db::WindowData& d = decoded;
      for (std::size_t w = 0; w < windows; ++w) {
        const float v = d.values[w];
        // Example: a stored 2.5e-6 becomes 2.5; an absent value stays kBlank rather than being
        // scaled.
        values[base + 2 + w] = is_present(v) ? v * 1e6f : kBlank;
        // A merged channel's second words are errors, not flags: every value takes part.
        flags[base + 2 + w] = merged ? 0.0f : d.second[w];
      }
    }
  }
  // columns is windows + 2, so it is never zero and count is the number of readings loaded.
  const std::size_t count = values.size() / (columns == 0 ? 1 : columns);
  s.readings = static_cast<long long>(count);
  s.grid.rows = {" Tx Current (A)", " GDP Voltage (V)"};
  for (std::size_t w = 1; w <= windows; ++w) s.grid.rows.push_back(fmt::format(" CH{:02d}", w));
  ReductionWork work;
  for (std::size_t row = 0; row < columns; ++row) {
    // Grid row `row` is column `row` of the flat table: 0 is current, 1 is voltage, and 2 onwards
    // are the windows. One ReductionWork is reused for every column.
    const RepeatSummary r = reduce_window_statistics({values.data(), columns},
                                                     {flags.data(), columns}, count, row, columns,
                                                     work);
    std::array<std::string, 6> cells;
    // A column with no usable value shows "N/A" in all six cells.
    if (r.n == 0) {
      cells.fill("N/A");
    } else {
      cells = {format_fixed(r.min, 2),    format_fixed(r.max, 2),    format_fixed(r.mean, 2),
               format_fixed(r.median, 2), format_fixed(r.relerr, 2), format_fixed(r.stddev, 2)};
    }
    s.grid.cells.push_back(cells);
    if (request.row_done) request.row_done();
  }
  if (request.log) {
    // The elapsed time is truncated to whole seconds.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::steady_clock::now() - started)
                             .count();
    request.log("program stats " + std::to_string(seconds));
  }
  return s;
}

// Header fields are tab-separated. Grid labels are left-aligned in 18 characters and cells
// right-aligned in 14. This relies on cells holding one entry per row, as compute_statistics
// pushes them.
std::string statistics_table(const Statistics& s) {
  std::string out;
  out += "Array Type\t" + s.header.array_type + "\n";
  out += "Rx EPROM\t" + s.header.rx_eprom + "\n";
  out += "Min Line\t" + s.header.min_line + "\tMax Line\t" + s.header.max_line + "\n";
  out += "Min Station\t" + s.header.min_station + "\tMax Station\t" + s.header.max_station + "\n";
  out += "Min cycles\t" + s.header.min_cycles + "\tMax cycles\t" + s.header.max_cycles + "\n";
  out += fmt::format("{:<18}", "");
  for (const char* c : StatisticsGrid::kColumns) out += fmt::format("{:>14}", c);
  out += "\n";
  for (std::size_t i = 0; i < s.grid.rows.size(); ++i) {
    out += fmt::format("{:<18}", s.grid.rows[i]);
    for (const auto& cell : s.grid.cells[i]) out += fmt::format("{:>14}", cell);
    out += "\n";
  }
  return out;
}

}  // namespace veldar::review
