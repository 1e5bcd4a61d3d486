/*
 * Tests the print-options form model. start_print_edit builds a PrintOptionsEdit that holds one
 * SelectionEdit each for lines, channels and graphs, along with the two output switches. Each
 * SelectionEdit is an included/excluded pair with a changed flag, taken from the kept
 * PrintSelections when that pair is filled and from the program's list otherwise. move_entry,
 * include_all and exclude_all move names between the two sides. print_done_problem checks an edit
 * before it is accepted, and keep_print_edit writes the result back into the kept selections and
 * the ProgramState switches. keep_channel_edit and included_of cover the channel list used for
 * plotting.
 */
#include "app/core/print_selections.hpp"

#include <gtest/gtest.h>

#include "app/core/program_state.hpp"

namespace veldar::app {
namespace {

using Names = std::vector<std::string>;

const Names kLines{"10000N", "10100N", "10200N"};
const Names kChannels{"Hz", "Hx"};
const Names kGraphs{"Observed Response", "Rate of Decay"};

// This is the form as first shown when nothing has been kept, with every program entry included
// and the switches taken from a default ProgramState.
PrintOptionsEdit fresh() {
  return start_print_edit(PrintSelections{}, ProgramState{}, kLines, kChannels, kGraphs);
}

// The switches are copied from the state. Filling a pair from the program's list does not mark it
// changed.
TEST(PrintSelections, FirstOpeningIncludesEveryEntryOfTheProgramLists) {
  ProgramState state;
  state.print_graphs = false;
  state.save_spreadsheets = true;
  const PrintOptionsEdit e = start_print_edit(PrintSelections{}, state, kLines, kChannels, kGraphs);
  EXPECT_EQ(e.lines.pair.included, kLines);
  EXPECT_TRUE(e.lines.pair.excluded.empty());
  EXPECT_EQ(e.channels.pair.included, kChannels);
  EXPECT_EQ(e.graphs.pair.included, kGraphs);
  EXPECT_FALSE(e.lines.changed);
  EXPECT_FALSE(e.print_graphs);
  EXPECT_TRUE(e.save_spreadsheets);
}

// A filled kept pair is shown as it was kept, even though it omits 10200N, which the program list
// has.
TEST(PrintSelections, LaterOpeningsShowTheKeptListsNotTheProgramLists) {
  PrintSelections saved;
  saved.lines = {{"10100N"}, {"10000N"}, true};
  const PrintOptionsEdit e = start_print_edit(saved, ProgramState{}, kLines, kChannels, kGraphs);
  EXPECT_EQ(e.lines.pair.included, Names{"10100N"});
  EXPECT_EQ(e.lines.pair.excluded, Names{"10000N"});
  EXPECT_EQ(e.channels.pair.included, kChannels);  // never kept: filled afresh
}

// The second argument true moves an entry from included to the end of excluded, and false moves it
// back. An index past the end (3 of 3), or a move from an empty side, returns false and leaves
// changed unset. Worked trace: moving index 1 and then index 0 excludes 10100N and then 10000N,
// and moving excluded[1] back appends 10000N after 10200N.
TEST(PrintSelections, MovesGoToTheEndOfTheOtherListAndMarkThePairChanged) {
  SelectionEdit e = start_edit({}, kLines);
  EXPECT_FALSE(move_entry(e, false, 0));  // nothing excluded yet
  EXPECT_FALSE(move_entry(e, true, 3));
  EXPECT_FALSE(e.changed);
  ASSERT_TRUE(move_entry(e, true, 1));
  ASSERT_TRUE(move_entry(e, true, 0));
  EXPECT_EQ(e.pair.included, Names{"10200N"});
  EXPECT_EQ(e.pair.excluded, (Names{"10100N", "10000N"}));
  ASSERT_TRUE(move_entry(e, false, 1));
  EXPECT_EQ(e.pair.included, (Names{"10200N", "10000N"}));
  EXPECT_TRUE(e.changed);
}

// include_all with nothing excluded leaves changed false. In the later trace, excluded[2] (10200N)
// goes back first, and include_all then appends the rest in their excluded order.
TEST(PrintSelections, AddAllAndRemoveAllMoveEveryEntry) {
  SelectionEdit e = start_edit({}, kLines);
  include_all(e);  // nothing excluded: no change
  EXPECT_FALSE(e.changed);
  exclude_all(e);
  EXPECT_TRUE(e.pair.included.empty());
  EXPECT_EQ(e.pair.excluded, kLines);
  EXPECT_TRUE(e.changed);
  move_entry(e, false, 2);
  include_all(e);
  EXPECT_EQ(e.pair.included, (Names{"10200N", "10000N", "10100N"}));
  EXPECT_TRUE(e.pair.excluded.empty());
}

// Each case starts from fresh() and expects either the first failing check's message or none. The
// checks run in a fixed order: switches, lines, channels, graphs.
TEST(PrintSelections, DoneChecksInOrder) {
  struct Case {
    const char* what;
    void (*edit)(PrintOptionsEdit&);
    std::optional<std::string> problem;
  };
  const Case cases[] = {
      {"as first shown", [](PrintOptionsEdit&) {}, std::nullopt},
      {"both switches off",
       [](PrintOptionsEdit& e) {
         e.print_graphs = false;
         exclude_all(e.lines);  // the switches are checked first
       },
       "Neither graphs or save spreadsheets has been selected"},
      {"only spreadsheets", [](PrintOptionsEdit& e) { e.print_graphs = false; e.save_spreadsheets = true; },
       std::nullopt},
      {"every line excluded", [](PrintOptionsEdit& e) { exclude_all(e.lines); }, "No lines have been included"},
      {"every channel excluded", [](PrintOptionsEdit& e) { exclude_all(e.channels); },
       "No channels have been included"},
      {"every graph excluded", [](PrintOptionsEdit& e) { exclude_all(e.graphs); },
       "No graphs have been included"},
      {"lines and graphs excluded",
       [](PrintOptionsEdit& e) {
         // Graphs are emptied first, yet the lines message wins, so the check order decides and
         // not the order of the edits.
         exclude_all(e.graphs);
         exclude_all(e.lines);
       },
       "No lines have been included"},
      {"one line left", [](PrintOptionsEdit& e) { move_entry(e.lines, true, 0); move_entry(e.lines, true, 0); },
       std::nullopt},
  };
  // Two index-0 moves leave only 10200N included, and a single included entry is enough to pass.
  for (const Case& c : cases) {
    PrintOptionsEdit e = fresh();
    c.edit(e);
    EXPECT_EQ(print_done_problem(e), c.problem) << c.what;
  }
}

// With an empty program list, nothing is excluded either, so the missing lines are not reported as
// a problem.
TEST(PrintSelections, EmptyProgramListIsNoProblem) {
  // A survey without lines yet: nothing to include and nothing excluded.
  PrintSelections saved;
  ProgramState state;
  PrintOptionsEdit e = start_print_edit(saved, state, {}, kChannels, kGraphs);
  EXPECT_EQ(print_done_problem(e), std::nullopt);
  // Kept empty, it would hide the lines the survey gets later; it is filled on a later opening.
  keep_print_edit(e, saved, state);
  EXPECT_FALSE(saved.lines.filled);
  EXPECT_TRUE(saved.channels.filled);
  EXPECT_EQ(start_print_edit(saved, state, kLines, kChannels, kGraphs).lines.pair.included, kLines);
}

// Lines changed, so they are written back, giving included {10100N, 10200N} and excluded {10000N}.
// Channels had never been filled, so they are kept as shown. Graphs was kept and left unchanged,
// so the saved pair stays {Rate of Decay} whatever the edit now holds. The spreadsheet switch goes
// to the state.
TEST(PrintSelections, DoneKeepsChangedPairsAndFillsNewOnesLeavingUnchangedKeptPairs) {
  PrintSelections saved;
  saved.graphs = {{"Rate of Decay"}, {"Observed Response"}, true};
  ProgramState state;
  PrintOptionsEdit e = start_print_edit(saved, state, kLines, kChannels, kGraphs);
  move_entry(e.lines, true, 0);
  e.save_spreadsheets = true;
  // What the form shows for a kept, unchanged pair is put back exactly.
  e.graphs.pair.included = {"something the form did not move"};
  keep_print_edit(e, saved, state);
  EXPECT_TRUE(state.save_spreadsheets);
  EXPECT_EQ(saved.lines.included, (Names{"10100N", "10200N"}));
  EXPECT_EQ(saved.lines.excluded, Names{"10000N"});
  EXPECT_TRUE(saved.lines.filled);
  EXPECT_EQ(saved.channels.included, kChannels);  // first acceptance fills it
  EXPECT_TRUE(saved.channels.filled);
  EXPECT_EQ(saved.graphs.included, Names{"Rate of Decay"});
}

// The first acceptance has no change: it fills saved and sets redraw false. An all-excluded edit
// returns the problem and leaves both saved and redraw as they were. Excluding Hx is a change, so
// it is stored as {Hz} and asks for a redraw.
TEST(PrintSelections, ChannelModeKeepsAndRedrawsOnlyOnAChange) {
  SelectionPair saved;
  bool redraw = true;
  SelectionEdit e = start_edit(saved, kChannels);
  EXPECT_EQ(keep_channel_edit(e, saved, redraw), std::nullopt);
  EXPECT_FALSE(redraw);
  EXPECT_TRUE(saved.filled);

  e = start_edit(saved, kChannels);
  exclude_all(e);
  EXPECT_EQ(keep_channel_edit(e, saved, redraw), "No channels have been included");
  EXPECT_FALSE(redraw);
  EXPECT_EQ(saved.included, kChannels);

  e = start_edit(saved, kChannels);
  move_entry(e, true, 1);
  EXPECT_EQ(keep_channel_edit(e, saved, redraw), std::nullopt);
  EXPECT_TRUE(redraw);
  EXPECT_EQ(saved.included, Names{"Hz"});
}

// An unfilled pair yields every channel. A filled pair yields the program's channels that appear
// among those kept, in the program's order. The kept "Hz Merged " still matches despite its
// trailing blank, and Hx is left out.
TEST(PrintSelections, PlotChannelsAreEveryChannelUntilKeptThenTheIncludedOnes) {
  const Names all{"Hz", "Hx", "Hz Merged"};
  SelectionPair saved;
  EXPECT_EQ(included_of(saved, all), all);
  saved = {{"Hz Merged ", "Hz"}, {"Hx"}, true};
  EXPECT_EQ(included_of(saved, all), (Names{"Hz", "Hz Merged"}));  // in the program's order
}

}  // namespace
}  // namespace veldar::app
