/*
 * Writes one line of a channel as an FLD file. write_fld checks the request, loads the line's
 * stations and readings, asks for the output file, and then for each station reduces its readings
 * with reduce_station. It writes a header line built from BlockLookup's block rows, then a data
 * line. One BlockLookup serves the whole line, so each header and readings block row is queried at
 * most once. Writing stops at the first stream failure or exception, and the file keeps whatever
 * was written up to that point.
 */
#include "output/fld_writer.hpp"

#include <fstream>
#include <map>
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

namespace veldar::output {
namespace {

constexpr const char* kWriteError = "An error occured while writing fld data to the output file";
// Longest part of the line name that is kept, both in the header's line column and in the proposed
// file name.
constexpr std::size_t kLineNameWidth = 8;

// Thrown only to leave the write loop for the catch block, which handles it like any other
// failure.
struct WriteFailure {};

// What the header line takes from a reading's header block and readings block.
struct BlockValues {
  std::int64_t block = 0;
  DateTime date;
  std::string operator_name;
  double voltage = 0.0;
};

// The blocks of the readings, each row read once: the readings of a line share a few blocks.
class BlockLookup {
 public:
  explicit BlockLookup(db::Database& db) : db_(db) {}

  // The values of `first`'s blocks; a missing row (merged and interpolated readings have none)
  // leaves the reading's own date and voltage, block 0 and a blank operator.
  BlockValues of(const StationReading& first) {
    BlockValues b;
    b.date = first.date;
    b.voltage = first.voltage;
    // A header date that did not parse from ISO text stays default-constructed, and the empty()
    // test skips it here, so the reading's own date remains.
    if (const Header* h = header(first.header_id)) {
      b.block = h->block;
      if (!h->date.empty()) b.date = h->date;
      b.operator_name = h->operator_name;
    }
    // A readings block row with a non-null ReadingVoltage wins, even when it is zero; a null or
    // missing row keeps the reading's voltage.
    if (const std::optional<double>* v = voltage(first.reading_id); v && *v) b.voltage = **v;
    return b;
  }

 private:
  struct Header {
    std::int64_t block = 0;
    DateTime date;
    std::string operator_name;
  };

  // Rows are cached by ID, and a missing row is cached as an empty optional, so a missing block is
  // also queried only once; the returned pointer stays valid because std::map never moves its
  // elements.
  const Header* header(std::int64_t id) {
    auto it = headers_.find(id);
    if (it == headers_.end()) {
      std::optional<Header> h;
      db::Recordset rs = db_.open_recordset(
          "SELECT BlockNumber, SurveyDateTime, Operator FROM [Header Block Table] WHERE ID = ?",
          db::RecordsetKind::Snapshot, {db::Value(static_cast<long long>(id))});
      if (!rs.eof()) {
        h.emplace();
        h->block = rs.field_at(0).as_int();
        if (auto d = from_iso(rs.field_at(1).as_text())) h->date = *d;
        h->operator_name = trim(rs.field_at(2).as_text());
      }
      it = headers_.emplace(id, h).first;
    }
    return it->second ? &*it->second : nullptr;
  }

  const std::optional<double>* voltage(std::int64_t id) {
    auto it = voltages_.find(id);
    if (it == voltages_.end()) {
      std::optional<double> v;
      db::Recordset rs = db_.open_recordset(
          "SELECT ReadingVoltage FROM [Readings Block Table] WHERE ID = ?",
          db::RecordsetKind::Snapshot, {db::Value(static_cast<long long>(id))});
      // A NULL ReadingVoltage is cached the same way as a missing row.
      if (!rs.eof() && !rs.field_at(0).is_null()) v = rs.field_at(0).as_double();
      it = voltages_.emplace(id, v).first;
    }
    return &it->second;
  }

