/*
 * Reads one line's readings of a channel with a single query and reduces a station's repeats to
 * per-window statistics. LineReadings::load groups the rows in a map keyed by the
 * display-coordinate value as a float, and at() finds a station by that exact float.
 * reduce_station takes one of two paths. A merged channel's first reading becomes single-sample
 * summaries. Otherwise the RAW repeats are stacked into row-major matrices for
 * reduce_window_statistics. StationValues keeps pointers into the readings vector it was reduced
 * from, so that vector must outlive it.
 */
#include "output/station_values.hpp"

#include <algorithm>
#include <cmath>

#include "common/null_values.hpp"
#include "common/text.hpp"
#include "database/recordset.hpp"
#include "database/lifecycle.hpp"

namespace veldar::output {
namespace {

// A static empty vector, so at() can return a reference for a station with no readings.
const std::vector<StationReading> kNone;

// The positions of the SELECT's columns, in query order; a change to the query's column list must
// be matched here.
enum Column {
  kId, kHeaderId, kReadingId, kBlock, kDate, kCurrent, kVoltage, kFrequency, kCycles, kGain,
  kAttenuator, kSoftware, kMaskB, kBinary, kCoordinate
};

}  // namespace

LineReadings LineReadings::load(db::Database& db, std::string_view line, std::string_view channel,
                                std::string_view coordinate, int windows) {
  // The coordinate column named by display_coordinate_column, bracketed for the SQL.
  const std::string column = "[" + db::display_coordinate_column(coordinate) + "]";
  db::Recordset rs = db.open_recordset(
      "SELECT ID, HeaderID, ReadingID, BlockNumber, ReadingDateTime, TransmitterCurrent, "
      "ReadingVoltage, ReadingFrequency, NumberCycles, Gain, Attenuator, SoftwareVersion, Mask_B, "
      "DataBinary, " +
          column +
          " FROM [Readings Data Table] WHERE ReadingDataType = ? AND SurveyLine = ? ORDER BY ID",
      db::RecordsetKind::Snapshot, {db::Value(std::string(channel)), db::Value(std::string(line))});
  LineReadings out;
  // A negative window count is clamped to 0 before decoding.
  const auto nwin = static_cast<std::size_t>(std::max(windows, 0));
  for (; !rs.eof(); rs.move_next()) {
    StationReading r;
    r.id = rs.field_at(kId).as_int();
    r.header_id = rs.field_at(kHeaderId).as_int();
    r.reading_id = rs.field_at(kReadingId).as_int();
    r.block = rs.field_at(kBlock).as_int();
    // A date that from_iso cannot read leaves the default DateTime.
    if (auto d = from_iso(rs.field_at(kDate).as_text())) r.date = *d;
    r.current = rs.field_at(kCurrent).as_float();
    r.voltage = rs.field_at(kVoltage).as_float();
    r.frequency = rs.field_at(kFrequency).as_float();
    r.cycles = rs.field_at(kCycles).as_int();
    r.gain = rs.field_at(kGain).as_text();
    r.attenuator = rs.field_at(kAttenuator).as_text();
    r.software_version = rs.field_at(kSoftware).as_text();
    r.mask_b = rs.field_at(kMaskB).as_text();
    db::decode_data_binary(rs.field_at(kBinary).as_bytes(), nwin, r.data);
    // Rows arrive ORDER BY ID, so each station's vector stays in ID order.
    out.stations_[rs.field_at(kCoordinate).as_float()].push_back(std::move(r));
  }
  return out;
}

const std::vector<StationReading>& LineReadings::at(float position) const {
  const auto it = stations_.find(position);
  // The match is exact float equality with the key stored at load.
  return it == stations_.end() ? kNone : it->second;
}

review::OutputValue statistic_of(std::string_view value_text) {
  // A name that output_value_from_name does not know gives Mean.
  return review::output_value_from_name(trim(value_text)).value_or(review::OutputValue::Mean);
}

double StationValues::value(int w, review::OutputValue v) const {
  // w is 1-based and must lie within 1 .. window count; it is not checked.
  return review::chosen_figure(windows[static_cast<std::size_t>(w - 1)], v);
}

double StationValues::current_value(review::OutputValue v) const {
  return review::chosen_figure(current, v);
}

StationValues reduce_station(const std::vector<StationReading>& readings, bool merged,
                             int windows) {
  StationValues out;
  const auto nwin = static_cast<std::size_t>(std::max(windows, 0));
  // Sized up front, so a station with no readings, or a window with no value, keeps default
  // summaries.
  out.windows.assign(nwin, review::RepeatSummary{});
  if (readings.empty()) return out;
  out.first = &readings.front();

  if (merged) {
    const StationReading& m = readings.front();
    out.merged = &m;
    out.repeats = 1;
    for (std::size_t w = 0; w < nwin; ++w) {
      const double v = m.data.values[w];
      if (!is_present(v)) continue;
      review::RepeatSummary& s = out.windows[w];
      s.n = 1;
      s.min = s.max = s.mean = s.median = v;
      // For a merged reading the second half of the data holds standard deviations.
      s.stddev = m.data.second[w];
      // A merged window's error is its standard deviation; relative to the value, in percent.
      s.relerr = is_present(s.stddev) ? 100.0 * s.stddev / std::max(std::fabs(v), 1e-9) : kBlank;
    }
    out.current.n = 1;
    out.current.min = out.current.max = out.current.mean = out.current.median = m.current;
    out.current.stddev = 0.0;
    // A single reading has no spread, so its current carries no error.
    out.current.relerr = 0.0;
    return out;
  }

  // The RAW repeats as matrices of values and flags, one row per repeat.
  std::vector<float> values;
  std::vector<float> flags;
  std::vector<float> currents;
  for (const StationReading& r : readings) {
    // Only readings whose Mask_B starts with "RAW" count as repeats; the others are skipped.
    if (!r.raw()) continue;
    values.insert(values.end(), r.data.values.begin(), r.data.values.end());
    flags.insert(flags.end(), r.data.second.begin(), r.data.second.end());
    currents.push_back(r.current);
  }
  const std::size_t count = currents.size();
  out.repeats = static_cast<int>(count);
  // With no RAW repeats, repeats is 0 and the windows keep their default summaries.
  if (count == 0) return out;
  review::ReductionWork work;
  // One row per repeat, nwin values wide, in the order the repeats were appended.
  const review::ReadingMatrix vm{values.data(), nwin};
  const review::ReadingMatrix fm{flags.data(), nwin};
  for (std::size_t w = 0; w < nwin; ++w) {
    out.windows[w] = review::reduce_window_statistics(vm, fm, count, w, nwin, work);
  }
  const float zero = 0.0f;
  // The currents are reduced as a matrix one column wide; the flag matrix points at a single zero
  // with width 0.
  out.current = review::reduce_window_statistics({currents.data(), 1}, {&zero, 0}, count, 0, 1,
                                                 work);
  return out;
}

}  // namespace veldar::output
