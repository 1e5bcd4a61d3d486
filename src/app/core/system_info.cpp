/*
 * Collects text for a system information display: the kernel name and a short release from uname,
 * and free memory figures from /proc/meminfo. read_memory_figures reads that file whole and leaves
 * the parsing to parse_meminfo, which works on any text; both give nothing when the figures cannot
 * be had. The two text functions then format one MemoryFigures, in whole megabytes and as a
 * percentage of the total.
 */
#include "app/core/system_info.hpp"

#include <sys/utsname.h>

#include <fstream>
#include <sstream>

#include "common/numbers.hpp"

namespace veldar::app {

std::string operating_system_text() {
  utsname names{};
  // A failing uname gives "Unknown" rather than an empty name.
  if (uname(&names) != 0) return "Unknown";
  // The release reads "6.1.0-18-amd64": keep the first two numbers.
  const std::string release = names.release;
  // For "6.1.0-18-amd64" the first '.' is at 1 and the first non-digit after 2 is the '.' at 3,
  // giving "6.1"; a release without a '.' is kept whole.
  std::size_t end = release.find('.');
  if (end != std::string::npos) {
    end = release.find_first_not_of("0123456789", end + 1);
  }
  return std::string(names.sysname) + " " + release.substr(0, end);
}

std::optional<MemoryFigures> parse_meminfo(const std::string& text) {
  MemoryFigures m;
  bool have_total = false;
  bool have_available = false;
  long long mem_free = 0;
  std::istringstream in(text);
  std::string key;
  long long value = 0;
  std::string unit;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    // A line that does not start with a key and a number is skipped; the unit is not read.
    if (!(fields >> key >> value)) continue;
    if (key == "MemTotal:") {
      m.total_kb = value;
      have_total = true;
    } else if (key == "MemAvailable:") {
      m.available_kb = value;
      have_available = true;
    } else if (key == "MemFree:") {
      mem_free = value;
    } else if (key == "SwapFree:") {
      m.swap_free_kb = value;
    }
  }
  // MemTotal is the one figure required; without MemAvailable the MemFree figure stands in as
  // available memory.
  if (!have_total) return std::nullopt;
  if (!have_available) m.available_kb = mem_free;
  return m;
}

std::optional<MemoryFigures> read_memory_figures() {
  std::ifstream in("/proc/meminfo");
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return parse_meminfo(text.str());
}

std::string free_memory_text(const MemoryFigures& m) {
  // Available memory and free swap together, divided from kilobytes down to whole megabytes.
  return std::to_string((m.available_kb + m.swap_free_kb) / 1024) + "MB Free";
}

std::string free_resources_text(const MemoryFigures& m) {
  // A total of zero gives 0% instead of dividing by zero; the percentage is then rounded by
  // round_half_even.
  const double percent =
      m.total_kb > 0 ? 100.0 * static_cast<double>(m.available_kb) / static_cast<double>(m.total_kb)
                     : 0.0;
  return std::to_string(round_half_even(percent)) + "% Free";
}

}  // namespace veldar::app
