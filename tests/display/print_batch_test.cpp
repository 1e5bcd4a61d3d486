// Batch printing: the jobs of the overview grid, the steps and the progress, the workbook tree's
// paths, the batch run over the example survey (pages, cancelling, workbooks), and veldar-cli
// print end to end (pdfinfo, pdftotext, the workbook tree read back by LibreOffice, refusals).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/numbers.hpp"
#include "display/core/print_batch.hpp"
#include "output/example_survey.hpp"
#include "review/channel_cache.hpp"
#include "review/repeat_grid.hpp"
#include "support/run_cli.hpp"
#include "support/temp_dir.hpp"
#include "survey/header_store.hpp"

namespace veldar::display {
namespace {

namespace fs = std::filesystem;
// Every path spliced into a command string for run_cli or run_command goes through
// veldar::testing::quoted first, so a path holding blanks stays one argument.
std::string sh(const std::string& s) { return veldar::testing::quoted(s); }
using veldar::testing::run_cli;
using veldar::testing::run_command;

// Casts the integers 0 to 5 in order to PlotKind; the settings fixture uses this list to request
// every kind at once.
std::vector<PlotKind> all_kinds() {
  std::vector<PlotKind> k;
  for (int i = 0; i < 6; ++i) k.push_back(static_cast<PlotKind>(i));
  return k;
}

// Non-empty cells of the overview grid as the repeats panel shows it.
std::size_t filled_cells(const review::ChannelCache& cache) {
  std::size_t n = 0;
  // A cell counts as empty only when it is exactly eight blanks; adding the bool puts 1 into n for
  // each other cell.
  for (const auto& row : review::overview_cells(cache))
    for (const auto& cell : row) n += cell != std::string(8, ' ');
  return n;
}

TEST(PrintProgress, StepsAndPercent) {
  // With graphs, the steps are stations times kinds, 39 × 6 = 234; no stations or no kinds gives
  // zero steps.
  EXPECT_EQ(batch_steps(39, 6, true), 234);
  EXPECT_EQ(batch_steps(39, 6, false), 39);  // workbooks only: one step per station
  EXPECT_EQ(batch_steps(0, 6, true), 0);
  EXPECT_EQ(batch_steps(5, 0, true), 0);
  struct Case {
    long long step, steps;
    int percent;
  };
  // The percent truncates (1 of 3 is 33, 2 of 3 is 66) and stays within 0 to 100; a total of zero
  // or less gives 0, and 1 of 234 truncates to 0.
  for (const Case& c : {Case{0, 0, 0}, Case{3, 0, 0}, Case{1, -2, 0}, Case{1, 3, 33}, Case{2, 3, 66},
                        Case{3, 3, 100}, Case{7, 3, 100}, Case{-1, 3, 0}, Case{1, 234, 0},
                        Case{117, 234, 50}})
    EXPECT_EQ(progress_percent(c.step, c.steps), c.percent) << c.step << " of " << c.steps;
}

TEST(PrintCaption, NamesLineStationChannelAndKind) {
  // Fields are joined by three blanks, and the kind's display name, not its enumerator, ends the
  // caption.
  EXPECT_EQ(page_caption("10000N", "9550", "Z_16Hz", PlotKind::LogPercentVariation),
            "Line : 10000N   Station : 9550   Channel : Z_16Hz   Log % Variation");
}

// Inside `root` once "." and ".." are resolved.
bool inside(const fs::path& root, const std::string& path) {
  // The trailing "/" keeps a sibling such as "tree2" from passing as inside "tree"; both sides are
  // normalised so ".." in the tested path is resolved first.
  const std::string r = root.lexically_normal().string() + "/";
  // rfind with position 0 matches only at the start, so it tests for a prefix.
  return fs::path(path).lexically_normal().string().rfind(r, 0) == 0;
}

TEST(WorkbookTreeNames, CutNamesThatMeetStayApartAndUnsafeNamesStayInside) {
  veldar::testing::TempDir dir;
  const fs::path root = dir.path() / "tree";
  WorkbookTree tree(root.string());
  // Lines of eleven characters agreeing in their first eight.
  const std::string a = tree.station_path("LINE0001AAA", "Z_16Hz", 1, "100");
  // Both lines cut to "LINE0001"; the second line to meet that folder name gets "_2" rather than
  // sharing the first line's folder.
  const std::string b = tree.station_path("LINE0001BBB", "Z_16Hz", 1, "100");
  EXPECT_EQ(a, (root / "LINE0001" / "Z_16Hz" / "100.xlsx").string());
  EXPECT_EQ(b, (root / "LINE0001_2" / "Z_16Hz" / "100.xlsx").string());
  // The same line and channel keep their folders; stations whose labels agree get _2.
  EXPECT_EQ(tree.station_path("LINE0001AAA", "Z_16Hz", 1, "100"),
            (root / "LINE0001" / "Z_16Hz" / "100_2.xlsx").string());
  // A channel of a point, a comma and blanks around letters keeps the letters; nothing left
  // gives the channel number and "Chan".
  EXPECT_EQ(tree.station_path("L1", "Z. 1,6", 2, "5"), (root / "L1" / "Z16" / "5.xlsx").string());
  // " ., " keeps no letters, so the folder becomes the channel number 3 followed by "Chan".
  EXPECT_EQ(tree.station_path("L1", " ., ", 3, "5"), (root / "L1" / "3Chan" / "5.xlsx").string());
  // Channels whose kept names agree in 8 characters.
  EXPECT_EQ(tree.station_path("L1", "CHANNEL_EARLY", 4, "5"),
            (root / "L1" / "CHANNEL_" / "5.xlsx").string());
  // Both names cut to "CHANNEL_"; the later one gets "_2" after the cut name's own underscore,
  // giving "CHANNEL__2".
  EXPECT_EQ(tree.station_path("L1", "CHANNEL_LATE", 5, "5"),
            (root / "L1" / "CHANNEL__2" / "5.xlsx").string());
  std::set<std::string> seen;
  // Lines that try to climb out, nest, start at the root or name the current folder, each paired
  // with a channel and station that also try to climb.
  for (const char* line : {"../up", "..", "a/b", "a\\b", "/abs", "."}) {
    const std::string p = tree.station_path(line, "../ch", 6, "../s");
    EXPECT_TRUE(inside(root, p)) << line << " -> " << p;
    // The first part of the path below the root must hold no separator.
    EXPECT_EQ(fs::path(p).lexically_relative(root).begin()->string().find('/'), std::string::npos);
    // ".", ".." and "/abs" may clean to the same text, yet each of the six lines must get its own
    // path.
    EXPECT_TRUE(seen.insert(p).second) << p << " given twice";
  }
}

// The example survey supplies db, path and dir; this fixture adds the channel slots and the
// settings shared by the batch tests.
class PrintBatch : public output::testing::ExampleSurvey {
 protected:
  void SetUp() override {
    ExampleSurvey::SetUp();
    // Loaded once per test and passed to every run_print_batch call below.
    slots = survey::load_channel_definitions(db);
  }
  PrintBatchSettings settings() const {
    PrintBatchSettings s;
    s.channels = {"Z_16Hz", "Z_4Hz"};
    s.lines = {"10000N"};
    s.graphs = all_kinds();
    return s;
  }
  std::size_t cells(const std::string& channel) {
    // The number of filled grid cells of a channel is the expected job, page and workbook count in
    // the tests below.
    return filled_cells(review::ChannelCache::load(db, channel, "Station"));
  }
  survey::ChannelSlots slots;
};

TEST_F(PrintBatch, JobsAreTheFilledCellsOfTheIncludedLines) {
  const review::ChannelCache cache = review::ChannelCache::load(db, "Z_16Hz", "Station");
  const std::vector<std::string> line{"10000n"};  // compared as the grid compares lines
  const auto jobs = channel_jobs(cache, line);
  ASSERT_GT(jobs.size(), 2u);
  // One job per filled cell: empty grid cells give no job.
  EXPECT_EQ(jobs.size(), filled_cells(cache));
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    EXPECT_EQ(jobs[i].line, "10000N");
    EXPECT_FALSE(cache.repeat_set(jobs[i].line_index, jobs[i].station_index).empty());
    // Labels are the station printed with no decimals; the workbook names below are built from
    // them.
    EXPECT_EQ(jobs[i].label, format_fixed(jobs[i].station, 0));
    if (i > 0) {
      // Strictly ascending, so jobs come in station order with no repeats.
      EXPECT_LT(jobs[i - 1].station, jobs[i].station);
    }
  }
  // Lines that are not included, or not in the survey, give no jobs.
  EXPECT_TRUE(channel_jobs(cache, std::vector<std::string>{}).empty());
  EXPECT_TRUE(channel_jobs(cache, std::vector<std::string>{"20000N"}).empty());
}

TEST_F(PrintBatch, OnePagePerCellAndKindWithProgressUpToAHundred) {
  const std::size_t want = cells("Z_16Hz") + cells("Z_4Hz");
  PrintBatchSettings s = settings();
  // Two kinds, so the page count is twice the cell count.
  s.graphs = {PlotKind::ObservedResponse, PlotKind::RateOfDecay};
  std::vector<std::string> captions;
  std::vector<int> percents;
  std::vector<std::string> channels_seen;
  PrintBatchHooks hooks;
  int drawn = 0;  // pages with curves (a station without accepted repeats has none)
  hooks.page = [&](const PrintPage& p) {
    captions.push_back(p.caption);
    drawn += !p.plot.series.empty();
    // Returning true lets the batch go on; the cancel test shows that false stops it.
    return true;
  };
  hooks.show = [&](const PrintBatchState& st) {
    percents.push_back(st.percent);
    // Records a channel only when it changes, so channels_seen ends up as the order in which
    // channels were run.
    if (channels_seen.empty() || channels_seen.back() != st.channel) channels_seen.push_back(st.channel);
  };
  const PrintBatchResult r = run_print_batch(db, slots, s, hooks);
  EXPECT_EQ(r.cells, static_cast<int>(want));
  EXPECT_EQ(r.pages, static_cast<int>(2 * want));
  ASSERT_EQ(captions.size(), 2 * want);
  EXPECT_EQ(captions[0].rfind("Line : 10000N   Station : ", 0), 0u) << captions[0];
  EXPECT_NE(captions[0].find("Channel : Z_16Hz   Observed Response"), std::string::npos);
  // The second page is the same station's next kind: kinds run inside each station.
  EXPECT_NE(captions[1].find("Channel : Z_16Hz   Rate of Decay"), std::string::npos);
  EXPECT_NE(captions.back().find("Channel : Z_4Hz   Rate of Decay"), std::string::npos);
  EXPECT_EQ(channels_seen, (std::vector<std::string>{"Z_16Hz", "Z_4Hz"}));
  // More pages have curves than there are cells, so most of the 2 × want pages are drawn.
  EXPECT_GT(drawn, static_cast<int>(want));
  EXPECT_EQ(std::count(percents.begin(), percents.end(), 100), 2);  // the last page of each channel
  EXPECT_EQ(r.workbooks, 0);
  EXPECT_FALSE(r.cancelled);
}

TEST_F(PrintBatch, NothingSelectedRunsNoStepAndDividesByNothing) {
  PrintBatchSettings s = settings();
  s.lines = {};
  int pages = 0;
  std::vector<int> percents;
  PrintBatchHooks hooks;
  // The comma operator counts the page and still returns true.
  hooks.page = [&](const PrintPage&) { return ++pages, true; };
  hooks.show = [&](const PrintBatchState& st) { percents.push_back(st.percent); };
  const PrintBatchResult r = run_print_batch(db, slots, s, hooks);
  EXPECT_EQ(r.cells, 0);
  EXPECT_EQ(pages, 0);
  EXPECT_EQ(percents, (std::vector<int>{0, 0}));  // each channel shown, progress reset
  s.lines = {"10000N"};
  s.graphs = {};  // printing with no kinds: stations visited, no pages, no steps
  const PrintBatchResult none = run_print_batch(db, slots, s, hooks);
  EXPECT_EQ(none.pages, 0);
  // Stations are still counted as cells though no page is made.
  EXPECT_GT(none.cells, 0);
}

TEST_F(PrintBatch, CancelStopsAtTheNextCheck) {
  int pages = 0;
  PrintBatchHooks hooks;
  hooks.page = [&](const PrintPage&) { return ++pages, true; };
  // Polled by the batch; once seven pages are done it reports a cancel and no eighth page is
  // drawn.
  hooks.cancelled = [&] { return pages >= 7; };
  const PrintBatchResult r = run_print_batch(db, slots, settings(), hooks);
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(r.pages, 7);
  // The hook count matches the result, so no page is passed to the hook after the cancel.
  EXPECT_EQ(pages, 7);
  // A page that cannot be drawn stops the batch too.
  hooks.cancelled = nullptr;
  pages = 0;
  // Calls 1 and 2 return true and call 3 returns false; the refused page is not counted, giving 2.
  hooks.page = [&](const PrintPage&) { return ++pages < 3; };
  const PrintBatchResult stopped = run_print_batch(db, slots, settings(), hooks);
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(stopped.pages, 2);
}

TEST_F(PrintBatch, WorkbooksOnlyAdvanceOneStepPerStationIntoTheTree) {
  PrintBatchSettings s = settings();
  s.channels = {"Z_4Hz"};
  s.print_graphs = false;
  s.save_workbooks = true;
  // Workbooks only: progress counts one step per station, as in batch_steps(…, false).
  s.workbook_folder = dir.file("books");
  std::vector<int> percents;
  std::vector<std::string> graphs;
  PrintBatchHooks hooks;
  hooks.show = [&](const PrintBatchState& st) {
    percents.push_back(st.percent);
    graphs.push_back(st.graph);
  };
  const PrintBatchResult r = run_print_batch(db, slots, s, hooks);
  const std::size_t n = cells("Z_4Hz");
  EXPECT_EQ(r.workbooks, static_cast<int>(n));
  EXPECT_EQ(r.pages, 0);
  ASSERT_EQ(r.written.size(), n);
  for (const auto& p : r.written) {
    // Each workbook lands in folder/line/channel; both names are short enough to keep unchanged.
    EXPECT_EQ(fs::path(p).parent_path(), fs::path(s.workbook_folder) / "10000N" / "Z_4Hz");
    EXPECT_GT(fs::file_size(p), 0u) << p;
  }
  EXPECT_EQ(percents.back(), 100);
  // Progress never goes back while it climbs to 100.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  // No graph is being printed, so the shown graph name stays empty throughout.
  EXPECT_TRUE(std::all_of(graphs.begin(), graphs.end(), [](const std::string& g) { return g.empty(); }));
}

TEST_F(PrintBatch, AChannelNotInTheSurveyIsReportedAndSkipped) {
  PrintBatchSettings s = settings();
  s.channels = {"Gone", "Z_4Hz"};
  s.graphs = {PlotKind::ObservedResponse};
  // Empty hooks: the batch runs with no page, show or cancel callbacks.
  const PrintBatchResult r = run_print_batch(db, slots, s, {});
  // The missing channel is skipped and the next one is printed in full, one page per cell.
  EXPECT_EQ(r.pages, static_cast<int>(cells("Z_4Hz")));
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0], "There is no channel Gone in the survey");
}

