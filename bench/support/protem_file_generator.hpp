#pragma once
// Geonics PROTEM dump files for the tests and the import benchmark. A dump is a fixed-column
// text of records of two physical lines, the first 128 characters long; the reader joins them
// and reads fields by column of the joined record (about 252 columns). `Record` places texts at
// those columns; the generator writes a survey of any number of readings: a header ("HDR")
// record per station, then the station's data ("OPR") records: Z and X at code V (62.5 Hz with
// a 50 Hz power-line filter), Z at code H (25 Hz), and a repeat of Z at V recorded in the same
// minute as the first. The decays are a half-space response as raw counts (value = counts /
// 2^gain / 52.1). The output depends only on the parameters.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace bench_fixture::protem {

inline constexpr std::size_t kFirstLineWidth = 128;
inline constexpr std::size_t kRecordWidth = 252;

// The column of value field f (1 to 25), each 8 characters wide.
inline constexpr std::size_t value_column(int f) { return static_cast<std::size_t>(41 + 8 * f); }

inline std::string right(std::string_view text, std::size_t width = 8) {
  return text.size() >= width ? std::string(text)
                              : std::string(width - text.size(), ' ') + std::string(text);
}

class Record {
 public:
  Record() : text_(kRecordWidth, ' ') {}
  // The text at a 1-based column of the joined record.
  Record& at(std::size_t column, std::string_view text) {
    if (column - 1 + text.size() > text_.size()) text_.resize(column - 1 + text.size(), ' ');
    text_.replace(column - 1, text.size(), text);
    return *this;
  }
  // Value field f, right-aligned in its 8 columns.
  Record& value(int f, std::string_view text) { return at(value_column(f), right(text)); }
  // The record cut after `length` columns (a record the console did not finish).
  Record& cut(std::size_t length) {
    text_.resize(length);
    return *this;
  }
  // The two physical lines with their line ends; the second without trailing blanks.
  std::string lines() const {
    std::string first = text_.substr(0, std::min(kFirstLineWidth, text_.size()));
    std::string second = text_.size() > kFirstLineWidth ? text_.substr(kFirstLineWidth) : "";
    while (!second.empty() && second.back() == ' ') second.pop_back();
    return first + "\r\n" + second + "\r\n";
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The record naming the instrument: its title line and a second line.
inline std::string instrument_record(
    std::string_view title = "GEONICS PROTEM 47 DIGITAL RECEIVER  DUMP V4.11") {
  return std::string(title) + "\r\nSURVEY DUMP\r\n";
}

struct HeaderFields {
  std::string date = "0714";  // MMDD
  std::string line = "100";
  std::string station = "0N";
  std::string time = "0930";  // HHMM, or "0" for none
  long block = 1;
  std::string moment = "31.4";  // m^2
  std::string side_x = "40";    // m
  std::string side_y = "40";    // m
  std::string delay_us = "12";  // transmitter delay, microseconds
  std::string primary = "0";    // -20 sets the primary flag
  std::string tx_id = "TX47A";
};

inline Record header_record(const HeaderFields& h) {
  Record r;
  for (int f = 1; f <= 25; ++f) r.value(f, "0");  // unused fields hold zeros
  r.at(1, h.date).at(5, right(h.line, 5)).at(10, right(h.station, 6)).at(19, "HDR");
  r.at(65, right("    " + h.time)).value(6, h.delay_us).value(7, h.side_x).value(8, h.side_y);
  if (h.time == "0") r.at(65, right("0"));
  r.value(11, h.moment).value(12, h.tx_id).value(13, h.primary).value(23, std::to_string(h.block));
  return r;
}

struct DataFields {
  std::string line = "100";
  std::string station = "0N";
  std::string component = "Z";
  std::string code = "V";
  std::string gain = "3";
  std::string kind = "a";
  std::string cycles = "10";
  std::string sign = " ";
  std::string time = "0932";  // HHMM at column 45
  long block = 2;
  std::string current = "3.1";
  std::vector<std::string> counts;  // fields 2 to 21; 20 counts
  std::string vp = "0";             // field 21 of a record under the primary flag
};

inline Record data_record(const DataFields& d) {
  Record r;
  r.at(5, right(d.line, 5)).at(10, right(d.station, 6)).at(16, d.component).at(19, "OPR");
  r.at(27, d.code).at(29, d.gain).at(30, d.kind).at(31, right(d.cycles, 2)).at(33, d.sign);
  r.at(45, d.time).value(1, std::to_string(d.block)).value(24, d.current).value(25, "0");
  for (std::size_t k = 0; k < d.counts.size(); ++k) r.value(static_cast<int>(k) + 2, d.counts[k]);
  return r;
}

// Counts of a half-space decay at the 62.5 Hz ("V") or 25 Hz ("H") gate times.
inline std::vector<std::string> decay_counts(const std::string& code, double scale, int gain) {
  std::vector<std::string> out;
  const double first = code == "H" ? 0.08813 : 0.0353;  // ms
  const double step = code == "H" ? 1.27 : 1.24;
  for (int k = 0; k < 20; ++k) {
    const double t = first * std::pow(step, k);
    const double v = 4.0e3 * std::pow(t / 0.035, -0.5) / (1.0 + std::pow(t / 0.6, 2.5));
    out.push_back(std::to_string(std::lround(scale * v * 52.1 * std::ldexp(1.0, gain) / 100.0)));
  }
  return out;
}

struct FileParameters {
  long readings = 100000;  // data records; four per station
  int stations_per_line = 100;
};

inline std::string file_path(const FileParameters& p) {
  return (std::filesystem::temp_directory_path() /
          ("veldar-protem-" + std::to_string(p.readings) + ".gx7"))
      .string();
}

// Month and day ("MMDD") of day `n` (0-based) of a year without a 29 February.
inline std::string month_day(long n) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  n %= 365;
  int month = 0;
  while (n >= kDays[month]) n -= kDays[month++];
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d%02ld", month + 1, n + 1);
  return buf;
}

// Writes the file unless it is there; returns its path.
inline std::string ensure_protem_file(const FileParameters& p) {
  const std::string path = file_path(p);
  if (std::filesystem::exists(path)) return path;
  const std::string partial = path + ".partial";
  {
    std::ofstream out(partial, std::ios::binary);
    out << instrument_record();
    const std::vector<std::string> z_v = decay_counts("V", 1.0, 3);
    const std::vector<std::string> x_v = decay_counts("V", 0.2, 4);
    const std::vector<std::string> z_h = decay_counts("H", 1.0, 2);
    long block = 0;
    const long stations = (p.readings + 3) / 4;
    long written = 0;
    for (long s = 0; s < stations && written < p.readings; ++s) {
      // Five minutes a station from 06:00, twelve hours a day.
      const long minute = 360 + (s % 144) * 5;
      const std::string date = month_day(s / 144);
      char hhmm[32];
      auto at = [&](long m) {
        std::snprintf(hhmm, sizeof hhmm, "%02ld%02ld", m / 60, m % 60);
        return std::string(hhmm);
      };
      const std::string line = std::to_string(100 * (1 + s / p.stations_per_line));
      const std::string station = std::to_string(25 * (s % p.stations_per_line)) + "N";
      HeaderFields h;
      h.date = date;
      h.line = line;
      h.station = station;
      h.time = at(minute);
      h.block = ++block;
      out << header_record(h).lines();
      const struct {
        const char* component;
        const char* code;
        const char* gain;
        const std::vector<std::string>* counts;
        long minute;
      } records[] = {{"Z", "V", "3", &z_v, minute + 1},
                     {"Z", "V", "3", &z_v, minute + 1},
                     {"X", "V", "4", &x_v, minute + 2},
                     {"Z", "H", "2", &z_h, minute + 3}};
      for (const auto& rec : records) {
        if (written == p.readings) break;
        DataFields d;
        d.line = line;
        d.station = station;
        d.component = rec.component;
        d.code = rec.code;
        d.gain = rec.gain;
        d.cycles = std::string(rec.code) == "H" ? "9" : "10";
        d.time = at(rec.minute);
        d.block = ++block;
        d.current = "3.1";
        d.counts = *rec.counts;
        out << data_record(d).lines();
        ++written;
      }
    }
  }
  std::filesystem::rename(partial, path);
  return path;
}

}  // namespace bench_fixture::protem
