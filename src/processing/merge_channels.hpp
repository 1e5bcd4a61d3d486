#pragma once
// The channel merge: one derived channel per merge definition, whose early windows come from an
// early-time channel and whose later windows come from a late-time channel scaled to match at the
// switch. Each station of [Station Data Table] gets one merged reading: the reduced values of
// the accepted repeats (Mask_B "RAW...") and, in the second half of DataBinary, their standard
// deviations. A run writes in one transaction: the definition, the merged channel's antenna row,
// every station's reading and the channel's windows, or nothing when the engine gives up.
#include <string>
#include <string_view>
#include <vector>

#include "common/interaction.hpp"
#include "database/engine.hpp"
#include "processing/merge_definition.hpp"
#include "survey/channel_definition.hpp"
#include "survey/time_windows.hpp"

namespace veldar::processing {

enum class MergeMode { Interactive = 0, Silent = 1 };

// The gain factor of a reading's Gain text: 1, times 2^d for every digit d that is not "0"
// ("102" gives 8); a character that is not a digit multiplies by 1.
double gain_factor(std::string_view gain);

// One source channel reduced at one station (n windows, the channel's own count).
struct ReducedChannel {
  int readings = 0;            // readings of the channel at the station
  int accepted = 0;            // of them with Mask_B beginning "RAW"
  double current = 0.0;        // mean TransmitterCurrent of the accepted readings
  double gain_factor = 1.0;    // of the last reading (highest ID)
  std::vector<float> values;   // n reduced values, -1e32 where none
  std::vector<float> errors;   // n standard deviations, -1e32 where none
  bool has_data() const { return accepted > 0; }
};

// What a run fixes before the first station.
struct MergePlan {
  int technique = kMergeAtThreshold;
  int method = 1;               // 1 mean, 2 median, 3 minimum, 4 maximum
  bool data_ratio = true;       // scale by the data at the switch, else by the areas
  double threshold = 0.0;       // technique 2, volts
  int switch_window = 1;        // technique 1, at least 1
  int early_windows = 0;        // n_e
  int late_windows = 0;         // n_l
  int merged_windows = 0;       // N
  int time_early = 0;           // technique 3: first early window after the switch time (k_e)
  int time_late = 0;            // technique 3: first late window taken (k_l)
  double area_ratio = 1.0;      // A_e / A_l, 1 unless both areas are above 0
};

// One station's merged vector and how it was made.
struct MergedStation {
  std::vector<float> values;  // N, -1e32 where none
  std::vector<float> errors;  // N
  double current = 0.0;       // the merged reading's transmitter current
  bool merged = false;        // both channels had data
  int switch_early = 0;       // k_e as logged; 0 for a threshold never crossed
  int crossing = 0;           // technique 2: the switch window, 0 when no window crossed
  double ratio = 1.0;
};

// The merge of one station's two reduced channels. Never reads a window outside a channel:
// an early window past the early channel's count is -1e32, and a threshold never crossed merges
// the whole late channel from window 1 scaled by the area ratio.
MergedStation merge_reduced(const MergePlan& plan, const ReducedChannel& early,
                            const ReducedChannel& late);

struct MergeRunResult {
  bool completed = false;      // false: refused (problem says why) or given up by the engine
  std::string problem;         // the message of a refusal or the engine error that ended it
  long long stations = 0;      // stations walked
  long long written = 0;       // merged readings stored
  std::vector<std::string> database_errors;  // errors the run went on after
  int tallied = 0;             // technique 2: stations with a threshold crossing
  int switch_window = 0;       // the merged channel's switch window (techniques 1 and 2)
  survey::ChannelDefinition merged_channel;  // interactive: the antenna row stored
  survey::TimeWindows windows;                // interactive: the windows stored
};

// Runs the merge `current` describes from `early` to `late` over every station. Interactive
// mode logs through ui.log_line, shows its messages, stores the definition, the merged channel's
// antenna row and its windows; silent mode (the clean-up's re-run) writes only the readings and
// shows nothing. For technique 2 with tallied stations, current.info[3] becomes the average
// switch window. `coordinate` is the display-coordinate preference.
MergeRunResult run_channel_merge(db::Database& db, MergeDefinition& current, MergeMode mode,
                                 std::string_view early, std::string_view late,
                                 std::string_view coordinate, Interaction& ui);

// Reduces both channels of `definition` at one station and stores its merged reading (the
// repeats panel calls it after a repeat of a source channel changed). Interactive mode logs and
// shows database errors; silent mode leaves them in the result.
MergeRunResult merge_station(db::Database& db, const MergeDefinition& definition, MergeMode mode,
                             std::string_view line, float station, std::string_view coordinate,
                             Interaction& ui);

// The clean-up's re-run: every stored definition with a name and a technique, silently. Each
// database error is written to `log` with the merge's name; the counts are returned.
struct RerunReport {
  int merges = 0;           // definitions run
  int refused = 0;          // definitions whose channels or windows were missing
  int database_errors = 0;  // errors while writing, including runs the engine gave up
};
RerunReport rerun_merges(db::Database& db, std::string_view coordinate, Interaction& log);

}  // namespace veldar::processing
