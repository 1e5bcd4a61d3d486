/*
 * Holds the include and exclude lists the print options form edits. start_edit and
 * start_print_edit copy the saved pairs into SelectionEdit values. move_entry, include_all and
 * exclude_all change those values and set `changed` when something moves. On "Done",
 * print_done_problem or inclusion_problem checks the edit, keep_print_edit or keep_channel_edit
 * copies it back through keep_pair, and included_of later filters a current list by the saved
 * included names.
 */
#include "app/core/print_selections.hpp"

#include <algorithm>

#include "app/core/program_state.hpp"
#include "common/text.hpp"

namespace veldar::app {

SelectionEdit start_edit(const SelectionPair& saved, const std::vector<std::string>& all) {
  // A filled pair is shown exactly as saved, with `changed` false.
  if (saved.filled) return {saved, false};
  SelectionEdit e;
  e.pair.included = all;
  return e;
}

bool move_entry(SelectionEdit& edit, bool from_included, std::size_t index) {
  auto& from = from_included ? edit.pair.included : edit.pair.excluded;
  auto& to = from_included ? edit.pair.excluded : edit.pair.included;
  if (index >= from.size()) return false;
  // The entry goes to the end of the other list, and the order of the remaining entries is kept.
  // It is moved before the erase removes its emptied slot.
  to.push_back(std::move(from[index]));
  from.erase(from.begin() + static_cast<long>(index));
  edit.changed = true;
  return true;
}

namespace {
void move_all(std::vector<std::string>& from, std::vector<std::string>& to, bool& changed) {
  // With nothing to move, `changed` is left alone, so "Add All" on an empty excluded list does not
  // count as an edit.
  if (from.empty()) return;
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  from.clear();
  changed = true;
}
}  // namespace

void include_all(SelectionEdit& edit) { move_all(edit.pair.excluded, edit.pair.included, edit.changed); }
void exclude_all(SelectionEdit& edit) { move_all(edit.pair.included, edit.pair.excluded, edit.changed); }

std::optional<std::string> inclusion_problem(const SelectionEdit& edit, std::string_view what) {
  // Two empty lists pass, since there is nothing to choose from.
  if (edit.pair.included.empty() && !edit.pair.excluded.empty())
    return "No " + std::string(what) + " have been included";
  return std::nullopt;
}

PrintOptionsEdit start_print_edit(const PrintSelections& saved, const ProgramState& state,
                                  const std::vector<std::string>& lines,
                                  const std::vector<std::string>& channels,
                                  const std::vector<std::string>& graphs) {
  PrintOptionsEdit e;
  e.lines = start_edit(saved.lines, lines);
  e.channels = start_edit(saved.channels, channels);
  e.graphs = start_edit(saved.graphs, graphs);
  e.print_graphs = state.print_graphs;
  e.save_spreadsheets = state.save_spreadsheets;
  return e;
}

std::optional<std::string> print_done_problem(const PrintOptionsEdit& edit) {
  if (!edit.print_graphs && !edit.save_spreadsheets)
    return std::string("Neither graphs or save spreadsheets has been selected");
  if (auto p = inclusion_problem(edit.lines, "lines")) return p;
  if (auto p = inclusion_problem(edit.channels, "channels")) return p;
  return inclusion_problem(edit.graphs, "graphs");
}

namespace {
// A pair accepted for the first time is kept as shown even without a move, so that the batch
// finds a selection after the form was once closed with "Done".
// A pair shown empty (no survey lines yet) stays unfilled, to be filled when there are some.
bool keep_pair(const SelectionEdit& edit, SelectionPair& saved) {
  // An unchanged pair that is already filled is kept as it is. A first-time pair is kept even if
  // unchanged, unless both of its lists are empty.
  if (!edit.changed && saved.filled) return false;
  if (!saved.filled && edit.pair.included.empty() && edit.pair.excluded.empty()) return false;
  saved = edit.pair;
  saved.filled = true;
  return true;
}
}  // namespace

void keep_print_edit(const PrintOptionsEdit& edit, PrintSelections& saved, ProgramState& state) {
  state.print_graphs = edit.print_graphs;
  state.save_spreadsheets = edit.save_spreadsheets;
  keep_pair(edit.lines, saved.lines);
  keep_pair(edit.channels, saved.channels);
  keep_pair(edit.graphs, saved.graphs);
}

std::optional<std::string> keep_channel_edit(const SelectionEdit& edit, SelectionPair& saved,
                                             bool& redraw) {
  redraw = false;
  if (auto p = inclusion_problem(edit, "channels")) return p;
  // keep_pair's result is not used. `redraw` follows edit.changed, so a first-time pair accepted
  // unchanged is kept but causes no redraw.
  keep_pair(edit, saved);
  redraw = edit.changed;
  return std::nullopt;
}

std::vector<std::string> included_of(const SelectionPair& saved, const std::vector<std::string>& all) {
  if (!saved.filled) return all;
  std::vector<std::string> out;
  for (const auto& name : all) {
    // The names are compared trimmed, but the output keeps the spelling and order of `all`. Saved
    // names that are missing from `all` are dropped.
    const bool in = std::any_of(saved.included.begin(), saved.included.end(),
                                [&](const std::string& s) { return trim(s) == trim(name); });
    if (in) out.push_back(name);
  }
  return out;
}

}  // namespace veldar::app
