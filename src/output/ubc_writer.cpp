#include "output/ubc_writer.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/null_values.hpp"
#include "common/numbers.hpp"
#include "output/number_texts.hpp"
#include "output/station_values.hpp"
#include "survey/channel_definition.hpp"
#include "survey/header_store.hpp"

namespace veldar::output {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWriteError = "An error occured while writing ubc data to the output file";
// Folder names are kept to the 8 characters the inversion's tools were written for.
constexpr std::size_t kFolderNameWidth = 8;

struct WriteFailure {};

// A value the survey keeps as a single, as it reads (0.15, not 0.15000000596), so that sums and
// halves round as the person would round them.
double as_read(float v) { return parse_number(format_general(v)).value_or(static_cast<double>(v)); }

// A line or station text as a folder name: cut first, so the cut cannot leave a name of dots.
std::string folder_name(std::string_view text) {
  return safe_file_name(survey::cut_to_width(text, kFolderNameWidth));
}

// A station as it will be written: its folder, its readings and its quarter period.
struct StationPlan {
  const OutputStation* station = nullptr;
  fs::path folder;
  const std::vector<StationReading>* readings = nullptr;
  double quarter_period = 0.0;  // ms; 0 when the station has no transmitter frequency
};

// The frequency of a station: its first reading's, else the channel's transmitter frequency,
// else the survey's base frequency; 0 when none is known.
double station_frequency(const StationReading& first, const OutputChannel& channel,
                         const survey::SurveyHeader& header) {
  for (double f : {as_read(first.frequency), as_read(channel.definition.tx_frequency),
                   as_read(header.base_frequency)}) {
    if (f > 0.0 && std::isfinite(f)) return f;
  }
  return 0.0;
}

void make_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder, ec)) throw WriteFailure{};
}

void write_text(const fs::path& file, const std::string& text, std::vector<std::string>& files) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw WriteFailure{};
  out << text;
  out.close();
  if (!out) throw WriteFailure{};
  files.push_back(file.string());
}

std::string waveform_text(double q, const survey::SurveyHeader& header) {
  std::string t;
  t += "1\n";
  t += "4 " + number_text(q, "0.0") + "\n";
  t += "0 0\n";
  t += number_text(as_read(header.turn_on), "0.0") + " 1\n";
  t += number_text(q - as_read(header.turn_off), "0.0") + " 1\n";
  t += number_text(q, "0.0") + " 0\n";
  return t;
}

std::string control_text(const OutputStation& station, const OutputChannel& channel,
                         double smoothness, const std::vector<std::string>& data) {
  const survey::ChannelDefinition& d = channel.definition;
  const std::string n = std::to_string(data.size());
  std::string t;
  t += program_title() + " " + today_text() + "'\n";
  t += station.text + "\n";
  t += number_text(as_read(d.tx_side_x) / 2.0, "0.0") + "," +
       number_text(as_read(d.tx_side_y) / 2.0, "0.0") + "\n";
  t += "-1\n";
  t += number_text(as_read(d.offset_x), "0.0") + " " + number_text(as_read(d.offset_y), "0.0") +
       "\n";
  t += "1\n";
  t += number_text(as_read(d.area), "0.0") + "\n";
  t += n + "\n";
  for (const std::string& line : data) t += line + "\n";
  t += "2\n";
  t += "0.01 1.e+6\n";
  t += number_text(smoothness, "0") + "\n";
  t += std::string(kUbcStartModelFile) + "\n";
  t += std::string(kUbcReferenceModelFile) + "\n";
  t += "2\n";
  t += "2\n";
  t += "20\n";
  t += "0.5 " + n + " 0\n";
  t += "0.1 0.1\n";
  t += "10000\n";
  t += "0.1 0.05\n";
  t += std::string(kUbcSmallnessFile) + "\n";
  // The flatness weights under the name they are written with.
  t += std::string(kUbcFlatnessFile) + "\n";
  return t;
}

std::string model_text(double smoothness, long layers) {
  std::string t = number_text(smoothness, "0") + "\n";
  for (long k = 1; k < layers; ++k) t += "25  40\n";
  t += "999 40\n";
  return t;
}

// `heading` then the weight lines 1 … `lines`, each an index and its weight of 1.
std::string weights_text(double heading, long lines) {
  std::string t = number_text(heading, "0") + "\n";
  for (long k = 1; k <= lines; ++k) t += std::to_string(k) + " 1\n";
  return t;
}

// The data lines of a reduced station: windows from the first of the range until the first
// one outside the response limits, above the maximum SEM or blank.
std::vector<std::string> data_lines(const StationValues& values, const OutputChannel& channel,
                                    const OutputRequest& request, const WindowRange& range,
                                    double factor) {
  const OutputSettings& s = request.settings;
  const review::OutputValue statistic = statistic_of(request.value);
  std::vector<std::string> lines;
  for (int w = range.first; w <= range.last; ++w) {
    const double v = values.value(w, statistic);
    const double r = values.relerr(w);
    if (outside_response_limits(s, v * kLimitUnitsPerVolt) ||
        (s.max_sem_set() && s.max_sem < r) || v < -1e30) {
      break;
    }
    lines.push_back(number_field(channel.window_time(w), ".0000e+0", 10) + " 1 " +
                    number_field(v * factor, ".0000e+0", 10) +
                    number_field(uncertainty_percent(s, v, values.stddev(w)), "0.0", 7) + " 0");
  }
  return lines;
}

}  // namespace

