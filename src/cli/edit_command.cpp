// veldar-cli edit: the database browser's edits on chosen readings, each in one transaction,
// followed by the browser's closing work (orphan clean-up, thresholds, station table).
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.hpp"
#include "cli/reading_selection.hpp"
#include "cli/session_support.hpp"
#include "cli/survey_names.hpp"
#include "common/numbers.hpp"
#include "common/text.hpp"
#include "review/database_edits.hpp"

namespace veldar::cli {

const char* const kEditHelp =
    "usage: veldar-cli edit FILE.mdb ACTION (--reading ID[,ID...] | [--line L] [--channel C]\n"
    "         [--station S] [--file NAME]) [--factor F] [--window N] [--to NAME] [--value V]\n"
    "         [--yes]\n"
    "\n"
    "Edits the chosen readings (see the readings command for their IDs and the filters):\n"
    "  invert                 negate the window values (missing values stay missing)\n"
    "  scale --factor F       multiply the window values by F\n"
    "  reset-scale            undo every scale and inversion since the last reset\n"
    "  delete                 delete the readings (asks; --yes answers Yes)\n"
    "  on | off               use or skip the readings (masks); with --window N switch that\n"
    "                         time window on or off instead\n"
    "  move --to NAME         move the readings to channel NAME (same time windows only)\n"
    "  rename-channel --channel C --to NAME   rename channel C everywhere\n"
    "  set-line --value V     set-station --value V     set-current --value V\n"
    "                         correct the line, station or transmitter current; a new current\n"
    "                         rescales the stored values (they are per ampere)\n"
    "Each edit is one transaction; then merges, thresholds and the station table are brought up\n"
    "to date as after the database window. Exit status 1 when the edit was refused, a question\n"
    "was not answered, no reading matched or nothing was changed.\n";

namespace {

// Past-tense word for the closing line, e.g. "3 readings scaled". The set-* actions fall through
// to "changed", and rename-channel prints its own line instead.
const char* done_text(const std::string& action) {
  if (action == "invert") return "inverted";
  if (action == "scale") return "scaled";
  if (action == "reset-scale") return "reset";
  if (action == "delete") return "deleted";
  if (action == "on") return "enabled";
  if (action == "off") return "disabled";
  if (action == "move") return "moved";
  return "changed";
}

}  // namespace

int run_edit(const std::vector<std::string>& args) {
  CommonOptions o = parse_common(args);
  ReadingSelectionOptions sel;
  std::vector<std::string> operands;
  std::optional<std::string> factor, window, to, value;
  // Selection options are tried first; take_selection_option may consume a value and report an
  // error in `error`. Value options need a following word, so a trailing "--factor" with nothing
  // after it reaches the "--" branch and prints help. Any other word is an operand.
  for (std::size_t i = 0; i < o.rest.size(); ++i) {
    const std::string& a = o.rest[i];
    const bool has_value = i + 1 < o.rest.size();
    std::string error;
    if (take_selection_option(o.rest, i, sel, error)) {
      if (!error.empty()) return refuse("edit", error);
    } else if (a == "--factor" && has_value) factor = o.rest[++i];
    else if (a == "--window" && has_value) window = o.rest[++i];
    else if (a == "--to" && has_value) to = o.rest[++i];
    else if (a == "--value" && has_value) value = o.rest[++i];
    else if (a.rfind("--", 0) == 0) {
      std::fputs(kEditHelp, stderr);
      return 2;
    } else operands.push_back(a);
  }
  // The accepted actions, also listed in the refusal for an unknown one.
  static const std::vector<std::string> kActions = {
      "invert", "scale",  "reset-scale",    "delete",   "on",          "off",
      "move",   "rename-channel", "set-line", "set-station", "set-current"};
  if (operands.size() != 2) {
    std::fputs(kEditHelp, stderr);
    return 2;
  }
  const std::string action = operands[1];
  if (std::find(kActions.begin(), kActions.end(), action) == kActions.end())
    return refuse("edit", "no action '" + action + "'; actions: " + name_list(kActions));
  // rename-channel acts on a channel rather than on readings. It needs --channel and --to, and is
  // exempt from the rule that some readings be chosen.
  const bool rename = action == "rename-channel";
  if (rename && (!sel.channel || !to))
    return refuse("edit", "rename-channel takes --channel C and --to NAME");
  if (!rename && !sel.any())
    return refuse("edit", "choose the readings with --reading or --line, --channel, --station, --file");
  if (action == "scale" && !factor) return refuse("edit", "scale takes --factor F");
  if (action == "move" && !to) return refuse("edit", "move takes --to NAME");
  // The prefix test covers set-line, set-station and set-current together.
  if (action.rfind("set-", 0) == 0 && !value) return refuse("edit", action + " takes --value V");
  std::optional<int> window_number;
  // --window must be a whole number of at least 1: "3" passes, while "2.5" fails because 2.5
  // differs from its int cast of 2, and "0" fails the lower bound.
  if (window) {
    if (action != "on" && action != "off") return refuse("edit", "--window goes with on or off");
    const auto w = parse_number(*window);
    if (!w || *w < 1 || *w != static_cast<int>(*w)) return refuse("edit", "no window " + *window);
    window_number = static_cast<int>(*w);
  }

  // Every argument check runs before the database is opened, so a malformed command never triggers
  // the opening's work on the file.
  CliSession s(o.yes, o.display_coordinate);
  if (!s.open(operands[0])) return 1;
  db::Database& db = s.session.database();
  review::BrowserChanges changes;
  // The edits record what they changed in `changes`, which the closing work below reads.
  review::EditContext ctx{db, s.ui, changes, nullptr};
  // Counted so that "nothing was changed" is printed only when no edit or question printed its own
  // reason.
  const int messages = s.ui.messages_shown();
  review::EditResult r;
  int status = 0;
  if (rename) {
    const auto renamed = review::rename_channel_to(ctx, *sel.channel, *to);
    // A rename is done when a new name comes back; it reports no reading count.
    r = {renamed.has_value(), 0};
  } else if (const auto rows = select_readings(db, "edit", sel); !rows) {
    status = 1;
  } else if (rows->empty()) {
    status = refuse("edit", "no reading matches");
  } else {
    std::vector<long long> ids;
    for (const auto& row : *rows) ids.push_back(row.id);
    // Inversion is a scale by -1.0, and reset-scale is requested as a factor of 0.0.
    if (action == "invert") r = review::scale_readings(ctx, ids, -1.0);
    else if (action == "reset-scale") r = review::scale_readings(ctx, ids, 0.0);
    else if (action == "scale") {
      // The factor text is checked by check_scale. When it yields no factor, no edit runs and r
      // keeps its initial value.
      if (const auto f = review::check_scale(s.ui, *factor)) r = review::scale_readings(ctx, ids, *f);
    } else if (action == "delete") r = review::delete_readings(ctx, ids);
    else if (action == "on" || action == "off") {
      // With --window only that window of each reading is switched; without it, the whole readings
      // are masked on or off.
      r = window_number ? review::set_window_enabled(ctx, ids, *window_number, action == "on")
                        : review::set_readings_enabled(ctx, ids, action == "on");
    } else if (action == "move") r = review::move_readings(ctx, ids, *to);
    else if (action == "set-line") r = review::set_readings_line(ctx, ids, *value);
    else if (action == "set-station") r = review::set_readings_station(ctx, ids, *value);
    else if (action == "set-current") r = review::set_readings_current(ctx, ids, *value);
  }
  // The closing work runs only after an edit that was done. It re-runs merges and re-applies
  // thresholds through the hooks, and brings the station table up to date through
  // finish_browser_edits.
  if (status == 0 && r.done) {
    const std::string coordinate = s.services.display_coordinate();
    db::CleanUpHooks hooks{[&] { s.services.rerun_merges(db); },
                           [&] { s.services.reapply_thresholds(db); }};
    review::finish_browser_edits(db, changes, coordinate, hooks);
    if (rename) std::printf("Channel %s renamed to %s\n", terminal_text(trim(*sel.channel)).c_str(),
                            terminal_text(trim(*to)).c_str());
    else std::printf("%lld reading%s %s\n", r.readings, r.readings == 1 ? "" : "s", done_text(action));
  } else if (status == 0) {
    status = 1;
    if (!s.ui.unanswered() && s.ui.messages_shown() == messages) refuse("edit", "nothing was changed");
  }
  // Marked as declined, as the deletion commands do, before the database is closed.
  s.state.save_state = app::kSaveStateDeclined;
  s.session.close_database(s.state, s.ui);
  return status;
}

}  // namespace veldar::cli
