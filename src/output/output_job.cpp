/*
 * Provides the shared steps of the output writers: loading an output channel with its windows, the
 * checks run before a file is chosen, unit factors, file names and the output file choice, a
 * line's stations, and the uncertainty of a value. Each check reports its own message through the
 * Interaction and returns false or an empty result. This lets a writer stop before any file is
 * opened.
 */
#include "output/output_job.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "common/dates.hpp"
#include "common/null_values.hpp"
#include "common/numbers.hpp"
#include "common/paths.hpp"
#include "common/text.hpp"
#include "common/version.hpp"
#include "database/recordset.hpp"
#include "survey/header_store.hpp"

namespace veldar::output {

std::string_view units_text(OutputUnits units) {
  switch (units) {
    case OutputUnits::MicroVoltsPerAmp: return "uV/A";
    case OutputUnits::VoltsPerAmp: return "V/A";
    case OutputUnits::NanoVoltsPerAmpSquareMetre: return "nV/Am^2";
  }
  // Reached only for a value outside the enumeration.
  return "uV/A";
}

std::optional<OutputUnits> units_from_text(std::string_view text) {
  for (OutputUnits u : {OutputUnits::MicroVoltsPerAmp, OutputUnits::VoltsPerAmp,
                        OutputUnits::NanoVoltsPerAmpSquareMetre}) {
    // Matches the trimmed text without regard to case, so " v/a " gives VoltsPerAmp; an unknown
    // text gives nullopt.
    if (equals_ignore_case(trim(text), units_text(u))) return u;
  }
  return std::nullopt;
}

// w is 1-based and must lie in 1..window_count(); the time is the window centre minus the
// channel's antenna delay.
double OutputChannel::window_time(int w) const {
  return static_cast<double>(windows[static_cast<std::size_t>(w - 1)].centre) -
         static_cast<double>(definition.antenna_delay);
}

double OutputChannel::window_width(int w) const {
  return windows[static_cast<std::size_t>(w - 1)].width;
}

std::optional<OutputChannel> load_output_channel(db::Database& db, std::string_view channel) {
  const survey::ChannelSlots slots = survey::load_channel_definitions(db);
  const survey::ChannelDefinition* def = survey::find_channel(slots, channel);
  if (def == nullptr) return std::nullopt;
  OutputChannel out;
  out.definition = *def;
  out.windows = survey::load_windows(db, def->name);
  // merged is decided from the channel's name alone.
  out.merged = survey::is_merged_name(def->name);
  return out;
}

std::optional<OutputChannel> request_channel(db::Database& db, Interaction& ui,
                                             const OutputRequest& request) {
  // A blank line is refused before any database read.
  if (trim(request.line).empty()) {
    ui.message("Please select which survey line to output");
    return std::nullopt;
  }
  std::optional<OutputChannel> channel = load_output_channel(db, request.channel);
  if (!channel) ui.message("There is no data of the specified type in the database");
  return channel;
}

WindowRange window_range(const OutputSettings& settings, const OutputChannel& channel) {
  WindowRange r;
  // A window setting of 0 or less means unset, so the range then starts at 1 or ends at the
  // channel's last window.
  r.first = settings.first_window > 0 ? settings.first_window : 1;
  r.last = settings.last_window > 0 ? settings.last_window : channel.window_count();
  return r;
}

std::optional<double> unit_factor(Interaction& ui, const OutputRequest& request,
                                  const OutputChannel& channel) {
  switch (request.units) {
    // Stored values are in V/A, so with multiplier 1, uV/A scales by 1e6 and V/A by 1.
    case OutputUnits::MicroVoltsPerAmp: return 1e6 * request.multiplier;
    case OutputUnits::VoltsPerAmp: return request.multiplier;
    case OutputUnits::NanoVoltsPerAmpSquareMetre:
      // Per square metre of receiver: a channel without an area has no such value.
      if (channel.definition.area == 0.0f) {
        ui.message("The receiver area of channel " + channel.definition.name +
                   " is 0, so its data cannot be written in nV/Am^2");
        return std::nullopt;
      }
      // Divides by the receiver area: multiplier 1 and area 100 give 1e9 / 100 = 1e7.
      return request.multiplier * 1e9 / static_cast<double>(channel.definition.area);
  }
  return std::nullopt;
}

bool enough_windows_check(Interaction& ui, const OutputRequest& request,
                          const OutputChannel& channel) {
  const WindowRange r = window_range(request.settings, channel);
  // The range must hold at least three windows: 4..5 is refused and 4..6 passes; a reversed range
  // also fails here.
  if (r.last - r.first <= 1) {
    ui.message(
        "Not enough windows selected for meaningful output, please change start and end windows");
    return false;
  }
  if (r.last > channel.window_count()) {
    ui.message("Channel " + channel.definition.name + " has only " +
               std::to_string(channel.window_count()) + " windows: window " +
               std::to_string(r.last) + " cannot be written");
    return false;
  }
  return true;
}

bool common_checks(db::Database& db, Interaction& ui, const OutputRequest& request,
                   const OutputChannel& channel, unsigned checks) {
  const OutputSettings& s = request.settings;
  // checks is a bitmask of kCheck flags; the checks run in this order, and the first failure shows
  // its message and returns false.
  if (checks & kCheckData) {
    // LIMIT 1 is enough because only the existence of one row of the channel's type matters.
    db::Recordset rs = db.open_recordset(
        "SELECT ID FROM [Readings Data Table] WHERE ReadingDataType = ? LIMIT 1",
        db::RecordsetKind::Snapshot, {db::Value(channel.definition.name)});
    if (rs.eof()) {
      ui.message("There is no data of the specified type in the database");
      return false;
    }
  }
  if ((checks & kCheckResponseOrder) && s.response_min_set() && s.response_max_set() &&
      s.response_min >= s.response_max) {
    ui.message("Minimum response must be less than maximum");
    return false;
  }
  if ((checks & kCheckWindowOrder) && s.first_window != 0 && s.last_window != 0 &&
      s.first_window >= s.last_window) {
    ui.message("Minimum channel must be less than maximum");
    return false;
  }
  if (checks & kCheckResponsePositive) {
    // Written as !(x > 0.0) so that NaN is refused along with zero and negative values.
    if (s.response_min_set() && !(s.response_min > 0.0)) {
      ui.message("Minimum response must be positive");
      return false;
    }
    if (s.response_max_set() && !(s.response_max > 0.0)) {
      ui.message("Maximum response must be positive");
      return false;
    }
  }
  if ((checks & kCheckEnoughWindows) && !enough_windows_check(ui, request, channel)) return false;
  return true;
}

std::string safe_file_name(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    out.push_back(c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7f ? '_' : c);
  }
  // A name made only of dots, such as "." or "..", becomes underscores of the same length; an
  // empty name stays empty.
  if (out.find_first_not_of('.') == std::string::npos) {
    for (char& c : out) c = '_';
  }
  return out;
}

