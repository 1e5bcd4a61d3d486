// The database browser on the survey of 1,000,000 readings (bench/support/million_readings.hpp),
// grouped by line: open the file, check it holds readings, read the root nodes (the lines), expand
// the first line (its stations), its first station (the channels) and that station's first
// channel (the readings) — the calls the browser's lazy model makes — against the sqlite3 shell
// running the browse record set for the same grouping (the files, blocks and readings joined,
// every column, ordered by line, station, channel and date) with the survey collation and
// functions loaded, its rows printed in list mode to /dev/null. The shell is run directly (no
// command shell in between), the script on its standard input. Both only read the file; neither
// changes journal or synchronous settings. Runs interleaved; prints medians of wall and CPU time
// and the ratio. The memory of ours is the peak resident set of a fresh child process that does
// the same once (the shell's likewise). When the program is built, the Qt model itself is timed
// too: BrowseModel::load and the same three expansions through a tree view, offscreen.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/bench_timing.hpp"
#include "bench/support/million_readings.hpp"
#include "review/reading_browse.hpp"

#ifdef VELDAR_BENCH_BROWSE_MODEL
#include <QApplication>
#include <QTreeView>

#include "app/browse_model.hpp"
#endif

namespace {

using bench_timing::cpu_self;
using bench_timing::median;
using bench_timing::since;
using veldar::review::BrowseNode;
using veldar::review::Grouping;
using veldar::review::NodePath;

constexpr int kRuns = 7;

// What one opening shows: the node counts of each level read.
struct Opened {
  std::size_t lines = 0, stations = 0, channels = 0, readings = 0;
  long long line_readings = 0;
};

// The steps' times of one run (seconds): open + emptiness check + root, line, station, channel.
struct Steps {
  double root = 0, line = 0, station = 0, channel = 0;
};

Opened open_and_expand(const std::string& path, Steps* steps) {
  Opened o;
  auto t = std::chrono::steady_clock::now();
  veldar::db::Database db = veldar::db::Database::open(path);
  if (veldar::review::browse_is_empty(db)) std::exit(1);
  NodePath at{Grouping::Line, {}};
  const std::vector<BrowseNode> lines = veldar::review::child_nodes(db, at);
  if (steps != nullptr) steps->root = since(t);
  if (lines.empty()) std::exit(1);
  o.lines = lines.size();
  o.line_readings = lines.front().readings;

  t = std::chrono::steady_clock::now();
  at.values.push_back(lines.front().value);
  const std::vector<BrowseNode> stations = veldar::review::child_nodes(db, at);
  if (steps != nullptr) steps->line = since(t);
  o.stations = stations.size();

  t = std::chrono::steady_clock::now();
  at.values.push_back(stations.front().value);
  const std::vector<BrowseNode> channels = veldar::review::child_nodes(db, at);
  if (steps != nullptr) steps->station = since(t);
  o.channels = channels.size();

  t = std::chrono::steady_clock::now();
  at.values.push_back(channels.front().value);
  o.readings = veldar::review::child_nodes(db, at).size();
  if (steps != nullptr) steps->channel = since(t);
  db.close();
  return o;
}

// A finished child: wall time, CPU time (its own and its waited-for children's) and peak
// resident set in MB.
struct ChildRun {
  double wall = 0, cpu = 0, peak_mb = 0;
  bool ok = false;
};

ChildRun run_child(const std::vector<std::string>& args, const std::string& input) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!input.empty()) {
      const int in = open(input.c_str(), O_RDONLY);
      if (in < 0 || dup2(in, STDIN_FILENO) < 0) _exit(127);
      const int out = open("/dev/null", O_WRONLY);
      if (out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(127);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  ChildRun r;
  if (pid < 0) return r;
  int status = 0;
  rusage u{};
  if (wait4(pid, &status, 0, &u) != pid) return r;
  r.wall = since(t0);
  r.cpu = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
          static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
  r.peak_mb = static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

#ifdef VELDAR_BENCH_BROWSE_MODEL
// The Qt model under a tree view: load the line grouping, expand the first line, its first
// station and that station's first channel, and let the view lay out and paint.
std::size_t open_model(const std::string& path) {
  veldar::db::Database db = veldar::db::Database::open(path);
  if (veldar::review::browse_is_empty(db)) std::exit(1);
  veldar::app::BrowseModel model;
  QTreeView view;
  view.setModel(&model);
  view.resize(400, 800);
  view.show();
  model.load(&db, Grouping::Line);
  QApplication::processEvents();
  QModelIndex at;
  for (int level = 0; level < 3; ++level) {
    at = model.index(0, 0, at);
    view.expand(at);
    QApplication::processEvents();
    if (model.canFetchMore(at)) model.fetchMore(at);  // a view with its layout still pending
  }
  const std::size_t shown = static_cast<std::size_t>(model.rowCount(at));
  view.setModel(nullptr);
  db.close();
  return shown;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  // The children of the memory measurement: one opening, in a fresh process.
  if (argc == 3 && std::strcmp(argv[1], "--open-once") == 0) {
    open_and_expand(argv[2], nullptr);
    return 0;
  }
#ifdef VELDAR_BENCH_BROWSE_MODEL
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--model-once") == 0) {
    return open_model(argv[2]) > 0 ? 0 : 1;
  }
#endif
  const std::string extension = argc > 1 ? argv[1] : VELDAR_SQLITE_EXTENSION;
  const std::string path = bench_fixture::fresh_copy("browser-open.mdb");
  const std::string script = path + ".sql";
  {
    std::ofstream out(script);
    out << ".mode list\n"
           "SELECT * FROM ([Survey Data Files] INNER JOIN [Header Block Table] ON "
           "[Survey Data Files].ID = [Header Block Table].FileID) INNER JOIN "
           "[Readings Data Table] ON [Header Block Table].ID = [Readings Data Table].HeaderID "
           "ORDER BY [Readings Data Table].SurveyLine, [Readings Data Table].Station, "
           "[Readings Data Table].ReadingDataType, [Readings Data Table].ReadingDateTime;\n";
  }
  const std::vector<std::string> shell = {"sqlite3", "-bail", "-cmd", ".load " + extension, path};
  const std::string self = fs::read_symlink("/proc/self/exe").string();

  // One of each first, so both start from a warm page cache.
  const Opened shown = open_and_expand(path, nullptr);
  if (!run_child(shell, script).ok) {
    std::fprintf(stderr, "the sqlite3 shell failed on the browse query\n");
    return 1;
  }

  std::vector<double> ours_wall, ours_cpu, shell_wall, shell_cpu;
  std::vector<double> root, line, station, channel;
#ifdef VELDAR_BENCH_BROWSE_MODEL
  std::vector<double> model_wall, model_cpu;
#endif
  for (int run = 0; run < kRuns; ++run) {
    {
      Steps s;
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = cpu_self();
      open_and_expand(path, &s);
      ours_wall.push_back(since(t0));
      ours_cpu.push_back(cpu_self() - c0);
      root.push_back(s.root);
      line.push_back(s.line);
      station.push_back(s.station);
      channel.push_back(s.channel);
    }
#ifdef VELDAR_BENCH_BROWSE_MODEL
    {
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = cpu_self();
      open_model(path);
      model_wall.push_back(since(t0));
      model_cpu.push_back(cpu_self() - c0);
    }
#endif
    const ChildRun r = run_child(shell, script);
    if (!r.ok) {
      std::fprintf(stderr, "the sqlite3 shell failed on the browse query\n");
      return 1;
    }
    shell_wall.push_back(r.wall);
    shell_cpu.push_back(r.cpu);
  }

  const ChildRun ours_memory = run_child({self, "--open-once", path}, "");
  const ChildRun shell_memory = run_child(shell, script);
#ifdef VELDAR_BENCH_BROWSE_MODEL
  const ChildRun model_memory = run_child({self, "--model-once", path}, "");
#endif
  fs::remove(script);
  fs::remove(path);

  std::printf("survey: %d readings; %zu lines, the first line %lld readings in %zu stations, its "
              "first station %zu channels, the first channel %zu readings\n",
              bench_fixture::kLines * bench_fixture::kStations * bench_fixture::kChannels *
                  bench_fixture::kRepeats,
              shown.lines, shown.line_readings, shown.stations, shown.channels, shown.readings);
  std::printf("steps (median wall): open + root %.3f s, line %.4f s, station %.4f s, channel "
              "%.4f s\n",
              median(root), median(line), median(station), median(channel));
  std::printf("browser open + expand (core calls):  median %.3f s wall, %.3f s CPU\n",
              median(ours_wall), median(ours_cpu));
#ifdef VELDAR_BENCH_BROWSE_MODEL
  std::printf("browser open + expand (Qt model+view): median %.3f s wall, %.3f s CPU\n",
              median(model_wall), median(model_cpu));
#endif
  std::printf("sqlite3 shell, browse query by line:  median %.3f s wall, %.3f s CPU\n",
              median(shell_wall), median(shell_cpu));
  std::printf("ratio ours / shell: %.2f wall, %.2f CPU (target at most 1.5)\n",
              median(ours_wall) / median(shell_wall), median(ours_cpu) / median(shell_cpu));
  std::printf("peak resident memory: ours %.1f MB (target at most 200), ",
              ours_memory.ok ? ours_memory.peak_mb : -1.0);
#ifdef VELDAR_BENCH_BROWSE_MODEL
  std::printf("Qt model+view %.1f MB, ", model_memory.ok ? model_memory.peak_mb : -1.0);
#endif
  std::printf("sqlite3 shell %.1f MB\n", shell_memory.ok ? shell_memory.peak_mb : -1.0);
  return 0;
}
