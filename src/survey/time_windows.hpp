#pragma once
// The time windows of a channel: centre time and width per window (ms), stored in
// [Receiver Delay Times], where the row with ID = k holds window k of every channel in the
// columns [<name>_WindowDelay] and [<name>_WindowWidth].
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/interaction.hpp"
#include "database/engine.hpp"

namespace veldar::survey {

struct TimeWindow {
  float centre = 0.0f;  // ms
  float width = 0.0f;   // ms
  float start() const { return centre - width / 2.0f; }
  float end() const { return centre + width / 2.0f; }

  friend bool operator==(const TimeWindow&, const TimeWindow&) = default;
};

using TimeWindows = std::vector<TimeWindow>;

// The width that ends a stored list after its last window (the centre holds kBlank).
inline constexpr float kEndOfListWidth = -1000.0f;

// The first window (0-based) whose centre differs between two lists by more than 0.5 % of
// (|centre| + 1), comparing the windows both hold; -1 when none does. Readers tell by it that a
// block's windows are not those of the blocks before.
int first_changed_window(const TimeWindows& a, const TimeWindows& b);

// Column names of a channel's windows (the name trimmed).
std::string window_delay_column(std::string_view channel_name);
std::string window_width_column(std::string_view channel_name);

// The windows of a channel: rows in ID order up to the first whose centre or width is Null or
// not present (-1e32 and the like); trailing windows whose centre does not increase are dropped.
// An engine error (no such columns, a name that cannot be a column) ends the list there.
TimeWindows load_windows(db::Database& db, std::string_view channel_name);

// What the owner of the standing record sets does around a change of the table's columns.
struct StandingRecordsetHooks {
  std::function<void()> close;   // before the columns are added
  std::function<void()> reopen;  // afterwards, also when adding them failed
};

// Adds the channel's two columns when they are missing (and then sets `write_flag`). With the
// write flag set, writes the windows into rows 1..n (adding missing rows) and ends the list:
// the existing rows after n, up to row 2n and at least row n + 1, get centre -1e32 and width
// -1000. Then sets `changes_pending` and clears the write flag. Runs in one transaction; an
// engine error rolls it back, shows "An error occurred while creating a delay time for the
// channel : " + name + a line break + the engine's description, and returns false.
bool store_windows(db::Database& db, std::string_view channel_name, bool& write_flag,
                   const TimeWindows& windows, bool& changes_pending, Interaction& ui,
                   const StandingRecordsetHooks& hooks = {});

}  // namespace veldar::survey
