// veldar-cli import FILE.mdb DATAFILE: scan, identify the input channels and store a receiver
// file, every question answered by an option.
#include <algorithm>
#include <cstdio>

#include "app/core/import_completion.hpp"
#include "cli/commands.hpp"
#include "cli/import_interaction.hpp"
#include "cli/session_support.hpp"
#include "cli/terminal_interaction.hpp"
#include "common/numbers.hpp"
#include "common/text.hpp"
#include "import/channel_identification.hpp"
#include "import/import_driver.hpp"
#include "import/import_summary.hpp"

namespace veldar::cli {

const char* const kImportHelp =
    "usage: veldar-cli import FILE.mdb DATAFILE [options]\n"
    "\n"
    "Scans a receiver file, identifies its input channels with the survey's channel definitions\n"
    "and stores its blocks and readings, as \"Import EM Data\" does. Questions are answered by:\n"
    "  --map INPUT=CHANNEL        identify an input channel with a definition (repeatable)\n"
    "  --auto-map                 take the form's proposal for every input channel\n"
    "  --skip-unmapped            Yes to storing while some input channels are not identified\n"
    "                             (their readings are not stored)\n"
    "  --on-tx-delay-change=skip|new, --on-tx-loop-change=skip|ignore|new,\n"
    "  --on-rx-delay-change=skip|new, --on-alias-delay-change=skip|new,\n"
    "  --on-alias-filter-change=skip|ignore|new\n"
    "                             the change policies of the identification form, in force\n"
    "                             from the scan on; they also answer the prompt asked when a\n"
    "                             set-up changes\n"
    "  --frequency-policy skip|ignore|new   the answer to the frequency prompt\n"
    "  --line L --operator O --job J        the line identification (else the file's)\n"
    "  --append-lines             Yes to appending to a line already in the database\n"
    "  --replace yes|no|cancel    the answer to the replace questions for duplicate blocks\n"
    "  --new-channel-name NAME    the name of a channel created while storing\n"
    "  --year YYYY                the year PROTEM readings were taken (two digits: 50-99 are\n"
    "                             1950-1999, 00-49 2000-2049)\n"
    "  --frequency HZ             the survey frequency of an AMIRA file that gives none\n"
    "  --rx-id-chars 0|1|2        the receiver-id preference; --yes answers other questions Yes\n"
    "A question no option answers stops the import with a message naming it; the blocks stored\n"
    "before it stay. Every store ends with a summary: blocks read, stored and skipped (with the\n"
    "reasons), readings stored per channel, lines and stations. Exit status 0 when at least one\n"
    "block was stored.\n";

namespace {

// Handles only the joined "--name=word" form and returns false for any other argument, so the
// caller tries the next name. The word becomes a digit answer through policy_answer. An empty
// answer, or "1" where ignore is not offered, marks the command line bad.
bool policy_option(const std::string& arg, const char* name, std::string& answer, int& menu,
                   bool allow_ignore, bool& bad) {
  const std::string prefix = std::string(name) + "=";
  if (arg.rfind(prefix, 0) != 0) return false;
  const std::string word = arg.substr(prefix.size());
  answer = policy_answer(word);
  if (answer.empty() || (answer == "1" && !allow_ignore)) bad = true;
  // The menu index is the answer's first digit, e.g. "2" gives 2; an empty answer gives 0 but is
  // already marked bad.
  menu = answer.empty() ? 0 : answer[0] - '0';
  return true;
}

}  // namespace

int run_import(const std::vector<std::string>& args) {
  CommonOptions o = parse_common(args);
  std::vector<std::string> operands;
  std::vector<std::pair<std::string, std::string>> maps;
  bool auto_map = false;
  ImportAnswers answers;
  answers.yes = o.yes;
  // -1 means the option was not given, so the default policy stays; indexes follow the order in
  // the trailing comment.
  int menus[5] = {-1, -1, -1, -1, -1};  // tx delay, loop, rx delay, alias delay, alias filter
  std::string alias_filter_answer;
  import::LineHeaderValues given;
  int rx_id_chars = 0;
  bool bad = false;
  for (std::size_t i = 0; i < o.rest.size(); ++i) {
    const std::string& a = o.rest[i];
    // Takes the next word and advances i. A missing value only sets `bad`, so every argument error
    // ends in the single help print after the loop.
    auto value = [&]() -> std::string {
      if (i + 1 < o.rest.size()) return o.rest[++i];
      bad = true;
      return {};
    };
    if (a == "--map") {
      // Split at the first '=': "A=B=C" maps input "A" to channel "B=C", and a word without '=' is
      // bad.
      const std::string m = value();
      const std::size_t eq = m.find('=');
      if (eq == std::string::npos) bad = true;
      else maps.emplace_back(m.substr(0, eq), m.substr(eq + 1));
    } else if (a == "--auto-map") {
      auto_map = true;
    } else if (a == "--skip-unmapped") {
      answers.skip_unmapped = true;
    } else if (policy_option(a, "--on-tx-delay-change", answers.tx_delay, menus[0], false, bad) ||
               policy_option(a, "--on-tx-loop-change", answers.tx_loop, menus[1], true, bad) ||
               policy_option(a, "--on-rx-delay-change", answers.rx_delay, menus[2], false, bad) ||
               policy_option(a, "--on-alias-delay-change", answers.alias_delay, menus[3], false,
                             bad) ||
               policy_option(a, "--on-alias-filter-change", alias_filter_answer, menus[4], true,
                             bad)) {
    } else if (a == "--frequency-policy") {
      answers.frequency = policy_answer(value());
      if (answers.frequency.empty()) bad = true;
    } else if (a == "--line") {
      given.line = value();
    } else if (a == "--operator") {
      given.operator_name = value();
    } else if (a == "--job") {
      given.job_number = value();
    } else if (a == "--append-lines") {
      answers.append_lines = true;
    } else if (a == "--replace") {
      const std::string r = value();
      if (r == "yes") answers.replace = Answer::Yes;
      else if (r == "no") answers.replace = Answer::No;
      else if (r == "cancel") answers.replace = Answer::Cancel;
      else bad = true;
    } else if (a == "--new-channel-name") {
      answers.new_channel_name = value();
    } else if (a == "--year") {
      answers.year = value();
    } else if (a == "--frequency") {
      answers.frequency_hz = value();
      const std::optional<double> hz = parse_number(*answers.frequency_hz);
      // The value must parse as a number above zero; the negated comparison also rejects NaN.
      if (!hz || !(*hz > 0.0)) bad = true;
    } else if (a == "--rx-id-chars") {
      // atoi gives 0 for text that is not a number, with no further check.
      rx_id_chars = std::atoi(value().c_str());
    } else if (!a.empty() && a[0] != '-') {
      operands.push_back(a);
    } else {
      bad = true;
    }
  }
  if (bad || operands.size() != 2) {
    std::fputs(kImportHelp, stderr);
    return 2;
  }

  CliSession s(o.yes, o.display_coordinate);
  if (!s.open(operands[0])) return 1;
  db::Database& db = s.session.database();
  survey::SurveyHeader& header = s.services.header();
  ImportInteraction ui(answers);
  // Only the policies given on the command line overwrite the values ChangePolicies starts with.
  static import::ChangePolicies policies;
  // The policies given apply from the scan on: a file recorded with the filter out then scans
  // without a data error the store pass is told to ignore.
  int* const policy_of[5] = {&policies.tx_delay, &policies.tx_loop, &policies.rx_delay,
                             &policies.alias_delay, &policies.alias_filter};
  for (int k = 0; k < 5; ++k) {
    if (menus[k] >= 0) *policy_of[k] = menus[k];
  }
  import::ImportSettings settings;
  settings.rx_id_chars = rx_id_chars;
  settings.survey = &header;
  settings.display_coordinate = s.services.display_coordinate();
  // These hooks capture the session by reference; the driver built below is local to this
  // function, so it does not outlive them.
  settings.store_survey = [&s](db::Database& d, const import::ImportState& imported) {
    app::store_imported_survey(d, s.services, imported);
  };
  settings.end_of_import = [&s, &db, &ui] {
    app::finish_imported_survey(db, s.services, s.state, ui);
  };
  import::ImportDriver driver(ui, policies, settings);

  // Stays 1 unless the store itself returns 0.
  int status = 1;
  // Unanswered is raised when a question no option answers comes up; the catch below prints it,
  // and blocks stored before it remain.
  try {
    if (driver.select_file(operands[1]) < 0) return 1;
    import::TranslationTable form(driver.import_state().inputs, header.channels, policies, ui);
    if (!form.load()) return 1;
    const auto& inputs = driver.import_state().inputs;
    if (auto_map) {
      while (form.next_enabled()) form.next();
    }
    std::vector<bool> named(inputs.size(), false);
    // Inputs are matched by exact name. Definitions are matched ignoring case and surrounding
    // spaces, starting after the list's first entry, which is the entry choose(0) selects.
    for (const auto& [input, channel] : maps) {
      auto in = std::find_if(inputs.begin(), inputs.end(),
                             [&](const import::InputChannel& c) { return c.name == input; });
      const auto& list = form.definition_list();
      auto def = std::find_if(list.begin() + 1, list.end(), [&](const std::string& n) {
        return equals_ignore_case(trim(n), trim(channel));
      });
      // Names which of the two was not found, and exits 2 before anything is stored.
      if (in == inputs.end() || def == list.end()) {
        std::fprintf(stderr, "veldar-cli: --map %s=%s: no such %s\n", input.c_str(),
                     channel.c_str(), in == inputs.end() ? "input channel" : "channel definition");
        return 2;
      }
      while (form.current_input() > in - inputs.begin()) form.previous();
      while (form.current_input() < in - inputs.begin()) form.next();
      form.choose(static_cast<int>(def - list.begin()));
      named[static_cast<std::size_t>(in - inputs.begin())] = true;
    }
    if (!auto_map) {
      // The form proposes a definition for each input it shows; only --auto-map takes those
      // proposals, so every input not named by --map is left unselected.
      while (form.previous_enabled()) form.previous();
      for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (!named[i]) form.choose(0);
        if (form.next_enabled()) form.next();
      }
    }
    // Same order as the menus array, so menus[k] goes to the matching policy menu of the form.
    const import::PolicyMenu order[5] = {import::PolicyMenu::TxDelay, import::PolicyMenu::TxLoop,
                                         import::PolicyMenu::RxDelay,
                                         import::PolicyMenu::AliasDelay,
                                         import::PolicyMenu::AliasFilter};
    for (int k = 0; k < 5; ++k) {
      if (menus[k] >= 0) form.set_policy(order[k], menus[k]);
    }
    // An unfinished form stops the import with status 1. The hint is printed only when no input is
    // identified at all, since every channel_map entry is then 0 or less.
    if (!form.done()) {
      if (std::none_of(form.channel_map().begin(), form.channel_map().end(),
                       [](int m) { return m > 0; })) {
        std::fputs("veldar-cli: import: no input channel is identified: --map INPUT=CHANNEL or "
                   "--auto-map identifies them\n",
                   stderr);
      }
      return 1;
    }

    // Stores with the form's channel map. The line details come from --line, --operator and --job
    // where given; the help text says the file supplies any not given.
    const int result = driver.store(operands[1], db, header, form.channel_map(),
                                    import::fixed_line_info(db, ui, given));
    // The summary is printed whatever the store returned, built from the import state and the
    // count of blocks read.
    for (const std::string& line :
         import::summary_lines(driver.import_state().summary,
                               driver.import_state().counters.blocks_read)) {
      std::printf("%s\n", terminal_text(line).c_str());
    }
    if (result == 0) status = 0;
  } catch (const Unanswered& e) {
    std::fprintf(stderr, "%s\n", terminal_text(e.what()).c_str());
    status = 1;
  }
  // Reached after a normal store or a caught Unanswered; the early returns inside the try leave
  // before this point.
  s.session.close_database(s.state, s.ui);
  return status;
}

}  // namespace veldar::cli
