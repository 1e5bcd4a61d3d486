/*
 * Resets the working part of the program state, keeps the recent-files list newest first and
 * builds menu texts from that list and from the survey's antenna names.
 */
#include "app/core/program_state.hpp"

#include <algorithm>

#include "common/text.hpp"

namespace veldar::app {
namespace {

// Surrounding blanks and case are ignored, so " c:\a.vdb" matches "C:\A.VDB".
std::string comparison_key(const std::string& path) { return to_upper(trim(path)); }

}  // namespace

void reset_program_state(ProgramState& state) {
  // Whether a database is open and its save state belong to opening and closing; the reset
  // only forgets the paths and puts the working settings back.
  const ProgramState start;
  state.database_path.clear();
  state.header_path.clear();
  state.receiver_model.clear();
  state.receiver_array.clear();
  state.merge_name = start.merge_name;
  state.merge_technique = start.merge_technique;
  state.powerline_frequency = start.powerline_frequency;
  state.response_min = start.response_min;
  state.response_max = start.response_max;
  state.smoothing = start.smoothing;
  state.first_window = start.first_window;
  state.last_window = start.last_window;
  state.print_graphs = start.print_graphs;
  state.save_spreadsheets = start.save_spreadsheets;
  state.thresholds_applied = false;
  state.threshold_set_changed = false;
  state.changes_pending = false;
  state.new_database = true;
}

void update_recent_files(RecentFiles& files, const std::string& path) {
  const std::string key = comparison_key(path);
  std::size_t found = files.size();
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (comparison_key(files[k]) == key) {
      found = k;
      break;
    }
  }
  // Found at k: entries above it move down one; not found: the oldest drops out.
  const std::size_t last = found < files.size() ? found : files.size() - 1;
  for (std::size_t k = last; k > 0; --k) files[k] = files[k - 1];
  files[0] = path;
}

std::array<std::string, 6> recent_menu_captions(const RecentFiles& files, int* count) {
  std::array<std::string, 6> captions;
  int n = 0;
  // Stops at the first empty entry, so entries after a gap get no caption. Captions beyond n stay
  // empty, and `count` gets n when it is not null.
  while (n < static_cast<int>(files.size()) && !files[n].empty()) {
    captions[n] = "&" + std::to_string(n + 1) + " " + files[n];
    ++n;
  }
  if (count != nullptr) *count = n;
  return captions;
}

std::vector<std::string> time_channel_menu_entries(const std::vector<std::string>& antenna_names) {
  std::vector<std::string> entries;
  for (const std::string& name : antenna_names) {
    std::string entry = trim(name);
    // Duplicates are found by exact, case-sensitive comparison after trimming.
    if (entry.empty() || contains_ignore_case(entry, "MERGED")) continue;
    if (std::find(entries.begin(), entries.end(), entry) == entries.end()) {
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

}  // namespace veldar::app
