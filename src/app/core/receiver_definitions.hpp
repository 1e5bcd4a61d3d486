#pragma once
// Receiver antenna types: device name, effective area and antenna delay.
#include <string>
#include <vector>

#include "common/interaction.hpp"

namespace veldar::app {

struct ReceiverDefinition {
  std::string name;
  float area = 0.0f;   // effective area, m^2
  float delay = 0.0f;  // antenna delay, ms
};

using ReceiverDefinitions = std::vector<ReceiverDefinition>;

// The 25 receiver types built into the program.
ReceiverDefinitions built_in_receiver_definitions();

// The built-in list, replaced by the entries of the receiver-definition file `path` when one is
// named and it can be read. Problems are reported through `ui` and leave the built-in list.
ReceiverDefinitions load_receiver_definitions(const std::string& path, Interaction& ui);

}  // namespace veldar::app
