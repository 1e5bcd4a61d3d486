#include "import/import_summary.hpp"

#include <algorithm>

#include "common/numbers.hpp"
#include "common/text.hpp"

namespace veldar::import {

void add_count(ReasonCounts& counts, const std::string& reason, long n) {
  auto it = std::find_if(counts.begin(), counts.end(),
                         [&](const auto& c) { return c.first == reason; });
  if (it == counts.end()) {
    counts.emplace_back(reason, n);
  } else {
    it->second += n;
  }
}

void ImportSummary::add_station(const std::string& line, float station) {
  auto it = std::find_if(stations.begin(), stations.end(),
                         [&](const auto& l) { return l.first == line; });
  if (it == stations.end()) {
    stations.emplace_back(line, std::set<float>{});
    it = stations.end() - 1;
  }
  it->second.insert(station);
}

namespace {

long total(const ReasonCounts& counts) {
  long n = 0;
  for (const auto& c : counts) n += c.second;
  return n;
}

void add_counts(std::vector<std::string>& out, const std::string& title,
                const ReasonCounts& counts) {
  out.push_back(title + " : " + std::to_string(total(counts)));
  for (const auto& [reason, n] : counts) {
    out.push_back("  " + trim(reason) + " : " + std::to_string(n));
  }
}

}  // namespace

std::vector<std::string> summary_lines(const ImportSummary& s, long blocks_read) {
  std::vector<std::string> out;
  out.push_back("Import summary");
  out.push_back("Blocks read : " + std::to_string(blocks_read));
  if (s.rolled_back) {
    out.push_back("Nothing of this file was stored: the import was rolled back");
    return out;
  }
  out.push_back("Header blocks stored : " + std::to_string(s.headers_stored) + " of " +
                std::to_string(s.header_blocks));
  out.push_back("Data blocks stored : " + std::to_string(s.data_stored) + " of " +
                std::to_string(s.data_blocks));
  add_counts(out, "Data blocks skipped", s.blocks_skipped);
  add_counts(out, "Readings stored", s.readings);
  if (!s.readings_skipped.empty()) add_counts(out, "Readings not stored", s.readings_skipped);
  out.push_back("Lines : " + std::to_string(s.stations.size()));
  for (const auto& [line, stations] : s.stations) {
    std::string text = "  " + line + " : " + std::to_string(stations.size()) + " station";
    if (stations.size() != 1) text += "s";
    if (!stations.empty()) {
      text += " (" + format_general(*stations.begin());
      if (stations.size() > 1) text += " to " + format_general(*stations.rbegin());
      text += ")";
    }
    out.push_back(text);
  }
  return out;
}

}  // namespace veldar::import