std::string line_number_text(std::string_view line) {
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t b = 0;
  std::size_t e = line.size();
  while (b < e && !is_digit(line[b])) ++b;
  while (e > b && !is_digit(line[e - 1])) --e;
  std::string rest(line.substr(b, e - b));
  // When the middle does not parse as a number, only its first and last characters and the digits
  // between them are kept.
  if (!parse_number(rest)) {
    std::string kept;
    for (std::size_t i = 0; i < rest.size(); ++i) {
      if (i == 0 || i + 1 == rest.size() || is_digit(rest[i])) kept.push_back(rest[i]);
    }
    rest = kept;
  }
  // A name without digits gives "0", and the result is at most 8 characters long.
  if (rest.empty()) rest = "0";
  return rest.substr(0, 8);
}

std::optional<std::string> choose_output_file(Interaction& ui, const std::string& folder,
                                              const std::string& proposed,
                                              const std::string& extension,
                                              const std::string& title) {
  std::string name = proposed;
  for (char& c : name) {
    // Colons are replaced only in the proposed name given to the dialog; the path the person
    // chooses is used as it is.
    if (c == ':') c = '_';
  }
  FileChoice choice;
  choice.filter = "Output data File (*." + extension + ")|*." + extension + "|All files (*.*)|*.*";
  choice.title = title;
  choice.initial_folder = folder;
  choice.proposed_path = (std::filesystem::path(folder) / name).string();
  // The dialog does not ask about overwriting; that question comes below, after the extension is
  // added, so it concerns the path that will actually be written.
  choice.caller_confirms_overwrite = true;
  std::optional<std::string> chosen = ui.choose_save_file(choice);
  if (!chosen || trim(*chosen).empty()) return std::nullopt;
  std::string path = *chosen;
  // The extension is added only when the chosen name has none; a different extension that is
  // already there is kept.
  if (extension_part(path).empty()) path += "." + extension;
  std::error_code ec;
  // The error_code form of exists returns false when existence cannot be checked, so in that case
  // the write goes ahead without the question.
  if (std::filesystem::exists(path, ec) &&
      ui.ask_yes_no("The specified file already exists, overwrite?") != Answer::Yes) {
    return std::nullopt;
  }
  return path;
}

