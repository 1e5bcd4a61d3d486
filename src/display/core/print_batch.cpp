/*
 * Plans and runs batch printing. channel_jobs turns a channel cache and a line list into the
 * stations to visit. run_print_batch walks channels, then jobs, then plot kinds, asking the cancel
 * hook before each step and passing each captioned plot to the page hook. When asked, it also
 * writes one workbook per job at a path from WorkbookTree. batch_steps and progress_percent give
 * the percentage reported through the show hook, and the shown state starts afresh for each
 * channel.
 */
#include "display/core/print_batch.hpp"

#include <algorithm>
#include <filesystem>

#include "common/numbers.hpp"
#include "common/text.hpp"
#include "display/core/station_source.hpp"

namespace veldar::display {

std::vector<PrintJob> channel_jobs(const review::ChannelCache& cache,
                                   std::span<const std::string> lines) {
  // Flags indexed by cache line make the jobs follow the cache's line order, not the order of
  // `lines`. Names the cache does not know (index < 0) are dropped, and a name given twice sets
  // the same flag.
  std::vector<bool> included(cache.lines().size(), false);
  for (const std::string& l : lines) {
    const int i = cache.line_index(l);
    if (i >= 0) included[static_cast<std::size_t>(i)] = true;
  }
  std::vector<PrintJob> jobs;
  for (std::size_t li = 0; li < cache.lines().size(); ++li) {
    if (!included[li]) continue;
    for (std::size_t si = 0; si < cache.stations().size(); ++si) {
      const int l = static_cast<int>(li), s = static_cast<int>(si);
      // A station with no repeats on this line is an empty grid cell and gets no job.
      if (cache.repeat_set(l, s).empty()) continue;
      PrintJob j;
      j.line_index = l;
      j.station_index = s;
      j.line = trim(cache.lines()[li]);
      j.station = cache.stations()[si];
      // The overview grid's column header: the position as "0.0", at most 8 characters.
      const std::string header = format_fixed(j.station, 1).substr(0, 8);
      j.label = station_label(header, s + 1);
      jobs.push_back(std::move(j));
    }
  }
  return jobs;
}

long long batch_steps(std::size_t cells, std::size_t graphs, bool print_graphs) {
  const auto n = static_cast<long long>(cells);
  // Example: 10 cells and 3 kinds give 30 steps with graphs printed, 10 without.
  return print_graphs ? n * static_cast<long long>(graphs) : n;
}

int progress_percent(long long step, long long steps) {
  if (steps <= 0) return 0;
  // Whole-part division: step 1 of 3 gives 33, step 3 of 3 gives 100. The clamp keeps a step past
  // `steps` or below 0 within the bar.
  const long long p = step * 100 / steps;
  return static_cast<int>(std::clamp(p, 0LL, 100LL));
}

std::string page_caption(std::string_view line, std::string_view station_label,
                         std::string_view channel, PlotKind kind) {
  return "Line : " + std::string(line) + "   Station : " + std::string(station_label) +
         "   Channel : " + std::string(channel) + "   " +
         std::string(kPlotKindNames[static_cast<std::size_t>(kind)]);
}

std::string WorkbookTree::station_path(const std::string& line, const std::string& channel,
                                       int channel_number, const std::string& label) {
  // A line's folder and a (line, channel) pair's folder are taken once and kept in the maps, so
  // later stations reuse them. The file name is taken from names_ in the channel folder on every
  // call.
  auto l = line_folders_.find(line);
  if (l == line_folders_.end())
    l = line_folders_.emplace(line, names_.take(root_, line_folder_name(line))).first;
  const std::string line_dir = root_ + "/" + l->second;
  const auto key = std::make_pair(line, channel);
  auto c = channel_folders_.find(key);
  if (c == channel_folders_.end())
    c = channel_folders_
            .emplace(key, names_.take(line_dir, channel_folder_name(channel, channel_number)))
            .first;
  const std::string channel_dir = line_dir + "/" + c->second;
  return channel_dir + "/" + names_.take(channel_dir, label) + ".xlsx";
}

namespace {

// Once r.cancelled is set it stays set, so later calls return true without asking the hook again.
// An empty hook never cancels.
bool stop_asked(const PrintBatchHooks& hooks, PrintBatchResult& r) {
  if (hooks.cancelled && hooks.cancelled()) r.cancelled = true;
  return r.cancelled;
}

}  // namespace

PrintBatchResult run_print_batch(db::Database& db, const survey::ChannelSlots& slots,
                                 const PrintBatchSettings& settings, const PrintBatchHooks& hooks) {
  PrintBatchResult r;
  WorkbookTree tree(settings.workbook_folder);
  PrintBatchState state;
  const auto show = [&] {
    if (hooks.show) hooks.show(state);
  };
  for (std::size_t ci = 0; ci < settings.channels.size(); ++ci) {
    const std::string& name = settings.channels[ci];
    // Checked before each channel. An unknown channel is recorded in errors and skipped, and the
    // batch goes on.
    if (stop_asked(hooks, r)) return r;
    const survey::ChannelDefinition* def = survey::find_channel(slots, name);
    if (def == nullptr) {
      r.errors.push_back("There is no channel " + name + " in the survey");
      continue;
    }
    const DecayChannel channel = decay_channel(db, *def);
    // A fresh state keeps the previous channel's line, station, graph and percent from showing.
    state = PrintBatchState{};
    state.channel = channel.name;
    show();
    const review::ChannelCache cache = review::ChannelCache::load(db, channel.name, settings.coordinate);
    const std::vector<PrintJob> jobs = channel_jobs(cache, settings.lines);
    // Steps are counted per channel, so the percentage starts again from 0 for each channel.
    const long long steps = batch_steps(jobs.size(), settings.graphs.size(), settings.print_graphs);
    long long step = 0;
    for (const PrintJob& job : jobs) {
      if (stop_asked(hooks, r)) return r;
      state.line = job.line;
      state.station = job.label;
      state.graph.clear();
      show();
      ++r.cells;
      StationSource source;
      // The source is filled once per job and serves every plot kind and the workbook.
      fill_station_source(cache, cache.repeat_set(job.line_index, job.station_index), channel,
                          settings.value, source);
      if (settings.print_graphs) {
        for (PlotKind kind : settings.graphs) {
          if (stop_asked(hooks, r)) return r;
          state.graph = std::string(kPlotKindNames[static_cast<std::size_t>(kind)]);
          // The step counts before its page is drawn, so the last kind of the last job shows 100.
          state.percent = progress_percent(++step, steps);
          show();
          const PrintPage page{page_caption(job.line, job.label, channel.name, kind),
                               station_plot(source.decay, kind, settings.defaults, job.line, job.station)};
          // A false from the page hook ends the whole batch with `stopped` set. With no page hook,
          // pages are still counted.
          if (hooks.page && !hooks.page(page)) {
            r.stopped = true;
            return r;
          }
          ++r.pages;
        }
      }
      if (settings.save_workbooks) {
        // Without graphs the workbook is the job's one step; with graphs the steps were already
        // taken per kind.
        if (!settings.print_graphs) {
          state.percent = progress_percent(++step, steps);
          show();
        }
        const std::string path =
            tree.station_path(job.line, channel.name, static_cast<int>(ci) + 1, job.label);
        std::error_code ec;  // a folder that cannot be made shows in the write below
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        // The workbook shows the last printed kind, or the observed response when no graphs are
        // printed.
        const PlotKind shown = settings.print_graphs && !settings.graphs.empty()
                                   ? settings.graphs.back()
                                   : PlotKind::ObservedResponse;
        const StationWorkbook book = station_workbook(
            source.decay, settings.defaults, shown, WorkbookPlace{job.line, job.station, channel.name});
        std::string error;
        // A failed write ends the batch. The error is kept, and workbooks already written stay
        // listed in `written`.
        if (!write_workbook(book, path, error)) {
          r.errors.push_back(error);
          r.stopped = true;
          return r;
        }
        ++r.workbooks;
        r.written.push_back(path);
      }
    }
  }
  return r;
}

}  // namespace veldar::display
