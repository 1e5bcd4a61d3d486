#pragma once
// Zonge GDP raw files of any size for the import benchmarks, with the survey header file that
// defines their receiver channels. A file is a fixed-loop survey along many lines: a header
// ("OPER") block where each line starts, then for each station a few repeat readings, each a data
// block of four receiver channels (Hz, Hx, Hy and a second Hz coil) at 31 windows. The decays
// follow a half-space step response (early time ~ t^-1/2, late time ~ t^-5/2) whose time constant
// grows over a conductor, with 2 % noise and a noise floor. Block times increase strictly, so no
// block is taken for one already stored. The output depends only on the parameters (seeded).
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace bench_fixture::gdp {

// Samples per window of the receiver's window series and the sample interval at 4 to 32 Hz.
inline constexpr std::array<int, 31> kSamples = {1,  1,  1,  1,   1,   1,   2,   2,   2,   3,  3,
                                                 5,  6,  7,  9,   11,  15,  19,  23,  29,  36, 47,
                                                 58, 72, 92, 116, 145, 184, 231, 289, 369};
inline constexpr double kSampleInterval = 0.0304e-3;  // s
inline constexpr double kAntennaDelay = 3e-6;         // s, as the header blocks give it
inline constexpr int kChannels = 4;
inline constexpr int kWindows = 31;
inline constexpr int kFrequency = 16;  // Hz

struct ChannelSetup {
  const char* name;       // channel definition of the survey header
  const char* component;  // as the channel lines write it, and as the header measures it
  const char* measured;
  double scale;   // of the vertical response
  int gain;
};

inline constexpr std::array<ChannelSetup, kChannels> kChannelSetups = {{
    {"Z_16Hz", "Hz", "Z", 1.0, 10},
    {"X_16Hz", "Hx", "X", 0.35, 100},
    {"Y_16Hz", "Hy", "Y", 0.12, 100},
    {"Z2_16Hz", "Hz", "Z", 0.98, 10},
}};

struct FileParameters {
  int data_blocks = 25000;
  int stations_per_line = 41;  // 25 m apart
  int repeats = 3;             // readings per station
  unsigned seed = 20040715;
};

// The window centre as the window lines write it (microseconds, two decimals, unit letter U).
inline std::string window_centre_text(int w) {
  int start = 0;
  for (int i = 0; i < w; ++i) start += kSamples[static_cast<std::size_t>(i)];
  const double centre = (start + kSamples[static_cast<std::size_t>(w)] / 2.0) * kSampleInterval;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2fU", centre * 1e6);
  return buf;
}

// The window centres in seconds, as read back from the text written.
inline std::vector<double> window_centres() {
  std::vector<double> t;
  for (int w = 0; w < kWindows; ++w) t.push_back(std::strtod(window_centre_text(w).c_str(), nullptr) * 1e-6);
  return t;
}

inline std::string file_path(const FileParameters& params) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "veldar-bench";
  fs::create_directories(dir);
  return (dir / ("gdp-v1-" + std::to_string(params.data_blocks) + "b-" +
                 std::to_string(params.stations_per_line) + "s-" + std::to_string(params.repeats) +
                 "r-" + std::to_string(params.seed) + ".raw"))
      .string();
}

