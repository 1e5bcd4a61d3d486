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
    "An existing file is replaced only after the question (--yes answers it).\n";

int run_workbook(const std::vector<std::string>& args) {
  CommonOptions o = parse_common(args);
  std::vector<std::string> operands;
  std::string line, channel, station_text, kind_text = "observed", value_text = "mean", out;
  MultiSelection multi;
  bool show_skipped = false;
  const auto usage = [] {
    std::fputs(kWorkbookHelp, stderr);
    return 2;
  };
  for (std::size_t i = 0; i < o.rest.size(); ++i) {
    const std::string& a = o.rest[i];
    const bool has_value = i + 1 < o.rest.size();
    if (a == "--line" && has_value) line = o.rest[++i];
    else if (a == "--channel" && has_value) channel = o.rest[++i];
    else if (a == "--station" && has_value) station_text = o.rest[++i];
    else if (a == "--kind" && has_value) kind_text = o.rest[++i];
    else if (a == "--value" && has_value) value_text = o.rest[++i];
    else if (a == "--show-skipped") show_skipped = true;
    else if (a == "--multi-station" && has_value) multi.stations = o.rest[++i];
    else if (a == "--side" && has_value) multi.side = o.rest[++i];
    else if (a == "--multi-channel" && has_value) multi.channels = o.rest[++i];
    else if (a == "--out" && has_value) out = o.rest[++i];
    else if (a.rfind("--", 0) == 0) return usage();
    else operands.push_back(a);
  }
  if (operands.size() != 1 || line.empty() || channel.empty() || station_text.empty() || out.empty())
    return usage();
  const auto kind = kind_named(kind_text);
  if (!kind) return refuse("workbook", "no plot kind '" + kind_text + "'; kinds: " + kKindNames);
  const auto value = review::output_value_from_any_case(value_text);
  if (!value) return refuse("workbook", "no value '" + value_text + "'; values: mean, median, minimum, maximum");
  const auto station = parse_single(station_text);
  if (!station) return refuse("workbook", "the station '" + station_text + "' is not a number");
  std::string error;
  if (!parse_multi(multi, error)) return refuse("workbook", error);
  if (multi.any() && *kind != display::PlotKind::ObservedResponse && *kind != display::PlotKind::RateOfDecay)
    return refuse("workbook", "a multi plot has only the observed and rate kinds");

  CliSession s(o.yes, o.display_coordinate);
  if (!s.open(operands[0])) return 1;
  db::Database& db = s.session.database();
  const auto& slots = s.services.header().channels;
  const survey::ChannelDefinition* def = survey::find_channel(slots, channel);
  if (!def) return refuse("workbook", "no channel '" + channel + "' in the survey; channels: " + name_list(survey::defined_channel_names(slots)));
  const std::string coordinate = s.services.display_coordinate();
  const display::DecayChannel decay = decay_channel(db, *def);
  if (decay.windows.centres.empty()) return refuse("workbook", "channel '" + decay.name + "' has no time windows");

  display::PlotDefaults defaults;
  defaults.display_skipped = show_skipped;
  const display::WorkbookPlace place{line, *station, decay.name};
  display::StationWorkbook workbook;
  std::size_t curves = 0;
  if (multi.any()) {
    if (!resolve_multi(db, slots, decay, line, *station, coordinate, multi, error)) return refuse("workbook", error);
    const auto observed = multi_plot(db, decay, line, *station, coordinate, multi, display::PlotKind::ObservedResponse, defaults);
    const auto rate = multi_plot(db, decay, line, *station, coordinate, multi, display::PlotKind::RateOfDecay, defaults);
    curves = observed.series.size();
    workbook = display::multi_workbook(observed, rate,
                                       multi.channels.empty() ? display::MultiWorkbook::Stations : display::MultiWorkbook::Channels,
                                       *kind, place, defaults);
  } else {
    LoadedStation loaded;
    if (!load_station(db, decay, line, *station, coordinate, *value, loaded, error)) return refuse("workbook", error);
    workbook = display::station_workbook(loaded.decay, defaults, *kind, place);
    curves = workbook.rows.empty() ? 0 : workbook.rows.size() - 1;
  }
  s.session.close_database(s.state, s.ui);
  if (curves == 0) return refuse("workbook", "nothing to plot: no accepted readings in the chosen range");
  if (!display::save_workbook(workbook, out, s.ui)) return 1;
  std::printf("wrote %s (%zu curves, %zu chart sheets)\n", terminal_text(out).c_str(), curves, workbook.charts.size());
  return 0;
}

}  // namespace veldar::cli
