#pragma once
// Figures of the running system shown in the About box.
#include <optional>
#include <string>

namespace veldar::app {

// The operating-system name and its version as major.minor, such as "Linux 6.1".
std::string operating_system_text();

struct MemoryFigures {
  long long total_kb = 0;      // physical memory
  long long available_kb = 0;  // physical memory available to programs without swapping
  long long swap_free_kb = 0;
};

// Reads the figures from the text of /proc/meminfo; nullopt when MemTotal is missing.
// MemAvailable stands in for free memory; older kernels without it give MemFree.
std::optional<MemoryFigures> parse_meminfo(const std::string& text);
// The figures of the running system; nullopt when they cannot be read.
std::optional<MemoryFigures> read_memory_figures();

// "<n>MB Free": memory that programs can still obtain (available physical memory plus free
// swap), in whole megabytes.
std::string free_memory_text(const MemoryFigures& m);
// "<n>% Free": available physical memory as a rounded percentage of the total.
std::string free_resources_text(const MemoryFigures& m);

}  // namespace veldar::app
