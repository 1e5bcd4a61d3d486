/*
 * Declares the entry type of the command table, the accessor that returns the table, and one
 * help-text constant and one run function for each command. The definitions are spread over the
 * command source files and gathered into one list by commands(). An entry is a plain aggregate of
 * C strings and a function pointer, so the table can be brace-initialised and owns nothing. The
 * shown commands print their help to stderr and return 2 when their arguments do not fit.
 */
#pragma once
#include <string>
#include <vector>

namespace veldar::cli {

// Entry of the command table. Its pointers refer to string literals and free functions with static
// lifetime, so an entry can be copied freely and never dangles.
struct Command {
  // The command word, matching the word after veldar-cli in the usage line of its help text.
  const char* name;
  // A short phrase listed beside the name, kept to one line.
  const char* summary;
  // Full usage text, which the command prints to stderr when its arguments are malformed.
  const char* help;
  // Receives the command's arguments and returns the process exit status.
  int (*run)(const std::vector<std::string>& args);
};

// Every command of veldar-cli, in the order --help lists them.
const std::vector<Command>& commands();

// Each constant is defined in the source file of its command, beside the run function that prints
// it.
extern const char* const kCreateHelp;
extern const char* const kQueryHelp;
extern const char* const kOpenHelp;
extern const char* const kDeleteFileHelp;
extern const char* const kDeleteLineHelp;
extern const char* const kDeleteChannelHelp;
extern const char* const kClearOverridesHelp;
extern const char* const kClearSkipsHelp;
extern const char* const kUpperCaseLinesHelp;
extern const char* const kThresholdsHelp;
extern const char* const kHeaderHelp;
extern const char* const kStatsHelp;
extern const char* const kPlotHelp;
extern const char* const kProfileHelp;
extern const char* const kWorkbookHelp;
extern const char* const kPrintHelp;
extern const char* const kRepeatsHelp;
extern const char* const kScanHelp;
extern const char* const kImportHelp;
extern const char* const kMergeHelp;
extern const char* const kAppresHelp;
extern const char* const kSectionHelp;
extern const char* const kInterpolateHelp;
extern const char* const kOutputHelp;
extern const char* const kReadingsHelp;
extern const char* const kEditHelp;

// Each run function parses its own options through parse_common and returns an exit status.
int run_create(const std::vector<std::string>& args);
int run_query(const std::vector<std::string>& args);
int run_open(const std::vector<std::string>& args);
int run_delete_file(const std::vector<std::string>& args);
int run_delete_line(const std::vector<std::string>& args);
int run_delete_channel(const std::vector<std::string>& args);
int run_clear_overrides(const std::vector<std::string>& args);
int run_clear_skips(const std::vector<std::string>& args);
int run_upper_case_lines(const std::vector<std::string>& args);
int run_thresholds(const std::vector<std::string>& args);
int run_header(const std::vector<std::string>& args);
int run_stats(const std::vector<std::string>& args);
int run_plot(const std::vector<std::string>& args);
int run_profile(const std::vector<std::string>& args);
int run_workbook(const std::vector<std::string>& args);
int run_print(const std::vector<std::string>& args);
int run_repeats(const std::vector<std::string>& args);
int run_scan(const std::vector<std::string>& args);
int run_import(const std::vector<std::string>& args);
int run_merge(const std::vector<std::string>& args);
int run_appres(const std::vector<std::string>& args);
int run_section(const std::vector<std::string>& args);
int run_interpolate(const std::vector<std::string>& args);
int run_output(const std::vector<std::string>& args);
int run_readings(const std::vector<std::string>& args);
int run_edit(const std::vector<std::string>& args);

}  // namespace veldar::cli
