// veldar-cli readings: the readings of the survey, one row each, as the database browser holds
// them.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.hpp"
#include "cli/reading_selection.hpp"
#include "cli/session_support.hpp"
#include "cli/survey_names.hpp"
#include "common/numbers.hpp"
#include "common/text.hpp"

namespace veldar::cli {

// Printed on stderr with exit status 2 for an unknown "--" option or a wrong number of operands.
const char* const kReadingsHelp =
    "usage: veldar-cli readings FILE.mdb [--line L] [--channel C] [--station S] [--file NAME]\n"
    "         [--reading ID[,ID...]]\n"
    "\n"
    "Prints one row per reading of the stored files, ordered by file, line, station, channel and\n"
    "date: ID, data file, line, station, channel, block, analogue channel, frequency (Hz),\n"
    "transmitter current (A), the masks (field, A, B, user, user A, user B) and the date.\n"
    "Each filter given must match; NAME is the file's name as stored, or its file name alone\n"
    "when only one stored file has it. The IDs are those the edit command takes. Exit status 1\n"
    "when no reading matches.\n"
    VELDAR_READS_ONLY_HELP;

namespace {

// A null frequency or current prints as N/A rather than a number.
std::string number_or_na(const db::Value& v) {
  return v.is_null() ? "N/A" : format_general(v.as_float());
}

}  // namespace

int run_readings(const std::vector<std::string>& args) {
  CommonOptions o = parse_common(args);
  ReadingSelectionOptions sel;
  std::vector<std::string> operands;
  for (std::size_t i = 0; i < o.rest.size(); ++i) {
    std::string error;
    // take_selection_option moves i past the option's value itself, so the loop's ++i then reaches
    // the next argument.
    if (take_selection_option(o.rest, i, sel, error)) {
      if (!error.empty()) return refuse("readings", error);
    } else if (o.rest[i].rfind("--", 0) == 0) {
      std::fputs(kReadingsHelp, stderr);
      return 2;
    } else {
      operands.push_back(o.rest[i]);
    }
  }
  // Exactly one operand is required: the survey file.
  if (operands.size() != 1) {
    std::fputs(kReadingsHelp, stderr);
    return 2;
  }
  CliSession s(o.yes, o.display_coordinate);
  if (!s.open_for_reading(operands[0])) return 1;
  const auto rows = select_readings(s.session.database(), "readings", sel);
  // The save is declined and the database closed before rows is checked. The survey is therefore
  // closed, unwritten, on the refusal path too.
  s.state.save_state = app::kSaveStateDeclined;
  s.session.close_database(s.state, s.ui);
  if (!rows) return 1;
  // The help promises exit status 1 when no reading matches.
  if (rows->empty()) return refuse("readings", "no reading matches");
  std::printf("ID\tFile\tLine\tStation\tChannel\tBlock\tChan\tFreq (Hz)\tTx I (A)\tField\tA\tB\tU"
              "\tUA\tUB\tDate\n");
  for (const review::ReadingRow& r : *rows) {
    std::string masks;
    for (const std::string& m : r.masks) masks += "\t" + trim(m);
    std::printf("%lld\t%s\t%s\t%s\t%s\t%lld\t%lld\t%s\t%s%s\t%s\n", r.id,
                terminal_text(trim(r.file)).c_str(), terminal_text(r.line).c_str(),
                format_general(static_cast<float>(r.station)).c_str(),
                terminal_text(r.channel).c_str(), r.block, r.raw_channel,
                number_or_na(r.frequency).c_str(), number_or_na(r.current).c_str(),
                terminal_text(masks).c_str(), to_iso(r.date).c_str());
  }
  return 0;
}

}  // namespace veldar::cli
