// veldar-cli merge: define and run a channel merge, re-run stored merges, list the definitions.
#include <cstdio>

#include "cli/commands.hpp"
#include "cli/session_support.hpp"
#include "cli/survey_names.hpp"
#include "common/text.hpp"
#include "processing/merge_channels.hpp"
#include "processing/merge_definition.hpp"
#include "survey/time_windows.hpp"

namespace veldar::cli {
namespace {

using processing::MergeDefinition;
using processing::MergeSettings;

// Used only for the list output; any other technique code prints "?".
const char* technique_name(int technique) {
  switch (technique) {
    case processing::kMergeAtWindow: return "window";
    case processing::kMergeAtThreshold: return "threshold";
    case processing::kMergeAtTime: return "time";
    default: return "?";
  }
}

// The panel's settings of a stored definition, as showing it on the panel gives them.
MergeSettings settings_of(const MergeDefinition& d) {
  MergeSettings s;
  s.name = d.name;
  s.early = d.early();
  s.late = d.late();
  s.method = d.method();
  s.technique = d.technique;
  // Only the box of the technique is filled: window in 0, time in 2, and every other technique,
  // threshold among them, in 1.
  s.text = {"", "", ""};
  // Any stored scale other than "0" turns on the data ratio for all three boxes.
  const bool data_ratio = d.scale() != "0";
  s.scale = {data_ratio, data_ratio, data_ratio};
  if (d.technique == processing::kMergeAtWindow) {
    s.text[0] = d.switch_window();
  } else if (d.technique == processing::kMergeAtTime) {
    s.text[2] = d.parameter();
  } else {
    s.text[1] = d.parameter();
  }
  return s;
}

// Checks the settings as "Merge Channels" does and runs the merge; 0 when every station was
// stored.
int run_interactive(CliSession& s, const MergeSettings& settings) {
  db::Database& db = s.session.database();
  // The switch window may not pass the merged channel's windows, which are the late channel's.
  const int windows = static_cast<int>(survey::load_windows(db, trim(settings.late)).size());
  // A problem is shown through s.ui and returns 1 before any definition is captured or merge run.
  if (std::optional<std::string> problem = processing::merge_settings_problem(settings, windows)) {
    s.ui.message(*problem);
    return 1;
  }
  MergeDefinition d = processing::capture_merge_settings(settings);
  const processing::MergeRunResult r =
      processing::run_channel_merge(db, d, processing::MergeMode::Interactive, d.early(),
                                    d.late(), s.services.display_coordinate(), s.ui);
  // An incomplete run returns 1 without printing counts.
  if (!r.completed) return 1;
  std::printf("Finished merging data\n%lld stations, %lld merged readings stored as %s\n",
              r.stations, r.written, terminal_text(d.name).c_str());
  if (d.technique != processing::kMergeAtTime) {
    std::printf("switch window %d\n", r.switch_window);
  }
  // A completed run with database errors still prints its counts, but returns 1.
  return r.database_errors.empty() ? 0 : 1;
}

int list(CliSession& s) {
  // Tab-separated. The Scale column reads "data" only when the stored scale is "1" and "area" for
  // anything else.
  std::printf("ID\tName\tTechnique\tEarly\tLate\tReduce\tSwitchWindow\tScale\tParameter\n");
  for (const processing::StoredMerge& m : processing::load_merge_definitions(s.session.database())) {
    const MergeDefinition& d = m.definition;
    std::printf("%lld\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", m.id, terminal_text(d.name).c_str(),
                technique_name(d.technique), terminal_text(d.early()).c_str(),
                terminal_text(d.late()).c_str(), terminal_text(d.method()).c_str(),
                terminal_text(d.switch_window()).c_str(),
                d.scale() == "1" ? "data" : "area", terminal_text(d.parameter()).c_str());
  }
  return 0;
}

}  // namespace

const char* const kMergeHelp =
    "usage: veldar-cli merge FILE.mdb --name NAME --early CHANNEL --late CHANNEL\n"
    "           --reduce mean|median|minimum|maximum\n"
    "           (--switch-window K | --threshold-volts V | --switch-time-ms T)\n"
    "           [--scale data|area] [--display-coordinate=Station|TxID|RxID]\n"
    "       veldar-cli merge FILE.mdb --rerun NAME\n"
    "       veldar-cli merge FILE.mdb --rerun-all\n"
    "       veldar-cli merge FILE.mdb --list\n"
    "\n"
    "Merges an early-time and a late-time channel into the channel NAME (it must start with\n"
    "\"Merged\"): every station gets one reading whose windows before the switch are the early\n"
    "channel's and from the switch on the late channel's scaled to match, with the standard\n"
    "deviations of the reduced repeats. The switch is a window number, the last late window\n"
    "whose voltage exceeds V volts, or a delay time in ms. The late data are scaled by the\n"
    "ratio of the data at the switch (--scale data, the default) or of the antenna areas. The\n"
    "definition is stored and the log of the merge is printed.\n"
    "--rerun runs a stored definition again as the panel would; --rerun-all runs every stored\n"
    "definition silently, as opening a database does, and prints the counts; --list prints the\n"
    "stored definitions. Exit status 1 when the merge is refused or a database error occurred.\n";

int run_merge(const std::vector<std::string>& args) {
  CommonOptions o = parse_common(args);
  std::vector<std::string> operands;
  MergeSettings settings;
  // All three boxes start empty, so each switch option fills only its own slot.
  settings.text = {"", "", ""};
  std::string rerun;
  bool rerun_all = false;
  bool list_only = false;
  int switches = 0;
  const auto usage = [] {
    std::fputs(kMergeHelp, stderr);
    return 2;
  };
  // The value-less flags are checked first; any other argument beginning with -- must have a
  // following value, or the usage text is printed.
  for (std::size_t i = 0; i < o.rest.size(); ++i) {
    const std::string& a = o.rest[i];
    const bool has_value = i + 1 < o.rest.size();
    if (a == "--rerun-all") {
      rerun_all = true;
    } else if (a == "--list") {
      list_only = true;
    } else if (a.rfind("--", 0) != 0) {
      operands.push_back(a);
    } else if (!has_value) {
      return usage();
    } else {
      const std::string v = o.rest[++i];
      if (a == "--name") {
        settings.name = v;
      } else if (a == "--early") {
        settings.early = v;
      } else if (a == "--late") {
        settings.late = v;
      } else if (a == "--reduce") {
        // A nonzero code indexes kNames, so code 2 gives "Median"; 0 means the word was not
        // recognised.
        const int code = processing::merge_method_code(v);
        if (code == 0) return usage();
        static const char* const kNames[] = {"", "Mean", "Median", "Minimum", "Maximum"};
        settings.method = kNames[code];
      } else if (a == "--switch-window") {
        settings.technique = processing::kMergeAtWindow;
        settings.text[0] = v;
        // Every switch option counts, even a repeat of the same one, and more than one is refused
        // after parsing.
        ++switches;
      } else if (a == "--threshold-volts") {
        settings.technique = processing::kMergeAtThreshold;
        settings.text[1] = v;
        ++switches;
      } else if (a == "--switch-time-ms") {
        settings.technique = processing::kMergeAtTime;
        settings.text[2] = v;
        ++switches;
      } else if (a == "--scale") {
        if (v != "data" && v != "area") return usage();
        // One choice sets all three boxes: "area" gives all false.
        settings.scale = {v == "data", v == "data", v == "data"};
      } else if (a == "--rerun") {
        rerun = v;
      } else {
        return usage();
      }
    }
  }
  // Only a name, a channel or a switch makes a definition; --reduce or --scale alone leaves zero
  // modes and prints the usage text.
  const bool defining = !settings.name.empty() || !settings.early.empty() ||
                        !settings.late.empty() || switches > 0;
  const int modes = (defining ? 1 : 0) + (rerun.empty() ? 0 : 1) + (rerun_all ? 1 : 0) +
                    (list_only ? 1 : 0);
  // Exactly one file and one mode: for example --list with --rerun-all counts two modes.
  if (operands.size() != 1 || modes != 1 || switches > 1) return usage();
  if (defining && switches == 0) return usage();

  CliSession s(o.yes, o.display_coordinate);
  if (!s.open(operands[0])) return 1;
  int status = 0;
  db::Database& db = s.session.database();
  if (list_only) {
    status = list(s);
  } else if (rerun_all) {
    const processing::RerunReport r =
        processing::rerun_merges(db, s.services.display_coordinate(), s.ui);
    std::printf("%d merges run, %d refused, %d database errors\n", r.merges, r.refused,
                r.database_errors);
    status = r.database_errors == 0 ? 0 : 1;
  } else if (!rerun.empty()) {
    // Names compare trimmed and ignoring case, and the first match wins; the rerun uses the stored
    // definition's settings, not the command's options.
    bool found = false;
    for (const processing::StoredMerge& m : processing::load_merge_definitions(db)) {
      if (equals_ignore_case(m.definition.name, trim(rerun))) {
        status = run_interactive(s, settings_of(m.definition));
        found = true;
        break;
      }
    }
    // The definitions are loaded again so the refusal can list every stored name.
    if (!found) {
      std::vector<std::string> names;
      for (const auto& m : processing::load_merge_definitions(db)) names.push_back(m.definition.name);
      status = refuse("merge", "no merge '" + trim(rerun) + "'; merges: " + name_list(names));
    }
  } else {
    status = run_interactive(s, settings);
  }
  // Reached in every mode once the file opened, so the database is always closed.
  s.session.close_database(s.state, s.ui);
  return status;
}

}  // namespace veldar::cli
