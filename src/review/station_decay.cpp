/*
 * Reads the raw readings of one channel at one station through the station-match helpers and
 * decodes each DataBinary into window values. Outside merged mode it sums the accepted values per
 * window, and the result pairs each window's delayed time with that mean. A merged channel instead
 * returns the last reading's values unchanged.
 */
#include "review/station_decay.hpp"

#include <string>

#include "common/null_values.hpp"
#include "database/data_binary.hpp"
#include "database/recordset.hpp"
#include "review/station_match.hpp"

namespace veldar::review {

std::vector<DecayPoint> station_mean_decay(db::Database& db, bool merged, std::string_view line,
                                           float station, std::string_view channel,
                                           const DecayWindows& windows,
                                           std::string_view coordinate) {
  const std::size_t nwin = windows.centres.size();
  if (nwin == 0) return {};
  // The bound values must follow the placeholders: line, station, then the channel for
  // ReadingDataType.
  std::vector<db::Value> params = station_match_values(line, station);
  params.emplace_back(std::string(channel));
  db::Recordset rs = db.open_recordset(
      "SELECT DataBinary FROM [Readings Data Table] WHERE " + station_match_condition(coordinate) +
          " AND ReadingDataType = ? AND Mask_B LIKE 'RAW*' ORDER BY ID",
      db::RecordsetKind::Snapshot, params);
  if (rs.eof()) return {};

  std::vector<double> sums(nwin, 0.0);
  std::vector<int> counts(nwin, 0);
  db::WindowData last;
  for (; !rs.eof(); rs.move_next()) {
    last = db::decode_data_binary(rs.field("DataBinary").as_bytes(), nwin);
    // Merged rows are still decoded, so last ends holding the final reading by ID.
    if (merged) continue;
    for (std::size_t w = 0; w < nwin; ++w) {
      // A value counts only when present and its second entry is 0.
      if (is_present(last.values[w]) && last.second[w] == 0.0f) {
        sums[w] += last.values[w];
        ++counts[w];
      }
    }
  }

  std::vector<DecayPoint> decay(nwin);
  for (std::size_t w = 0; w < nwin; ++w) {
    decay[w].time = windows.centres[w] - windows.antenna_delay;
    if (merged) {
      decay[w].value = last.values[w];
    } else {
      decay[w].value =
          counts[w] > 0 ? static_cast<float>(sums[w] / counts[w]) : kBlank;
    }
  }
  return decay;
}

}  // namespace veldar::review
