#pragma once
// Clocks of the comparisons: wall time since a point, CPU time of this process and of the
// children it waited for (the sqlite3 shell), and the median of a series of runs.
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace bench_timing {

inline double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline double cpu_self() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double cpu_children() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

inline double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The wall and CPU times of one side's runs, and their medians.
struct Series {
  std::vector<double> wall, cpu;
  void add(double w, double c) {
    wall.push_back(w);
    cpu.push_back(c);
  }
  double wall_median() const { return median(wall); }
  double cpu_median() const { return median(cpu); }
};

// The durability settings both sides of a database comparison run with, as SQL for the sqlite3
// shell's script: the program's own (journal deleted at commit, synced at commit but not on every
// journal write) with temporary tables and statement journals where `temp_store` says (the import
// keeps them in memory, other work leaves SQLite's default, a file).
inline std::string durability_pragmas(const std::string& temp_store = "MEMORY") {
  return "PRAGMA journal_mode = DELETE;\nPRAGMA synchronous = NORMAL;\nPRAGMA temp_store = " +
         temp_store + ";\n";
}

inline void print_durability(const std::string& who, const std::string& temp_store = "MEMORY") {
  std::printf("%s: journal_mode = DELETE, synchronous = NORMAL, temp_store = %s\n", who.c_str(),
              temp_store.c_str());
}

// "journal_mode = ..., synchronous = ..., temp_store = ..." of a connection, from the text `get`
// reads for a PRAGMA statement.
template <typename Get>
std::string connection_settings(Get get) {
  static const char* const kSync[] = {"OFF", "NORMAL", "FULL", "EXTRA"};
  static const char* const kTemp[] = {"DEFAULT", "FILE", "MEMORY"};
  std::string mode = get("PRAGMA journal_mode");
  for (char& c : mode) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "journal_mode = " + mode +
         ", synchronous = " + kSync[std::atoi(get("PRAGMA synchronous").c_str()) & 3] +
         ", temp_store = " + kTemp[std::atoi(get("PRAGMA temp_store").c_str()) % 3];
}

// "name: VALUE (target <= T: met)" for a figure that must stay at or under `target`
// (`at_most`) or reach it; returns whether it is met.
inline bool print_target(const std::string& name, double value, double target,
                         bool at_most = true) {
  const bool met = at_most ? value <= target : value >= target;
  std::printf("%s: %.3f (target %s %.2f: %s)\n", name.c_str(), value, at_most ? "<=" : ">=", target,
              met ? "met" : "NOT met");
  return met;
}

// The ratio of two series' medians, wall and CPU, with the target checked on `by_cpu`'s clock.
inline void print_ratio(const std::string& name, const Series& ours, const Series& peer,
                        double target, bool by_cpu = true, bool at_most = true) {
  const double wall = ours.wall_median() / peer.wall_median();
  const double cpu = ours.cpu_median() / peer.cpu_median();
  std::printf("%s, median ratio: wall %.2f, CPU %.2f\n", name.c_str(), wall, cpu);
  print_target(std::string("  by ") + (by_cpu ? "CPU" : "wall"), by_cpu ? cpu : wall, target,
               at_most);
}

}  // namespace bench_timing
