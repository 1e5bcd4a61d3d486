// veldar-cli stats FILE.mdb CHANNEL [--exclude-line L]...: the statistics page of a channel.
#include <algorithm>
#include <cstdio>

#include "cli/commands.hpp"
#include "cli/session_support.hpp"
#include "cli/survey_names.hpp"
#include "common/text.hpp"
#include "database/recordset.hpp"
#include "review/station_edit.hpp"
#include "review/statistics.hpp"

namespace veldar::cli {

// Printed on stderr with exit status 2 for an unknown option or when the operands are not exactly
// FILE and CHANNEL.
const char* const kStatsHelp =
    "usage: veldar-cli stats FILE.mdb CHANNEL [--exclude-line LINE]...\n"
    "\n"
    "Prints the statistics page of a data channel: the survey's array, EPROM and ranges of\n"
    "lines, stations and cycles, then minimum, maximum, mean, median, relative deviation (%) and\n"
    "standard deviation of the current, the voltage and every window (in micro-units) over the\n"
    "readings not skipped in the field. Excluded lines are left out of everything. Exit status 1\n"
    "when CHANNEL has no readings or an excluded line is not in the survey.\n"
    VELDAR_READS_ONLY_HELP;

// Opens the survey read-only, checks the channel and the excluded lines, sorts the survey's lines
// into included and excluded, then prints the computed page.
int run_stats(const std::vector<std::string>& args) {
  CommonOptions o = parse_common(args);
  std::vector<std::string> operands;
  std::vector<std::string> excluded;
  for (std::size_t i = 0; i < o.rest.size(); ++i) {
    if (o.rest[i] == "--exclude-line" && i + 1 < o.rest.size()) {
      // Excluded names are trimmed here and matched to the survey's lines ignoring case.
      excluded.push_back(trim(o.rest[++i]));
    } else if (o.rest[i].rfind("--", 0) == 0) {
      std::fputs(kStatsHelp, stderr);
      return 2;
    } else {
      operands.push_back(o.rest[i]);
    }
  }
  if (operands.size() != 2) {
    std::fputs(kStatsHelp, stderr);
    return 2;
  }
  CliSession s(o.yes, o.display_coordinate);
  if (!s.open_for_reading(operands[0])) return 1;
  db::Database& db = s.session.database();
  // The page is of a channel with readings, as the window's channel list offers them; any other
  // name would print a page of "N/A" as if it had been computed.
  const std::string channel = trim(operands[1]);
  if (!channel_has_readings(db, channel)) {
    // Tells a channel that exists but has no readings apart from a name that is not a channel at
    // all.
    const std::string known = channel_exists(db, channel) ? "channel '" + channel +
                                                                "' has no readings"
                                                          : "no channel '" + channel + "'";
    return refuse("stats", known + " in the survey; channels with readings: " +
                               name_list(channels_with_readings(db)));
  }
  review::StatisticsRequest request;
  request.channel = channel;
  request.display_coordinate = s.services.display_coordinate();
  const std::vector<std::string> lines = review::station_lines(db);
  // Every excluded name must match a line ignoring case, otherwise the command is refused with the
  // survey's lines listed.
  for (const std::string& e : excluded) {
    const bool known = std::any_of(lines.begin(), lines.end(),
                                   [&](const std::string& line) { return equals_ignore_case(e, line); });
    if (!known) {
      return refuse("stats", "no line '" + e + "' to exclude; lines: " + name_list(lines));
    }
  }
  // Each line lands in exactly one list: with lines A, B and C and --exclude-line b, A and C are
  // included and B is excluded.
  for (const std::string& line : lines) {
    const bool out = std::any_of(excluded.begin(), excluded.end(),
                                 [&](const std::string& e) { return equals_ignore_case(e, line); });
    (out ? request.excluded_lines : request.included_lines).push_back(line);
  }
  // Excluding every line leaves nothing to compute, so it is refused.
  if (request.included_lines.empty()) {
    return refuse("stats", "no line is left to summarise");
  }
  const review::Statistics page = review::compute_statistics(db, request);
  std::printf("Channel\t%s\t(%lld readings)\n", terminal_text(request.channel).c_str(),
              page.readings);
  std::fputs(review::statistics_table(page).c_str(), stdout);
  // Closed only after the page prints; the refusal returns above do not reach it.
  s.session.close_database(s.state, s.ui);
  return 0;
}

}  // namespace veldar::cli
