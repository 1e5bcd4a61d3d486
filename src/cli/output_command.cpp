// veldar-cli output: the files of the output panel (AMIRA, UBC, Zonge, FLD, XYZ) for one line of
// one channel, written into a folder.
#include <cstdio>
#include <filesystem>

#include "cli/commands.hpp"
#include "cli/session_support.hpp"
#include "cli/survey_names.hpp"
#include "common/numbers.hpp"
#include "common/paths.hpp"
#include "common/text.hpp"
#include "output/output_writers.hpp"
#include "review/output_values.hpp"
#include "survey/channel_definition.hpp"

namespace veldar::cli {
namespace {

// The file dialog answered by the options: the proposed name (or --file) inside --out-dir, and
// the overwrite question by --overwrite.
class OutputOptionsInteraction final : public ForwardingInteraction {
 public:
  // Keeps a typed reference to the terminal interaction as well, so unanswered() can also ask it.
  OutputOptionsInteraction(TerminalInteraction& inner, std::string out_dir, std::string file,
                           bool overwrite)
      : ForwardingInteraction(inner),
        terminal_(inner),
        out_dir_(std::move(out_dir)),
        file_(std::move(file)),
        overwrite_(overwrite) {}

  std::optional<std::string> choose_save_file(const FileChoice& choice) override {
    // --file replaces the file name taken from the proposed path; either way the name is joined to
    // --out-dir, and the proposed folder is not used.
    const std::string name = file_.empty() ? file_name_part(choice.proposed_path) : file_;
    return (std::filesystem::path(out_dir_) / name).string();
  }
  Answer ask_yes_no(const std::string& text, const std::string& title) override {
    // Every yes/no question through this wrapper is answered by --overwrite alone.
    if (overwrite_) return Answer::Yes;
    std::fprintf(stderr, "veldar-cli: output: %s (give --overwrite to replace it)\n",
                 terminal_text(text).c_str());
    // Records that the message was already printed, so run_output does not add "nothing was
    // written".
    unanswered_ = true;
    return Answer::No;
  }
  // True when this wrapper or the terminal interaction left a question unanswered.
  bool unanswered() const { return unanswered_ || terminal_.unanswered(); }

