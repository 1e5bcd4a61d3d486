/*
 * Builds the store pass summary and turns it into text. Reason counts and lines are found by
 * linear search, so each appears once, in the order first met. StationSet holds a line's stations
 * as arithmetic runs in units of 1/64, keyed by each run's first unit, plus a float set for
 * stations that fit no run. Its insert checks contains first, so size counts distinct stations.
 * summary_lines reads the finished summary.
 */
#include "import/import_summary.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "common/numbers.hpp"
#include "common/text.hpp"

namespace veldar::import {

// Matching is by exact text: adding "A", then "B", then "A" with n = 2 gives [("A", 3), ("B", 1)].
void add_count(ReasonCounts& counts, const std::string& reason, long n) {
  auto it = std::find_if(counts.begin(), counts.end(),
                         [&](const auto& c) { return c.first == reason; });
  if (it == counts.end()) {
    counts.emplace_back(reason, n);
  } else {
    it->second += n;
  }
}

std::optional<long long> StationSet::units(float station) {
  // Example: 12.5 gives 800 units, but 0.1f gives no whole number of units, so that station is
  // kept in others_ instead of a run.
  const double u = static_cast<double>(station) * 64.0;
  // Beyond 2^56 units a run's arithmetic could overflow; -0 keeps its sign as a station apart.
  if (!std::isfinite(u) || u != std::floor(u) || std::fabs(u) >= 0x1p56 ||
      (u == 0.0 && std::signbit(u))) {
    return std::nullopt;
  }
  return static_cast<long long>(u);
}

bool StationSet::contains(float station) const {
  if (others_.count(station) != 0) return true;
  // -0 is looked up as 0 so that it matches a run holding 0; the float set already treats 0 and -0
  // as equal.
  const std::optional<long long> u = units(station == 0.0f ? 0.0f : station);
  if (!u) return false;
  auto after = runs_.upper_bound(*u);
  if (after == runs_.begin()) return false;
  // Spans do not overlap, so only the run with the greatest first unit not above u can hold it.
  const auto& [first, run] = *std::prev(after);
  if (*u == first) return true;
  return run.count > 1 && *u <= last(first, run) && (*u - first) % run.step == 0;
}

bool StationSet::insert(float station) {
  if (contains(station)) return false;
  ++size_;
  const std::optional<long long> u = units(station);
  if (!u) {
    others_.insert(station);
    return true;
  }
  const long long k = *u;
  auto after = runs_.upper_bound(k);
  // Example: with a run holding 1 to 3 (first 64, step 64), inserting 4 (256 units) extends the
  // run, while 1.5 (96 units) lies inside its span off the step and goes to others_.
  if (after != runs_.begin()) {
    auto& [first, run] = *std::prev(after);
    const long long end = last(first, run);
    if (k < end) {  // within the run's span, off its step
      others_.insert(station);
      return true;
    }
    // A single-station run takes its step from its second member, whatever that distance is.
    if (run.count == 1 || k - end == run.step) {
      if (run.count == 1) run.step = k - first;
      ++run.count;
      return true;
    }
  }
  // Otherwise the station may start the following run; that run's map node is re-keyed to the new
  // first unit, so the map stays ordered.
  if (after != runs_.end()) {
    const long long first = after->first;
    if (after->second.count == 1 || first - k == after->second.step) {
      auto node = runs_.extract(after);
      node.mapped().step = first - k;
      ++node.mapped().count;
      node.key() = k;
      runs_.insert(std::move(node));
      return true;
    }
  }
  runs_.emplace_hint(after, k, Run{});
  return true;
}

float StationSet::lowest() const {
  // Both lowest and highest need a set that is not empty; a run's ends are compared with the
  // extreme off-run station.
  if (runs_.empty()) return *others_.begin();
  const float run = static_cast<float>(static_cast<double>(runs_.begin()->first) / 64.0);
  return !others_.empty() && *others_.begin() < run ? *others_.begin() : run;
}

float StationSet::highest() const {
  if (runs_.empty()) return *others_.rbegin();
  const auto& [first, r] = *runs_.rbegin();
  const float run = static_cast<float>(static_cast<double>(last(first, r)) / 64.0);
  return !others_.empty() && run < *others_.rbegin() ? *others_.rbegin() : run;
}

void StationSet::clear() {
  runs_.clear();
  others_.clear();
  size_ = 0;
}

void ImportSummary::add_station(const std::string& line, float station) {
  auto it = std::find_if(stations.begin(), stations.end(),
                         [&](const auto& l) { return l.first == line; });
  if (it == stations.end()) {
    stations.emplace_back(line, StationSet{});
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

// A rolled-back pass stops after the count of blocks read. "Readings not stored" is printed only
// when there are some. Stations 1, 2 and 3 on line L1 print as "  L1 : 3 stations (1 to 3)".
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
      text += " (" + format_general(stations.lowest());
      if (stations.size() > 1) text += " to " + format_general(stations.highest());
      text += ")";
    }
    out.push_back(text);
  }
  return out;
}

}  // namespace veldar::import
