// veldar-cli interpolate: resamples a channel onto another channel's time windows, as the
// "Interpolate Time-base" panel does.
#include <cstdio>

#include "cli/commands.hpp"
#include "cli/session_support.hpp"
#include "cli/survey_names.hpp"
#include "common/text.hpp"
#include "processing/interpolation.hpp"
#include "survey/time_windows.hpp"

namespace veldar::cli {

// main prints this to standard output for --help; the parser prints it to standard error with
// status 2 on any bad argument.
const char* const kInterpolateHelp =
    "usage: veldar-cli interpolate FILE.mdb --origin A --target B --method log|linear\n"
    "                              [--scale S] [--windows-from C]\n"
    "\n"
    "Resamples every measured reading of channel A onto the time windows of channel B, at the\n"
    "windows' corrected times (centre - antenna delay + Tx delay + anti-alias delay), with a\n"
    "not-a-knot cubic spline through A's present values, on their signed logarithm (log) or on\n"
    "the values (linear), times the scale S (default 1). The readings are stored under B with\n"
    "A's name as InterpolatedFrom, replacing those of an earlier run of the pair. When B has no\n"
    "windows, --windows-from C gives it the windows of channel C first. Prints the run's log.\n"
    "Exit status 1 when the run is refused (the reason is printed).\n";

int run_interpolate(const std::vector<std::string>& args) {
  CommonOptions o = parse_common(args);
  std::string path;
  processing::InterpolationSettings settings;
  std::string windows_from;
  // An option that takes a value consumes the next argument; given last, it falls through to the
  // usage branch. Only the first non-option argument becomes the path, and a second is a usage
  // error.
  for (std::size_t i = 0; i < o.rest.size(); ++i) {
    const std::string& a = o.rest[i];
    const bool has_value = i + 1 < o.rest.size();
    if (a == "--origin" && has_value) {
      settings.origin = o.rest[++i];
    } else if (a == "--target" && has_value) {
      settings.target = o.rest[++i];
    } else if (a == "--method" && has_value) {
      // Any word other than log or linear stops with status 2 before the database is opened.
      const std::string m = o.rest[++i];
      if (m == "log") {
        settings.method = static_cast<int>(processing::InterpolationMethod::Log);
      } else if (m == "linear") {
        settings.method = static_cast<int>(processing::InterpolationMethod::Linear);
      } else {
        std::fputs(kInterpolateHelp, stderr);
        return 2;
      }
    } else if (a == "--scale" && has_value) {
      settings.scale_text = o.rest[++i];
    } else if (a == "--windows-from" && has_value) {
      windows_from = trim(o.rest[++i]);
    } else if (path.empty() && a.rfind("--", 0) != 0) {
      path = a;
    } else {
      std::fputs(kInterpolateHelp, stderr);
      return 2;
    }
  }
  if (path.empty()) {
    std::fputs(kInterpolateHelp, stderr);
    return 2;
  }
  // --windows-from answers the question for the target's windows.
  CliSession s(o.yes || !windows_from.empty(), o.display_coordinate);
  // Settings are validated only after the file is open, and both failures return 1 without
  // close_database being called.
  if (!s.open(path)) return 1;
  db::Database& db = s.session.database();
  if (!processing::validate_interpolation_settings(settings, s.ui)) return 1;
  const std::string target = trim(settings.target);
  // Passed to interpolate_time_base, which decides whether to call it; without --windows-from it
  // does nothing, and a source channel with no windows is refused and nothing is stored.
  const auto select_windows = [&] {
    if (windows_from.empty()) return;
    const survey::TimeWindows windows = survey::load_windows(db, windows_from);
    if (windows.empty()) {
      refuse("interpolate", "channel '" + windows_from + "' has no time windows");
      return;
    }
    bool write = true;
    survey::store_windows(db, target, write, windows, s.state.changes_pending, s.ui);
  };
  const processing::InterpolationResult r =
      processing::interpolate_time_base(db, settings, s.ui, select_windows);
  // Any deletion or write marks the database changed and clears thresholds_applied before closing.
  if (r.deleted > 0 || r.written > 0) {
    s.state.changes_pending = true;
    s.state.thresholds_applied = false;
  }
  s.state.save_state = app::kSaveStateDeclined;
  s.session.close_database(s.state, s.ui);
  // The database is closed even when the run did not complete. For example, written 12 with
  // resampled true prints "12 interpolated readings of A stored under B (resampled)".
  if (!r.completed) return 1;
  std::printf("%lld interpolated readings of %s stored under %s (%s)\n", r.written,
              terminal_text(trim(settings.origin)).c_str(), terminal_text(target).c_str(),
              r.resampled ? "resampled" : "same windows, copied");
  return 0;
}

}  // namespace veldar::cli