class PrintCommand : public PrintBatch {
 protected:
  // "command -v" exits with 0 only when the tool is found on the path.
  static bool have(const char* tool) { return run_command(std::string("command -v ") + tool).status == 0; }
  static int pdf_pages(const std::string& pdf) {
    const auto r = run_command("pdfinfo " + sh(pdf));
    const auto at = r.out.find("Pages:");
    // Reads the number after the six characters of "Pages:" (stoi skips the blanks); -1 when
    // pdfinfo printed no such field.
    return at == std::string::npos ? -1 : std::stoi(r.out.substr(at + 6));
  }
};

TEST_F(PrintCommand, OnePdfPagePerStationAndKindWithReadableCaptions) {
  if (!have("pdfinfo") || !have("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
  const std::string pdf = dir.file("all.pdf");
  // Three graph names give three kinds per station, in the order given.
  const auto r = run_cli("print " + sh(path) + " --lines all --channels Z_16Hz,Z_4Hz --graphs observed,pct,logrespvar --pdf " + sh(pdf));
  ASSERT_EQ(r.status, 0) << r.out;
  const std::size_t jobs = cells("Z_16Hz") + cells("Z_4Hz");
  EXPECT_EQ(pdf_pages(pdf), static_cast<int>(jobs * 3));
  // The command's summary reports the same page count in parentheses.
  EXPECT_NE(r.out.find("(" + std::to_string(jobs * 3) + " pages"), std::string::npos) << r.out;

  const review::ChannelCache cache = review::ChannelCache::load(db, "Z_16Hz", "Station");
  // The first station of Z_16Hz is the first job printed, so its label appears on pages 1 to 3.
  const auto first = channel_jobs(cache, std::vector<std::string>{"10000N"}).at(0);
  // Page 2 is that station's second kind, "pct", captioned "% Variation".
  const std::string page2 = run_command("pdftotext -layout -f 2 -l 2 " + sh(pdf) + " -").out;
  EXPECT_NE(page2.find("Line : 10000N   Station : " + first.label + "   Channel : Z_16Hz   % Variation"),
            std::string::npos)
      << page2;
  // The last page is the last Z_4Hz station's third kind, "logrespvar".
  const std::string last = run_command("pdftotext -layout -f " + std::to_string(jobs * 3) + " -l " +
                                       std::to_string(jobs * 3) + " " + sh(pdf) + " -").out;
  EXPECT_NE(last.find("Channel : Z_4Hz   Log Response Variation"), std::string::npos) << last;
}

TEST_F(PrintCommand, SavesTheWorkbookTreeThatLibreOfficeReads) {
  const std::string books = dir.file("books");
  const auto r = run_cli("print " + sh(path) + " --channels Z_4Hz --lines 10000N --save-workbooks " + sh(books));
  ASSERT_EQ(r.status, 0) << r.out;
  // Without --pdf no PDF is written.
  EXPECT_FALSE(fs::exists(dir.file("all.pdf")));
  const review::ChannelCache cache = review::ChannelCache::load(db, "Z_4Hz", "Station");
  std::set<std::string> want, have_files;
  for (const auto& j : channel_jobs(cache, std::vector<std::string>{"10000N"}))
    want.insert((fs::path(books) / "10000N" / "Z_4Hz" / (j.label + ".xlsx")).string());
  // Every regular file in the tree is collected, so an extra or missing workbook fails the
  // equality below.
  for (const auto& e : fs::recursive_directory_iterator(books))
    if (e.is_regular_file()) have_files.insert(e.path().string());
  EXPECT_EQ(have_files, want);

  // The tree check above runs even when LibreOffice is absent; only the read-back is skipped.
  if (!have("soffice")) GTEST_SKIP() << "soffice (libreoffice-calc-nogui) is not installed";
  const std::string book = *want.begin();
  const std::string out = dir.file("csv");
  // A profile folder inside the temp dir keeps this conversion apart from any other LibreOffice
  // profile.
  const auto c = run_command("soffice -env:UserInstallation=file://" + dir.file("lo-profile") +
                             " --headless --convert-to csv --outdir " + sh(out) + " " + sh(book));
  ASSERT_EQ(c.status, 0) << c.out;
  // soffice names the CSV after the workbook's stem.
  std::ifstream in(out + "/" + fs::path(book).stem().string() + ".csv");
  std::string first_line;
  ASSERT_TRUE(std::getline(in, first_line)) << c.out;
  // The first sheet's first row is a header beginning with the time column.
  EXPECT_EQ(first_line.rfind("time (ms),", 0), 0u) << first_line;
}

TEST_F(PrintCommand, RefusesAndWritesNothing) {
  const std::string pdf = dir.file("x.pdf");
  const std::string empty = dir.file("empty.mdb");
  // A survey made from the header alone has no lines or stations, which is the "nothing selected"
  // case.
  ASSERT_EQ(run_cli("create " + sh(empty) + " --header " + sh(std::string(VELDAR_EXAMPLES) + "/survey.emh")).status, 0);
  struct Case {
    std::string args, reason;
  };
  // Each case drops or spoils one argument; the expected text names the refused value and lists
  // the valid ones where there are any.
  const Case cases[] = {
      {sh(path), "nothing to write: give --pdf OUT.pdf, --save-workbooks DIR or both"},
      {sh(path) + " --pdf " + sh(pdf) + " --lines 10000N,NOPE", "no line 'NOPE' in the survey; lines: '10000N'"},
      {sh(path) + " --pdf " + sh(pdf) + " --channels Bad", "no channel 'Bad' in the survey; channels: 'Z_16Hz', 'Z_4Hz'"},
      {sh(path) + " --pdf " + sh(pdf) + " --graphs observed,bogus", "no plot kind 'bogus'"},
      {sh(empty) + " --pdf " + sh(pdf), "nothing selected"},
  };
  for (const Case& c : cases) {
    const auto r = run_cli("print " + c.args);
    EXPECT_EQ(r.status, 1) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find("veldar-cli: print: " + c.reason), std::string::npos) << r.out;
    // Checked after every case: no refusal leaves a PDF behind.
    EXPECT_FALSE(fs::exists(pdf)) << c.args;
  }
}

}  // namespace
}  // namespace veldar::display
