// veldar-cli deletions: delete-file, delete-line, delete-channel, clear-overrides, clear-skips,
// upper-case-lines. Each opens the database as the program does, checks that what it is to
// remove is there, runs the deletion with its questions (answered Yes by --yes, otherwise the
// command stops at the first question), and closes the database. A name that is not in the
// survey, a deletion the program refuses and one with nothing to do fail the command.
#include <cstdio>

#include "cli/commands.hpp"
#include "cli/session_support.hpp"
#include "cli/survey_names.hpp"
#include "common/text.hpp"
#include "review/channel_rename.hpp"
#include "review/station_edit.hpp"

namespace veldar::cli {
namespace {

using Action = int (*)(CliSession&, const std::vector<std::string>&);

// Shared frame of the deletion commands. After the common options, it expects the database path
// plus exactly `operands` more words. For example, delete-line passes 1, so rest must be
// {FILE.mdb, LINE}; any other count prints help and returns 2.
int with_session(const std::vector<std::string>& args, std::size_t operands, const char* help,
                 Action action) {
  CommonOptions o = parse_common(args);
  if (o.rest.size() != operands + 1) {
    std::fputs(help, stderr);
    return 2;
  }
  CliSession s(o.yes, o.display_coordinate);
  if (!s.open(o.rest[0])) return 1;
  // The action receives only the words after the database path, so a[0] is the first operand.
  const int status = action(s, std::vector<std::string>(o.rest.begin() + 1, o.rest.end()));
  // The database is left as the deletion wrote it; thresholds are re-applied at the next
  // opening's clean-up.
  s.state.save_state = app::kSaveStateDeclined;
  s.session.close_database(s.state, s.ui);
  // An unanswered question overrides the action's status. A deletion stopped at a question because
  // --yes was absent therefore exits 1.
  return s.ui.unanswered() ? 1 : status;
}

// Runs a deletion and tells whether it did its work: `remains` looks again for what it was to
// remove. The program's own refusals ("Cannot delete last line from database"), a cancelled
// question and engine errors have printed their reason; a stop without one gets it here.
template <typename Deletion, typename Remains>
int run_checked(CliSession& s, const char* command, Deletion deletion, Remains remains) {
  // The message count before the deletion tells afterwards whether the program already printed a
  // reason for stopping.
  const int messages = s.ui.messages_shown();
  deletion();
  // A question left unanswered, or a deletion that closed the database, counts as failure whatever
  // remains.
  if (s.ui.unanswered() || !s.state.database_open) return 1;
  // Success is measured by looking again: if what was to be removed is gone, the command returns
  // 0.
  if (!remains(s.session.database())) return 0;
  // Still present with no new message means the deletion stopped silently, so a reason is printed
  // here. If messages were shown, they already explain it and only status 1 is returned.
  if (s.ui.messages_shown() == messages) return refuse(command, "nothing was changed");
  return 1;
}

}  // namespace

const char* const kDeleteFileHelp =
    "usage: veldar-cli delete-file FILE.mdb DATAFILE [--yes]\n\n"
    "Deletes every reading imported from DATAFILE: its name as stored (see the [Survey Data\n"
    "Files] table), or its file name alone when only one stored file has it. The stored name\n"
    "matched is printed. The last stored file cannot be deleted. Exit status 1 when DATAFILE\n"
    "is not stored, names several files, or nothing was deleted.\n";
const char* const kDeleteLineHelp =
    "usage: veldar-cli delete-line FILE.mdb LINE\n\n"
    "Deletes every block, reading and station of LINE. The last line cannot be deleted. Exit\n"
    "status 1 when LINE is not in the survey or nothing was deleted.\n";
const char* const kDeleteChannelHelp =
    "usage: veldar-cli delete-channel FILE.mdb CHANNEL|MERGED [--yes]\n\n"
    "Deletes a channel's definition, its readings, the merges built from it and its time\n"
    "windows; MERGED deletes all merged data. Exit status 1 when there is no such channel (or\n"
    "no merged data) or nothing was deleted.\n";
const char* const kClearOverridesHelp =
    "usage: veldar-cli clear-overrides FILE.mdb\n\nClears every user override of the masks. "
    "Exit status 1 when no reading has one.\n";
const char* const kClearSkipsHelp =
    "usage: veldar-cli clear-skips FILE.mdb\n\nSwitches every time window of every measured "
    "reading back on. Exit status 1 when\nnone is switched off.\n";
const char* const kUpperCaseLinesHelp =
    "usage: veldar-cli upper-case-lines FILE.mdb\n\nWrites every line name in upper case. Exit "
    "status 1 when every name already is.\n";

int run_delete_file(const std::vector<std::string>& args) {
  return with_session(args, 1, kDeleteFileHelp, [](CliSession& s, const auto& a) {
    db::Database& db = s.session.database();
    const DataFileMatch match = find_data_file(db, a[0]);
    // find_data_file gives every stored name matching the operand. No match lists the stored
    // files, and several matches (same file name in different stored paths) ask for the full
    // stored name.
    if (match.stored.empty()) {
      return refuse("delete-file", "no data file '" + a[0] +
                                       "' is stored in the survey; stored files: " +
                                       name_list(stored_data_files(db)));
    }
    if (match.stored.size() > 1) {
      return refuse("delete-file", "'" + a[0] + "' is the file name of several stored files: " +
                                       name_list(match.stored) + "; give the name as stored");
    }
    // The single match is copied so that the deletion and recheck lambdas capture one stable
    // string.
    const std::string path = match.stored.front();
    std::printf("Data file: %s%s\n", terminal_text(path).c_str(),
                match.by_file_name ? " (matched by its file name)" : "");
    // Flushed so the matched name appears before anything the deletion prints or asks.
    std::fflush(stdout);
    return run_checked(
        s, "delete-file", [&] { s.session.delete_data_file(s.state, s.ui, path); },
        [&](db::Database& d) { return data_file_stored(d, path); });
  });
}

int run_delete_line(const std::vector<std::string>& args) {
  return with_session(args, 1, kDeleteLineHelp, [](CliSession& s, const auto& a) {
    db::Database& db = s.session.database();
    // The trimmed name is used for the check, the deletion and the recheck alike, so spaces around
    // the operand do not cause a miss.
    const std::string line = trim(a[0]);
    if (!line_exists(db, line)) {
      return refuse("delete-line", "no line '" + line + "' in the survey; lines: " +
                                       name_list(review::station_lines(db)));
    }
    return run_checked(
        s, "delete-line", [&] { s.session.delete_line(s.state, s.ui, line); },
        [&](db::Database& d) { return line_exists(d, line); });
  });
}

int run_delete_channel(const std::vector<std::string>& args) {
  return with_session(args, 1, kDeleteChannelHelp, [](CliSession& s, const auto& a) {
    db::Database& db = s.session.database();
    const std::string name = trim(a[0]);
    // "MERGED" is compared in upper case, so "merged" or "Merged" also select all merged data. The
    // name itself is passed to delete_channel unchanged.
    const bool merged = to_upper(name) == "MERGED";
    if (merged && !has_merged_data(db)) {
      return refuse("delete-channel", "there is no merged data in the survey");
    }
    if (!merged && !channel_exists(db, name)) {
      return refuse("delete-channel", "no channel '" + name + "' in the survey; channels: " +
                                          name_list(review::database_channel_names(db)));
    }
    return run_checked(
        s, "delete-channel", [&] { s.session.delete_channel(s.state, s.ui, name); },
        [&](db::Database& d) { return merged ? has_merged_data(d) : channel_exists(d, name); });
  });
}

int run_clear_overrides(const std::vector<std::string>& args) {
  return with_session(args, 0, kClearOverridesHelp, [](CliSession& s, const auto&) {
    // Refusing when no reading has an override keeps the command from asking a question with
    // nothing to do. Afterwards, any remaining override count above zero means the clearing did
    // not happen.
    if (readings_with_overrides(s.session.database()) == 0) {
      return refuse("clear-overrides", "no reading has a user override; nothing to clear");
    }
    return run_checked(
        s, "clear-overrides", [&] { s.session.clear_user_overrides(s.state, s.ui); },
        [](db::Database& d) { return readings_with_overrides(d) > 0; });
  });
}

int run_clear_skips(const std::vector<std::string>& args) {
  return with_session(args, 0, kClearSkipsHelp, [](CliSession& s, const auto&) {
    // The same test runs before and after, so a switched-off window still present after
    // clear_data_skips means failure.
    if (!has_switched_off_windows(s.session.database())) {
      return refuse("clear-skips", "no time window of a measured reading is switched off; "
                                   "nothing to clear");
    }
    return run_checked(
        s, "clear-skips", [&] { s.session.clear_data_skips(s.state, s.ui); },
        [](db::Database& d) { return has_switched_off_windows(d); });
  });
}

int run_upper_case_lines(const std::vector<std::string>& args) {
  return with_session(args, 0, kUpperCaseLinesHelp, [](CliSession& s, const auto&) {
    // Refused up front when every name is already upper case. Afterwards, any lower-case name left
    // marks the conversion as not done.
    if (!has_lower_case_line_names(s.session.database())) {
      return refuse("upper-case-lines", "every line name is already in upper case");
    }
    return run_checked(
        s, "upper-case-lines", [&] { s.session.upper_case_line_names(s.state, s.ui); },
        [](db::Database& d) { return has_lower_case_line_names(d); });
  });
}

}  // namespace veldar::cli
