#pragma once
// The program state: what decides which menus are usable and what leaving a database asks.
// One instance, owned by the main window and passed to whoever needs it.
#include <array>
#include <string>
#include <vector>

#include "common/null_values.hpp"

namespace veldar::app {

// Save state values.
inline constexpr int kSaveStateNone = 0;      // no database
inline constexpr int kSaveStateOpened = 1;    // opened from disk: leaving it may ask to save
inline constexpr int kSaveStateDeclined = -1; // the person declined to save: ask nothing more


struct ProgramState {
  bool database_open = false;
  int save_state = kSaveStateNone;
  bool changes_pending = false;
  bool thresholds_applied = false;
  bool threshold_set_changed = false;
  bool new_database = true;
  std::string database_path;
  std::string header_path;

  // Working settings of the panels that a reset puts back.
  std::string receiver_model;
  std::string receiver_array;
  std::string merge_name = "Merged";
  int merge_technique = 2;
  float powerline_frequency = 0.0f;
  float response_min = kBlank;  // output response limits
  float response_max = kBlank;
  int smoothing = 5;
  int first_window = 0;  // output window limits, 0 = not set
  int last_window = 0;
  bool print_graphs = true;
  bool save_spreadsheets = false;
};

// The state part of `reset_program_state`: forgets the paths, puts the working settings back and
// clears thresholds applied, threshold set changed and changes pending. The threshold set itself
// is put back by its owner (ThresholdsController::reset). Whether a database is open and the save state
// are left to opening and closing; callers close the database first.
void reset_program_state(ProgramState& state);

// Most recently opened database paths, index 0 newest; an empty text ends the list.
using RecentFiles = std::array<std::string, 6>;

// Puts `path` at the top of the list. A path already in the list (compared trimmed and
// upper-cased) moves up; otherwise the oldest entry drops out.
void update_recent_files(RecentFiles& files, const std::string& path);

// The File menu captions of the list: "&1 path", "&2 path", ... up to the first empty entry.
std::array<std::string, 6> recent_menu_captions(const RecentFiles& files, int* count);

// The entries of the "&Time Channel for ..." submenu from the antenna names of the survey:
// trimmed, each once, in their first order, leaving out merged channels (names containing
// "MERGED" in any case) and blank names.
std::vector<std::string> time_channel_menu_entries(const std::vector<std::string>& antenna_names);

}  // namespace veldar::app