std::vector<OutputStation> line_stations(db::Database& db, std::string_view line) {
  std::vector<OutputStation> out;
  db::Recordset rs = db.open_recordset(
      "SELECT Station FROM [Station Data Table] WHERE SurveyLine = ? ORDER BY SurveyLine,Station,ID",
      db::RecordsetKind::Snapshot, {db::Value(std::string(line))});
  for (; !rs.eof(); rs.move_next()) {
    const float p = rs.field("Station").as_float();
    // Rows come sorted by station, so duplicates of one position are adjacent and only the first
    // is kept.
    if (!out.empty() && out.back().position == p) continue;
    out.push_back({p, format_general(p)});
  }
  return out;
}

std::vector<OutputStation> requested_stations(db::Database& db, const OutputRequest& request) {
  std::vector<OutputStation> all = line_stations(db, request.line);
  if (request.all_stations()) return all;
  const std::string wanted = trim(request.station);
  const std::optional<float> value = parse_single(wanted);
  for (const OutputStation& s : all) {
    // A station matches by its text or by its value, so "100.0" finds station 100; the first match
    // is returned, and no match gives an empty list.
    if (s.text == wanted || (value && *value == s.position)) return {s};
  }
  return {};
}

bool uncertainty_checks(Interaction& ui, const OutputSettings& settings) {
  if (settings.uncertainty == UncertaintyChoice::Percentage) {
    // Percentage mode needs a positive percentage or a positive offset; the other mode needs a
    // minimum standard deviation that is not negative.
    if (!(settings.percentage > 0.0) && !(settings.percentage_offset > 0.0)) {
      ui.message("Percentage error and percentage offset cannot both be zero");
      return false;
    }
  } else if (settings.min_stddev < 0.0) {
    ui.message("Minimum standard deviation must be positive");
    return false;
  }
  return true;
}

double uncertainty_percent(const OutputSettings& settings, double v, double s) {
  const double magnitude = std::fabs(v);
  double u = 0.0;
  if (settings.uncertainty == UncertaintyChoice::Percentage) {
    // Takes the larger of the percentage of the value and the offset, both in the value's units: v
    // = 2, 5 % and offset 0.05 give u = max(0.1, 0.05) = 0.1, which is 5 %.
    u = std::max(magnitude * settings.percentage / 100.0, settings.percentage_offset);
  } else {
    // A missing standard deviation counts as zero, so min_stddev alone sets u.
    u = std::max(is_present(s) ? std::fabs(s) : 0.0, settings.min_stddev);
  }
  // A zero value has no relative uncertainty and takes the maximum, 999.
  if (magnitude == 0.0) return 999.0;
  const double percent = u / magnitude * 100.0;
  // The result is kept within 0.1..999; a NaN percent also comes out as 0.1.
  if (!(percent > 0.1)) return 0.1;
  if (percent > 999.0) return 999.0;
  return percent;
}

std::string program_title() { return " VELDAR  V" + version_number_text(); }

std::string today_text() { return format_dd_mm_yyyy(now_local()); }

}  // namespace veldar::output
