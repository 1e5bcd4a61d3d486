/*
 * Writes one channel of one line as an AMIRA pair: a .chn file listing each output window's delay
 * and width, and a .tem data file with a title, a keyword line, column heads and lines for each
 * station. write_amira validates the request, chooses the files, loads the survey header and fills
 * a Job with the database, channel, window range, factor J and output mode. The Job writes the
 * channel file first, and the data file only if the channel file opened. A RAW job writes every
 * accepted repeat as data and no reduced line; otherwise each station also gets its reduced
 * statistic line.
 */
#include "output/amira_writer.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/dates.hpp"
#include "common/null_values.hpp"
#include "common/numbers.hpp"
#include "common/paths.hpp"
#include "common/text.hpp"
#include "database/recordset.hpp"
#include "output/number_texts.hpp"
#include "output/station_values.hpp"
#include "survey/header_store.hpp"
#include "survey/survey_header.hpp"

namespace veldar::output {
namespace {

constexpr std::string_view kWriteError =
    "An error occured while writing amira data to the output file";
// Width of the print zones that the width column of the channel file is aligned to.
constexpr std::size_t kPrintZone = 14;
constexpr std::string_view kValueForm = "0.0000E+00";
// The mark for an unusable value, as wide as a value field.
const std::string kMissing = right_aligned("*", 12);

// The window value field: the value × J, or "*" when the value is not usable or lies outside the
// response limits.
std::string value_field(double scaled, bool usable, const OutputSettings& s) {
  if (!usable || outside_response_limits(s, scaled)) {
    return kMissing;
  }
  return number_field(scaled, kValueForm, 12);
}

// The station of a "\SD" line: six characters, cut only within the decimals so that the station
// is never written as another one.
std::string sd_station_text(float position) {
  // Example: 1234.5 becomes "1234.50" and is cut to "1234.5"; 1234567 becomes "1234567.00" with
  // its point at 7, so it keeps "1234567"; 2.5 is padded to "  2.50".
  std::string text = right_aligned(number_text(position, "0.00"), 6);
  const std::size_t whole = text.find('.');
  return cut_text(text, std::max<std::size_t>(6, whole == std::string::npos ? 0 : whole));
}

struct Job {
  db::Database& db;
  Interaction& ui;
  const OutputRequest& request;
  const OutputChannel& channel;
  // 1-based window numbers, with both first and last written; window w uses index w - 1.
  WindowRange range;
  double factor = 1.0;  // J
  bool raw = true;      // the value "RAW": every repeat, no reduced line
  review::OutputValue statistic = review::OutputValue::Mean;
  std::string title;    // line 1 of the channel file

  // For a merged channel, a value is usable when max_sem is unset or its relative error is at most
  // max_sem. The error is 100 × second / |value|, with |value| floored at 1e-9: value 2 with
  // second 0.1 gives 5%, which fails a max_sem of 4. For any other channel, the second value must
  // be exactly 0.
  std::string window_fields(const StationReading& r) const {
    std::string line;
    for (int w = range.first; w <= range.last; ++w) {
      const auto i = static_cast<std::size_t>(w - 1);
      const double v = r.data.values[i];
      const double second = r.data.second[i];
      bool usable = is_present(v);
      if (usable && channel.merged) {
        usable = !request.settings.max_sem_set() ||
                 !(100.0 * second / std::max(std::fabs(v), 1e-9) > request.settings.max_sem);
      } else if (usable) {
        usable = second == 0.0;
      }
      line += value_field(v * factor, usable, request.settings);
    }
    return line;
  }

  // Example: attenuator IN, gain "10" and block 7 give "BLOCK=0007 … GAIN=I010"; an unparsable
  // gain is written as 000.
  static std::string block_comment(const StationReading& r) {
    const std::optional<double> gain = parse_number(trim(r.gain));
    return "\\ BLOCK=" + number_text(static_cast<double>(r.block), "0000") +
           " DATE=" + format_dd_mm_yyyy(r.date) + " TIME=" + format_hh_mm_ss(r.date) +
           " GAIN=" + (trim(r.attenuator) == "IN" ? "I" : "O") +
           number_text(gain.value_or(0.0), "000") +
           " CYCLES=" + number_text(static_cast<double>(r.cycles), "0");
  }

  // A reading line. Accepted repeats of a RAW output are data; every other reading is a comment
  // that carries its mask, so a rejected repeat is never read as data.
  std::string reading_line(const StationReading& r, float position) const {
    // Five blanks start a data line; a backslash and mask_b padded to four start a comment line.
    // Both keep the position in 10 columns and the current in 7.
    const std::string prefix =
        raw && r.raw() ? std::string(5, ' ') : "\\" + right_aligned_left(r.mask_b, 4);
    return prefix + number_field(position, "0.00", 10) +
           number_field(r.current, "0.0", 7) + window_fields(r);
  }

