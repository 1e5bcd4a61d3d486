#pragma once
// Side-by-side timing of in-process contenders: every round runs each side once, in an order
// that alternates from round to round, so that a change of the machine's load falls on all sides
// alike. Each run is timed by the wall clock and by this process's CPU clock; the comparison
// prints the medians of both and the median over the rounds of the per-round ratio.
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/bench_timing.hpp"

namespace bench_timing {

struct Side {
  std::string name;
  std::function<void()> run;
  std::function<void()> prepare;  // untimed, before every run (restoring inputs worked in place)
  std::vector<double> wall, cpu;  // seconds of each round's run
};

// Runs `rounds` rounds over the sides; the first round of all is a warm-up and not kept.
inline void run_interleaved(std::vector<Side>& sides, int rounds) {
  for (int r = -1; r < rounds; ++r) {
    const int n = static_cast<int>(sides.size());
    for (int k = 0; k < n; ++k) {
      Side& s = sides[r % 2 == 0 ? k : n - 1 - k];
      if (s.prepare) s.prepare();
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = cpu_self();
      s.run();
      const double c = cpu_self() - c0;
      const double w = since(t0);
      if (r < 0) continue;
      s.wall.push_back(w);
      s.cpu.push_back(c);
    }
  }
}

// Median over the rounds of ours/peer on one clock.
inline double median_ratio(const std::vector<double>& ours, const std::vector<double>& peer) {
  std::vector<double> q;
  for (size_t i = 0; i < ours.size() && i < peer.size(); ++i) q.push_back(ours[i] / peer[i]);
  return median(std::move(q));
}

// One line per comparison: the median CPU and wall time per item of both sides (`items` is the
// number of items one run handles) and our speed relative to the peer, peer time / our time as
// the median over the rounds, on both clocks. The target (a speed >= it) is judged on CPU time.
inline bool print_speed(const char* label, const Side& ours, const Side& peer, double items,
                        double target) {
  const double w_ours = median(ours.wall), w_peer = median(peer.wall);
  const double c_ours = median(ours.cpu), c_peer = median(peer.cpu);
  const double speed_cpu = 1.0 / median_ratio(ours.cpu, peer.cpu);
  const double speed_wall = 1.0 / median_ratio(ours.wall, peer.wall);
  const bool met = speed_cpu >= target;
  std::printf("%-40s %8.2f %8.2f | %8.2f %8.2f | %6.2f %6.2f  >= %.2f %s\n", label,
              c_ours / items * 1e9, w_ours / items * 1e9, c_peer / items * 1e9,
              w_peer / items * 1e9, speed_cpu, speed_wall, target, met ? "met" : "NOT met");
  return met;
}

inline void print_speed_header(const char* what, const char* peer) {
  std::printf("%-40s %17s | %17s | %13s\n", what, "ours ns/item", peer, "peer/ours");
  std::printf("%-40s %8s %8s | %8s %8s | %6s %6s  target\n", "", "CPU", "wall", "CPU", "wall",
              "CPU", "wall");
}

}  // namespace bench_timing
