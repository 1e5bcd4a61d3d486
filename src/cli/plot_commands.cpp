// veldar-cli plot and profile: a station's decay graph and a line's profile drawn into PNG, PDF
// or SVG files, as the repeats panel and the section frame draw them.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.hpp"
#include "cli/plot_selection.hpp"
#include "cli/session_support.hpp"
#include "cli/survey_names.hpp"
#include "common/numbers.hpp"
#include "common/text.hpp"
#include "display/core/decay_plot.hpp"
#include "display/core/multi_plot.hpp"
#include "display/core/profile_plot.hpp"
#include "review/channel_cache.hpp"
#include "review/output_values.hpp"
#include "review/panel_states.hpp"
#include "survey/channel_definition.hpp"
#include "survey/time_windows.hpp"
#if VELDAR_CLI_DRAWS
#include "display/widgets/plot_file.hpp"
#endif

namespace veldar::cli {

// Printed to stderr by run_plot's usage lambda, which then returns exit code 2, whenever an option
// is unknown, lacks its value, or a required option or the file operand is missing.
const char* const kPlotHelp =
    "usage: veldar-cli plot FILE.mdb --line L --channel C --station S --out F.png|F.pdf|F.svg\n"
    "         [--kind observed|rate|pct|logpct|respvar|logrespvar]\n"
    "         [--value mean|median|minimum|maximum] [--show-skipped]\n"
    "         [--multi-station N|all [--side both|before|after] | --multi-channel A,B,...]\n"
    "         [--size WIDTHxHEIGHT]\n"
    "\n"
    "Draws the decay graph of one station as the repeats panel does: every accepted repeat\n"
    "(every repeat with --show-skipped) and the reduced decay (--value, default mean) in one of\n"
    "the six plot kinds (default observed: \"Observed Response\"; rate: \"Rate of Decay\"; pct,\n"
    "logpct: \"% Variation\", \"Log % Variation\"; respvar, logrespvar: \"Response Variation\",\n"
    "\"Log Response Variation\"). --multi-station plots the mean decays of N stations on the chosen\n"
    "side(s) of S (all: the whole line, at most 64); --multi-channel those of the named channels\n"
    "at S beside C. The file's suffix chooses the format; default size 800x600.\n"
    VELDAR_READS_ONLY_HELP;

const char* const kProfileHelp =
    "usage: veldar-cli profile FILE.mdb --line L --channel C --out F.png|F.pdf|F.svg\n"
    "         [--log] [--cutoff X] [--size WIDTHxHEIGHT]\n"
    "\n"
    "Draws the profile of a line: the mean of the accepted repeats of every window at every\n"
    "station, one curve per window. --log draws the values on a logarithmic axis that is linear\n"
    "below the cut-off (default 1). Fails when the line has data at fewer than two stations.\n"
    VELDAR_READS_ONLY_HELP;

namespace {

// Output path and pixel size shared by both commands. An empty out means --out was not given, and
// both commands reject that. Without --size the graph is drawn at 800x600.
struct DrawOptions {
  std::string out;
  int width = 800;
  int height = 600;
};

// Splits at the first 'x', so "1024x768" gives width 1024 and height 768. Text with no 'x', a half
// that does not parse, or a side outside 100..10000 (for example "50x600") returns false. Both
// fields are assigned only after every check passes, so a rejected size leaves d unchanged.
bool parse_size(const std::string& text, DrawOptions& d) {
  const auto x = text.find('x');
  if (x == std::string::npos) return false;
  const auto w = parse_number(text.substr(0, x));
  const auto h = parse_number(text.substr(x + 1));
  if (!w || !h || *w < 100 || *h < 100 || *w > 10000 || *h > 10000) return false;
  d.width = static_cast<int>(*w);
  d.height = static_cast<int>(*h);
  return true;
}

// The return value becomes the command's exit code: 0 after the file is written, otherwise
// whatever refuse gives. When built without VELDAR_CLI_DRAWS this always refuses, even if plot and
// options are valid.
int draw(const char* command, const display::PlotDescription& plot, const DrawOptions& d) {
#if VELDAR_CLI_DRAWS
  std::string error;
  if (!display::write_plot_file(plot, d.out, d.width, d.height, error))
    return refuse(command, error);
  // The path goes through terminal_text before printing. The count reported is the number of
  // series in the description, which includes the reduced decay as well as the repeats.
  std::printf("wrote %s (%zu series)\n", terminal_text(d.out).c_str(), plot.series.size());
  return 0;
#else
  (void)plot;
  (void)d;
  return refuse(command, "this veldar-cli was built without the graph control");
#endif
}

}  // namespace

// Parses the options, validates them before opening the file, resolves the channel, builds either
// a single-station or a multi plot description, closes the database and then writes the graph.
int run_plot(const std::vector<std::string>& args) {
  CommonOptions o = parse_common(args);
  std::vector<std::string> operands;
  StationGraphOptions g;
  DrawOptions d;
  const auto usage = [] {
    std::fputs(kPlotHelp, stderr);
    return 2;
  };
  for (std::size_t i = 0; i < o.rest.size(); ++i) {
    const std::string& a = o.rest[i];
    // Computed before anything consumes args[i]. An option that needs a value is accepted only
    // when another argument follows it, so a trailing "--out" falls through to the "--" branch and
    // prints the usage.
    const bool has_value = i + 1 < o.rest.size();
    // The shared station-graph options are tried first; take advances i past any value it
    // consumes.
    if (g.take(o.rest, i)) continue;
    if (a == "--out" && has_value) d.out = o.rest[++i];
    else if (a == "--size" && has_value) {
      if (!parse_size(o.rest[++i], d)) return refuse("plot", "--size takes WIDTHxHEIGHT, 100 to 10000 pixels each");
    } else if (a.rfind("--", 0) == 0) return usage();
    else operands.push_back(a);
  }
  if (operands.size() != 1 || !g.complete() || d.out.empty()) return usage();
  std::string error;
  // Kind, value, station and the multi options are converted here, before the survey is opened, so
  // a bad option fails without reading the file.
  if (!g.check(error)) return refuse("plot", error);

  CliSession s(o.yes, o.display_coordinate);
  if (!s.open_for_reading(operands[0])) return 1;
  db::Database& db = s.session.database();
  const auto& slots = s.services.header().channels;
  const std::string coordinate = s.services.display_coordinate();
  display::DecayChannel decay;
  // Fails both for an unknown channel and for a channel with no time windows.
  if (!select_channel(db, slots, g.channel, decay, error)) return refuse("plot", error);

  display::PlotDefaults defaults;
  defaults.display_skipped = g.show_skipped;
  display::PlotDescription plot;
  // resolve_multi has to run before multi_plot: it fills the other channels or the station list
  // and span that multi_plot reads.
  if (g.multi.any()) {
    if (!resolve_multi(db, slots, decay, g.line, g.station, coordinate, g.multi, error)) return refuse("plot", error);
    plot = multi_plot(db, decay, g.line, g.station, coordinate, g.multi, g.kind, defaults);
  } else {
    // Declared inside the branch and used before the branch ends, because the station source that
    // station_plot reads points into loaded's cache.
    LoadedStation loaded;
    if (!load_station(db, decay, g.line, g.station, coordinate, g.value, loaded, error)) return refuse("plot", error);
    plot = display::station_plot(loaded.decay, g.kind, defaults, g.line, g.station);
  }
  // The database is closed once the description is built, so the empty-plot check and the file
  // writing both happen with the survey closed.
  s.session.close_database(s.state, s.ui);
  // An empty description, for example a station whose repeats are all skipped while --show-skipped
  // is off, is refused rather than drawn as an empty graph.
  if (plot.series.empty()) return refuse("plot", "nothing to plot: no accepted readings in the chosen range");
  return draw("plot", plot, d);
}

// Loads the channel's cache for the whole survey, closes the database, and builds and draws the
// profile of one line from that cache.
int run_profile(const std::vector<std::string>& args) {
  CommonOptions o = parse_common(args);
  std::vector<std::string> operands;
  // The cut-off is kept as text, default "1". It is parsed here only to validate it; the text
  // itself is what is passed to profile_plot.
  std::string line, channel, cutoff = "1";
  bool log = false;
  DrawOptions d;
  const auto usage = [] {
    std::fputs(kProfileHelp, stderr);
    return 2;
  };
  for (std::size_t i = 0; i < o.rest.size(); ++i) {
    const std::string& a = o.rest[i];
    const bool has_value = i + 1 < o.rest.size();
    if (a == "--line" && has_value) line = o.rest[++i];
    else if (a == "--channel" && has_value) channel = o.rest[++i];
    else if (a == "--log") log = true;
    else if (a == "--cutoff" && has_value) cutoff = o.rest[++i];
    else if (a == "--out" && has_value) d.out = o.rest[++i];
    else if (a == "--size" && has_value) {
      if (!parse_size(o.rest[++i], d)) return refuse("profile", "--size takes WIDTHxHEIGHT, 100 to 10000 pixels each");
    } else if (a.rfind("--", 0) == 0) return usage();
    else operands.push_back(a);
  }
  if (operands.size() != 1 || line.empty() || channel.empty() || d.out.empty()) return usage();
  const auto c = parse_number(cutoff);
  // Rejects text that does not parse and any value of 0 or below, so "--cutoff 0" and "--cutoff
  // -2" both fail before the file is opened.
  if (!c || *c <= 0.0) return refuse("profile", "--cutoff takes a positive number");

  CliSession s(o.yes, o.display_coordinate);
  if (!s.open_for_reading(operands[0])) return 1;
  db::Database& db = s.session.database();
  const auto& slots = s.services.header().channels;
  const survey::ChannelDefinition* def = survey::find_channel(slots, channel);
  if (!def) return refuse("profile", "no channel '" + channel + "' in the survey; channels: " + name_list(survey::defined_channel_names(slots)));
  // The trimmed name from the definition, not the user's spelling, is used to load the cache and
  // to caption the plot.
  const std::string name = trim(def->name);
  const review::ChannelCache cache = review::ChannelCache::load(db, name, s.services.display_coordinate());
  s.session.close_database(s.state, s.ui);
  std::string error;
  // Works only on the cache that was loaded before the database closed. When the line cannot be
  // profiled, the optional is empty and error says why.
  const auto profile = display::line_profile(cache, line, error);
  if (!profile) return refuse("profile", error);
  return draw("profile", display::profile_plot(*profile, line, name, log, cutoff), d);
}

}  // namespace veldar::cli
