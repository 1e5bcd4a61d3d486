#pragma once
// The shared state of one import: the set-up in force while a receiver file is read (the block
// state), the current data block as a reader hands it over, the input channels learned by the
// scan pass, the change policies, the data error list and the line state. Every reader fills the
// same fields, so the storing operations read them whatever the file type.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/dates.hpp"
#include "import/import_summary.hpp"
#include "survey/time_windows.hpp"

namespace veldar::import {

enum class PassMode : int { Scan = 0, Store = 1 };

// A block holds at most this many receiver channels and time windows; the input channel table
// holds at most this many input channels.
inline constexpr int kMaxBlockChannels = 32;
inline constexpr int kMaxWindows = 64;
inline constexpr int kMaxInputChannels = 32;
inline constexpr std::size_t kInputNameWidth = 32;

// Values 0, 1 and 2 of a change policy.
enum Policy : int { kSkipData = 0, kIgnoreChange = 1, kNewChannel = 2 };

// The rules applied when a block's set-up differs from the chosen channel definition. They keep
// their values between imports for as long as the program runs.
struct ChangePolicies {
  int tx_delay = kSkipData;
  int tx_loop = kSkipData;  // transmitter side or turns
  int rx_delay = kSkipData;
  int alias_delay = kSkipData;
  int alias_filter = kSkipData;
  int frequency = kSkipData;  // set only by the prompt while storing

  friend bool operator==(const ChangePolicies&, const ChangePolicies&) = default;
};

// The set-up in force while the file is read, replaced field by field by header and data blocks.
struct BlockState {
  float tx_side_x = 0.0f;  // m
  float tx_side_y = 0.0f;  // m
  std::int32_t tx_turns = 0;
  float tx_delay = 0.0f;     // ms
  float rx_delay = 0.0f;     // receiver (antenna) delay, ms
  float alias_delay = 0.0f;  // ms
  float frequency = 0.0f;    // Hz
  float rx_moment = 0.0f;    // m^2
  float duty_cycle = 0.0f;
  float sampling_delay = 0.0f;  // ms
  float a_spacing = 0.0f;
  float tx_current = 0.0f;  // A
  std::int32_t cycles = 0;
  float voltage = 0.0f;  // receiver battery, V
  double tx_location = 0.0;
  float rx_location = 0.0f;
  std::string operator_id;   // 10 characters
  std::string job_number;    // 10 characters
  std::string survey_line;   // as the file writes it
  std::int32_t block_number = 0;
  std::string software_version;
  std::string machine_eprom;
  DateTime reading_time;
  std::string configuration;  // survey array type of the block
  std::string notch_filter;
  std::string alias_filter;
  std::string tx_id;  // transmitter id of the header
};

// One receiver channel of a header block ([Header Data Table]).
struct ReceiverChannel {
  std::int32_t channel = 0;
  std::string filter_type;
  std::string filter;
  std::int32_t serial = 0;  // SignalToNoise
  float passed = 0.0f;
};

// One channel of the current data block.
struct BlockChannel {
  std::string input_name;
  std::int32_t raw_channel = 0;
  bool flagged = false;  // the operator marked the channel
  float station = 0.0f;
  float rx_id = 0.0f;
  std::string gain;
  std::string attenuator;  // "IN" or "OUT"
  float self_potential = 0.0f;
  float contact_resistance = 0.0f;
  std::vector<float> values;  // one per time window
};

// The current data block as the reader hands it to the storing operations.
struct DataBlock {
  std::vector<BlockChannel> channels;
  survey::TimeWindows windows;  // centre times and widths of the block's windows, ms
  double tx_id = 0.0;           // transmitter id of the readings
};

// An input channel: a receiver channel as it occurs in the file, with the set-up under which it
// was first seen. Readers form the name so that a different set-up gives a different name.
struct InputChannel {
  std::string name;
  float tx_side_x = 0.0f;
  float tx_side_y = 0.0f;
  std::int32_t tx_turns = 0;
  float tx_delay = 0.0f;
  float rx_delay = 0.0f;
  float alias_delay = 0.0f;
  float frequency = 0.0f;

  friend bool operator==(const InputChannel&, const InputChannel&) = default;
};

// The counters of the import panel.
struct ImportCounters {
  long blocks_read = 0;        // "Blocks Read"
  long header_count = 0;       // "Header Count"
  long data_count = 0;         // "Data Count"
  long blocks_skipped = 0;     // "Number of Blocks skipped "
  long readings_skipped = 0;   // "Number of Readings skipped "
  std::string block_number;    // "Block Number"
  std::string operator_id;     // "Operator ID"
  std::string job_number;      // "Job Number"
  std::string reading_date;    // "Reading Date"
};

// The line identification confirmed in line_info while storing.
struct LineHeaderValues {
  std::string line;
  std::string operator_name;
  std::string job_number;

  friend bool operator==(const LineHeaderValues&, const LineHeaderValues&) = default;
};

// Ask-once flags of the change prompts: each kind is asked at most once per pass.
struct AskOnce {
  bool tx_loop = true;
  bool frequency = true;
  bool alias_delay = true;
  bool rx_delay = true;
  bool tx_delay = true;
  bool alias_filter = true;
  bool rx_id = true;
};

// Everything a pass shares between the reader and the storing operations.
struct ImportState {
  PassMode mode = PassMode::Scan;
  BlockState block;
  std::vector<ReceiverChannel> receivers;  // of the current header
  DataBlock data;
  std::vector<InputChannel> inputs;  // learned by the scan pass, kept until the next scan
  ImportCounters counters;

  // Data errors: each reason once, in the order found.
  std::vector<std::string> data_errors;
  std::string reason;
  bool header_error = false;
  bool block_error = false;

  // Window memory: the windows of the first usable block, and the largest count seen.
  survey::TimeWindows window_memory;
  int largest_window_count = 0;
  int survey_window_count = 0;  // the survey's own count, 0 when it has none

  // Gain memory per input position; empty until one is read.
  std::array<std::optional<std::string>, 2 * kMaxBlockChannels> gains;

  AskOnce ask;
  bool rx_id_use_difference = false;  // answer to the receiver location question

  // Line state.
  std::string current_line;     // survey line of the rows being written
  std::string last_confirmed;   // last line confirmed in this store pass
  bool new_line = false;
  bool append_line = false;
  LineHeaderValues line_header;  // operator and job number confirmed with the line

  DateTime survey_start;  // earliest block time of the pass
  DateTime survey_finish;
  // The transmitter id of the last header block stored by the pass: it becomes the survey
  // header's transmitter serial. Empty when no header block was stored.
  std::string survey_tx_id;
  bool accepted = false;  // at least one block was stored
  ImportSummary summary;  // of the store pass
};

// Adds a reason to the data error list (once) and makes it the current reason.
void add_data_error(ImportState& state, const std::string& reason);

// Appends the input channel with the block state's set-up when the name is new. True when it
// was added; false when known or when the table is full.
bool learn_input_channel(ImportState& state, const std::string& name);

// Index (0-based) of an input channel by name, or -1.
int find_input_channel(const ImportState& state, const std::string& name);

}  // namespace veldar::import