OutputResult write_ubc(db::Database& db, Interaction& ui, const OutputRequest& request) {
  OutputResult result;
  const std::optional<OutputChannel> channel = load_output_channel(db, request.channel);
  if (!channel) {
    ui.message("There is no data of the specified type in the database");
    return result;
  }
  if (!common_checks(
          db, ui, request, *channel,
          kCheckData | kCheckResponseOrder | kCheckWindowOrder | kCheckResponsePositive) ||
      !uncertainty_checks(ui, request.settings)) {
    return result;
  }
  // The layers of the models: the panel's box keeps the setting within these bounds, a request
  // made elsewhere may not.
  if (!(request.settings.smoothness >= 1.0 && request.settings.smoothness <= 10.0)) {
    ui.message("Smoothness must be between 1 and 10");
    return result;
  }
  if (!enough_windows_check(ui, request, *channel)) return result;
  const std::optional<double> factor = unit_factor(ui, request, *channel);
  if (!factor) return result;

  const std::vector<OutputStation> stations = requested_stations(db, request);
  if (stations.empty()) {
    ui.message(request.all_stations()
                   ? "Line " + request.line + " has no stations to output"
                   : "Station " + request.station + " is not a station of line " + request.line);
    return result;
  }

  survey::SurveyHeader header;
  survey::HeaderFlags flags;
  survey::load_header(db, header, flags);
  const LineReadings readings = LineReadings::load(db, request.line, channel->definition.name,
                                                   request.coordinate, channel->window_count());

  // Every folder and waveform is settled before anything is made: folder names that the cut to
  // 8 characters makes equal, and ramps that do not fit in a station's quarter period, refuse
  // the whole output rather than leave a part of it.
  fs::path base(request.folder);
  if (request.all_stations()) {
    const std::string line_folder = folder_name(request.line);
    if (line_folder.empty()) {
      ui.message("Line " + request.line + " has no name to give its output folder");
      return result;
    }
    base /= line_folder;
  }
  std::vector<StationPlan> plans;
  std::map<std::string, std::string> folder_owner;
  for (const OutputStation& station : stations) {
    StationPlan plan;
    plan.station = &station;
    const std::string name = folder_name(station.text);
    const auto [it, added] = folder_owner.emplace(name, station.text);
    if (name.empty() || !added) {
      ui.message(name.empty()
                     ? "Station " + station.text + " has no name to give its output folder"
                     : "Stations " + it->second + " and " + station.text +
                           " would share the output folder " + name + ": no UBC data written");
      return result;
    }
    plan.folder = base / name;
    plan.readings = &readings.at(station.position);
    if (!plan.readings->empty()) {
      const double f = station_frequency(plan.readings->front(), *channel, header);
      if (f > 0.0) {
        plan.quarter_period = 1000.0 / f / 4.0;
        if (as_read(header.turn_on) + as_read(header.turn_off) > plan.quarter_period) {
          ui.message("The transmitter turn-on and turn-off times (" +
                     number_text(as_read(header.turn_on), "0.000") + " ms and " +
                     number_text(as_read(header.turn_off), "0.000") +
                     " ms) do not fit in the quarter period of " +
                     number_text(plan.quarter_period, "0.000") + " ms at station " + station.text +
                     ": no UBC data written");
          return result;
        }
      }
    }
    plans.push_back(plan);
  }

  const WindowRange range = window_range(request.settings, *channel);
  const double smoothness = request.settings.smoothness;
  const long layers = std::lround(smoothness);
  try {
    make_folder(base);
    for (const StationPlan& plan : plans) make_folder(plan.folder);

    for (std::size_t i = 0; i < plans.size(); ++i) {
      const StationPlan& plan = plans[i];
      ui.progress("UBC output", static_cast<double>(i) / static_cast<double>(plans.size()));
      if (plan.readings->empty()) continue;
      if (plan.quarter_period == 0.0) {
        ui.log_line("Station " + plan.station->text + " of line " + request.line +
                    ": no transmitter frequency in its readings, channel or survey header, "
                    "station skipped");
        continue;
      }
      write_text(plan.folder / kUbcWaveformFile, waveform_text(plan.quarter_period, header),
                 result.files);

      const StationValues values =
          reduce_station(*plan.readings, channel->merged, channel->window_count());
      if (values.repeats == 0) continue;
      const std::vector<std::string> data = data_lines(values, *channel, request, range, *factor);
      if (data.empty()) continue;
      write_text(plan.folder / kUbcControlFile,
                 control_text(*plan.station, *channel, smoothness, data), result.files);
      result.count += static_cast<int>(data.size());
      const std::string model = model_text(smoothness, layers);
      write_text(plan.folder / kUbcStartModelFile, model, result.files);
      write_text(plan.folder / kUbcReferenceModelFile, model, result.files);
      write_text(plan.folder / kUbcSmallnessFile, weights_text(smoothness, layers), result.files);
      write_text(plan.folder / kUbcFlatnessFile, weights_text(smoothness - 1.0, layers - 1),
                 result.files);
    }
  } catch (...) {  // a folder or file that could not be made, or a failed write
    ui.message(kWriteError);
    return result;
  }
  ui.progress("UBC output", 1.0);
  result.written = true;
  return result;
}

}  // namespace veldar::output
