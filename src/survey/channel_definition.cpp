/*
 * Works on the fixed array of 32 channel slots, where a slot counts as used only when its trimmed
 * name is not blank. The functions find, list, count and compact the used slots. They also check a
 * name for characters that cannot go into column names. The width helpers trim text and cut it by
 * UTF-8 characters, and normalise_channel applies them to each text field.
 */
#include "survey/channel_definition.hpp"

#include "common/text.hpp"

namespace veldar::survey {

bool ChannelDefinition::defined() const { return !trim(name).empty(); }

const ChannelDefinition* find_channel(const ChannelSlots& slots, std::string_view name) {
  const std::string wanted = trim(name);
  for (const ChannelDefinition& c : slots)
    if (c.defined() && equals_ignore_case(trim(c.name), wanted)) return &c;
  return nullptr;
}

std::vector<std::string> defined_channel_names(const ChannelSlots& slots) {
  std::vector<std::string> names;
  for (const ChannelDefinition& c : slots)
    if (c.defined()) names.push_back(trim(c.name));
  return names;
}

int defined_channel_count(const ChannelSlots& slots) {
  int n = 0;
  for (const ChannelDefinition& c : slots) {
    if (c.defined()) ++n;
  }
  return n;
}

void compact_channels(ChannelSlots& slots) {
  std::size_t free_slot = 0;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i].defined()) continue;
    // free_slot never passes i. Example: used slots at indexes 0, 1 and 4 leave index 4 moved to
    // 2, then indexes 3 to 31 reset to a default definition.
    if (i != free_slot) slots[free_slot] = std::move(slots[i]);
    ++free_slot;
  }
  for (std::size_t i = free_slot; i < slots.size(); ++i) slots[i] = ChannelDefinition{};
}

bool is_merged_name(std::string_view name) { return contains_ignore_case(name, "MERGED"); }

std::optional<std::string> channel_name_problem(std::string_view name) {
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    // Bytes below 32 and DEL (127) are control characters.
    if (c < 32 || c == 127) {
      return std::string("The descriptive name cannot contain control characters");
    }
    if (ch == '[' || ch == ']' || ch == '\'' || ch == '"' || ch == '`' || ch == '!') {
      return "The descriptive name cannot contain the character " + std::string(1, ch) +
             " as it becomes part of the channel's column names";
    }
  }
  return std::nullopt;
}

std::string cut_to_width(std::string_view text, std::size_t width) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Only bytes that are not UTF-8 continuation bytes (10xxxxxx) start a character. The cut falls
    // before the lead byte of character width + 1. Example: "héllo" at width 2 gives "hé", three
    // bytes.
    if ((c & 0xC0) != 0x80) {
      if (chars == width) return std::string(text.substr(0, i));
      ++chars;
    }
  }
  return std::string(text);
}

std::string fit_text(std::string_view text, std::size_t width) {
  // Trimming first keeps leading blanks from using the width, and rtrim removes a blank left at
  // the cut.
  return rtrim(cut_to_width(trim(text), width));
}

void normalise_channel(ChannelDefinition& channel) {
  channel.name = fit_text(channel.name, kChannelNameWidth);
  channel.device = fit_text(channel.device, kChannelDeviceWidth);
  channel.component = fit_text(channel.component, kChannelComponentWidth);
  channel.units = fit_text(channel.units, kChannelUnitsWidth);
  // Units still blank after fitting take the default "V/A".
  if (channel.units.empty()) channel.units = kDefaultUnits;
}

}  // namespace veldar::survey
