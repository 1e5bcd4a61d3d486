// veldar-cli workbook: a station's decay data and charts written as a workbook (.xlsx), as
// "Save Sheet" on the repeats panel saves it.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.hpp"
#include "cli/plot_selection.hpp"
#include "cli/session_support.hpp"
#include "cli/survey_names.hpp"
#include "common/numbers.hpp"
#include "display/core/plot_workbook.hpp"
#include "display/core/workbook_writer.hpp"
#include "review/output_values.hpp"

namespace veldar::cli {

const char* const kWorkbookHelp =
    "usage: veldar-cli workbook FILE.mdb --line L --station S --channel C --out F.xlsx\n"
    "         [--kind observed|rate|pct|logpct|respvar|logrespvar]\n"
    "         [--value mean|median|minimum|maximum] [--show-skipped]\n"
    "         [--multi-station N|all [--side both|before|after] | --multi-channel A,B,...] [--yes]\n"
    "\n"
    "Writes the workbook of one station: the sheet \"TEM Data\" (window times and the reduced\n"
    "decay and plotted repeats in uV/A, -1e32 where a value is missing) and a chart sheet per\n"
    "plot kind drawn from the workbook's cells; --kind chooses the sheet shown on opening\n"
    "(default observed). --multi-station and --multi-channel write the mean decays of several\n"
    "stations or channels as pairs of rows and the \"Response Plot\" and \"Decay Plot\" charts.\n"
    "An existing file is replaced only after the question (--yes answers it).\n"
    VELDAR_READS_ONLY_HELP;

// Parses the graph options and opens the database for reading. Builds either a single-station
// workbook or a multi-station or multi-channel one. Closes the database, and only after that
// writes the file.
int run_workbook(const std::vector<std::string>& args) {
  CommonOptions o = parse_common(args);
  std::vector<std::string> operands;
  StationGraphOptions g;
  std::string out;
  // Usage errors return 2, while refusals after the options have been read return 1.
  const auto usage = [] {
    std::fputs(kWorkbookHelp, stderr);
    return 2;
  };
  for (std::size_t i = 0; i < o.rest.size(); ++i) {
    const std::string& a = o.rest[i];
    // StationGraphOptions looks at each argument first and may consume a value with it; only what
    // it leaves is tested for --out, an unknown option or an operand.
    if (g.take(o.rest, i)) continue;
    if (a == "--out" && i + 1 < o.rest.size()) out = o.rest[++i];
    else if (a.rfind("--", 0) == 0) return usage();
    else operands.push_back(a);
  }
  // Exactly one database operand, every graph option that complete() asks for, and an output path
  // are required.
  if (operands.size() != 1 || !g.complete() || out.empty()) return usage();
  std::string error;
  if (!g.check(error)) return refuse("workbook", error);
  // A multi workbook only draws the observed and rate-of-decay plots, so any other --kind is
  // refused before the database is opened.
  if (g.multi.any() && g.kind != display::PlotKind::ObservedResponse && g.kind != display::PlotKind::RateOfDecay)
    return refuse("workbook", "a multi plot has only the observed and rate kinds");

  CliSession s(o.yes, o.display_coordinate);
  if (!s.open_for_reading(operands[0])) return 1;
  db::Database& db = s.session.database();
  const auto& slots = s.services.header().channels;
  const std::string coordinate = s.services.display_coordinate();
  display::DecayChannel decay;
  // Resolves --channel against the header's channel slots into decay, whose name labels the
  // workbook.
  if (!select_channel(db, slots, g.channel, decay, error)) return refuse("workbook", error);

  display::PlotDefaults defaults;
  defaults.display_skipped = g.show_skipped;
  const display::WorkbookPlace place{g.line, g.station, decay.name};
  display::StationWorkbook workbook;
  if (g.multi.any()) {
    if (!resolve_multi(db, slots, decay, g.line, g.station, coordinate, g.multi, error)) return refuse("workbook", error);
    // An empty channel list means --multi-station was given, so the rows are stations; otherwise
    // they are channels.
    const auto what = g.multi.channels.empty() ? display::MultiWorkbook::Stations : display::MultiWorkbook::Channels;
    // The lambda builds a plot for whichever kind it is asked for. It captures locals by
    // reference, which works because the workbook is built within this one statement.
    workbook = display::multi_plot_workbook(
        [&](display::PlotKind kind) {
          return multi_plot(db, decay, g.line, g.station, coordinate, g.multi, kind, defaults);
        },
        what, g.kind, place, defaults);
  } else {
    LoadedStation loaded;
    if (!load_station(db, decay, g.line, g.station, coordinate, g.value, loaded, error)) return refuse("workbook", error);
    workbook = display::station_workbook(loaded.decay, defaults, g.kind, place);
  }
  // Curves are counted while the workbook is in memory, and the database is closed before the
  // check, so both the refusal and the save happen with it closed.
  const std::size_t curves = display::workbook_curves(workbook, g.multi.any());
  s.session.close_database(s.state, s.ui);
  if (curves == 0) return refuse("workbook", "nothing to plot: no accepted readings in the chosen range");
  if (!display::save_workbook(workbook, out, s.ui)) return 1;
  // The output path passes through terminal_text because it comes straight from the command line.
  std::printf("wrote %s (%zu curves, %zu chart sheets)\n", terminal_text(out).c_str(), curves, workbook.charts.size());
  return 0;
}

}  // namespace veldar::cli
