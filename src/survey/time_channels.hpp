#pragma once
// The logic of the time-channel editor of one channel of the open database ("Time Channel
// Information for : <name>"): its transmitter and delay values, the window grid and its editing
// rules, and the checks of "Done". The form only copies texts in and out of these structs.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/interaction.hpp"
#include "database/engine.hpp"
#include "survey/time_windows.hpp"

namespace veldar::survey {

// The seven boxes of the editor, as texts.
struct TimeChannelValues {
  std::string alias_delay;    // anti-alias delay, ms
  std::string antenna_delay;  // ms
  std::string tx_delay;       // ms
  std::string tx_frequency;   // Hz (shown read-only)
  std::string tx_side_x;      // m
  std::string tx_side_y;      // m
  std::string tx_turns;

  friend bool operator==(const TimeChannelValues&, const TimeChannelValues&) = default;
};

struct TimeChannelData {
  TimeChannelValues values;
  TimeWindows windows;
};

std::string time_channels_caption(std::string_view channel_name);

// The channel's values and windows; nullopt with "Selected channel definition was not found"
// when [Antenna Data Table] has no row of that name.
std::optional<TimeChannelData> load_time_channels(db::Database& db, std::string_view channel_name,
                                                  Interaction& ui);

// "Load Definitions From": the entries of the "&Time Channel for ..." menu without the channel
// being edited.
std::vector<std::string> load_definitions_from_entries(const std::vector<std::string>& menu_entries,
                                                       std::string_view channel_name);

// The grid `Grid_timechan`.
enum class WindowColumn { Window = 0, Centre = 1, Start = 2, End = 3, Width = 4 };
using GridRow = std::array<std::string, 5>;
GridRow time_channel_grid_headings();  // " Window", " Centre", " Start", " End", " Width"
// Row k (1-based) as loaded: "0.000E+" form when the centre is below 0.1, else "0.000".
GridRow time_channel_grid_row(const TimeWindows& windows, int row);
// Row k as redrawn after an edit: "0.000".
GridRow time_channel_edited_row(const TimeWindows& windows, int row);
std::vector<GridRow> time_channel_grid_rows(const TimeWindows& windows);

// A cell opens its edit box when it holds a positive number (Centre, Start, End, Width).
bool cell_opens_editor(WindowColumn column, std::string_view cell_text);

struct CellEdit {
  enum class Outcome { Ignored, Changed, Refused };
  Outcome outcome = Outcome::Ignored;
  std::string message;  // for Refused
};

// The value typed into a cell of row `row` (1-based), applied to the windows when it keeps them
// in order: a new start keeps the end, a new end keeps the start, a new centre keeps the width,
// a new width keeps the centre. An empty text or "Window" is ignored; a refused value leaves
// the windows as they were.
CellEdit edit_window_cell(TimeWindows& windows, int row, WindowColumn column,
                          std::string_view text);

// The checks of "Done", in order; the first failure's message, or empty.
std::string check_time_channel_values(const TimeChannelValues& values);

// "Done" after a change: writes the seven values into the channel's [Antenna Data Table] row and
// stores the windows (write flag set), in one transaction. False when a check fails (its
// message shown) or the database refused (message shown). Sets `changes_pending` on success.
bool save_time_channels(db::Database& db, std::string_view channel_name,
                        const TimeChannelValues& values, const TimeWindows& windows,
                        bool& changes_pending, Interaction& ui,
                        const StandingRecordsetHooks& hooks = {});

// "0.000E+": three decimals and an exponent with its sign and no leading zeros ("5.000E-2").
std::string format_scientific_3(float v);

}  // namespace veldar::survey
