#pragma once
// What a store pass did, gathered as it runs: the blocks read, stored and skipped with their
// reasons, the readings stored per channel, and the stations of each line. A person who ran an
// import without watching the window reads from it what reached the database and what did not.
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace veldar::import {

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
  std::vector<std::pair<std::string, std::set<float>>> stations;
  bool rolled_back = false;  // the pass was undone: nothing of it stayed

  void add_station(const std::string& line, float station);
};

// The summary as lines of text. `blocks_read` counts every block of the file, of any type.
std::vector<std::string> summary_lines(const ImportSummary& summary, long blocks_read);

}  // namespace veldar::import
