/*
 * Copies every measured reading of an origin channel into a target channel, resampling its window
 * values onto the target's time base when the two differ. interpolate_time_base first loads both
 * channels' definitions and windows, letting the caller's callback define missing target windows.
 * It then decides whether resampling is needed and checks what the spline needs, all before
 * touching the table. Inside one transaction it deletes earlier interpolated rows of the same
 * origin and target pair, reads all origin readings and inserts one new row per reading. Resampler
 * keeps its knot and coefficient buffers between readings, and any exception empties the result
 * and reports the error.
 */
#include "processing/interpolation.hpp"

#include <cmath>
#include <cstdint>
#include <exception>
#include <optional>

#include "common/null_values.hpp"
#include "common/numbers.hpp"
#include "common/text.hpp"
#include "database/recordset.hpp"
#include "survey/header_store.hpp"

namespace veldar::processing {
namespace {

// The columns an interpolated reading copies from its origin reading.
constexpr const char* kCopiedColumns[] = {
    "HeaderID",     "ReadingID",          "BlockNumber",      "RawChannel",
    "FieldMask",    "Mask_A",             "Mask_U",           "Mask_UA",
    "Mask_B",       "Mask_UB",            "ReadingDateTime",  "SurveyLine",
    "Station",      "TxID",               "RxID",             "TransmitterCurrent",
    "NumberCycles", "ReadingVoltage",     "ReadingFrequency", "Gain",
    "Attenuator",   "Filter",             "SoftwareVersion",  "SelfPotential",
    "ContactResistance"};
// The number of copied columns is also the index of DataBinary in the SELECT, which names it right
// after the copied list.
constexpr std::size_t kCopied = std::size(kCopiedColumns);

// One list serves both the SELECT and the INSERT, so the copied values keep the same column order
// in both.
std::string copied_list() {
  std::string list;
  for (const char* c : kCopiedColumns) {
    if (!list.empty()) list += ", ";
    list += c;
  }
  return list;
}

// The definition of a channel by its trimmed name; an empty one (no windows, no delays) when the
// survey does not define it.
survey::ChannelDefinition channel_or_empty(const survey::ChannelSlots& slots, std::string_view name) {
  if (const survey::ChannelDefinition* c = survey::find_channel(slots, name)) return *c;
  survey::ChannelDefinition none;
  none.name = trim(name);
  return none;
}

// The linear method multiplies by 1e6 so the spline works on values near 1 rather than near 1e-6.
// The log method does the same inside signed_log.
double forward(InterpolationMethod method, double v) {
  return method == InterpolationMethod::Log ? signed_log(v) : v * 1e6;
}

double inverse(InterpolationMethod method, double y) {
  return method == InterpolationMethod::Log ? inverse_signed_log(y) : y / 1e6;
}

// "Processing station : " writes the station as the general number form does, with a leading
// blank where a sign would stand.
std::string station_text(float station) {
  const std::string text = format_general(station);
  return station >= 0.0f ? " " + text : text;
}

}  // namespace

// Linear for |u| <= 1 and logarithmic beyond, meeting at u = 1 where both give 1. For example, v =
// 1e-4 gives u = 100 and log10(100) + 1 = 3, while v = -1e-4 gives -3.
double signed_log(double v) {
  const double u = v * 1e6;
  if (std::fabs(u) <= 1.0) return u;
  return u > 0.0 ? std::log10(u) + 1.0 : -(std::log10(-u) + 1.0);
}

// The exact inverse of signed_log: y = 3 gives 10^(3 - 1) / 1e6 = 1e-4.
double inverse_signed_log(double y) {
  if (std::fabs(y) <= 1.0) return y / 1e6;
  return y > 0.0 ? std::pow(10.0, y - 1.0) / 1e6 : -std::pow(10.0, -y - 1.0) / 1e6;
}

// Example: a centre of 1.0 with an antenna delay of 0.1, a transmitter delay of 0.05 and no alias
// delay gives a time of 0.95.
std::vector<double> corrected_times(const survey::TimeWindows& windows,
                                    const survey::ChannelDefinition& channel) {
  std::vector<double> times;
  times.reserve(windows.size());
  for (const survey::TimeWindow& w : windows) {
    times.push_back(static_cast<double>(w.centre) - channel.antenna_delay + channel.tx_delay +
                    channel.alias_delay);
  }
  return times;
}

// An unreadable or zero scale text gives 1, which means no scaling.
double channel_scale(std::string_view text) {
  const std::optional<double> s = parse_number(text);
  return s && *s != 0.0 ? *s : 1.0;
}

// Centres match within 0.5 % of |o| + 1. For example, origin 0 against target 0.004 gives 0.004 /
// 1, which is under 0.005, so those two windows count as the same. Any delay difference, or a
// scale more than 0.0001 away from 1, also forces resampling.
bool resampling_needed(const survey::TimeWindows& origin, const survey::ChannelDefinition& from,
                       const survey::TimeWindows& target, const survey::ChannelDefinition& to,
                       double scale) {
  if (origin.size() != target.size()) return true;
  for (std::size_t i = 0; i < origin.size(); ++i) {
    const float o = origin[i].centre;
    if (std::fabs(target[i].centre - o) / (std::fabs(o) + 1.0f) > 0.005f) return true;
  }
  if (from.tx_delay != to.tx_delay || from.antenna_delay != to.antenna_delay ||
      from.alias_delay != to.alias_delay) {
    return true;
  }
  return std::fabs(scale - 1.0) > 0.0001;
}

Resampler::Resampler(const SplineLibrary& library, InterpolationMethod method, double scale,
                     std::vector<double> origin_times, std::vector<double> target_times)
    : library_(library),
      method_(method),
      scale_(scale),
      origin_times_(std::move(origin_times)),
      target_times_(std::move(target_times)) {
  // Both buffers are sized for every origin window being present (four coefficients per knot), so
  // resampling later readings does not grow them.
  knots_.reserve(origin_times_.size());
  coefficients_.reserve(4 * origin_times_.size());
}

void Resampler::resample(const db::WindowData& origin, db::WindowData& out) {
  const std::size_t n_o = origin_times_.size();
  const std::size_t n_t = target_times_.size();
  // Every target window starts blank, so a reading with fewer than two present values yields an
  // all-blank result.
  out.values.assign(n_t, kBlank);
  out.second.assign(n_t, 0.0f);
  // The second values carry over only when the window counts match; otherwise they stay 0. Any
  // scaling uses |scale|.
  if (n_o == n_t) {
    for (std::size_t j = 0; j < n_t; ++j) out.second[j] = origin.second[j];
  }
  const bool scaled = std::fabs(scale_ - 1.0) > 0.0001;
  if (scaled) {
    for (float& c : out.second) c = static_cast<float>(c * std::fabs(scale_));
  }

  // A blank window is no knot: the spline runs through the values the reading has.
  knots_.clear();
  coefficients_.clear();
  // first and last record the positions of the first and last present windows; the end handling
  // below needs them.
  std::size_t first = n_o;
  std::size_t last = 0;
  for (std::size_t i = 0; i < n_o; ++i) {
    if (!is_present(origin.values[i])) continue;
    if (first == n_o) first = i;
    last = i;
    knots_.push_back(origin_times_[i]);
    // Each knot gets four coefficients, with the transformed value first; cubspl fills the other
    // three.
    coefficients_.insert(coefficients_.end(), {forward(method_, origin.values[i]), 0.0, 0.0, 0.0});
  }
  if (knots_.size() < 2) return;
  const int n = static_cast<int>(knots_.size());
  // The same end condition, 0, is passed for both ends. The library takes all its arguments by
  // address.
  const int not_a_knot = 0;
  library_.cubspl(&n, knots_.data(), coefficients_.data(), &not_a_knot, &not_a_knot);

  for (std::size_t j = 0; j < n_t; ++j) {
    const double x = target_times_[j];
    // Beyond the present values the origin's end windows carry on; a gap the origin has at its
    // ends stays a gap.
    if (x < knots_.front() && first != 0) continue;
    if (x > knots_.back() && last != n_o - 1) continue;
    // Before the first knot, which is only reached when window 0 is present, the first knot's
    // value is held constant instead of evaluating the spline.
    const double h = x >= knots_.front() ? library_.cubval(&n, knots_.data(), coefficients_.data(), &x)
                                         : coefficients_[0];
    double v = inverse(method_, h);
    // The scale is applied after the inverse transform and keeps its sign, unlike the second
    // values, which take |scale|.
    if (scaled) v *= scale_;
    out.values[j] = static_cast<float>(v);
  }
}

// Only the first problem found is reported. The "MERGED" prefix test ignores case, and the method
// must be 0 or 1 to be cast to InterpolationMethod.
bool validate_interpolation_settings(const InterpolationSettings& settings, Interaction& ui) {
  const std::string origin = trim(settings.origin);
  const std::string target = trim(settings.target);
  const char* problem = nullptr;
  if (origin.empty()) {
    problem = "No originating data channel has been selected";
  } else if (target.empty()) {
    problem = "No target data channel has been selected";
  } else if (equals_ignore_case(origin, target)) {
    problem = "The originating and target time channels must be distinct";
  } else if (to_upper(origin).rfind("MERGED", 0) == 0) {
    problem = "The origin channel cannot be a merged data channel";
  } else if (to_upper(target).rfind("MERGED", 0) == 0) {
    problem = "The target channel cannot be a merged data channel";
  } else if (settings.method != 0 && settings.method != 1) {
    problem = "No interpolation method has been selected";
  }
  if (problem == nullptr) return true;
  ui.message(problem);
  return false;
}

InterpolationResult interpolate_time_base(db::Database& db, const InterpolationSettings& settings,
                                          Interaction& ui,
                                          const std::function<void()>& select_target_windows) {
  InterpolationResult result;
  const std::string origin_name = trim(settings.origin);
  const std::string target_name = trim(settings.target);
  const auto method = static_cast<InterpolationMethod>(settings.method);
  ui.log_line("Starting interpolation");
  try {
    const survey::ChannelSlots slots = survey::load_channel_definitions(db);
    // A channel the survey does not define has zero delays, so its corrected times are just the
    // window centres.
    const survey::ChannelDefinition from = channel_or_empty(slots, origin_name);
    survey::ChannelDefinition to = channel_or_empty(slots, target_name);

    const survey::TimeWindows origin_windows = survey::load_windows(db, origin_name);
    if (origin_windows.empty()) {
      ui.message("The time windows have not been defined for the originating channel");
      return result;
    }
    survey::TimeWindows target_windows = survey::load_windows(db, target_name);
    if (target_windows.empty()) {
      if (ui.ask_yes_no("The time windows have not been defined for the target channel, do you "
                        "wish to select them from one of the other channels?") == Answer::Yes) {
        if (select_target_windows) select_target_windows();
        // The definition is reloaded along with the windows, since selecting them can change the
        // target's delays.
        target_windows = survey::load_windows(db, target_name);
        to = channel_or_empty(survey::load_channel_definitions(db), target_name);
      }
      if (target_windows.empty()) {
        ui.message("No time windows have been defined for the target channel");
        return result;
      }
    }

    const double scale = channel_scale(settings.scale_text);
    result.resampled = resampling_needed(origin_windows, from, target_windows, to, scale);
    const std::vector<double> tau = corrected_times(origin_windows, from);

    // What would stop the spline stops the run here, before the earlier results are deleted.
    const SplineLibrary* library = nullptr;
    if (result.resampled) {
      if (tau.size() < 2) {
        ui.message("The originating channel needs at least two time windows to be interpolated");
        return result;
      }
      for (std::size_t i = 1; i < tau.size(); ++i) {
        // Written as !(a > b) so that a NaN time, as well as an equal or falling one, stops the
        // run.
        if (!(tau[i] > tau[i - 1])) {
          ui.message("The corrected times of the originating channel's windows must increase "
                     "from each window to the next");
          return result;
        }
      }
      std::string problem;
      library = spline_library(problem);
      if (library == nullptr) {
        ui.message(problem);
        return result;
      }
    }

    db::Transaction transaction(db);
    // Only rows interpolated from this origin into this target are counted and deleted; other
    // pairs stay.
    result.deleted =
        db.scalar("SELECT COUNT(*) FROM [Readings Data Table] WHERE ReadingDataType = ? AND "
                  "InterpolatedFrom = ?",
                  {db::Value(target_name), db::Value(origin_name)})
            .as_int();
    if (result.deleted > 0) {
      ui.log_line("Number of previous interpolated data deleted : " +
                  std::to_string(result.deleted));
      db.execute("DELETE * FROM [Readings Data Table] WHERE ReadingDataType = ? AND "
                 "InterpolatedFrom = ?",
                 {db::Value(target_name), db::Value(origin_name)});
    }

    // The measured readings of the origin, read whole before the first new row is written.
    struct OriginReading {
      std::vector<db::Value> copied;
      db::Bytes blob;
    };
    std::vector<OriginReading> readings;
    {
      // Only measured rows (InterpolatedFrom IS NULL) serve as origins, so interpolated data is
      // never interpolated again. ORDER BY ID makes the new IDs follow the origin order.
      db::Recordset rs = db.open_recordset(
          "SELECT " + copied_list() +
              ", DataBinary FROM [Readings Data Table] WHERE ReadingDataType = ? AND "
              "InterpolatedFrom IS NULL ORDER BY ID",
          db::RecordsetKind::Snapshot, {db::Value(origin_name)});
      for (; !rs.eof(); rs.move_next()) {
        OriginReading r;
        r.copied.reserve(kCopied);
        for (std::size_t i = 0; i < kCopied; ++i) r.copied.push_back(rs.field_at(i));
        r.blob = rs.field_at(kCopied).as_bytes();
        readings.push_back(std::move(r));
      }
    }
    // With no origin readings, the deletion is still committed and the run counts as completed
    // with nothing written.
    if (readings.empty()) {
      ui.log_line("No data were found for the specified origin channel");
      transaction.commit();
      result.completed = true;
      return result;
    }

    std::string insert = "INSERT INTO [Readings Data Table] (ID, " + copied_list() +
                         ", ReadingDataType, InterpolatedFrom, DataMultiplier, DataBinary) "
                         "VALUES (?";
    // The leading "?" plus kCopied + 4 more gives one placeholder each for ID, the copied columns
    // and the four fixed columns; with 25 copied columns that is 30.
    for (std::size_t i = 0; i < kCopied + 4; ++i) insert += ", ?";
    insert += ")";

    std::optional<Resampler> resampler;
    if (result.resampled) {
      resampler.emplace(*library, method, scale, tau, corrected_times(target_windows, to));
    }
    // The new rows take consecutive IDs from here.
    long long id = db.next_id("Readings Data Table");
    db::WindowData origin_data;
    db::WindowData resampled;
    std::vector<db::Value> row;
    for (OriginReading& r : readings) {
      // Index 12 of the copied columns is Station.
      ui.log_line("Processing station : " + station_text(r.copied[12].as_float()));
      db::Bytes blob;
      if (resampler) {
        // The blob is decoded with the origin channel's window count, and the result is laid out
        // on the target's.
        db::decode_data_binary(r.blob, origin_windows.size(), origin_data);
        resampler->resample(origin_data, resampled);
        blob = db::encode_data_binary(resampled);
      } else {
        // Without resampling, the blob is reused as it is and moved out of the reading, since each
        // reading is used once.
        blob = std::move(r.blob);
      }
      row.clear();
      row.emplace_back(id);
      for (db::Value& v : r.copied) row.push_back(std::move(v));
      row.emplace_back(target_name);
      row.emplace_back(origin_name);
      // The multiplier is 1 because resampling has already applied the scale to the values;
      // without resampling, the scale is within 0.0001 of 1.
      row.emplace_back(1.0f);
      row.emplace_back(std::move(blob));
      db.execute(insert, row);
      ++id;
      ++result.written;
    }
    transaction.commit();
    result.completed = true;
  } catch (const std::exception& e) {
    // Partial counts from a failed run are dropped, so the caller sees neither completion nor any
    // deleted or written rows.
    result = InterpolationResult{};
    ui.message(std::string("An error occurred while interpolating the data: ") + e.what());
  }
  return result;
}

}  // namespace veldar::processing
