#pragma once
// The user preferences and their text file "veldar.prf".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/program_state.hpp"
#include "app/core/receiver_definitions.hpp"
#include "common/interaction.hpp"

namespace veldar::app {

// The column used as a station's position along the line.
enum class DisplayCoordinate { Station = 0, TxID = 1, RxID = 2 };
const char* display_coordinate_name(DisplayCoordinate c);  // "Station", "TxID", "RxID"
// "STATION", "TXID", "RXID" in any case (blanks around ignored); nullopt for anything else.
std::optional<DisplayCoordinate> parse_display_coordinate(std::string_view name);
// The coordinate of a column name; anything unknown is Station.
DisplayCoordinate display_coordinate_from_name(std::string_view name);

struct Preferences {
  RecentFiles recent_files;
  std::string opening_picture;
  std::string rx_file;  // receiver-definition file
  std::string output_value = "Mean";
  int output_value_index = 0;
  std::string output_variable = "Apparent Resistivity";  // not stored in the file
  int output_variable_index = 0;
  DisplayCoordinate display_coordinate = DisplayCoordinate::Station;
  bool use_coloured_lines = true;
  bool use_dashed_lines = false;
  bool use_markers = false;
  bool plot_skipped_records = true;
  bool plot_using_excel = false;
  int rx_id_channel_chars = 0;  // last receiver-id characters used as channel id: 0, 1 or 2
  // Size of the working form in twips, tracking its current size; 0 before the first layout.
  float form_width = 0.0f;
  float form_height = 0.0f;
  bool auto_scale_response = false;
  float min_response = 0.0f;
  float max_response = 0.0f;
  float linear_cutoff = 1.0f;
  bool auto_scale_decay = true;
  float min_decay = -5.0f;
  float max_decay = 0.0f;
};

// The lines written by `write_preferences`, in order.
std::vector<std::string> preference_lines(const Preferences& prefs);
// Writes the preferences file; false when it cannot be written.
bool write_preferences(const std::string& path, const Preferences& prefs);
// The lines of the file created when none exists.
std::vector<std::string> default_preference_lines();

enum class PreferencesRead {
  Read,        // the file was read
  Invalid,     // its first line is wrong: "Preference file is invalid" was shown
  Unreadable,  // it did not exist and could not be created, or could not be opened
};

// Reads the preferences file into `prefs`. Every preference is first reset to its default, except
// the form size (it keeps the working form's current size) and, unless `coordinate_may_change`
// (no database open, or the open one is new), the display coordinate. A missing file is created
// with the default lines and then read. A named receiver-definition file is loaded into
// `receivers` (with its messages through `ui`).
PreferencesRead read_preferences(const std::string& path, Preferences& prefs,
                                 bool coordinate_may_change, ReceiverDefinitions& receivers,
                                 Interaction& ui);

// The value of a number line: the leading number of the text after the first colon, 0 when
// there is none.
float preference_number(const std::string& line);

}  // namespace veldar::app
