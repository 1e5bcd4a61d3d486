/*
 * Converts channel definitions to the editor's text fields and back, checks those fields, and
 * manages the grid of 32 slots. open_define_channel seeds the fields, either from a defined slot
 * or, for an empty one, from the current transmitter and the slot before it. save_define_channel
 * runs check_define_channel and only on an empty result builds the definition with
 * channel_from_form. The grid functions keep defined slots packed from slot 1: a row may be edited
 * only after its predecessor is defined, and deleting a row moves the later slots up.
 */
#include "survey/define_channel.hpp"

#include "common/numbers.hpp"
#include "common/text.hpp"
#include "survey/number_text.hpp"

namespace veldar::survey {

namespace {

// Every float field is shown through this one general format, so a round trip through
// define_channel_form gives the same texts.
std::string num(float v) { return format_general(v); }

// Slots are numbered 1..kMaxChannels; index turns them into array positions, e.g. slot 1 → 0 and
// slot 32 → 31.
bool valid_slot(int slot) { return slot >= 1 && slot <= kMaxChannels; }

std::size_t index(int slot) { return static_cast<std::size_t>(slot - 1); }

// Blank or unreadable text becomes 0.0f instead of failing, e.g. "abc" → 0; callers check the text
// beforehand when that matters.
float single_value(const std::string& text) {
  return static_cast<float>(single_number(text).value_or(0.0));
}

}  // namespace

DefineChannelForm define_channel_form(const ChannelDefinition& c) {
  DefineChannelForm f;
  f.name = trim(c.name);
  f.device = trim(c.device);
  f.component = trim(c.component);
  f.units = trim(c.units);
  f.side = num(c.side);
  f.area = num(c.area);
  f.gain = num(c.gain);
  f.offset_x = num(c.offset_x);
  f.offset_y = num(c.offset_y);
  f.antenna_delay = num(c.antenna_delay);
  f.alias_delay = num(c.alias_delay);
  f.tx_frequency = num(c.tx_frequency);
  f.tx_side_x = num(c.tx_side_x);
  f.tx_side_y = num(c.tx_side_y);
  // Turns is an integer, so it is written with std::to_string rather than the general float
  // format, e.g. 3 → "3".
  f.tx_turns = std::to_string(c.tx_turns);
  f.tx_delay = num(c.tx_delay);
  return f;
}

DefineChannelForm open_define_channel(const ChannelSlots& slots, int slot,
                                      const CurrentTransmitter& transmitter, float base_frequency) {
  // An out-of-range slot opens a default form: all fields blank except units "V/A".
  if (!valid_slot(slot)) return {};
  // A defined slot shows only its own values, and the transmitter values and base frequency are
  // ignored.
  if (slots[index(slot)].defined()) return define_channel_form(slots[index(slot)]);
  DefineChannelForm f;
  f.tx_delay = num(transmitter.tx_delay);
  f.tx_side_x = num(transmitter.tx_side_x);
  f.tx_side_y = num(transmitter.tx_side_y);
  f.tx_turns = std::to_string(transmitter.tx_turns);
  f.alias_delay = num(transmitter.alias_delay);
  f.tx_frequency = num(base_frequency);
  // Slot 1 has no predecessor, so it gets fixed receiver defaults; device, component, area and
  // antenna delay stay blank for choose_device to fill.
  if (slot == 1) {
    f.side = "1";
    f.gain = "1";
    f.offset_x = "0";
    f.offset_y = "0";
  } else {
    // The receiver values come from the previous slot, read through define_channel_form so they
    // arrive as the same trimmed texts. The transmitter values still come from the current
    // transmitter, except alias_delay, which the previous slot's value overrides. Blank previous
    // units fall back to "V/A".
    const DefineChannelForm before = define_channel_form(slots[index(slot - 1)]);
    f.device = before.device;
    f.component = before.component;
    f.units = before.units.empty() ? kUnitsEntries[0] : before.units;
    f.side = before.side;
    f.area = before.area;
    f.gain = before.gain;
    f.offset_x = before.offset_x;
    f.offset_y = before.offset_y;
    f.antenna_delay = before.antenna_delay;
    f.alias_delay = before.alias_delay;
  }
  return f;
}

void choose_device(DefineChannelForm& form, std::string_view device, float device_area,
                   float device_delay) {
  // A name typed earlier is kept, and area and delay are replaced only when they do not parse
  // (blank included). For example, device_delay 0.25 fills a blank delay with "0.250".
  if (trim(form.name).empty()) form.name = trim(device);
  form.device = trim(device);
  if (!parse_number(form.area)) form.area = format_fixed(device_area, 0);
  if (!parse_number(form.antenna_delay)) form.antenna_delay = format_fixed(device_delay, 3);
}

std::string check_define_channel(const DefineChannelForm& f, const ChannelSlots& slots, int slot) {
  const std::string name = trim(f.name);
  if (name.empty()) return "No descriptive name has been specified";
  if (is_merged_name(name)) return "The descriptive name Merged is a reserved name";
  if (name.find_first_of(".,") != std::string::npos) {
    return "The descriptive name cannot contain punctuation characters";
  }
  if (std::optional<std::string> problem = channel_name_problem(name)) return *problem;
  // A name that cut_to_width shortens is longer than kChannelNameWidth allows.
  if (cut_to_width(name, kChannelNameWidth).size() < name.size()) {
    return "The descriptive name cannot be longer than 32 characters";
  }
  // The slot being edited is skipped, so re-saving a channel under its own name passes. The
  // comparison ignores case, so "Ch1" clashes with "CH1" in another slot.
  for (int i = 1; i <= kMaxChannels; ++i) {
    if (i == slot) continue;
    const ChannelDefinition& other = slots[index(i)];
    if (other.defined() && equals_ignore_case(trim(other.name), name)) {
      return "The descriptive name is already used by channel " + std::to_string(i);
    }
  }

  // Transmitter values: numeric, then positive (delays: not negative).
  struct Check {
    // Refers to the form's text, so the arrays below are valid only during this call.
    const std::string& text;
    bool strictly_positive;
    bool whole;
    const char* not_numeric;
    const char* out_of_range;
  };
  const Check transmitter[] = {
      {f.tx_side_x, true, false, "The X side lenth for the transmitter is not numeric",
       "The Transmitter X side length must be positive"},
      {f.tx_side_y, true, false, "The Y side lenth for the transmitter is not numeric",
       "The Transmitter Y side length must be positive"},
      {f.tx_turns, true, true, "The number of transmitter turns is not numeric",
       "The Transmitter turns must be positive"},
      {f.tx_frequency, true, false, "The transmitter frequency is not numeric",
       "The Transmitter freq must be positive"},
      {f.tx_delay, false, false, "The transmitter delay is not numeric",
       "The Transmitter delay must be positive"},
      {f.alias_delay, false, false, "The anti-alias delay is not numeric",
       "The anti-alias delay must be positive"},
  };
  // `whole` selects long_number, used for turns. With strictly_positive set, !(v > 0) rejects zero
  // and NaN; otherwise only negatives fail. For example, tx_delay "0" passes but tx_side_x "0"
  // fails.
  auto failed = [](const Check& c) -> const char* {
    const std::optional<double> v = c.whole ? long_number(c.text) : single_number(c.text);
    if (!v) return c.not_numeric;
    if (c.strictly_positive ? !(*v > 0.0) : *v < 0.0) return c.out_of_range;
    return nullptr;
  };
  for (const Check& c : transmitter) {
    if (const char* message = failed(c)) return message;
  }

  // Checked only after every transmitter value has passed, because the first failure is the one
  // reported.
  if (trim(f.device).empty()) return "The antenna device name has not been specified";
  if (trim(f.component).empty()) return "The measured component has not been specified";
  if (trim(f.units).empty()) return "The measurement units has not been specified";

  const Check receiver[] = {
      {f.side, false, false, "The Rx side length is not numeric",
       "The Rx side length must be non-negative"},
      {f.area, false, false, "The Rx area is not numeric", "The Rx area be non-negative"},
      {f.gain, false, false, "The Rx gain is not numeric", "The Rx gain must be non-negative"},
  };
  for (const Check& c : receiver) {
    if (const char* message = failed(c)) return message;
  }
  // Offsets may have any sign; they only have to be numeric.
  if (!single_number(f.offset_x)) return "The Rx offset x is not numeric";
  if (!single_number(f.offset_y)) return "The Rx offset y is not numeric";
  const Check delay{f.antenna_delay, false, false, "The Rx delay is not numeric",
                    "The Rx delay must be non-negative"};
  if (const char* message = failed(delay)) return message;
  // An empty string means that every check passed, which is what save_define_channel tests for.
  return {};
}

ChannelDefinition channel_from_form(const DefineChannelForm& f) {
  ChannelDefinition c;
  c.name = f.name;
  c.device = f.device;
  c.component = f.component;
  c.units = f.units;
  c.side = single_value(f.side);
  c.area = single_value(f.area);
  c.gain = single_value(f.gain);
  c.offset_x = single_value(f.offset_x);
  c.offset_y = single_value(f.offset_y);
  c.antenna_delay = single_value(f.antenna_delay);
  c.alias_delay = single_value(f.alias_delay);
  c.tx_frequency = single_value(f.tx_frequency);
  c.tx_side_x = single_value(f.tx_side_x);
  c.tx_side_y = single_value(f.tx_side_y);
  // Turns are read as a long number, rounded by round_half_even, and a blank or unreadable value
  // becomes 0.
  c.tx_turns = static_cast<std::int32_t>(round_half_even(long_number(f.tx_turns).value_or(0.0)));
  c.tx_delay = single_value(f.tx_delay);
  normalise_channel(c);
  return c;
}

bool save_define_channel(const DefineChannelForm& form, ChannelSlots& slots, int slot,
                         Interaction& ui) {
  // An invalid slot fails silently, while a failing check shows its message first.
  if (!valid_slot(slot)) return false;
  const std::string problem = check_define_channel(form, slots, slot);
  if (!problem.empty()) {
    ui.message(problem);
    return false;
  }
  // Replaces the whole slot, so nothing from an earlier definition remains.
  slots[index(slot)] = channel_from_form(form);
  return true;
}

std::optional<int> first_free_slot(const ChannelSlots& slots) {
  for (int i = 1; i <= kMaxChannels; ++i) {
    // Returns a 1-based slot number, matching the other functions.
    if (!slots[index(i)].defined()) return i;
  }
  return std::nullopt;
}

bool can_edit_slot(const ChannelSlots& slots, int slot) {
  if (!valid_slot(slot)) return false;
  // Because a row needs a defined row above it, edits can never leave a gap before a defined slot.
  return slot == 1 || slots[index(slot - 1)].defined();
}

bool delete_channel_slot(ChannelSlots& slots, int slot, Interaction& ui) {
  // An empty slot returns false without asking anything.
  if (!valid_slot(slot) || !slots[index(slot)].defined()) return false;
  if (ui.ask_yes_no("Confirm that the channel  " + trim(slots[index(slot)].name) +
                    " should be deleted") != Answer::Yes) {
    return false;
  }
  // Each later slot moves up by one. For example, deleting slot 3 moves 4→3, 5→4, … 32→31, and the
  // last slot is then reset to an empty definition rather than left in a moved-from state.
  for (std::size_t i = index(slot); i + 1 < slots.size(); ++i) slots[i] = std::move(slots[i + 1]);
  slots.back() = ChannelDefinition{};
  return true;
}

}  // namespace veldar::survey
