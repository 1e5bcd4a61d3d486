// veldar-cli print: batch printing ("Print All") without a window: every station with readings
// on the chosen lines of the chosen channels, one captioned PDF page per station and plot kind,
// and/or one workbook per station in the tree DIR/line/channel/station.xlsx.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.hpp"
#include "cli/plot_selection.hpp"
#include "cli/session_support.hpp"
#include "cli/survey_names.hpp"
#include "common/text.hpp"
#include "database/engine_error.hpp"
#include "display/core/print_batch.hpp"
#include "review/station_edit.hpp"
#include "survey/channel_definition.hpp"
#if VELDAR_CLI_DRAWS
#include "display/widgets/print_pages.hpp"
#endif

namespace veldar::cli {

// Printed to stderr by run_print's usage lambda with exit code 2.
const char* const kPrintHelp =
    "usage: veldar-cli print FILE.mdb [--lines L1,L2,...|all] [--channels C1,C2,...|all]\n"
    "         [--graphs observed,rate,pct,logpct,respvar,logrespvar|all]\n"
    "         [--pdf OUT.pdf] [--save-workbooks DIR]\n"
    "\n"
    "Prints or saves every station as \"Print All\" does: for each chosen channel (default all),\n"
    "each chosen line (default all) and each station with readings on it, --pdf draws one\n"
    "landscape page per chosen plot kind (default all six), captioned with line, station,\n"
    "channel and kind, into one PDF file; --save-workbooks writes the station's workbook (as\n"
    "veldar-cli workbook writes it) to DIR/line/channel/station.xlsx, with the line and station\n"
    "cut to 8 characters and names that would meet made distinct with _2, _3, ... At least one\n"
    "of --pdf and --save-workbooks is needed. Fails, writing nothing, when a line, channel or\n"
    "kind is unknown or no station of the chosen channels has readings on the chosen lines.\n"
    VELDAR_READS_ONLY_HELP;

namespace {

// Splits on commas, trims each piece and drops empty pieces: "L1, L2,,L3" gives L1, L2 and L3. At
// most 1024 pieces are taken.
std::vector<std::string> list_option(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& t : split_tokens(text + ",", 1024, ",")) {
    const std::string n = trim(t);
    if (!n.empty()) out.push_back(n);
  }
  return out;
}

// Compares trimmed, upper-cased names, so " l1" matches "L1".
bool same_name(const std::string& a, const std::string& b) {
  return to_upper(trim(a)) == to_upper(trim(b));
}

}  // namespace

