// The readings of a SIROTEM data block: one row per identified channel under the block's reading
// block, with no change checks, definition matching or new channels.
#include <stdexcept>

#include "common/null_values.hpp"
#include "common/text.hpp"
#include "database/data_binary.hpp"
#include "import/store_context.hpp"
#include "survey/channel_definition.hpp"

namespace veldar::import {

namespace {

constexpr const char* kNotSelected = "Input channel not selected for storage";

}  // namespace

int ImportDriver::store_sirotem_readings() {
  if (!store_) return -1;
  Store& s = *store_;
  s.tally = Store::BlockTally{};
  int stored = 0;
  in_savepoint(*s.db, [&]() {
    db::Database& db = *s.db;
    survey::ChannelSlots& slots = s.header->channels;
    // The channels to store and their definitions.
    std::vector<std::pair<std::size_t, std::size_t>> chosen;
    for (std::size_t j = 0; j < state_.data.channels.size(); ++j) {
      const BlockChannel& c = state_.data.channels[j];
      const int input = find_input_channel(state_, c.input_name);
      const int mapped = input < 0 || input >= static_cast<int>(s.channel_map.size())
                             ? 0
                             : s.channel_map[static_cast<std::size_t>(input)];
      if (mapped <= 0 || mapped > survey::kMaxChannels ||
          !slots[static_cast<std::size_t>(mapped - 1)].defined()) {
        s.tally.skipped.push_back(kNotSelected);
        continue;
      }
      const survey::ChannelDefinition& d = slots[static_cast<std::size_t>(mapped - 1)];
      // The loop belongs to the definition: readings of another loop are not its readings.
      if (state_.block.tx_side_x > 0.0f && d.tx_side_x != state_.block.tx_side_x) {
        channel_error("Transmitter side x does not match", false);
        continue;
      }
      if (windows_differ(windows_of(d.name), state_.data.windows)) {
        channel_error("One or more time windows do not match", false);
        continue;
      }
      chosen.emplace_back(j, static_cast<std::size_t>(mapped - 1));
    }
    if (chosen.empty()) return;

    const int r = store_reading_block(1);
    if (r != 0) {
      s.tally.declined = true;
      return;
    }
    for (const auto& [j, slot] : chosen) {
      const BlockChannel& c = state_.data.channels[j];
      const survey::ChannelDefinition d = slots[slot];
      // A definition without the block's windows takes them, in the block's savepoint, so no
      // reading is ever kept without its window times.
      const survey::TimeWindows& have = windows_of(d.name);
      if (have.size() < state_.data.windows.size()) {
        survey::TimeWindows windows = have;
        windows.insert(windows.end(), state_.data.windows.begin() + static_cast<long>(have.size()),
                       state_.data.windows.end());
        bool write = true;
        if (!survey::store_windows(db, d.name, write, windows, s.changes_pending, ui_)) {
          throw std::runtime_error(
              "An error occurred while creating a delay time for the channel : " + d.name);
        }
        s.windows[d.name] = windows;
      }
      const std::size_t n = std::max(windows_of(d.name).size(), c.values.size());
      const std::vector<float> values =
          stored_window_values(c.values, n, d.units, state_.block.tx_current);
      const db::Bytes blob = db::encode_data_binary(values, std::vector<float>(n, 0.0f));
      const std::string filter =
          equals_ignore_case(state_.block.notch_filter, "OUT") ? "OUT" : state_.block.notch_filter;
      write_reading_row(c, d.name, "RAW ", state_.block.frequency, filter, blob);
      store_station(c.station, state_.data.tx_id, c.rx_id);
      s.tally.readings.push_back(d.name);
      ++stored;
    }
  });
  count_block(stored > 0);
  return stored > 0 ? 0 : -1;
}

}  // namespace veldar::import
