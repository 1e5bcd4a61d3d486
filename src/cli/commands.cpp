/*
 * Builds the table of veldar-cli commands, pairing each command word with a one-line summary, its
 * full help text and the function that runs it. The vector is a function-local static, so it is
 * built on the first call and the same object is returned on every later call. The help constants
 * and run functions it names are declared in the header and defined in the source files of their
 * commands. The shown run functions return 0 on success, 1 on failure and 2 after printing their
 * help for bad arguments.
 */
#include "cli/commands.hpp"

namespace veldar::cli {


const std::vector<Command>& commands() {
  // A command becomes reachable only once it has an entry here, and its place in this list is the
  // order in which --help shows it. The local static is initialised once, and the language makes
  // that initialisation thread-safe.
  static const std::vector<Command> list = {
      {"create", "create a survey database (empty, or from a header file)", kCreateHelp, run_create},
      {"query", "run one SQL statement on a survey database", kQueryHelp, run_query},
      {"header", "print the stored survey header as a header file", kHeaderHelp, run_header},
      {"open", "open a survey database as the program does (backup, upgrade, clean-up)",
       kOpenHelp, run_open},
      {"delete-file", "delete the readings of one imported file", kDeleteFileHelp,
       run_delete_file},
      {"delete-line", "delete one line", kDeleteLineHelp, run_delete_line},
      {"delete-channel", "delete one channel, or all merged data", kDeleteChannelHelp,
       run_delete_channel},
      {"clear-overrides", "clear every user override of the masks", kClearOverridesHelp,
       run_clear_overrides},
      {"clear-skips", "switch every window back on", kClearSkipsHelp, run_clear_skips},
      {"thresholds", "set and apply the threshold set; print the failures", kThresholdsHelp,
       run_thresholds},
      {"scan", "scan a receiver file and list its input channels", kScanHelp, run_scan},
      {"import", "import a receiver file into a survey database", kImportHelp, run_import},
      {"stats", "print the statistics page of a channel", kStatsHelp, run_stats},
      {"plot", "draw the decay graph of a station into a PNG, PDF or SVG file", kPlotHelp,
       run_plot},
      {"profile", "draw the profile of a line into a PNG, PDF or SVG file", kProfileHelp,
       run_profile},
      {"workbook", "write a station's decay data and charts as a workbook (.xlsx)", kWorkbookHelp,
       run_workbook},
      {"print", "print every station's graphs into one PDF and/or save their workbooks",
       kPrintHelp, run_print},
      {"repeats", "show a station's repeats; accept, reject, switch windows, correct, invert",
       kRepeatsHelp, run_repeats},
      {"readings", "list the readings with their IDs, by line, channel, station or file",
       kReadingsHelp, run_readings},
      {"edit", "edit readings: invert, scale, delete, on/off, move, rename, line/station/current",
       kEditHelp, run_edit},
      {"output", "write a line of a channel as AMIRA, UBC, Zonge, FLD or XYZ files", kOutputHelp,
       run_output},
      {"merge", "merge an early-time and a late-time channel; re-run or list merges", kMergeHelp,
       run_merge},
      {"upper-case-lines", "write every line name in upper case", kUpperCaseLinesHelp,
       run_upper_case_lines},
      {"appres", "convert one response to the half-space apparent resistivity", kAppresHelp,
       run_appres},
      {"section", "make the apparent-resistivity pseudo-section of a line (listing, grid, picture)",
       kSectionHelp, run_section},
      {"interpolate", "resample a channel onto another channel's time windows",
       kInterpolateHelp, run_interpolate},
  };
  // The static lives until the program exits, so callers may keep the returned reference or
  // pointers into the table.
  return list;
}

}  // namespace veldar::cli
