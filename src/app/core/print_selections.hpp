#pragma once
// What "Print Options" keeps while the program runs: the include / exclude lists of lines,
// channels and plot kinds for batch printing and the channels of the multi-channel plot. Not
// stored with the preferences; the "Print Graphs" and "Save Spreadsheets" switches are part of
// the program state (ProgramState), which a reset puts back.
#include <string>
#include <vector>

namespace veldar::app {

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

}  // namespace veldar::app
