#pragma once
// What every writer of the output panel shares: the request (line, channel, value, units, the
// station choice, the folder), the output channel with its windows, the unit factor, the window
// range, the common checks made before any file is opened, the safe file names and the file
// choice with its overwrite question.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/interaction.hpp"
#include "database/engine.hpp"
#include "output/output_settings.hpp"
#include "survey/channel_definition.hpp"
#include "survey/time_windows.hpp"

namespace veldar::output {

// The output modes, numbered as the panel numbers them.
enum class OutputMode { Amira = 1, Ubc = 2, Zonge = 3, Xyz = 4, Fld = 5 };

enum class OutputUnits { MicroVoltsPerAmp, VoltsPerAmp, NanoVoltsPerAmpSquareMetre };
// "uV/A", "V/A", "nV/Am^2" (the list of the panel, in this order).
std::string_view units_text(OutputUnits units);
std::optional<OutputUnits> units_from_text(std::string_view text);

// The station list's first entry: every station of the line.
inline constexpr std::string_view kAllStations = "All";

struct OutputRequest {
  std::string line;
  std::string channel;
  std::string value = "RAW";  // "RAW", "Mean", "Median", "Minimum", "Maximum"
  OutputUnits units = OutputUnits::MicroVoltsPerAmp;
  double multiplier = 1.0;
  std::string station = std::string(kAllStations);  // a station list text, or "All"
  std::string folder;                               // the output folder
  std::string base_name;                            // File Base Name (AMIRA)
  std::string database_path;                        // named in the files' title lines
  std::string coordinate = "Station";               // display-coordinate preference
  OutputSettings settings;

  bool all_stations() const { return station == kAllStations; }
};

// The channel chosen for output: its definition (antenna values) and its windows.
struct OutputChannel {
  survey::ChannelDefinition definition;
  survey::TimeWindows windows;
  bool merged = false;

  int window_count() const { return static_cast<int>(windows.size()); }
  // Window w (1-based) as the output names it: its centre minus the antenna delay, and its width.
  double window_time(int w) const;
  double window_width(int w) const;
};

// The channel's definition from the survey's channel slots and its windows. nullopt when the
// survey defines no channel of that name. Throws db::EngineError.
std::optional<OutputChannel> load_output_channel(db::Database& db, std::string_view channel);
// The request's channel, as the writers start: nullopt after "Please select which survey line to
// output" for a blank line, or "There is no data of the specified type in the database" for a
// channel the survey does not define. Throws db::EngineError.
std::optional<OutputChannel> request_channel(db::Database& db, Interaction& ui,
                                             const OutputRequest& request);

// The windows written: the first-window setting or 1, the last-window setting or the channel's
// window count.
struct WindowRange {
  int first = 1;
  int last = 0;
  int count() const { return last >= first ? last - first + 1 : 0; }
};
WindowRange window_range(const OutputSettings& settings, const OutputChannel& channel);

// The factor by which stored values (V/A) are multiplied on output. nullopt, after the message,
// when nV/Am^2 is asked of a channel whose receiver area is 0.
std::optional<double> unit_factor(Interaction& ui, const OutputRequest& request,
                                  const OutputChannel& channel);

// The checks made before any file is opened, each writer naming those it makes.
enum CommonCheck : unsigned {
  kCheckData = 1,              // a reading of the channel exists
  kCheckResponseOrder = 2,     // minimum response below maximum
  kCheckWindowOrder = 4,       // first window below last
  kCheckResponsePositive = 8,  // set limits above 0
  kCheckEnoughWindows = 16,    // more than two windows in the range
};
// True when every check in `checks` passes; else the first failure's message was shown.
// Also refuses a window range beyond the channel's windows. Throws db::EngineError.
bool common_checks(db::Database& db, Interaction& ui, const OutputRequest& request,
                   const OutputChannel& channel, unsigned checks);
// The "Not enough windows …" check alone, for writers that make it after their own checks.
bool enough_windows_check(Interaction& ui, const OutputRequest& request,
                          const OutputChannel& channel);

// A line, station or channel text made fit to be (part of) one file or folder name: separators,
// colons and control characters become "_", and a name of dots alone becomes underscores, so a
// name can never leave the folder it is written in.
std::string safe_file_name(std::string_view text);

// The line number of a line name, as the Zonge and XYZ files write it: leading characters up to
// the first digit and trailing ones after the last digit dropped; when the rest is still not a
// number, every character at positions 2 .. length − 1 that is not a digit removed; "0" when
// nothing is left; cut to 8. "L1200N" gives "1200", "12+50E" gives "1250".
std::string line_number_text(std::string_view line);

// The file dialog of the writers: proposes `proposed` (colons made "_") in `folder` with
// `extension`, adds the extension to a chosen name without one and asks "The specified file
// already exists, overwrite?" for an existing file. nullopt when the person cancelled or said No.
std::optional<std::string> choose_output_file(Interaction& ui, const std::string& folder,
                                              const std::string& proposed,
                                              const std::string& extension,
                                              const std::string& title =
                                                  "Enter Name Output Data File");

// The stations of a line, as the station list shows them ("All" not included).
struct OutputStation {
  float position = 0.0f;
  std::string text;  // the list text: the position's general form
};
std::vector<OutputStation> line_stations(db::Database& db, std::string_view line);
// The stations a request names: every station of the line for "All", else the one whose list
// text or value equals the request's; empty when none does. Throws db::EngineError.
std::vector<OutputStation> requested_stations(db::Database& db, const OutputRequest& request);

// The uncertainty checks of the writers that write uncertainties (UBC, Zonge): "Percentage error
// and percentage offset cannot both be zero", "Minimum standard deviation must be positive".
bool uncertainty_checks(Interaction& ui, const OutputSettings& settings);

// The uncertainty of a window in percent of its value `v` (stored units), `s` being its standard
// deviation: with the percentage choice max(|v| × percentage / 100, offset), else max(s, minimum
// standard deviation); then relative to |v|, kept within 0.1 .. 999. Magnitudes, so a negative
// datum is not made the most certain one, and a datum of 0 gets the largest uncertainty.
double uncertainty_percent(const OutputSettings& settings, double v, double s);

// What a writer did: false when a check refused (its message shown), the person cancelled the
// file choice or the writing failed (its message shown). `count` is the number shown beside
// "Number of plot points written to file"; `files` the files written, in order.
struct OutputResult {
  bool written = false;
  int count = 0;
  std::vector<std::string> files;
};

// The title-line text of the program: " VELDAR  V" + the version text.
std::string program_title();
// Today as dd/mm/yyyy.
std::string today_text();

}  // namespace veldar::output
