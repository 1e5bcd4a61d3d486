// The channel-definition reader takes any file a person points it at: it may not crash or read
// out of bounds, a refused file yields no definitions, and the definitions it accepts are usable
// channel names, unique ignoring case, that write and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "common/text.hpp"
#include "survey/def_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veldar::survey;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const DefFileParse parsed = parse_def_file(in, {"Hz"});
  if (!parsed.ok) {
    if (!parsed.definitions.empty() || parsed.message.empty()) std::abort();
    return 0;
  }
  if (parsed.definitions.size() > static_cast<std::size_t>(kMaxChannels)) std::abort();
  ChannelSlots slots;
  for (std::size_t i = 0; i < parsed.definitions.size(); ++i) {
    const ChannelDefinition& c = parsed.definitions[i];
    if (!c.defined() || c.name.size() > kChannelNameWidth || channel_name_problem(c.name) ||
        veldar::equals_ignore_case(c.name, "Hz")) {
      std::abort();
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (veldar::equals_ignore_case(parsed.definitions[j].name, c.name)) std::abort();
    }
    slots[i] = c;
  }
  std::string text;
  for (const std::string& line : def_file_lines(slots)) text += line + "\n";
  std::istringstream again(text);
  const DefFileParse back = parse_def_file(again);
  if (!back.ok || back.definitions != parsed.definitions) std::abort();
  return 0;
}
