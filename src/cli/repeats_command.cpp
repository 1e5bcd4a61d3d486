// veldar-cli repeats: the repeat grid of one station, and the panel's edits on it.
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.hpp"
#include "cli/session_support.hpp"
#include "cli/survey_names.hpp"
#include "common/null_values.hpp"
#include "common/numbers.hpp"
#include "common/text.hpp"
#include "processing/station_remerge.hpp"
#include "review/channel_cache.hpp"
#include "review/output_values.hpp"
#include "review/reading_edits.hpp"
#include "survey/time_windows.hpp"

namespace veldar::cli {

// Printed on stderr with exit status 2 for an unknown option, an option without a value, or
// missing --line, --channel or --station.
const char* const kRepeatsHelp =
    "usage: veldar-cli repeats FILE.mdb --line L --channel C --station S [EDIT]...\n"
    "         [--value mean|median|minimum|maximum]\n"
    "\n"
    "Prints the repeats of one station as the repeats panel shows them: block, analogue channel,\n"
    "transmitter current and status (PASS, SKIP, SKPA, USEA, SKPB, USEB, SKPF) of every repeat,\n"
    "then every window's values (V/A, '*' when the window is switched off, N/A when missing) and\n"
    "the reduced value of the accepted repeats. Edits, applied in order before printing:\n"
    "  --accept BLOCK            use a rejected repeat (SKIP, SKPA or SKPB)\n"
    "  --reject BLOCK            reject an accepted repeat\n"
    "  --window-off BLOCK:W      switch window W of a repeat off (--window-on: back on)\n"
    "  --correct-current BLOCK=AMPS   the repeat's true current; its values are rescaled\n"
    "  --invert BLOCK            negate a repeat's values\n"
    "Accepting and rejecting are evaluated against the applied thresholds and written when the\n"
    "edits are done, as leaving the station writes them; the other edits are written at once.\n"
    "Exit status 1 when a block is not a repeat of the station or an edit cannot be made.\n";

namespace {

// One queued edit. kind is the option without its leading dashes, block is the block text as
// given, and value holds the window number or the amperage (empty for accept, reject and invert).
struct Edit {
  std::string kind;
  std::string block;
  std::string value;
};

// Writes a window value in scientific notation with four decimals: 0.00123 gives "1.2300E-03". A
// "*" is appended when the flag is nonzero, meaning the window is switched off; an absent value
// prints N/A.
std::string value_text(float v, float flag) {
  if (!is_present(v)) return "N/A";
  return fmt::format("{:.4E}", v) + (flag != 0.0f ? "*" : "");
}

}  // namespace

// Parses and checks everything, then opens the survey writable, because edits are saved. It finds
// the station's repeats in the channel cache, applies the edits in order, writes changed masks,
// and prints the grid from the edited state.
int run_repeats(const std::vector<std::string>& args) {
  CommonOptions o = parse_common(args);
  std::vector<std::string> operands;
  std::string line, channel, station_text, value_text_option = "mean";
  std::vector<Edit> edits;
  for (std::size_t i = 0; i < o.rest.size(); ++i) {
    const std::string& a = o.rest[i];
    // An option given as the last argument fails its has_value test, falls to the "--" branch, and
    // prints the usage.
    const bool has_value = i + 1 < o.rest.size();
    if (a == "--line" && has_value) line = o.rest[++i];
    else if (a == "--channel" && has_value) channel = o.rest[++i];
    else if (a == "--station" && has_value) station_text = o.rest[++i];
    else if (a == "--value" && has_value) value_text_option = o.rest[++i];
    else if ((a == "--accept" || a == "--reject" || a == "--invert") && has_value)
      edits.push_back({a.substr(2), o.rest[++i], ""});
    else if ((a == "--window-off" || a == "--window-on") && has_value) {
      // BLOCK:WINDOW is split at the first colon. The window number is checked only when the edit
      // is applied.
      const std::string v = o.rest[++i];
      const auto colon = v.find(':');
      if (colon == std::string::npos) return refuse("repeats", a + " takes BLOCK:WINDOW");
      edits.push_back({a.substr(2), v.substr(0, colon), v.substr(colon + 1)});
    } else if (a == "--correct-current" && has_value) {
      const std::string v = o.rest[++i];
      const auto eq = v.find('=');
      if (eq == std::string::npos) return refuse("repeats", "--correct-current takes BLOCK=AMPS");
      edits.push_back({"correct-current", v.substr(0, eq), v.substr(eq + 1)});
    } else if (a.rfind("--", 0) == 0) {
      std::fputs(kRepeatsHelp, stderr);
      return 2;
    } else operands.push_back(a);
  }
  if (operands.size() != 1 || line.empty() || channel.empty() || station_text.empty()) {
    std::fputs(kRepeatsHelp, stderr);
    return 2;
  }
  // The value name is matched in any case; an unknown one is refused with the four choices listed.
  const auto value = review::output_value_from_any_case(value_text_option);
  if (!value) return refuse("repeats", "no value '" + value_text_option + "'; values: mean, median, minimum, maximum");
  const auto station = parse_single(station_text);
  if (!station) return refuse("repeats", "the station '" + station_text + "' is not a number");

  CliSession s(o.yes, o.display_coordinate);
  if (!s.open(operands[0])) return 1;
  db::Database& db = s.session.database();
  // The channel name is trimmed before the lookup, and a channel with no readings is refused with
  // the channels that have them.
  if (!channel_has_readings(db, trim(channel)))
    return refuse("repeats", "no readings of channel '" + trim(channel) + "'; channels with readings: " + name_list(channels_with_readings(db)));
  const std::string coordinate = s.services.display_coordinate();
  review::ChannelCache cache = review::ChannelCache::load(db, trim(channel), coordinate);
  // An unknown line gives a negative index; the station is matched to the cache's positions by
  // exact equality. Either miss leaves an empty StationRepeats, refused below with one message.
  const int li = cache.line_index(line);
  const auto& positions = cache.stations();
  const auto at = std::find(positions.begin(), positions.end(), *station);
  const int si = at == positions.end() ? -1 : static_cast<int>(at - positions.begin());
  review::StationRepeats repeats =
      (li < 0 || si < 0) ? review::StationRepeats{} : review::StationRepeats::load(db, cache, li, si);
  if (repeats.empty())
    return refuse("repeats", "no readings of channel '" + trim(channel) + "' at station " + format_general(*station) + " on line '" + line + "'");

  // Maps a block number to the first repeat whose block field equals it, compared as float. Text
  // that is not a number, or that matches no repeat, gives nullopt.
  const auto repeat_of_block = [&](const std::string& block) -> std::optional<int> {
    const auto b = parse_number(block);
    if (!b) return std::nullopt;
    for (int r = 0; r < repeats.size(); ++r)
      if (cache.fields(repeats.reading(r))[review::kFieldBlock] == static_cast<float>(*b)) return r;
    return std::nullopt;
  };
  const survey::ThresholdSet& set = s.services.thresholds();
  // Edits run in order, and the first that fails returns at once. Window, current and invert edits
  // made before it are already written, but accept and reject changes are not, because write_masks
  // comes after the loop.
  for (const Edit& e : edits) {
    const auto r = repeat_of_block(e.block);
    if (!r) return refuse("repeats", "block " + e.block + " is not a repeat of this station");
    const std::size_t reading = repeats.reading(*r);
    // The state is read before this edit, so it reflects every earlier edit on the same repeat.
    const std::string state = repeats.b_state(*r);
    const bool accepted = review::panel_state_accepts(state);
    if (e.kind == "accept" || e.kind == "reject") {
      if (repeats.merged()) return refuse("repeats", "the repeats of a merged channel are not accepted or rejected");
      // Asking for the state a repeat already has is a no-op; --accept given twice does not toggle
      // it back.
      if ((e.kind == "accept") == accepted) continue;  // already so
      if (!repeats.toggle_repeat(*r, db, cache, set))
        return refuse("repeats", "block " + e.block + " is " + state + ", which cannot be " + e.kind + "ed");
    } else if (e.kind == "window-off" || e.kind == "window-on") {
      const auto w = parse_number(e.value);
      // The window must be a whole number from 1 to window_count. With 20 windows, "21", "0" and
      // "2.5" are all refused.
      if (!w || *w < 1 || *w > cache.window_count() || *w != static_cast<int>(*w))
        return refuse("repeats", "no window " + e.value + "; the channel has " + std::to_string(cache.window_count()));
      // A nonzero flag means the window is off. The edit is skipped when the window already has
      // the requested state.
      const bool off = cache.flags(reading)[review::window_field(static_cast<int>(*w))] != 0.0f;
      if (off == (e.kind == "window-off")) continue;
      if (!review::toggle_window(db, cache, reading, static_cast<int>(*w)))
        return refuse("repeats", "the windows of a merged channel are not switched");
    } else if (e.kind == "correct-current") {
      const auto amps = parse_number(e.value);
      if (!amps) return refuse("repeats", "The transmitter current must be numeric");
      // A current of zero or below is refused before correct_current runs. When correct_current
      // itself fails, the command exits with status 1 without another message.
      if (*amps <= 0.0) return refuse("repeats", "The transmitter current must be positive");
      if (!review::correct_current(db, cache, reading, *amps, s.ui)) return 1;
    } else if (e.kind == "invert") {
      if (!review::invert_reading(db, cache, reading))
        return refuse("repeats", "the readings of a merged channel are not inverted");
    }
  }
  // Accept and reject changes are written once, here, with the callback remerging the station
  // after the masks are saved.
  if (repeats.changed()) {
    repeats.write_masks(db, cache, coordinate, [&](db::Database& d) {
      processing::remerge_station(d, cache.channel(), repeats.line(), repeats.position(), coordinate, s.ui);
    });
  }

  // Printed after the edits, so the grid shows the edited state.
  std::printf("Line : %s   Station : %s   Channel : %s\n", terminal_text(trim(repeats.line())).c_str(),
              format_fixed(repeats.position(), 2).c_str(), terminal_text(cache.channel()).c_str());
  std::printf("Repeat\tBlock\tChan\tTx I (A)\tStatus\n");
  for (int r = 0; r < repeats.size(); ++r) {
    const auto f = cache.fields(repeats.reading(r));
    const float current = f[review::kFieldCurrent];
    std::printf("%d\t%s\t%d\t%s\t%s\n", r + 1, format_fixed(f[review::kFieldBlock], 0).c_str(),
                cache.reading(repeats.reading(r)).raw_channel,
                is_present(current) ? format_fixed(current, 2).c_str() : "N/A",
                repeats.merged() ? "" : repeats.b_state(r).c_str());
  }
  const auto windows = survey::load_windows(db, cache.channel());
  std::printf("Window\tTime (ms)");
  for (int r = 0; r < repeats.size(); ++r) std::printf("\tRepeat %d", r + 1);
  std::printf("\t%s\n", std::string(review::output_value_codes(*value).name).c_str());
  const review::RepeatSetView view = repeats.view(cache);
  for (int w = 1; w <= cache.window_count(); ++w) {
    const std::size_t field = static_cast<std::size_t>(review::window_field(w));
    // A window beyond the stored time windows prints N/A for its time.
    const std::string time = w <= static_cast<int>(windows.size())
                                 ? format_fixed(windows[static_cast<std::size_t>(w - 1)].centre, 4)
                                 : "N/A";
    std::printf("CH%02d\t%s", w, time.c_str());
    for (int r = 0; r < repeats.size(); ++r)
      std::printf("\t%s", value_text(cache.fields(repeats.reading(r))[field],
                                     cache.flags(repeats.reading(r))[field]).c_str());
    // The repeats' reduced value for this window, using the statistic chosen by --value.
    const double figure = review::chosen_figure(review::reduce_repeat_field(view, field), *value);
    std::printf("\t%s\n", is_present(figure) ? fmt::format("{:.4E}", figure).c_str() : "N/A");
  }
  // Closed only on success; the refusal returns above do not reach this call.
  s.session.close_database(s.state, s.ui);
  return 0;
}

}  // namespace veldar::cli
