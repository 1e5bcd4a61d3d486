// The repeats panel on the survey of 1,000,000 readings (bench/support/million_readings.hpp):
// moving to the next station — load its repeat set from the channel cache, reduce every window,
// build the grid, build the plot matrix and draw it — against a peer in the same run that loads
// the same readings with one prepared SELECT and decodes their blobs. Also the profile of a
// 500-station line with 31 windows, built and drawn. Runs interleaved; prints medians of wall and
// CPU time per station and the ratio.
#include <QApplication>
#include <QPixmap>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>
#include <qcustomplot.h>

#include "bench/support/million_readings.hpp"
#include "database/data_binary.hpp"
#include "database/recordset.hpp"
#include "display/core/decay_plot.hpp"
#include "display/core/profile_plot.hpp"
#include "display/widgets/graph_control.hpp"
#include "review/channel_cache.hpp"
#include "review/reading_edits.hpp"
#include "review/repeat_grid.hpp"
#include "survey/time_windows.hpp"

namespace {

// CLOCK_PROCESS_CPUTIME_ID counts the CPU time of every thread of the process.
double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Takes a copy so the caller's order is kept. For an even count it returns the upper middle
// element, and for an empty vector 0; with 7 runs, index 3 is the true middle.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

struct Timing {
  std::vector<double> wall, cpu;
  // Stores averages per item: 1.5 s over 50 stations is stored as 0.03 s.
  void add(std::chrono::steady_clock::time_point t0, double c0, int per) {
    wall.push_back(bench_fixture::seconds_since(t0) / per);
    cpu.push_back((cpu_seconds() - c0) / per);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Set before QApplication is built so Qt uses the offscreen platform and pixmaps render without
  // a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::string path = bench_fixture::fresh_copy("repeats-panel.mdb");
  veldar::db::Database db = veldar::db::Database::open(path);
  veldar::survey::ThresholdSet set;
  set.values = {2.0f, 28.0f, 8.0f, 3.0f};

  auto t0 = std::chrono::steady_clock::now();
  double c0 = cpu_seconds();
  // The cache is loaded once, outside the runs, and its time is printed apart.
  veldar::review::ChannelCache cache = veldar::review::ChannelCache::load(db, "Ch1", "Station");
  std::printf("channel cache of Ch1: %zu readings loaded in %.3f s wall, %.3f s CPU\n",
              cache.size(), bench_fixture::seconds_since(t0), cpu_seconds() - c0);
  const auto windows = veldar::survey::load_windows(db, "Ch1");
  std::vector<float> times;
  for (const auto& w : windows) times.push_back(w.centre);

  veldar::display::GraphControl graph;
  graph.resize(1000, 600);
  auto* statement_db = &db;

  constexpr int kStationsPerRun = 50;
  constexpr int kRuns = 7;
  Timing panel, peer;
  std::vector<double> data_cpu, draw_cpu, load_cpu, grid_cpu;
  for (int run = 0; run < kRuns; ++run) {
    // The panel: "> " across kStationsPerRun stations of line run.
    t0 = std::chrono::steady_clock::now();
    c0 = cpu_seconds();
    // Each run starts at station 0 of line run modulo the number of lines, so the runs move
    // through different lines.
    veldar::review::GridCell cell{run % static_cast<int>(cache.lines().size()), 0};
    std::size_t drawn_points = 0;
    double data_part = 0.0, draw_part = 0.0, load_part = 0.0, grid_part = 0.0;
    for (int s = 0; s < kStationsPerRun; ++s) {
      // load_part spans d0 to l1, and grid_part runs from l1 to the repeat_grid return. data_part
      // spans d0 to d1 (load, grid and plot matrix), and draw_part covers set_plot and toPixmap.
      const double d0 = cpu_seconds();
      const auto repeats = veldar::review::StationRepeats::load(db, cache, cell.line, cell.station);
      const double l1 = cpu_seconds();
      load_part += l1 - d0;
      const auto grid = veldar::review::repeat_grid(cache, repeats, windows, 0.0f, set);
      grid_part += cpu_seconds() - l1;
      veldar::display::StationDecay sd;
      sd.window_times = times;
      sd.repeats = repeats.view(cache);
      const auto m = veldar::display::station_plot_matrix(sd, veldar::display::PlotKind::ObservedResponse, {});
      const double d1 = cpu_seconds();
      data_part += d1 - d0;
      graph.set_plot(veldar::display::station_plot_description(m, veldar::display::PlotKind::ObservedResponse, {},
                                                               repeats.line(), repeats.position()));
      const QPixmap shot = graph.custom_plot()->toPixmap(1000, 600);
      draw_part += cpu_seconds() - d1;
      // The sizes are added up so that the work's results are used, and the check after the peer
      // loop reports runs where nothing was loaded.
      drawn_points += m.columns.size() * m.x.size() + grid.rows.size() + (shot.isNull() ? 0 : 1);
      // The peer loop makes the same next_cell call from the same start, so both visit the same
      // stations.
      cell = *veldar::review::next_cell(cache, cell, 0, 1);
    }
    panel.add(t0, c0, kStationsPerRun);
    data_cpu.push_back(data_part / kStationsPerRun);
    draw_cpu.push_back(draw_part / kStationsPerRun);
    load_cpu.push_back(load_part / kStationsPerRun);
    grid_cpu.push_back(grid_part / kStationsPerRun);

    // The peer: one prepared SELECT of the same station's readings, blobs decoded.
    t0 = std::chrono::steady_clock::now();
    c0 = cpu_seconds();
    cell = {run % static_cast<int>(cache.lines().size()), 0};
    std::size_t values = 0;
    for (int s = 0; s < kStationsPerRun; ++s) {
      // Binds the cached line text, the station as a double, and "Ch1", the channel the cache was
      // loaded for.
      veldar::db::Recordset rs = statement_db->open_recordset(
          "SELECT ID, TransmitterCurrent, NumberCycles, Mask_B, DataBinary FROM [Readings Data "
          "Table] WHERE SurveyLine = ? AND Station = ? AND ReadingDataType = ? ORDER BY ID",
          veldar::db::RecordsetKind::Snapshot,
          {cache.lines()[static_cast<std::size_t>(cell.line)],
           static_cast<double>(cache.stations()[static_cast<std::size_t>(cell.station)]), "Ch1"});
      for (; !rs.eof(); rs.move_next())
        values += veldar::db::decode_data_binary(rs.field("DataBinary").as_bytes(), 31).values.size();
      cell = *veldar::review::next_cell(cache, cell, 0, 1);
    }
    peer.add(t0, c0, kStationsPerRun);
    if (drawn_points == 0 || values == 0) std::printf("nothing was loaded\n");
  }
  const double pw = median(panel.wall), pc = median(panel.cpu);
  const double qw = median(peer.wall), qc = median(peer.cpu);
  std::printf("next station (load, reduce, grid, plot matrix, draw 1000x600), median of %d runs of %d stations:\n",
              kRuns, kStationsPerRun);
  std::printf("  panel        %8.2f ms wall  %8.2f ms CPU\n", pw * 1e3, pc * 1e3);
  std::printf("  one SELECT   %8.2f ms wall  %8.2f ms CPU\n", qw * 1e3, qc * 1e3);
  // A ratio above 1 means the panel takes longer per station than the single SELECT.
  std::printf("  ratio        %8.2f wall     %8.2f CPU   (target: panel <= 30 ms, ratio <= 3)\n",
              pw / qw, pc / qc);
  std::printf("  of the panel's CPU: load, reduce, grid and plot matrix %.3f ms (%.1f x the SELECT), "
              "drawing %.2f ms\n",
              median(data_cpu) * 1e3, median(data_cpu) / qc, median(draw_cpu) * 1e3);
  std::printf("  of which the repeat set %.3f ms, the grid texts and "
              "summary rows %.3f ms\n",
              median(load_cpu) * 1e3, median(grid_cpu) * 1e3);

  // The profile of a whole line: 500 stations, 31 windows, built and drawn.
  Timing profile;
  for (int run = 0; run < kRuns; ++run) {
    t0 = std::chrono::steady_clock::now();
    c0 = cpu_seconds();
    std::string error;
    // Line index run is used, so this loop needs at least kRuns lines in the cache.
    const auto p = veldar::display::line_profile(cache, cache.lines()[static_cast<std::size_t>(run)], error);
    graph.set_plot(veldar::display::profile_plot(*p, cache.lines()[0], "Ch1", true, "1"));
    const QPixmap shot = graph.custom_plot()->toPixmap(1000, 600);
    // per is 1 because each run builds and draws one profile.
    profile.add(t0, c0, 1);
    if (shot.isNull()) std::printf("profile not drawn\n");
  }
  std::printf("profile of a %zu-station line, 31 windows, built and drawn: %.1f ms wall, %.1f ms CPU "
              "(target <= 100 ms)\n",
              cache.stations().size(), median(profile.wall) * 1e3, median(profile.cpu) * 1e3);
  return 0;
}