  db::Database& db_;
  std::map<std::int64_t, std::optional<Header>> headers_;
  std::map<std::int64_t, std::optional<double>> voltages_;
};

std::string two_digits(int v) { return number_text(v, "00"); }

std::string header_line(const StationValues& values, const BlockValues& b,
                        const std::string& line, const survey::ChannelDefinition& d) {
  const StationReading& first = *values.first;
  // Splits the line name before its last character: for "L100N" the first column gets "L100" and
  // the last gets "N"; a blank name would make the second substr throw std::out_of_range.
  const std::string without_last = line.substr(0, line.size() - 1);
  std::string t = "H 1 ";
  t += number_text(static_cast<double>(b.block), "0000");
  t += "   1 1 NANO" + cut_text(trim(first.software_version), 4);
  // Only the month and day of the block date appear here, after a fixed "-"; the data line carries
  // the two-digit year.
  t += "   -" + two_digits(b.date.month()) + "-" + two_digits(b.date.day()) + " " +
       format_hh_mm_ss(b.date);
  t += " " + number_text(b.voltage, "0.0");
  t += " INL  " + right_aligned(cut_text(b.operator_name, 8), 8);
  t += " GT10     50  M     1 " + right_aligned(cut_text(without_last, kLineNameWidth), 8);
  t += "  " + line.substr(line.size() - 1);
  t += "   1  50  " + spaced_field(number_text(d.area, "0"), 5);
  t += " " + spaced_field(number_text(d.tx_side_x, "0"), 4);
  t += " " + spaced_field(number_text(d.tx_side_y, "0"), 4);
  t += " " + spaced_field(number_text(d.tx_turns, "0"), 2);
  t += "    2e-6    2e-6  0.113     IN       Robust 25.0  5  3 350\n";
  return t;
}

std::string data_line(const StationValues& values, const OutputStation& station,
                      const OutputChannel& channel, review::OutputValue statistic) {
  const StationReading& first = *values.first;
  const DateTime& when = first.date;
  // A gain text that does not parse is written as 000.
  const double gain = parse_number(trim(first.gain)).value_or(0.0);
  std::string t = "D 1 ";
  t += number_text(static_cast<double>(first.block), "0000");
  t += "   1 1 " + two_digits(when.year() % 100) + "-" + two_digits(when.month()) + "-" +
       two_digits(when.day()) + " " + format_hh_mm_ss(when);
  // The voltage is cut to four characters after formatting, so 123.4 becomes "123." and 12.34
  // becomes "12.3".
  t += " " + right_aligned(cut_text(number_text(first.voltage, "0.0"), 4), 4);
  t += "  " + spaced_field(std::to_string(channel.window_count()), 4);
  t += " " + spaced_field(number_text(static_cast<double>(first.cycles), "0"), 5);
  t += " " + spaced_field(number_text(values.current_value(statistic), "0.0"), 5);
  t += "           1        1     Hz 0 " + spaced_field(number_text(station.position, "0"), 8);
  // Only the first character of the attenuator text is written, or a blank when that text is
  // empty.
  t += " -15.507e-6   81.33e-6   143.5    " + number_text(gain, "000") +
       (first.attenuator.empty() ? std::string(" ") : first.attenuator.substr(0, 1));
  t += "   25.87e-6    0.00      0        1  6.425e-6    1e-6  1.606e-6   1.425e-6 Tm";
  // Windows run from 1 to window_count, covering the whole channel whatever the window range
  // settings say; a value that is_present rejects is written as zero, so every data line has the
  // same columns.
  for (int w = 1; w <= channel.window_count(); ++w) {
    const double v = values.value(w, statistic);
    t += spaced_field(is_present(v) ? number_text(v, "0.0000E+0") : "0.0000E+0", 12);
  }
  t += "\n";
  return t;
}

}  // namespace

OutputResult write_fld(db::Database& db, Interaction& ui, const OutputRequest& request) {
  OutputResult result;
  // A blank line name is refused here: the header line splits the name before its last character.
  const std::optional<OutputChannel> channel = request_channel(db, ui, request);
  if (!channel) return result;
  const std::string line = trim(request.line);
  if (!common_checks(db, ui, request, *channel, kCheckData)) return result;
  // At least three windows are needed; a channel with two or fewer is refused before any file is
  // chosen.
  if (channel->window_count() <= 2) {
    ui.message(
        "Not enough windows selected for meaningful output, please change start and end windows");
    return result;
  }

  const std::vector<OutputStation> stations = line_stations(db, line);
  const LineReadings readings = LineReadings::load(db, line, channel->definition.name,
                                                   request.coordinate, channel->window_count());
  // One lookup serves the whole line, so rows that its stations share are read once.
  BlockLookup blocks(db);

  const std::string proposed =
      safe_file_name(cut_text(line, kLineNameWidth) + "_" + channel->definition.name) + ".fld";
  const std::optional<std::string> chosen =
      choose_output_file(ui, request.folder, proposed, "fld", "Enter Name Output FLD Data File");
  if (!chosen) return result;

  const review::OutputValue statistic = statistic_of(request.value);
  std::ofstream out;
  try {
    // Binary mode keeps "\n" line endings unchanged; trunc replaces an existing file that the
    // person agreed to overwrite.
    out.open(*chosen, std::ios::binary | std::ios::trunc);
    if (!out) throw WriteFailure{};
    // Recorded as soon as the file opens, so the caller learns of the file even when a later write
    // fails.
    result.files.push_back(*chosen);
    out << "// SHRED v3.73: \"" << file_name_part(*chosen) << "\"\n";
    for (const OutputStation& station : stations) {
      const StationValues values =
          reduce_station(readings.at(station.position), channel->merged, channel->window_count());
      // Stations without repeats get no lines but are still counted, so count ends as the number
      // of stations of the line.
      if (values.repeats > 0) {
        out << header_line(values, blocks.of(*values.first), line, channel->definition)
            << data_line(values, station, *channel, statistic);
        // Checked after each station, so a write failure stops the loop at that station.
        if (!out) throw WriteFailure{};
      }
      ++result.count;
    }
    // close() flushes the stream; a failure there still counts as a write error.
    out.close();
    if (!out) throw WriteFailure{};
  } catch (...) {
    // A failed write, or a block lookup failing part way: the files are closed as they stand.
    ui.message(kWriteError);
    return result;
  }
  // written is set only when every step above succeeded.
  result.written = true;
  return result;
}

}  // namespace veldar::output
