#pragma once
// What "Print Options" keeps while the program runs: the include / exclude lists of lines,
// channels and plot kinds for batch printing and the channels of the multi-channel plot. Not
// stored with the preferences; the "Print Graphs" and "Save Spreadsheets" switches are part of
// the program state (ProgramState), which a reset puts back.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veldar::app {

struct ProgramState;

// One include / exclude pair. `filled` is false until the form was first accepted with it; the
// form then fills the pair from the program's lists, all included.
struct SelectionPair {
  std::vector<std::string> included;
  std::vector<std::string> excluded;
  bool filled = false;
};

struct PrintSelections {
  SelectionPair lines;
  SelectionPair channels;
  SelectionPair graphs;         // plot kind names, as display::kPlotKindNames spells them
  SelectionPair plot_channels;  // the multi-channel plot's channels
};

// A pair while the form shows it: the lists and whether any move was made.
struct SelectionEdit {
  SelectionPair pair;
  bool changed = false;
};

// What the form shows for a pair: the saved lists once the pair was filled, else every entry
// of `all` (the program's list) included and none excluded.
SelectionEdit start_edit(const SelectionPair& saved, const std::vector<std::string>& all);

// Double-click: the entry at `index` of the included (or excluded) list goes to the end of the
// other list. False, and nothing changes, when there is no such entry.
bool move_entry(SelectionEdit& edit, bool from_included, std::size_t index);
// "Add All <<": every excluded entry joins the included list. "Remove All >>": the reverse.
void include_all(SelectionEdit& edit);
void exclude_all(SelectionEdit& edit);

// "No <what> have been included" when the included list is empty and the excluded one is not.
std::optional<std::string> inclusion_problem(const SelectionEdit& edit, std::string_view what);

// The print mode of the form: the three pairs and the two switches.
struct PrintOptionsEdit {
  SelectionEdit lines;
  SelectionEdit channels;
  SelectionEdit graphs;
  bool print_graphs = true;
  bool save_spreadsheets = false;
};

PrintOptionsEdit start_print_edit(const PrintSelections& saved, const ProgramState& state,
                                  const std::vector<std::string>& lines,
                                  const std::vector<std::string>& channels,
                                  const std::vector<std::string>& graphs);

// What "Done" refuses with, checked in this order: both switches off, then lines, channels and
// graphs with nothing included. nullopt when the form may close.
std::optional<std::string> print_done_problem(const PrintOptionsEdit& edit);

// "Done" accepted: the switches go to the program state; a pair that was changed, or never
// kept before, replaces the saved one.
void keep_print_edit(const PrintOptionsEdit& edit, PrintSelections& saved, ProgramState& state);

// Channel mode "Done": nullopt and the pair kept when allowed (changed or never kept), else the
// message. `redraw` tells whether the multi-channel plot must be drawn again (the pair changed).
std::optional<std::string> keep_channel_edit(const SelectionEdit& edit, SelectionPair& saved,
                                             bool& redraw);

// The multi-channel plot's candidates: `all` itself while the pair was never kept, else the
// entries of `all` that are included (names compared trimmed).
std::vector<std::string> included_of(const SelectionPair& saved, const std::vector<std::string>& all);

}  // namespace veldar::app
