// veldar-cli stats FILE.mdb CHANNEL [--exclude-line L]...: the statistics page of a channel.
#include <algorithm>
#include <cstdio>

#include "cli/commands.hpp"
#include "cli/session_support.hpp"
#include "common/text.hpp"
#include "database/recordset.hpp"
#include "review/station_edit.hpp"
#include "review/statistics.hpp"

namespace veldar::cli {

const char* const kStatsHelp =
    "usage: veldar-cli stats FILE.mdb CHANNEL [--exclude-line LINE]...\n"
    "\n"
    "Prints the statistics page of a data channel: the survey's array, EPROM and ranges of\n"
    "lines, stations and cycles, then minimum, maximum, mean, median, relative deviation (%) and\n"
    "standard deviation of the current, the voltage and every window (in micro-units) over the\n"
    "readings not skipped in the field. Excluded lines are left out of everything.\n";

int run_stats(const std::vector<std::string>& args) {
  CommonOptions o = parse_common(args);
  std::vector<std::string> operands;
  std::vector<std::string> excluded;
  for (std::size_t i = 0; i < o.rest.size(); ++i) {
    if (o.rest[i] == "--exclude-line" && i + 1 < o.rest.size()) {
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
  if (!s.open(operands[0])) return 1;
  review::StatisticsRequest request;
  request.channel = operands[1];
  request.display_coordinate = o.display_coordinate;
  for (const std::string& line : review::station_lines(s.session.database())) {
    const bool out = std::any_of(excluded.begin(), excluded.end(), [&](const std::string& e) {
      return to_upper(e) == to_upper(line);
    });
    (out ? request.excluded_lines : request.included_lines).push_back(line);
  }
  if (request.included_lines.empty()) {
    std::fprintf(stderr, "veldar-cli: no line is left to summarise\n");
    return 1;
  }
  const review::Statistics page = review::compute_statistics(s.session.database(), request);
  std::printf("Channel\t%s\t(%lld readings)\n", request.channel.c_str(), page.readings);
  std::fputs(review::statistics_table(page).c_str(), stdout);
  s.session.close_database(s.state, s.ui);
  return 0;
}

}  // namespace veldar::cli
