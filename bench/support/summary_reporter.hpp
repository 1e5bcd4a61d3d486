#pragma once
// A console reporter that also keeps the seconds per iteration of every run, so a benchmark can
// print the median of each case and the ratio against its peer after the runs
// (--benchmark_repetitions=k gives k runs of each).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace veldar::bench {

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  enum class Clock { Real, Cpu };
  // CPU time suits the machines shared with other work: wall time carries their load.
  explicit SummaryReporter(Clock clock = Clock::Real)
      : ConsoleReporter(OO_None), clock_(clock) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations <= 0) continue;
      std::string key = r.run_name.function_name;
      key.append(1, '/').append(r.run_name.args);
      const double total =
          clock_ == Clock::Cpu ? r.cpu_accumulated_time : r.real_accumulated_time;
      runs_seconds[key].push_back(total / static_cast<double>(r.iterations));
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The median seconds per iteration of a case ("BM_Name/arg1/arg2"); 0 when it did not run.
  double median(const std::string& name) const {
    const auto it = runs_seconds.find(name);
    if (it == runs_seconds.end() || it->second.empty()) return 0.0;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }

  std::map<std::string, std::vector<double>> runs_seconds;

 private:
  Clock clock_;
};

}  // namespace veldar::bench
