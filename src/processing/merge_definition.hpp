#pragma once
// Merge definitions: the rows of [Merge Technique Table] that say how a merged channel is made
// from an early-time and a late-time channel, and the checks of the merge panel's settings
// before a definition is taken from them.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/engine.hpp"

namespace veldar::processing {

// How the switch from the early to the late channel is chosen.
inline constexpr int kMergeAtWindow = 1;     // a fixed window number (MergeInfo4)
inline constexpr int kMergeAtThreshold = 2;  // the last late window above a voltage (MergeInfo6)
inline constexpr int kMergeAtTime = 3;       // a fixed delay time in ms (MergeInfo6)

inline constexpr std::size_t kMergeTextWidth = 32;

// A merge definition as the program holds it: every slot trimmed (a Null slot is empty).
struct MergeDefinition {
  std::string name = "Merged";
  int technique = kMergeAtThreshold;
  // MergeInfo1 .. MergeInfo8: early channel, late channel, reduction method name, switch window,
  // scale flag ("1": data ratio), threshold volts or switch time ms, two unused slots.
  std::array<std::string, 8> info{"", "", "0", "1", "1", "1", "", ""};

  const std::string& early() const { return info[0]; }
  const std::string& late() const { return info[1]; }
  const std::string& method() const { return info[2]; }
  const std::string& switch_window() const { return info[3]; }
  const std::string& scale() const { return info[4]; }
  const std::string& parameter() const { return info[5]; }

  friend bool operator==(const MergeDefinition&, const MergeDefinition&) = default;
};

// The definition a program starts with, and that an opened database with no definition gets.
MergeDefinition default_merge_definition();

// The reduction method number of a method name: "Mean" 1, "Median" 2, "Minimum" 3, "Maximum" 4
// (any case); 0 for anything else.
int merge_method_code(std::string_view name);

// Every stored definition in ID order, with whether its MergeName and MergeTechnique are set
// (only those are run). Throws db::EngineError.
struct StoredMerge {
  long long id = 0;
  MergeDefinition definition;
  bool runnable = false;
};
std::vector<StoredMerge> load_merge_definitions(db::Database& db);

// The definition named `name` (text order), else the first stored one; nullopt when none is
// stored. Throws db::EngineError.
std::optional<MergeDefinition> load_merge_definition(db::Database& db, std::string_view name);

// Adds the definition (ID = MAX(ID) + 1) or updates the row of its name in place. A blank slot
// is written as one blank, any other as its 32-character padded text. Throws db::EngineError;
// the panel shows "An error occurred while storing the Merge defintions: " with it.
void store_merge_definition(db::Database& db, const MergeDefinition& definition);

// Stores the default definition when the table holds none. True when it was stored.
bool store_default_merge_if_empty(db::Database& db);

// What the merge panel holds when "Merge Channels" is pressed.
struct MergeSettings {
  std::string name;       // Combo_mergename
  std::string early;      // Combo_outputvariable(4)
  std::string late;       // Combo_outputvariable(5)
  std::string method;     // Combo_outputvalue(2); empty when nothing is selected
  int technique = kMergeAtThreshold;
  std::array<std::string, 3> text{"", "1", ""};  // Text_merge(0..2)
  std::array<bool, 3> scale{true, true, true};   // Check_merge_scale(0..2)
};

// The first message the settings fail with, in the panel's order, or nullopt. `window_count` is
// the number of windows the technique-1 switch window may not exceed. Besides the panel's own
// checks, a name that cannot become the merged channel's window columns, or that names the early
// or late channel itself, is refused here, before anything is written.
std::optional<std::string> merge_settings_problem(const MergeSettings& settings, int window_count);

// Why a merged channel cannot have this (trimmed) name, or nullopt: the characters that would
// break or change its window column names.
std::optional<std::string> merge_name_problem(std::string_view name);

// The definition the settings describe (call after merge_settings_problem gave nullopt).
MergeDefinition capture_merge_settings(const MergeSettings& settings);

// What the merge panel shows of a definition: the technique's option button (0 window,
// 1 threshold, 2 time), the three parameter boxes, the scale box that goes with the technique
// and whether it is ticked, and the items to select in the channel and method lists. A missing
// or non-numeric threshold shows as "1", a switch time as "10", and a scale flag as "1".
struct MergePanelView {
  int option = 1;
  std::array<std::string, 3> text;
  int scale_box = 1;
  bool scale_ticked = true;
  std::string early;
  std::string late;
  std::string method;
};
MergePanelView merge_panel_view(const MergeDefinition& definition);

}  // namespace veldar::processing
