// veldar-cli deletions: delete-file, delete-line, delete-channel, clear-overrides, clear-skips,
// upper-case-lines. Each opens the database as the program does, runs the deletion with its
// questions (answered Yes by --yes, otherwise the command stops at the first question), and
// closes the database.
#include <cstdio>

#include "cli/commands.hpp"
#include "cli/session_support.hpp"

namespace veldar::cli {
namespace {

int with_session(const std::vector<std::string>& args, std::size_t operands, const char* help,
                 void (*action)(CliSession&, const std::vector<std::string>&)) {
  CommonOptions o = parse_common(args);
  if (o.rest.size() != operands + 1) {
    std::fputs(help, stderr);
    return 2;
  }
  CliSession s(o.yes, o.display_coordinate);
  if (!s.open(o.rest[0])) return 1;
  action(s, std::vector<std::string>(o.rest.begin() + 1, o.rest.end()));
  // The database is left as the deletion wrote it; thresholds are re-applied at the next
  // opening's clean-up.
  s.state.save_state = app::kSaveStateDeclined;
  s.session.close_database(s.state, s.ui);
  return s.ui.unanswered() ? 1 : 0;
}

}  // namespace

const char* const kDeleteFileHelp =
    "usage: veldar-cli delete-file FILE.mdb DATAFILE [--yes]\n\n"
    "Deletes every reading imported from DATAFILE (its full stored path). The last stored file\n"
    "cannot be deleted.\n";
const char* const kDeleteLineHelp =
    "usage: veldar-cli delete-line FILE.mdb LINE\n\n"
    "Deletes every block, reading and station of LINE. The last line cannot be deleted.\n";
const char* const kDeleteChannelHelp =
    "usage: veldar-cli delete-channel FILE.mdb CHANNEL|MERGED [--yes]\n\n"
    "Deletes a channel's definition, its readings, the merges built from it and its time\n"
    "windows; MERGED deletes all merged data.\n";
const char* const kClearOverridesHelp =
    "usage: veldar-cli clear-overrides FILE.mdb\n\nClears every user override of the masks.\n";
const char* const kClearSkipsHelp =
    "usage: veldar-cli clear-skips FILE.mdb\n\nSwitches every time window of every measured "
    "reading back on.\n";
const char* const kUpperCaseLinesHelp =
    "usage: veldar-cli upper-case-lines FILE.mdb\n\nWrites every line name in upper case.\n";

int run_delete_file(const std::vector<std::string>& args) {
  return with_session(args, 1, kDeleteFileHelp, [](CliSession& s, const auto& a) {
    s.session.delete_data_file(s.state, s.ui, a[0]);
  });
}

int run_delete_line(const std::vector<std::string>& args) {
  return with_session(args, 1, kDeleteLineHelp, [](CliSession& s, const auto& a) {
    s.session.delete_line(s.state, s.ui, a[0]);
  });
}

int run_delete_channel(const std::vector<std::string>& args) {
  return with_session(args, 1, kDeleteChannelHelp, [](CliSession& s, const auto& a) {
    s.session.delete_channel(s.state, s.ui, a[0]);
  });
}

int run_clear_overrides(const std::vector<std::string>& args) {
  return with_session(args, 0, kClearOverridesHelp, [](CliSession& s, const auto&) {
    s.session.clear_user_overrides(s.state, s.ui);
  });
}

int run_clear_skips(const std::vector<std::string>& args) {
  return with_session(args, 0, kClearSkipsHelp, [](CliSession& s, const auto&) {
    s.session.clear_data_skips(s.state, s.ui);
  });
}

int run_upper_case_lines(const std::vector<std::string>& args) {
  return with_session(args, 0, kUpperCaseLinesHelp, [](CliSession& s, const auto&) {
    s.session.upper_case_line_names(s.state, s.ui);
  });
}

}  // namespace veldar::cli
