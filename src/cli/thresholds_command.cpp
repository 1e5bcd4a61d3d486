// veldar-cli thresholds FILE.mdb: sets the threshold set, applies it and prints the failures.
#include <cstdio>

#include "cli/commands.hpp"
#include "cli/session_support.hpp"
#include "common/numbers.hpp"
#include "survey/threshold_file.hpp"

namespace veldar::cli {

const char* const kThresholdsHelp =
    "usage: veldar-cli thresholds FILE.mdb [--min-current A] [--max-current A] [--min-cycles N]\n"
    "                             [--min-repeats N] [--file X.udt] [--null|--default]\n"
    "\n"
    "Starts from the database's threshold set (or the built-in NULL or DEFAULT set, or a\n"
    "threshold or header file), changes the values given, checks them, stores them and applies\n"
    "them to every reading's masks. Prints the readings failing each threshold and the stations\n"
    "left without a usable repeat.\n";

// Parses the options and opens the database. Builds the threshold set from the stored one, a
// built-in set, a file and the given values, in that order. Then checks, stores and applies the
// set and prints one row per threshold.
int run_thresholds(const std::vector<std::string>& args) {
  CommonOptions o = parse_common(args);
  std::string path;
  // There is one text box per threshold, in the order of flags; given marks the boxes that were
  // set on the command line.
  std::array<std::string, 4> boxes;
  std::array<bool, 4> given{false, false, false, false};
  std::string file;
  std::string builtin;
  const char* flags[] = {"--min-current", "--max-current", "--min-cycles", "--min-repeats"};
  for (std::size_t i = 0; i < o.rest.size(); ++i) {
    const std::string& a = o.rest[i];
    bool matched = false;
    for (std::size_t k = 0; k < 4; ++k) {
      // A flag at the end with no value is not matched here, and because it starts with -- it
      // falls through to the usage text.
      if (a == flags[k] && i + 1 < o.rest.size()) {
        boxes[k] = o.rest[++i];
        given[k] = true;
        matched = true;
      }
    }
    if (matched) continue;
    if (a == "--file" && i + 1 < o.rest.size()) {
      file = o.rest[++i];
    } else if (a == "--null" || a == "--default") {
      builtin = a;
    } else if (path.empty() && a.rfind("--", 0) != 0) {
      // Only the first operand is taken; a second operand or any unknown option prints the usage
      // and returns 2.
      path = a;
    } else {
      std::fputs(kThresholdsHelp, stderr);
      return 2;
    }
  }
  if (path.empty()) {
    std::fputs(kThresholdsHelp, stderr);
    return 2;
  }
  CliSession s(o.yes, o.display_coordinate);
  if (!s.open(path)) return 1;
  survey::ThresholdSet& set = s.services.thresholds();
  // set refers to the session's threshold set, so these assignments replace it, and a file read
  // afterwards changes it again.
  if (builtin == "--null") set = survey::null_threshold_set();
  if (builtin == "--default") set = survey::default_threshold_set();
  if (!file.empty() && !survey::load_threshold_file(file, set)) {
    s.ui.message("Could not read threshold data from file");
    return 1;
  }
  for (std::size_t k = 0; k < 4; ++k) {
    // Values that were not given keep the text of the set as it stands now, so check_thresholds
    // always sees all four boxes.
    if (!given[k]) boxes[k] = survey::threshold_box_text(set.values[k]);
  }
  if (survey::check_thresholds(boxes, set.description, set, s.ui) != 0) return 1;
  // The set is stored before it is applied, so a failure while applying returns 1 after the store
  // has been done.
  survey::store_thresholds(s.session.database(), set);
  if (!survey::apply_thresholds(s.session.database(), set, s.services.display_coordinate(),
                                s.ui)) {
    return 1;
  }
  s.state.thresholds_applied = true;
  // The first three thresholds report their failed readings; the fourth, printed below, reports
  // stations left without a usable repeat.
  for (std::size_t k = 0; k < 3; ++k) {
    std::printf("%-20s %-12s failed: %lld\n", survey::kThresholdPanelLabels[k],
                survey::threshold_box_text(set.values[k]).c_str(), set.failed[k]);
  }
  std::printf("%-20s %-12s stations without a usable repeat: %lld\n",
              survey::kThresholdPanelLabels[3], survey::threshold_box_text(set.values[3]).c_str(),
              set.failed[3]);
  s.session.close_database(s.state, s.ui);
  return 0;
}

}  // namespace veldar::cli