namespace detail {

// Days since 1970-01-01 to year, month, day (proleptic Gregorian).
inline void civil_from_days(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// The field clock: blocks are read from 07:00 to 17:30 each day, a minute or two apart.
class FieldClock {
 public:
  explicit FieldClock(std::mt19937_64& rnd) : rnd_(rnd) {}
  // Advances to the next block's time; its type-line text ("04-07-15 09:02:19").
  std::string next() {
    seconds_ += 45 + static_cast<long long>(rnd_() % 90);
    if (seconds_ > 17 * 3600 + 1800) {
      ++day_;
      seconds_ = 7 * 3600 + static_cast<long long>(rnd_() % 600);
      volts_ = 12.8;
    }
    volts_ -= 0.0015;
    int y = 0, m = 0, d = 0;
    civil_from_days(day_, y, m, d);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%02d %02lld:%02lld:%02lld", y % 100, m, d,
                  seconds_ / 3600, seconds_ / 60 % 60, seconds_ % 60);
    return buf;
  }
  double volts() const { return volts_ < 11.6 ? 11.6 : volts_; }

 private:
  std::mt19937_64& rnd_;
  long long day_ = 12614;  // 2004-07-15
  long long seconds_ = 7 * 3600;
  double volts_ = 12.8;
};

// Writes `text` at 1-based column c of `line`, padding with blanks.
inline void put(std::string& line, std::size_t c, const std::string& text) {
  if (line.size() < c - 1 + text.size()) line.resize(c - 1 + text.size(), ' ');
  line.replace(c - 1, text.size(), text);
}

inline std::string fmt(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

}  // namespace detail

// Half-space step response (V/A) at time t (s) for a station; the late-time level grows over a
// conductor that crosses the lines obliquely.
inline double half_space_decay(double t, double station, int line_index) {
  const double conductor = 9500.0 + 20.0 * (line_index % 40);
  const double tau = 1.2e-3 * (1.0 + 0.8 * std::exp(-std::pow((station - conductor) / 150.0, 2)));
  return 2.0e-3 * std::pow(t / 1e-5, -0.5) / (1.0 + (t / tau) * (t / tau));
}

// Writes the file unless a file of the same parameters is already there (the name carries them;
// a file is written under a temporary name and renamed, so a partial one is never reused).
// Returns its path.
inline std::string ensure_gdp_file(const FileParameters& params) {
  namespace fs = std::filesystem;
  using detail::fmt;
  using detail::put;
  const std::string path = file_path(params);
  if (fs::exists(path)) return path;
  const std::string partial = path + ".partial";
  std::FILE* out = std::fopen(partial.c_str(), "wb");
  if (out == nullptr) {
    std::perror(partial.c_str());
    std::exit(1);
  }
  std::mt19937_64 rnd(params.seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  detail::FieldClock clock(rnd);
  const std::vector<double> centres = window_centres();
  std::vector<std::string> centre_texts;
  for (int w = 0; w < kWindows; ++w) centre_texts.push_back(window_centre_text(w));

  std::string text;
  int block = 0;
  auto begin_block = [&](char flag) {
    block = block % 9999 + 1;  // the receiver numbers blocks with four digits
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d\r\nTEM V4.1%c %s %.1fV FXL\r\n", block, flag,
                  clock.next().c_str(), clock.volts());
    text += buf;
  };
  auto line_of = [](std::string s) { return s + "\r\n"; };

  const int per_line = params.stations_per_line * params.repeats;
  int written = 0;
  for (int l = 0; written < params.data_blocks; ++l) {
    const int line_number = 10000 + 100 * l;
    // The header block of the line.
    begin_block(' ');
    text += "OPER MOKA Tx ID L1    A:    100.0\r\n";
    {
      std::string s;
      put(s, 1, "JOB");
      put(s, 5, "OG432");
      put(s, 11, "LINE");
      put(s, 16, fmt("%8.0f", line_number));
      put(s, 25, "N");
      text += line_of(s);
    }
    text += "50  M:    100.0 X: 400.0 Y: 400.0 N:  1\r\n";
    text += "TxDly:      0 us AntDly:       3 AAF: IN\r\n";
    for (int c = 0; c < kChannels; ++c) {
      char buf[96];
      std::snprintf(buf, sizeof buf, " %d TEM-LP   TEM/3 coil low pass  S/N %d Pass %.2f\r\n", c + 1,
                    3181 + c, 0.97 + 0.01 * c);
      text += buf;
    }
    text += "EPROM GDP32 TEM 4.1b\r\n\r\n";
    std::fwrite(text.data(), 1, text.size(), out);
    text.clear();

    for (int k = 0; k < per_line && written < params.data_blocks; ++k, ++written) {
      const int station = 9000 + 25 * (k / params.repeats);
      const double current = 10.2 + 0.15 * (2.0 * unit(rnd) - 1.0);
      begin_block(' ');
      {
        std::string s;
        put(s, 1, "Tx");
        put(s, 4, fmt("%8.0f", line_number));
        put(s, 13, "Rx");
        put(s, 16, fmt("%8.0f", station));
        put(s, 25, "N:");
        put(s, 27, "OUT");
        text += line_of(s);
        s.clear();
        put(s, 1, std::to_string(kFrequency));
        put(s, 7, "N:");
        put(s, 9, fmt("%6.0f", 512));
        put(s, 17, "Cyc");
        put(s, 22, "I(A):");
        put(s, 28, fmt("%5.2f", current));
        put(s, 34, "   30U");
        put(s, 41, " 3.5U");
        text += line_of(s);
      }
      const double first = half_space_decay(centres[0], station, l);
      for (int c = 0; c < kChannels; ++c) {
        const ChannelSetup& ch = kChannelSetups[static_cast<std::size_t>(c)];
        char buf[160];
        std::snprintf(buf, sizeof buf, "  %d %s %d %.2fU %.3fM %.1f %dI 0.5 %.1fM %.2fK\r\n", c + 1,
                      ch.component, station, first * ch.scale * 1e6, centres[0] * 1e3,
                      95.0 + 10.0 * unit(rnd) - 5.0, ch.gain, 40.0 * unit(rnd) - 20.0,
                      1.5 + 1.5 * unit(rnd));
        text += buf;
      }
      text += "  Wn  Time     Hz\r\n";
      // The horizontal components change sign over the conductor.
      const double side = std::tanh((station - (9500.0 + 20.0 * (l % 40))) / 100.0);
      for (int w = 0; w < kWindows; ++w) {
        const double t = centres[static_cast<std::size_t>(w)] + kAntennaDelay;
        const double v = half_space_decay(t, station, l);
        text += "  ";
        text += centre_texts[static_cast<std::size_t>(w)];
        for (int c = 0; c < kChannels; ++c) {
          const double shape = c == 1 ? side : c == 2 ? 0.3 + 0.7 * (1.0 - side * side) : 1.0;
          const double value = v * kChannelSetups[static_cast<std::size_t>(c)].scale * shape *
                                   (1.0 + 0.02 * noise(rnd)) +
                               2e-9 * noise(rnd);
          text += fmt("  %.5g", value);
        }
        text += "\r\n";
      }
      text += "\r\n";
      if (text.size() > (1 << 20)) {
        std::fwrite(text.data(), 1, text.size(), out);
        text.clear();
      }
    }
  }
  std::fwrite(text.data(), 1, text.size(), out);
  if (std::fclose(out) != 0) {
    std::perror(partial.c_str());
    std::exit(1);
  }
  fs::rename(partial, path);
  return path;
}

// The survey header file of these files: the survey, the four channel definitions (the loop,
// delays and frequency of the header and data blocks) and a threshold set.
inline std::string ensure_header_file() {
  namespace fs = std::filesystem;
  const fs::path path = fs::temp_directory_path() / "veldar-bench" / "gdp-survey-v1.emh";
  if (fs::exists(path)) return path.string();
  fs::create_directories(path.parent_path());
  std::string t;
  auto section = [&t](const char* title) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "!----------------------------!\n! %-26s !\n", title);
    t += buf;
    t += "!----------------------------!\n \n";
  };
  t += "!--------------------------!\n! Start of Survey Header   !\n!--------------------------!\n \n";
  t += "Header file for survey.mdb (VELDAR  V3.18) 13/12/2026\n \n";
  section("General Survey Information");
  t += " Survey Name                : Benchmark TEM, Loop L1\n"
       " Survey Contact             : R. Hartley\n"
       " Survey Report Number       : BM-2004-01\n"
       " Cost Code                  : BM-TEM-04\n"
       " Survey Start Date          : 15/07/2004\n"
       " Survey Finish Date         : 15/07/2004\n"
       " Survey Cost                : 84000\n"
       " Survey Production Cost     : 3800\n"
       " Survey Production Rate     : 2\n \n";
  section("Contractor Information");
  t += " Survey Contractor          : Outback Geophysics Pty Ltd\n"
       " Survey Operator Name       : M. Okafor\n"
       " Survey Job Number          : OG0432\n"
       " Number of Production Days  : 10\n"
       " Survey Generator Model     : Honda EU30\n"
       " Powerline Filter Frequency     : 50.0\n"
       " Survey Tx Model            : Zonge GGT-10\n"
       " Survey Tx Serial           : GGT10-0412\n"
       " Transmitter Duty Cycle (%) : 50\n"
       " Transmitter Turn-on  (ms)  : 0.1\n"
       " Transmitter Turn-off (ms)  : 0.15\n"
       " Survey Rx Model            : Zonge GDP-32\n"
       " Survey Rx Serial           : GDP32-0318\n"
       " Survey Rx Array            : Fixed Loop\n"
       " Survey Base Frequency      : 16\n \n";
  for (int c = 0; c < kChannels; ++c) {
    const ChannelSetup& ch = kChannelSetups[static_cast<std::size_t>(c)];
    t += " Channel Number             : " + std::to_string(c + 1) + "\n";
    t += " Antenna Name               : " + std::string(ch.name) + "\n";
    t += " Antenna                    : Zonge TEM/3\n";
    t += " Component Measured         : " + std::string(ch.measured) + "\n";
    t += " Measurement units          : V/A\n"
         " Antenna side length (m)    : 1\n"
         " Antenna Area (m^2)         : 100\n"
         " Antenna Gain               : 1\n"
         " Antenna X offset           : 0\n"
         " Antenna Y offset           : 0\n"
         " Antenna Delay (ms)         : 0.003\n"
         " Anti-alias Delay (ms)      : 0.0035\n"
         " Transmitter Side X (m)     : 400\n"
         " Transmitter Side Y (m)     : 400\n"
         " Transmitter Turns          : 1\n"
         " Transmitter Frequency (Hz) : 16\n"
         " Transmitter Delay (ms)     : 0\n \n";
  }
  section("Geographical Information");
  t += " Survey Map Sheets          : SF54-02\n"
       " Survey Map Projection      : AMG\n"
       " Map Zone number            : 54\n"
       " Survey Hemisphere          : Southern\n"
       " Survey Map Datum           : AGD66\n"
       " Survey Spheroid            : ANS\n"
       " Grid Azimuth               : 0\n"
       " Local grid X origin        : 10000\n"
       " Local grid Y origin        : 10000\n"
       " Map X origin               : 452100\n"
       " Map Y origin               : 7712600\n \n";
  section("User Defined Thresholds");
  t += " Mask Description           : Typical Survey Thresholds\n"
       " Mask File Name             : DEFAULT\n"
       " Number of user overrides   : 0\n \n"
       " Minimum Current                    : 2\n"
       " Maximum Current                    : 28\n"
       " Minimum Cycles                     : 8\n"
       " Minimum Number of Repeats          : 1\n \n";
  section("Topographic Information");
  t += " Survey Elevation           : 190\n"
       " Topography Comment Line    : Elevations from DGPS, AHD\n"
       " Number of Survey Elevations: 0\n \n";
  section("User Comments");
  t += "400 m x 400 m single-turn loop; generated for the import benchmark.\n \n";
  section("End of Survey Header");
  const std::string partial = path.string() + ".partial";
  std::FILE* out = std::fopen(partial.c_str(), "wb");
  if (out == nullptr || std::fwrite(t.data(), 1, t.size(), out) != t.size() ||
      std::fclose(out) != 0) {
    std::perror(partial.c_str());
    std::exit(1);
  }
  fs::rename(partial, path);
  return path.string();
}

}  // namespace bench_fixture::gdp