 private:
  TerminalInteraction& terminal_;
  std::string out_dir_;
  std::string file_;
  bool overwrite_;
  bool unanswered_ = false;
};

}  // namespace

const char* const kOutputHelp =
    "usage: veldar-cli output amira|ubc|zonge|fld|xyz FILE.mdb --line L --channel C\n"
    "           --value raw|mean|median|minimum|maximum --out-dir D\n"
    "           [--units uV/A|V/A|nV/Am^2] [--multiplier M] [--first-window N] [--last-window N]\n"
    "           [--min-response R] [--max-response R] [--max-sem P] [--station S|all]\n"
    "           [--base-name B] [--no-repeats] [--file NAME] [--overwrite]\n"
    "           [--smoothness S] [--uncertainty stddev --min-stddev V |\n"
    "            --uncertainty percent --percentage P --percentage-offset O]\n"
    "           [--line-is-northing | --line-is-easting] [--display-coordinate=Station|TxID|RxID]\n"
    "\n"
    "Writes the data of channel C along line L as the output panel does, into folder D:\n"
    "  amira  <base>_<channel>.tem and .chn (--base-name, default the line name); raw writes every\n"
    "         repeat, the others one reduced line per station (--no-repeats leaves out the\n"
    "         repeats written as comments)\n"
    "  ubc    the inversion files of each station in folders named after the line and stations\n"
    "  zonge  <station or line>.std and .avg\n"
    "  fld    <line>_<channel>.fld (every window, in V/A)\n"
    "  xyz    <line>.xyz, one row per station\n"
    "The units default to uV/A, the station to all, the window range to every window. --file\n"
    "names the file instead of the proposed name. An existing file is replaced only with\n"
    "--overwrite. The files written are printed with the count of points. Exit status 1 when a\n"
    "check refuses the output or nothing was written.\n"
    VELDAR_READS_ONLY_HELP;

int run_output(const std::vector<std::string>& args) {
  CommonOptions o = parse_common(args);
  const auto usage = [] {
    std::fputs(kOutputHelp, stderr);
    return 2;
  };
  std::vector<std::string> operands;
  output::OutputRequest r;
  std::string value;
  std::string out_dir;
  std::string file;
  bool overwrite = false;
  // Box settings in the order given, taken as the panel takes its boxes.
  std::vector<std::pair<output::SettingBox, std::string>> boxes;
  // Value-less flags are handled first. Any other -- option takes the next argument, and one given
  // last prints the usage text.
  for (std::size_t i = 0; i < o.rest.size(); ++i) {
    const std::string& a = o.rest[i];
    if (a == "--overwrite") {
      overwrite = true;
      continue;
    }
    if (a == "--no-repeats") {
      r.settings.include_repeats = false;
      continue;
    }
    if (a == "--line-is-northing" || a == "--line-is-easting") {
      r.settings.line_is_northing = a == "--line-is-northing";
      continue;
    }
    if (a.rfind("--", 0) != 0) {
      operands.push_back(a);
      continue;
    }
    if (i + 1 >= o.rest.size()) return usage();
    const std::string v = o.rest[++i];
    if (a == "--line") {
      r.line = v;
    } else if (a == "--channel") {
      r.channel = v;
    } else if (a == "--value") {
      value = v;
    } else if (a == "--out-dir") {
      out_dir = v;
    } else if (a == "--file") {
      file = v;
    } else if (a == "--units") {
      auto u = output::units_from_text(v);
      if (!u) return usage();
      r.units = *u;
    } else if (a == "--multiplier") {
      auto m = parse_number(v);
      // Checked while parsing, so "--multiplier 0" or "--multiplier x" is refused before the
      // database is opened.
      if (!m) return refuse("output", "The data multiplier value is not numeric");
      if (*m == 0.0) return refuse("output", "The data multiplier value cannot be zero");
      r.multiplier = *m;
    } else if (a == "--station") {
      // "all" in any case becomes kAllStations; any other station is kept as given.
      r.station = equals_ignore_case(v, "all") ? std::string(output::kAllStations) : v;
    } else if (a == "--base-name") {
      r.base_name = v;
    } else if (a == "--uncertainty") {
      if (v == "stddev") {
        r.settings.uncertainty = output::UncertaintyChoice::StandardDeviation;
      } else if (v == "percent") {
        r.settings.uncertainty = output::UncertaintyChoice::Percentage;
      } else {
        return usage();
      }
    } else {
      // Box options are only collected here, in order, and are entered after parsing so they are
      // checked as the panel checks its boxes.
      static const std::pair<const char*, output::SettingBox> kBoxOptions[] = {
          {"--first-window", output::SettingBox::FirstWindow},
          {"--last-window", output::SettingBox::LastWindow},
          {"--min-response", output::SettingBox::ResponseMin},
          {"--max-response", output::SettingBox::ResponseMax},
          {"--max-sem", output::SettingBox::MaxSem},
          {"--smoothness", output::SettingBox::Smoothness},
          {"--min-stddev", output::SettingBox::MinStdDev},
          {"--percentage", output::SettingBox::Percentage},
          {"--percentage-offset", output::SettingBox::PercentageOffset}};
      bool known = false;
      for (const auto& [name, box] : kBoxOptions) {
        if (a == name) {
          boxes.emplace_back(box, v);
          known = true;
        }
      }
      // An option that is neither a named option nor a box option prints the usage text.
      if (!known) return usage();
    }
  }
  // Two operands are required, the mode and the database file, along with line, channel, value and
  // folder.
  if (operands.size() != 2 || r.line.empty() || r.channel.empty() || value.empty() ||
      out_dir.empty()) {
    return usage();
  }
  const std::optional<output::OutputMode> mode = output::mode_from_name(operands[0]);
  if (!mode) return usage();
  // The value list of the mode: RAW only for AMIRA.
  if (equals_ignore_case(value, review::kOutputValueRaw)) {
    if (*mode != output::OutputMode::Amira) {
      return refuse("output", "the value raw is written by the amira output only");
    }
    r.value = std::string(review::kOutputValueRaw);
  } else if (auto v = review::output_value_from_any_case(value)) {
    r.value = std::string(review::output_value_codes(*v).name);
  } else {
    return usage();
  }
  // Entered in the order given, and the first problem refuses before the database is opened.
  for (const auto& [box, text] : boxes) {
    if (auto problem = output::enter_setting(r.settings, box, text)) return refuse("output", *problem);
  }
  std::error_code ec;
  // The error_code overload does not throw, so an unreadable path counts as not a folder and is
  // refused.
  if (!std::filesystem::is_directory(out_dir, ec)) {
    return refuse("output", "the output folder " + out_dir + " does not exist");
  }

  CliSession s(o.yes, o.display_coordinate);
  // Opened only for reading, and no close_database call follows.
  if (!s.open_for_reading(operands[1])) return 1;
  db::Database& db = s.session.database();
  r.folder = out_dir;
  r.database_path = operands[1];
  r.coordinate = s.services.display_coordinate();
  // The base name defaults to the trimmed line name.
  if (r.base_name.empty()) r.base_name = trim(r.line);
  // A merged channel is written as stored, whatever the value asked.
  if (survey::is_merged_name(r.channel) && *mode == output::OutputMode::Amira) {
    r.value = std::string(review::kOutputValueRaw);
  }
  // Wraps the session's terminal interaction, so only the file dialog and yes/no questions are
  // answered from the options.
  OutputOptionsInteraction ui(s.ui, out_dir, file, overwrite);
  const output::OutputResult result = output::write_output(*mode, db, ui, r);
  if (!result.written) {
    // The message is skipped when a question was left unanswered, since that was already reported;
    // the status is 1 either way.
    if (!ui.unanswered()) std::fprintf(stderr, "veldar-cli: output: nothing was written\n");
    return 1;
  }
  for (const std::string& f : result.files) std::printf("%s\n", terminal_text(f).c_str());
  // Lists each written file, then the point count the writer reported.
  std::printf("%d points written\n", result.count);
  return 0;
}

}  // namespace veldar::cli