  // `text` cut or padded with blanks on the right to `width`.
  static std::string right_aligned_left(std::string_view text, std::size_t width) {
    std::string out = cut_text(text, width);
    out.resize(width, ' ');
    return out;
  }

  // A window is usable when its relative error is present and not above a set max_sem, and its
  // statistic value is present.
  std::string reduced_line(const StationValues& sv, float position) const {
    std::string line = number_field(position, "0.00", 11) +
                       number_field(sv.current_value(statistic), "0.0", 7);
    const OutputSettings& s = request.settings;
    for (int w = range.first; w <= range.last; ++w) {
      const double rel = sv.relerr(w);
      const bool usable =
          is_present(rel) && !(s.max_sem_set() && rel > s.max_sem) &&
          is_present(sv.value(w, statistic));
      line += value_field(sv.value(w, statistic) * factor, usable, s);
    }
    return line;
  }

  // Without a merged reading, the current is written as 0.0 and every window as "*".
  std::string sd_line(const StationValues& sv, float position) const {
    std::string line = "\\SD  " + sd_station_text(position);
    if (sv.merged == nullptr) {
      line += number_field(0.0, "0.0", 7);
      for (int w = range.first; w <= range.last; ++w) line += kMissing;
      return line;
    }
    line += number_field(sv.merged->current, "0.0", 7);
    for (int w = range.first; w <= range.last; ++w) {
      const double sd = sv.stddev(w);
      line += is_present(sd) ? number_field(sd * factor, kValueForm, 12) : kMissing;
    }
    return line;
  }

  void write_channel_file(std::ostream& out) const {
    // A quarter of 1000 / frequency: a frequency of 25 gives 10, written as both the on-time and
    // the off-time. write_amira has already rejected a zero frequency.
    const double quarter = 1000.0 / static_cast<double>(channel.definition.tx_frequency) / 4.0;
    out << title << "\n";
    out << "NUMTIMES=" << range.count() << " ONTIME=" << format_general(quarter)
        << " OFFTIME=" << format_general(quarter) << "\n";
    out << "DELAY    WIDTH\n";
    for (int w = range.first; w <= range.last; ++w) {
      std::string line = "    " + number_text(channel.window_time(w), "0.0000");
      // The next print zone; a delay that fills its zone moves the width to the one after.
      line.resize((line.size() / kPrintZone + 1) * kPrintZone, ' ');
      out << line << number_text(channel.window_width(w), "0.0000") << "\n";
    }
  }

  void write_header(std::ostream& out, const survey::SurveyHeader& header,
                    const std::string& channel_file_name) const {
    const survey::ChannelDefinition& d = channel.definition;
    // Loop area from the two sides: 100 by 100 gives TXAREA=10000 and LSIDE=100, the side of a
    // square with that area.
    const double loop_area = static_cast<double>(d.tx_side_x) * static_cast<double>(d.tx_side_y);
    out << title << " USING : " << (raw ? std::string("RAW") : trim(request.value)) << "\n";
    std::string keys = "UNITS=(" + std::string(units_text(request.units)) + ")";
    keys += " INSTRUMENT=" + amira_value_text(trim(header.rx_model));
    keys += " TXAREA=" + number_text(loop_area, "0");
    keys += " TURNS=" + std::to_string(d.tx_turns);
    keys += " RMP=" + number_text(header.turn_off, "0.000");
    keys += " INITDELAY=" + number_text(d.tx_delay, "0.000");
    keys += " LSIDE=" + number_text(std::sqrt(loop_area), "0");
    keys += " CHANNELFILE=" + channel_file_name;
    keys += " NCH=" + std::to_string(range.count());
    keys += " RXAREA=" + number_text(d.area, "0");
    if (trim(header.rx_array) == "In Loop") keys += " ARRAY=INL";
    keys += " C=I FREQ=" + number_text(d.tx_frequency, "0.0000");
    keys += " F=U LINE=" + amira_value_text(trim(request.line));
    out << keys << "\n";

    std::string columns = "            STN      CUR";
    std::string times = "\\  TIMES=         ";
    for (int w = range.first; w <= range.last; ++w) {
      columns += right_aligned("CH" + std::to_string(w), 12);
      times += number_field(channel.window_time(w), "0.0000", 12);
    }
    out << columns << "\n" << times << "\n" << "\\\n";

    std::string job = " ";
    {
      // Only the first Line List row of the line is read: a blank JobNumber there leaves the job
      // as a single blank.
      db::Recordset rs = db.open_recordset(
          "SELECT JobNumber FROM [Line List Table] WHERE Line = ? ORDER BY ID",
          db::RecordsetKind::Snapshot, {db::Value(request.line)});
      if (!rs.eof() && !trim(rs.field("JobNumber").as_text()).empty()) {
        job = trim(rs.field("JobNumber").as_text());
      }
    }
    std::string version;
    {
      // The version comes from the lowest-ID reading in the whole table, whatever its line or
      // channel.
      db::Recordset rs = db.open_recordset(
          "SELECT SoftwareVersion FROM [Readings Data Table] ORDER BY ID LIMIT 1",
          db::RecordsetKind::Snapshot);
      if (!rs.eof()) version = rs.field("SoftwareVersion").as_text();
    }
    out << "\\ JOB=" << job << " VERSION=" << version << "\n";
  }

