/*
 * Builds the panel's grid texts from the channel cache. repeat_grid writes a header row, then one
 * row per repeat, then an empty separator row, then six summary rows. overview_cells writes one
 * "accepted/total" cell for each line and station. Repeat rows are formatted through the local
 * helpers. Summary columns come from reduce_repeat_field over one view of the repeats, with one
 * ReductionWork shared by all columns. The summary column numbers depend on the twelve fixed
 * headers coming before the windows, which puts the current at index 11 and the first window at
 * 12.
 */
#include "review/repeat_grid.hpp"

#include <fmt/format.h>

#include <cmath>

#include "common/dates.hpp"
#include "common/null_values.hpp"
#include "common/numbers.hpp"
#include "common/text.hpp"

namespace veldar::review {
namespace {

// Four decimals in exponent form, so 0.000123 becomes "1.2300E-04".
std::string scientific(double v) { return fmt::format("{:.4E}", v); }

// A missing value shows "N/A" whatever the flags. The fixed form carries a trailing blank and the
// scientific form does not, so a flag "*" lands after the blank only in fixed cells.
std::string cell(float v, bool flagged, bool fixed2) {
  if (!is_present(v)) return "N/A";
  std::string s = fixed2 ? format_fixed(v, 2) + " " : scientific(v);
  if (flagged) s += "*";
  return s;
}

// 2 to the power of the sum of the non-zero digits among the first three characters.
std::string total_gain(const std::string& gain) {
  int sum = 0;
  for (std::size_t i = 0; i < gain.size() && i < 3; ++i)
    if (gain[i] >= '1' && gain[i] <= '9') sum += gain[i] - '0';
  // Gain "230" sums 2 and 3 to 5 and gives "32". An empty gain or one of zeros sums to 0 and gives
  // "1".
  return format_fixed(std::pow(2.0, sum), 0);
}

// Only pads; text longer than eight characters is kept whole.
std::string pad8(std::string s) {
  if (s.size() < 8) s.resize(8, ' ');
  return s;
}

}  // namespace

std::string window_header(int window, float centre, float antenna_delay) {
  const double t = static_cast<double>(centre) - antenna_delay;
  const std::string number = fmt::format("CH{:02d} ", window);
  // The unit is chosen from the centre, not from the delayed time. A centre of 0.085 with no delay
  // gives "CH01 85.000us".
  if (centre < 0.1f) return number + format_fixed(t * 1000.0, 3) + "us";
  return number + format_fixed(t, 3) + "ms";
}

RepeatGrid repeat_grid(const ChannelCache& cache, const StationRepeats& repeats,
                       const survey::TimeWindows& windows, float antenna_delay,
                       const survey::ThresholdSet& set) {
  RepeatGrid g;
  const int nwin = cache.window_count();
  g.headers = {"", "STATUS", "Block", "Chan", "TxID", "RxID", "Date", "Time", "Gain", "Total Gain",
               "Cycles", "Tx I (A)"};
  for (int w = 1; w <= nwin; ++w) {
    // Windows beyond the defined time windows get kBlank, so their header is the bare "CH05".
    const float centre = w <= static_cast<int>(windows.size())
                             ? windows[static_cast<std::size_t>(w - 1)].centre
                             : kBlank;
    g.headers.push_back(is_present(centre) ? window_header(w, centre, antenna_delay)
                                           : fmt::format("CH{:02d}", w));
  }
  for (const char* h : {"Self Potential (mV)", "Contact Resistance (K.Ohm)", "Battery Voltage (V)",
                        "Attenuator", "Notch Filter", "Software Version"})
    g.headers.push_back(h);

  // For a merged channel the status column is blank, window cells are never starred, and only the
  // StdDev summary row is filled.
  const bool merged = repeats.merged();
  g.repeats = repeats.size();
  for (int r = 0; r < repeats.size(); ++r) {
    const std::size_t k = repeats.reading(r);
    const CachedReading& reading = cache.reading(k);
    const auto f = cache.fields(k);
    const auto flags = cache.flags(k);
    const float current = f[kFieldCurrent];
    const float cycles = f[kFieldCycles];
    // Only a bound that is set is tested, and a missing current is never flagged.
    const bool current_out =
        is_present(current) &&
        ((set.is_set(survey::kMinCurrent) && current < set.values[survey::kMinCurrent]) ||
         (set.is_set(survey::kMaxCurrent) && current > set.values[survey::kMaxCurrent]));
    // The minimum is rounded by round_half_even before the compare, and cycles at or below zero
    // are never flagged.
    const bool cycles_out = set.is_set(survey::kMinCycles) && cycles > 0.0f &&
                            cycles < static_cast<float>(round_half_even(set.values[survey::kMinCycles]));
    // Entries must follow the header order. The time keeps its first five characters, the hours
    // and minutes of hh:mm:ss.
    std::vector<std::string> row{
        std::to_string(r + 1),
        merged ? "" : repeats.b_state(r) + " ",
        is_present(f[kFieldBlock]) ? format_fixed(f[kFieldBlock], 0) + " " : "N/A",
        std::to_string(reading.raw_channel),
        std::to_string(reading.tx_id),
        std::to_string(reading.rx_id),
        format_dd_mm_yyyy(reading.reading_time),
        format_hh_mm_ss(reading.reading_time).substr(0, 5),
        reading.gain,
        total_gain(reading.gain),
        is_present(cycles) ? format_fixed(cycles, 0) + " " + (cycles_out ? "*" : "") : "N/A",
        cell(current, current_out, true),
    };
    for (int w = 1; w <= nwin; ++w) {
      const auto field = static_cast<std::size_t>(window_field(w));
      // A window is starred when its flag is non-zero, except on a merged channel.
      row.push_back(cell(f[field], !merged && flags[field] != 0.0f, false));
    }
    row.push_back(cell(f[kFieldSelfPotential], false, true));
    row.push_back(cell(f[kFieldContactResistance], false, true));
    row.push_back(cell(f[kFieldVoltage], false, true));
    row.push_back(reading.attenuator);
    row.push_back(reading.filter);
    row.push_back(reading.software_version);
    g.rows.push_back(std::move(row));
    // Has one entry per repeat row only; the separator and summary rows have none.
    g.interpolated.push_back(!reading.interpolated_from.empty());
  }

  const std::size_t width = g.headers.size();
  g.rows.emplace_back(width);  // the empty row between repeats and summary
  const char* labels[] = {"Min", "Max", "Mean", "Med", "StdDev", "StdErr"};
  const RepeatSetView view = repeats.view(cache);
  // Each column is reduced once; its six figures fill the six rows.
  std::vector<std::vector<std::string>> summary(6, std::vector<std::string>(width));
  for (int s = 0; s < 6; ++s) summary[static_cast<std::size_t>(s)][0] = labels[s];
  ReductionWork work;
  // SummaryRow values 1 to 6 fill summary rows 0 to 5 of one column. A reduction over no repeats
  // shows "N/A " in all six.
  auto fill = [&](std::size_t column, int field, bool fixed2) {
    const RepeatSummary sum = reduce_repeat_field(view, static_cast<std::size_t>(field), work);
    for (int s = 1; s <= 6; ++s) {
      const double v = sum.row(static_cast<SummaryRow>(s));
      summary[static_cast<std::size_t>(s - 1)][column] =
          (sum.n == 0 || !is_present(v)) ? "N/A " : (fixed2 ? format_fixed(v, 2) : scientific(v)) + " ";
    }
  };
  if (merged) {
    if (!repeats.empty()) {
      // The errors come from the last repeat's reading and fill only the StdDev row. Windows
      // beyond the error list stay empty.
      const auto errors = cache.window_errors(repeats.reading(repeats.size() - 1));
      auto& row = summary[static_cast<std::size_t>(SummaryRow::StdDev) - 1];
      for (int w = 1; w <= nwin && w <= static_cast<int>(errors.size()); ++w) {
        const float e = errors[static_cast<std::size_t>(w - 1)];
        row[static_cast<std::size_t>(kGridFirstWindowColumn + w - 1)] =
            is_present(e) ? scientific(e) + " " : "N/A ";
      }
    }
  } else if (!repeats.empty()) {
    fill(kGridCurrentColumn, kFieldCurrent, true);
    for (int w = 1; w <= nwin; ++w)
      fill(static_cast<std::size_t>(kGridFirstWindowColumn + w - 1), window_field(w), false);
    // This is the column after the last window. With 10 windows it is 22, the self potential
    // column.
    const auto after = static_cast<std::size_t>(kGridFirstWindowColumn + nwin);
    fill(after, kFieldSelfPotential, true);
    fill(after + 1, kFieldContactResistance, true);
    fill(after + 2, kFieldVoltage, true);
  }
  for (auto& row : summary) g.rows.push_back(std::move(row));
  return g;
}

std::vector<std::vector<std::string>> overview_cells(const ChannelCache& cache) {
  // Each line gets one cell per station, so all rows have the same width.
  std::vector<std::vector<std::string>> cells(cache.lines().size());
  for (std::size_t li = 0; li < cache.lines().size(); ++li) {
    for (std::size_t si = 0; si < cache.stations().size(); ++si) {
      const int l = static_cast<int>(li), s = static_cast<int>(si);
      if (cache.repeat_set(l, s).empty()) {
        cells[li].push_back(std::string(8, ' '));
        continue;
      }
      // The counts come from cell_statistic and are padded after joining, so "12/15" becomes
      // "12/15   ".
      const int accepted = cell_statistic(cache, 9, s, l, 0);
      const int total = cell_statistic(cache, -9, s, l, 0);
      cells[li].push_back(pad8(std::to_string(accepted) + "/" + std::to_string(total)));
    }
  }
  return cells;
}

}  // namespace veldar::review