// Validates every selection before the batch runs, hands the batch a hook that adds each page to a
// PDF, then reports the outcome. A stopped batch or a failed PDF becomes a refusal, and the PDF
// file is removed when the PDF itself failed.
int run_print(const std::vector<std::string>& args) {
  CommonOptions o = parse_common(args);
  std::vector<std::string> operands;
  std::string lines_text = "all", channels_text = "all", graphs_text = "all", pdf, folder;
  const auto usage = [] {
    std::fputs(kPrintHelp, stderr);
    return 2;
  };
  for (std::size_t i = 0; i < o.rest.size(); ++i) {
    const std::string& a = o.rest[i];
    const bool has_value = i + 1 < o.rest.size();
    if (a == "--lines" && has_value) lines_text = o.rest[++i];
    else if (a == "--channels" && has_value) channels_text = o.rest[++i];
    else if (a == "--graphs" && has_value) graphs_text = o.rest[++i];
    else if (a == "--pdf" && has_value) pdf = o.rest[++i];
    else if (a == "--save-workbooks" && has_value) folder = o.rest[++i];
    else if (a.rfind("--", 0) == 0) return usage();
    else operands.push_back(a);
  }
  if (operands.size() != 1) return usage();
  // At least one output is required; a run with neither option is refused before the file is
  // opened.
  if (pdf.empty() && folder.empty())
    return refuse("print", "nothing to write: give --pdf OUT.pdf, --save-workbooks DIR or both");
#if !VELDAR_CLI_DRAWS
  // Without the drawing code, a PDF request is refused before anything is read.
  if (!pdf.empty()) return refuse("print", "this veldar-cli was built without the graph control");
#endif

  display::PrintBatchSettings settings;
  settings.print_graphs = !pdf.empty();
  settings.save_workbooks = !folder.empty();
  settings.workbook_folder = folder;
  // "all" adds the first six PlotKind values in enum order, the same order that kind_named uses.
  if (graphs_text == "all") {
    for (int k = 0; k < 6; ++k) settings.graphs.push_back(static_cast<display::PlotKind>(k));
  } else {
    for (const std::string& g : list_option(graphs_text)) {
      const auto kind = kind_named(g);
      if (!kind) return refuse("print", "no plot kind '" + g + "'; kinds: " + kKindNames);
      settings.graphs.push_back(*kind);
    }
  }
  // This can only happen when the list has no names once empty pieces are dropped, for example
  // --graphs ",".
  if (settings.print_graphs && settings.graphs.empty())
    return refuse("print", "no plot kind chosen for the PDF");

  CliSession s(o.yes, o.display_coordinate);
  if (!s.open_for_reading(operands[0])) return 1;
  db::Database& db = s.session.database();
  const auto& slots = s.services.header().channels;
  settings.coordinate = s.services.display_coordinate();

  const std::vector<std::string> survey_lines = review::station_lines(db);
  if (lines_text == "all") {
    settings.lines = survey_lines;
  } else {
    for (const std::string& l : list_option(lines_text)) {
      bool known = false;
      for (const auto& have : survey_lines) known = known || same_name(have, l);
      if (!known) return refuse("print", "no line '" + l + "' in the survey; lines: " + name_list(survey_lines));
      // The user's spelling is kept, not the survey's: "l1" is passed on as "l1" even when the
      // survey calls the line "L1".
      settings.lines.push_back(l);
    }
  }
  const std::vector<std::string> survey_channels = survey::defined_channel_names(slots);
  if (channels_text == "all") {
    settings.channels = survey_channels;
  } else {
    for (const std::string& c : list_option(channels_text)) {
      const survey::ChannelDefinition* def = survey::find_channel(slots, c);
      if (!def) return refuse("print", "no channel '" + c + "' in the survey; channels: " + name_list(survey_channels));
      // Unlike lines, channels are passed on under the trimmed name from the definition.
      settings.channels.push_back(trim(def->name));
    }
  }
  // With "all", an empty list means the survey itself has no lines or no channels.
  if (settings.lines.empty() || settings.channels.empty())
    return refuse("print", "nothing selected: the survey has no lines or no channels");

  display::PrintBatchHooks hooks;
  std::string page_error;
#if VELDAR_CLI_DRAWS
  // The PDF is opened at the first page, so that a batch with nothing to print writes no file.
  std::unique_ptr<display::PdfPages> document;
  // The PDF is created only when the first page arrives. When the hook returns false, page_error
  // holds the reason, which is reported after the batch.
  hooks.page = [&](const display::PrintPage& page) {
    if (!document) {
      document = std::make_unique<display::PdfPages>(pdf);
      if (!document->active()) {
        page_error = "cannot write the PDF file " + terminal_text(pdf);
        return false;
      }
    }
    if (document->add(page.caption, page.plot)) return true;
    page_error = "cannot add a page to the PDF file " + terminal_text(pdf);
    return false;
  };
#endif
  display::PrintBatchResult result;
  // Engine errors while the batch reads channel data are turned into a refusal with the engine's
  // description.
  try {
    result = display::run_print_batch(db, slots, settings, hooks);
  } catch (const db::EngineError& e) {
    return refuse("print", "An error occurred while reading the channel data: " + e.description());
  }
  s.session.close_database(s.state, s.ui);
  int pages = 0;
  bool pdf_failed = false;
#if VELDAR_CLI_DRAWS
  // The page count is taken before finish(). A failed finish is recorded so the file can be
  // removed below.
  if (document) {
    pages = document->pages();
    pdf_failed = !document->finish();
    document.reset();
  }
#endif
  if (result.stopped || pdf_failed) {
    std::error_code ec;
    // The PDF is removed only when the failure came from the PDF (a page error or a failed
    // finish), not when the batch stopped for another reason.
    if (!pdf.empty() && (pdf_failed || !page_error.empty())) std::filesystem::remove(pdf, ec);
    // The reason is chosen in this order: the page error, then the failed finish, then the batch's
    // last error, then a generic message.
    std::string why = !page_error.empty() ? page_error
                      : pdf_failed       ? "cannot finish the PDF file " + terminal_text(pdf)
                      : result.errors.empty() ? std::string("the batch stopped")
                                              : result.errors.back();
    return refuse("print", why);
  }
  // Errors from a batch that did not stop are printed as warnings, and the command still succeeds.
  for (const std::string& e : result.errors) std::fprintf(stderr, "veldar-cli: print: %s\n", e.c_str());
  // With no station matched, no page was produced, so no PDF file was created.
  if (result.cells == 0)
    return refuse("print", "nothing selected: no station of the chosen channels has readings on the chosen lines");
  if (!pdf.empty())
    std::printf("wrote %s (%d pages: %d stations x %zu plot kinds)\n", terminal_text(pdf).c_str(), pages,
                result.cells, settings.graphs.size());
  if (!folder.empty())
    std::printf("wrote %d workbooks under %s\n", result.workbooks, terminal_text(folder).c_str());
  return 0;
}

}  // namespace veldar::cli
