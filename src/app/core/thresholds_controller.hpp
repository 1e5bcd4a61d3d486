#pragma once
// The thresholds panel without its widgets: what its boxes, labels and buttons show, and what
// each of its actions and of the Thresholds menu items does. The panel copies these values into
// its widgets after every action.
#include <array>
#include <string>

#include "app/core/program_state.hpp"
#include "common/interaction.hpp"
#include "database/engine.hpp"
#include "survey/threshold_set.hpp"

namespace veldar::app {

// Readings and stations that pass the masks.
struct ThresholdTotals {
  long long readings = 0;
  long long readings_failed = 0;
  long long stations = 0;
  long long stations_failed = 0;
};

ThresholdTotals count_threshold_results(db::Database& db);

struct ThresholdsView {
  std::array<std::string, 4> boxes;        // Text_threshold(0..3)
  std::string description;                 // Text_maskdescription
  std::array<std::string, 4> count_labels; // Label_thresholdmask(0..3): failures, empty for 0
  std::string current_mask;                // the threshold file's name, "NULL" or "DEFAULT"
  // "Total Available", "Number Failed", "Total Passed" for readings, then for stations.
  std::array<std::string, 6> totals;
  bool cancel_enabled = false;             // "Cancel Changes"
  bool display_results_enabled = false;    // "Display Results"
  bool output_enabled = false;             // the "&Output" menu
};

class ThresholdsController {
 public:
  ThresholdsController(ProgramState& state, survey::ThresholdSet& set, Interaction& ui)
      : state_(state), set_(set), ui_(ui) {}

  const ThresholdsView& view() const { return view_; }
  bool counts_current() const { return counts_current_; }

  // Shows the set (after opening a database or reading a file).
  void show_set();
  // A box or the description was edited.
  void edit_box(int i, const std::string& text);
  void edit_description(const std::string& text);

  // "Apply Thresholds". False when a check or a file write stopped it (no mask changed).
  bool apply(db::Database& db, const std::string& display_coordinate);
  // "Clear Thresholds": empties the boxes; each box that held a value counts as edited.
  void clear();
  // The program state's reset (closing a database, New, Open): back to the set the program
  // starts with, so that the next database never receives this one's.
  void reset();
  // "Cancel Changes": back to the set the database holds.
  void cancel_changes(db::Database& db);
  // The Thresholds menu.
  void set_null();
  void set_default();
  void read_from_file();
  void write_to_file();
  // Recounts the six totals (when the panel is shown and they are not current).
  void recount(db::Database& db);

 private:
  // "Save current thresholds first?" before the set is replaced. False when the action stops.
  bool offer_to_save();
  void clear_results();
  void show_counts();
  void built_in(const survey::ThresholdSet& set);

  ProgramState& state_;
  survey::ThresholdSet& set_;
  Interaction& ui_;
  ThresholdsView view_;
  bool counts_current_ = false;
  bool applied_before_edit_ = false;
};

}  // namespace veldar::app
