#pragma once
// The channel-definition file (*.def): a banner, then per definition a blank line and sixteen
// labelled lines (name, device, component, units and twelve numbers). Reading skips to each
// "Antenna Name" line and expects the other fifteen labels right after it, in order; a name
// that repeats an earlier one gets an "A_", "B_", ... prefix.
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "common/interaction.hpp"
#include "survey/channel_definition.hpp"

namespace veldar::survey {

// The lines of the file for the slots 1..32 up to the first free one, without line ends.
std::vector<std::string> def_file_lines(const ChannelSlots& slots);

// Writes the file. nullopt on success, else the failure's description.
std::optional<std::string> write_def_file(const std::string& path, const ChannelSlots& slots);

struct DefFileParse {
  bool ok = false;
  std::vector<ChannelDefinition> definitions;  // as read, names made unique
  std::string message;                         // the message to show when not ok
};

// Parses definition-file text. `earlier` are the names the file's names must not repeat (the
// definitions it is appended to). At most `room` definitions are read. Never throws; a faulty
// definition refuses the whole file (nothing is taken from it).
DefFileParse parse_def_file(std::istream& in, const std::vector<std::string>& earlier = {},
                            int room = kMaxChannels);

// "Store Definitions": the file dialog, the overwrite question, the file and its message.
// True when the file was written.
bool store_definitions(const ChannelSlots& slots, Interaction& ui);

// "Read Definitions": the file dialog, the append question when definitions exist, the file.
// On success the slots hold the appended or replacing definitions (the remaining slots empty)
// and true is returned; otherwise the slots are unchanged.
bool read_definitions(ChannelSlots& slots, Interaction& ui);

}  // namespace veldar::survey
