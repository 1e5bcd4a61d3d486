#pragma once
// The logic of the channel-definition editor ("Define Channel") and of the channel grid of the
// survey design form, over the form's working copy of the 32 slots. Slot numbers are 1..32.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/interaction.hpp"
#include "survey/channel_definition.hpp"

namespace veldar::survey {

inline constexpr std::array<const char*, 6> kComponentEntries = {"X", "Y", "Z", "A", "U", "V"};
inline constexpr std::array<const char*, 4> kUnitsEntries = {"V/A", "V", "mV", "uV"};

// The editor's fields as texts.
struct DefineChannelForm {
  std::string name;  // Text_Input_name
  std::string device;
  std::string component;
  std::string units = kUnitsEntries[0];
  std::string side;
  std::string area;
  std::string gain;
  std::string offset_x;
  std::string offset_y;
  std::string antenna_delay;
  std::string alias_delay;
  std::string tx_frequency;
  std::string tx_side_x;
  std::string tx_side_y;
  std::string tx_turns;
  std::string tx_delay;

  friend bool operator==(const DefineChannelForm&, const DefineChannelForm&) = default;
};

// The survey design form's current transmitter values, which a new slot starts from.
struct CurrentTransmitter {
  float tx_side_x = 0.0f;
  float tx_side_y = 0.0f;
  std::int32_t tx_turns = 0;
  float tx_delay = 0.0f;
  float alias_delay = 0.0f;
};

// The fields showing a defined channel (numbers in their general form).
DefineChannelForm define_channel_form(const ChannelDefinition& channel);

// The fields the editor opens with for slot `slot`: the slot's values when it is defined;
// otherwise the current transmitter values and the base frequency, and for slot 1 side length
// and gain "1" and offsets "0", for a later slot the receiver values of the slot before it.
DefineChannelForm open_define_channel(const ChannelSlots& slots, int slot,
                                      const CurrentTransmitter& transmitter, float base_frequency);

// Choosing a device: an empty name becomes the device name; the device's area ("0") and delay
// ("0.000") replace empty or non-numeric area and delay fields.
void choose_device(DefineChannelForm& form, std::string_view device, float device_area,
                   float device_delay);

// The "Save" checks in order; the first failure's message, or empty. Besides the listed checks,
// a name that would break its column names, is longer than 32 characters, or is already used by
// another slot (in any case) is refused.
std::string check_define_channel(const DefineChannelForm& form, const ChannelSlots& slots,
                                 int slot);

// The definition the fields describe (call after the checks pass).
ChannelDefinition channel_from_form(const DefineChannelForm& form);

// "Save": checks, shows the first failure and returns false; otherwise puts the definition into
// slot `slot` of the working copy.
bool save_define_channel(const DefineChannelForm& form, ChannelSlots& slots, int slot,
                         Interaction& ui);

// The channel grid of the survey design form.
// First slot with an empty name ("Add a New Channel"); nullopt when all 32 are used.
std::optional<int> first_free_slot(const ChannelSlots& slots);
// A row may be edited when it is row 1 or the row above it holds a name.
bool can_edit_slot(const ChannelSlots& slots, int slot);
// "Delete Current Channel": false (a beep) when the slot holds no name; otherwise asks
// "Confirm that the channel  <name> should be deleted" and on Yes moves the slots below up by
// one (slot 32 becomes empty).
bool delete_channel_slot(ChannelSlots& slots, int slot, Interaction& ui);

}  // namespace veldar::survey
