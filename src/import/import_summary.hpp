#pragma once
// What a store pass did, gathered as it runs: the blocks read, stored and skipped with their
// reasons, the readings stored per channel, and the stations of each line. A person who ran an
// import without watching the window reads from it what reached the database and what did not.
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace veldar::import {

// A set of station numbers whose memory does not grow with the stations of a line: stations
// that step evenly (as a line is read, in either direction) are kept as runs of one step, and
// only those off every run one by one. Numbers are compared as floats (0 and -0 are one
// station; the first form added is the one kept).
class StationSet {
 public:
  // False when the station was in the set already.
  bool insert(float station);
  bool contains(float station) const;
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The smallest and largest station of a set that is not empty.
  float lowest() const;
  float highest() const;
  void clear();

 private:
  // A run holds first, first + step, ... (count of them) in units of 1/64, where whole numbers
  // and their common fractions are exact.
  struct Run {
    long long step = 0;
    long long count = 1;
  };
  static std::optional<long long> units(float station);
  static long long last(long long first, const Run& r) { return first + r.step * (r.count - 1); }

  std::map<long long, Run> runs_;  // by first station; the runs' spans do not overlap
  std::set<float> others_;         // stations that fit no run
  std::size_t size_ = 0;
};

// Counts by reason (or by name), in the order first met.
using ReasonCounts = std::vector<std::pair<std::string, long>>;

void add_count(ReasonCounts& counts, const std::string& reason, long n = 1);

struct ImportSummary {
  long header_blocks = 0;   // TEM header blocks read
  long headers_stored = 0;  // header rows written (added or replaced)
  long data_blocks = 0;     // TEM data blocks read
  long data_stored = 0;     // data blocks with at least one reading stored
  ReasonCounts blocks_skipped;    // data blocks of which nothing was stored
  ReasonCounts readings_skipped;  // channels of stored blocks that were not stored
  ReasonCounts readings;          // readings stored, by data channel
  // The stations of the stored readings, by line, as the station table numbers them.
  std::vector<std::pair<std::string, StationSet>> stations;
  bool rolled_back = false;  // the pass was undone: nothing of it stayed

  void add_station(const std::string& line, float station);
};

// The summary as lines of text. `blocks_read` counts every block of the file, of any type.
std::vector<std::string> summary_lines(const ImportSummary& summary, long blocks_read);

}  // namespace veldar::import