  // The stations of the line, each with its readings; the count of stations written.
  int write_stations(std::ostream& out) const {
    const LineReadings readings = LineReadings::load(db, request.line, channel.definition.name,
                                                     request.coordinate,
                                                     channel.window_count());
    const std::vector<OutputStation> stations = line_stations(db, request.line);
    const bool comments = raw || request.settings.include_repeats;
    int count = 0;
    for (const OutputStation& s : stations) {
      const std::vector<StationReading>& rs = readings.at(s.position);
      for (const StationReading& r : rs) {
        if (!comments) break;
        out << block_comment(r) << "\n" << reading_line(r, s.position) << "\n";
      }
      // A station without readings of the channel has no accepted repeat, nor a merged reading.
      const StationValues sv = reduce_station(rs, channel.merged, channel.window_count());
      if (!raw) {
        if (sv.repeats == 0) {
          out << "\\ No Data for station " << number_text(s.position, "0.00") << "\n";
        } else {
          out << reduced_line(sv, s.position) << "\n";
        }
      }
      if (channel.merged) out << sd_line(sv, s.position) << "\n";
      ++count;
      ui.progress("Writing AMIRA data",
                  static_cast<double>(count) / static_cast<double>(stations.size()));
      if (!out) break;
    }
    return count;
  }
};

bool base_name_checks(Interaction& ui, const std::string& base) {
  if (base.empty()) {
    ui.message("Please specify a file base name");
    return false;
  }
  if (base.find('.') != std::string::npos) {
    ui.message("Please do not include an extension in the base file name");
    return false;
  }
  return true;
}

}  // namespace

std::string amira_value_text(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == ' ' || c == '\t' || c == ',' || c == '\'' || c == ';' || c == ':' || c == '=') {
      c = '_';
    }
  }
  return out;
}

OutputResult write_amira(db::Database& db, Interaction& ui, const OutputRequest& request) {
  OutputResult result;
  const std::optional<OutputChannel> channel = request_channel(db, ui, request);
  if (!channel) return result;
  if (!common_checks(db, ui, request, *channel, kCheckData | kCheckEnoughWindows)) return result;
  const std::string base = trim(request.base_name);
  if (!base_name_checks(ui, base)) return result;
  // The on-time and off-time are a quarter of the period.
  if (!(channel->definition.tx_frequency > 0.0f)) {
    ui.message("The transmitter frequency of channel " + channel->definition.name +
               " is 0: its on-time and off-time cannot be written");
    return result;
  }
  const std::optional<double> factor = unit_factor(ui, request, *channel);
  if (!factor) return result;

  const std::optional<std::string> chosen = choose_output_file(
      ui, request.folder, safe_file_name(base + "_" + channel->definition.name) + ".tem", "tem");
  if (!chosen) return result;
  const std::filesystem::path data_path(*chosen);
  // The channel file is named like the data file; the name is one keyword value in the data file.
  const std::string chn_name = amira_value_text(root_name_part(data_path.filename().string())) +
                               ".chn";
  const std::filesystem::path chn_path = data_path.parent_path() / chn_name;
  // A data file named *.chn could share the channel file's path, and writing the channel file
  // would then overwrite it.
  if (equals_ignore_case(extension_part(data_path.filename().string()), "chn")) {
    ui.message("The data file cannot have the channel file's extension .chn");
    return result;
  }

  survey::SurveyHeader header;
  survey::HeaderFlags flags;
  survey::load_header(db, header, flags);

  Job job{db, ui, request, *channel, window_range(request.settings, *channel), *factor};
  // A merged channel is always written as RAW.
  job.raw = channel->merged || equals_ignore_case(trim(request.value), "RAW");
  job.statistic = statistic_of(request.value);
  job.title = "EM DATA FROM : " + file_name_part(request.database_path) + " (" +
              trim(program_title()) + ") " + today_text() + " DATA : " +
              channel->definition.name;

  std::ofstream chn(chn_path, std::ios::binary | std::ios::trunc);
  std::ofstream tem;
  if (chn) {
    job.write_channel_file(chn);
    tem.open(data_path, std::ios::binary | std::ios::trunc);
  }
  if (chn && tem) {
    job.write_header(tem, header, chn_name);
    result.count = job.write_stations(tem);
  }
  chn.close();
  const bool tem_open = tem.is_open();
  tem.close();
  // A channel file that failed, a data file that was never opened, or one that failed reports the
  // write error with a count of 0.
  if (!chn || !tem_open || !tem) {
    ui.message(std::string(kWriteError));
    result.count = 0;
    return result;
  }
  result.written = true;
  result.files = {data_path.string(), chn_path.string()};
  return result;
}

}  // namespace veldar::output
