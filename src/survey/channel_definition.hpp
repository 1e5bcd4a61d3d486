#pragma once
// A channel definition ("antenna"): one configuration of transmitter loop, receiver antenna and
// delays. Every reading names its channel through ReadingDataType = SurveyAntName, and the
// channel's time windows live in the [<name>_WindowDelay] and [<name>_WindowWidth] columns of
// [Receiver Delay Times], so the name is also part of two column names.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veldar::survey {

inline constexpr int kMaxChannels = 32;

// Widths of the text fields, in characters.
inline constexpr std::size_t kChannelNameWidth = 32;
inline constexpr std::size_t kChannelDeviceWidth = 32;
inline constexpr std::size_t kChannelComponentWidth = 32;
inline constexpr std::size_t kChannelUnitsWidth = 16;

inline constexpr const char* kDefaultUnits = "V/A";

struct ChannelDefinition {
  std::string name;       // descriptive name, SurveyAntName; blank = free slot
  std::string device;     // SurveyAntDevice
  std::string component;  // SurveyAntComponent: X, Y, Z, A, U or V
  std::string units = kDefaultUnits;
  float side = 0.0f;  // receiver side length, m
  float area = 0.0f;  // effective area, m^2
  float gain = 0.0f;
  float offset_x = 0.0f;  // offset from the transmitter, m
  float offset_y = 0.0f;
  float antenna_delay = 0.0f;  // ms
  float alias_delay = 0.0f;    // anti-alias delay, ms
  float tx_frequency = 0.0f;   // Hz
  float tx_side_x = 0.0f;      // m
  float tx_side_y = 0.0f;      // m
  std::int32_t tx_turns = 0;
  float tx_delay = 0.0f;  // ms

  // A slot is in use when its name is not blank.
  bool defined() const;

  friend bool operator==(const ChannelDefinition&, const ChannelDefinition&) = default;
};

// Slots 1..32 are elements 0..31.
using ChannelSlots = std::array<ChannelDefinition, kMaxChannels>;

// Number of slots with a name (wherever they are).
int defined_channel_count(const ChannelSlots& slots);

// Moves every named slot down into the first free slot before it, keeping their order; the
// slots after them are emptied (units "V/A"). A header with channels 1, 2 and 5 named ends
// with them in slots 1, 2 and 3.
void compact_channels(ChannelSlots& slots);

// The defined slot whose name equals `name`, both trimmed and compared without regard to case;
// nullptr when the survey defines no such channel.
const ChannelDefinition* find_channel(const ChannelSlots& slots, std::string_view name);
// The trimmed names of the defined slots, in slot order (the list Combo_input_channel).
std::vector<std::string> defined_channel_names(const ChannelSlots& slots);

// Merged channels (made by the merge of an early-time and a late-time channel) carry "MERGED"
// in their name in any case.
bool is_merged_name(std::string_view name);

// Why `name` cannot become the name of a channel's window columns, or nullopt when it can:
// brackets, quotes, "!", "`" and control characters would break or change a column name.
// The full stop is refused by the definition checks with their own message.
std::optional<std::string> channel_name_problem(std::string_view name);

// Trims every text of a definition and cuts it to its width; blank units become "V/A".
void normalise_channel(ChannelDefinition& channel);

// Cuts a text to at most `width` characters (UTF-8 sequences are kept whole), as a fixed-width
// field of the header holds it.
std::string cut_to_width(std::string_view text, std::size_t width);
// The trimmed text cut to `width` characters, without blanks left at the cut.
std::string fit_text(std::string_view text, std::size_t width);

}  // namespace veldar::survey
