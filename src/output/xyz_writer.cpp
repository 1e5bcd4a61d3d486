/*
 * Builds the XYZ table of one line and channel. write_xyz settles the channel, runs the shared
 * checks and the unit factor, then reads the survey header so the grid transform decides whether
 * map columns appear. Each station's reduced values become one text row in memory, and only after
 * at least one row exists is the file chosen and written as the two header lines followed by the
 * rows. grid_position turns the line name and station into the local coordinates, and
 * GridTransform turns those into map coordinates.
 */
#include "output/xyz_writer.hpp"

#include <cmath>
#include <fstream>
#include <optional>
#include <vector>

#include "common/null_values.hpp"
#include "common/numbers.hpp"
#include "common/text.hpp"
#include "output/number_texts.hpp"
#include "output/station_values.hpp"
#include "survey/header_store.hpp"

namespace veldar::output {
namespace {

// The angle conversion of the grid transform takes pi to eight figures.
constexpr double kPi = 3.1415926;

// Compares with both cases of `upper`: for 'W', upper - 'A' + 'a' gives 'w'. An empty text is
// never a match.
bool ends_with_letter(std::string_view text, char upper) {
  return !text.empty() && (text.back() == upper || text.back() == upper - 'A' + 'a');
}

// The line name as its column writes it: trimmed, cut to 9, blanks inside made "_" so the name
// stays one column.
std::string line_column_text(std::string_view line) {
  std::string text = cut_text(trim(line), 9);
  for (char& c : text) {
    if (c == ' ' || c == '\t') c = '_';
  }
  return text;
}

// The first line starts with blanks as wide as the leading columns, 10 + 9 + 9 = 28, or 28 + 9 +
// 10 = 47 with the map columns, so each window time stands over its own 12-wide value column.
std::string header_lines(const OutputChannel& channel, const WindowRange& range, bool map) {
  std::string out(map ? 28 + 19 : 28, ' ');
  for (int w = range.first; w <= range.last; ++w) {
    out += "  " + number_text(channel.window_time(w), "0.0000e+00");
  }
  out += "\n      Line    GridE    GridN";
  if (map) out += "     MapE      MapN";
  for (int w = range.first; w <= range.last; ++w) out += "        CH" + number_text(w, "00");
  out += "\n";
  return out;
}

}  // namespace

GridTransform GridTransform::of(const survey::SurveyHeader& header) {
  GridTransform t;
  t.azimuth = header.grid_azimuth;
  t.local_x = header.local_x_origin;
  t.local_y = header.local_y_origin;
  t.map_x = header.map_x_origin;
  t.map_y = header.map_y_origin;
  return t;
}

bool GridTransform::in_use() const {
  // The rounded azimuth is taken modulo 360, so 360, 720 or -360 with all origins 0 still counts
  // as no transform, and so does 359.6, which rounds to 360.
  const bool origins_zero = local_x == 0.0 && local_y == 0.0 && map_x == 0.0 && map_y == 0.0;
  return !(origins_zero && std::llround(azimuth) % 360 == 0);
}

double GridTransform::map_east(double east, double north) const {
  // A rotation by the azimuth: with azimuth 90 a point 10 m grid-east of the local origin lands 10
  // m map-south of the map origin, since cos = 0 and sin = 1 in map_north's minus term.
  const double a = azimuth * kPi / 180.0;
  return map_x + (east - local_x) * std::cos(a) + (north - local_y) * std::sin(a);
}

double GridTransform::map_north(double east, double north) const {
  const double a = azimuth * kPi / 180.0;
  return map_y - (east - local_x) * std::sin(a) + (north - local_y) * std::cos(a);
}

GridPosition grid_position(std::string_view line, float station, std::string_view station_text) {
  const std::string name = trim(line);
  // A name without a readable number gives a line value of 0. Such a line is never made negative,
  // so "0S" writes "0" and not "-0".
  const std::string number = line_number_text(name);
  const double line_value = parse_number(number).value_or(0.0);
  const bool easting = ends_with_letter(name, 'E') || ends_with_letter(name, 'W');
  // West and south lines are negative: unsigned, 1200W would share a column with 1200E.
  const bool negative =
      line_value != 0.0 && (easting ? ends_with_letter(name, 'W') : ends_with_letter(name, 'S'));
  const double signed_line = negative ? -line_value : line_value;
  const std::string line_text = negative ? "-" + number : number;
  GridPosition p;
  if (easting) {
    p.east = signed_line;
    p.north = station;
    p.east_text = line_text;
    // Only on an easting line is the station text cut to 9 before trimming; a northing line's east
    // text is trimmed only.
    p.north_text = trim(cut_text(station_text, 9));
  } else {
    p.east = station;
    p.north = signed_line;
    p.east_text = trim(station_text);
    p.north_text = line_text;
  }
  return p;
}

OutputResult write_xyz(db::Database& db, Interaction& ui, const OutputRequest& request) {
  OutputResult result;
  const std::optional<OutputChannel> channel = request_channel(db, ui, request);
  if (!channel) return result;
  const std::string line = trim(request.line);
  if (!common_checks(
          db, ui, request, *channel,
          kCheckResponseOrder | kCheckWindowOrder | kCheckResponsePositive | kCheckEnoughWindows)) {
    return result;
  }
  const std::optional<double> factor = unit_factor(ui, request, *channel);
  if (!factor) return result;

  survey::SurveyHeader header;
  survey::HeaderFlags flags;
  survey::load_header(db, header, flags);
  const GridTransform transform = GridTransform::of(header);
  const bool map = transform.in_use();

  // Every row is made before the file is chosen, so a line with nothing to write is refused
  // instead of giving a file of headers alone.
  const OutputSettings& s = request.settings;
  const WindowRange range = window_range(s, *channel);
  const review::OutputValue statistic = statistic_of(request.value);
  const LineReadings readings = LineReadings::load(db, request.line, channel->definition.name,
                                                   request.coordinate, channel->window_count());
  const std::string line_text = spaced_field(line_column_text(line), 10);
  std::string rows;
  int count = 0;
  for (const OutputStation& station : line_stations(db, request.line)) {
    // A station with no repeat of the channel gives no row and is not counted.
    const StationValues values =
        reduce_station(readings.at(station.position), channel->merged, channel->window_count());
    if (values.repeats < 1) continue;
    const GridPosition p = grid_position(line, station.position, station.text);
    rows += line_text;
    rows += spaced_field(p.east_text, 9);
    rows += spaced_field(p.north_text, 9);
    if (map) {
      rows += spaced_field(number_text(transform.map_east(p.east, p.north), "0"), 9);
      rows += spaced_field(number_text(transform.map_north(p.east, p.north), "0"), 10);
    }
    for (int w = range.first; w <= range.last; ++w) {
      const double v = values.value(w, statistic);
      const double r = values.relerr(w);
      // The response limits are in their own units, so the value is converted from volts first. A
      // window is also rejected when its relative error exceeds the maximum SEM, if one is set.
      const bool rejected = outside_response_limits(s, v * kLimitUnitsPerVolt) ||
                            (s.max_sem_set() && s.max_sem < r);
      // The unit factor scales only kept values; a rejected or missing window writes the blank
      // itself, unscaled.
      const double out = !rejected && is_present(v) ? v * *factor : kBlank;
      rows += spaced_field(number_text(out, "0.0000e+00"), 12);
    }
    rows += "\n";
    ++count;
  }
  if (count == 0) {
    // The general message is shown only when the data check passes. Either way no file is chosen
    // or written.
    if (common_checks(db, ui, request, *channel, kCheckData)) {
      ui.message("No station of line " + line + " has a repeat of channel " +
                 channel->definition.name + ": there is no data to write");
    }
    return result;
  }

  const std::optional<std::string> path =
      choose_output_file(ui, request.folder, safe_file_name(cut_text(line, 8)) + ".xyz", "xyz");
  if (!path) return result;
  // Binary mode writes each "\n" as a single byte, and trunc replaces an existing file of the same
  // name.
  std::ofstream out(*path, std::ios::binary | std::ios::trunc);
  if (out) {
    out << header_lines(*channel, range, map) << rows;
    out.close();
  }
  // The stream state covers both a file that did not open and a write or close that failed.
  if (!out) {
    ui.message("An error occured while writing XYZ data to the output file");
    return result;
  }
  result.written = true;
  result.count = count;
  result.files.push_back(*path);
  return result;
}

}  // namespace veldar::output
