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

std::string column_text(std::string_view text, std::size_t width) {
  return blank_to_space(survey::fit_text(text, width));
}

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
      db::Value existing;
      if (!s.reading_block_new) {
        // An interpolated reading of this channel is never the one replaced; two inputs
        // identified with one definition are told apart by their channel in the file.
        existing = db.scalar(
            "SELECT ID FROM [Readings Data Table] WHERE ReadingID = ? AND ReadingDataType = ? "
            "AND RawChannel = ? AND InterpolatedFrom IS NULL",
            {db::Value(s.reading_block_id), db::Value(d.name),
             db::Value(static_cast<long long>(c.raw_channel))});
      }
      const long long row_id = existing.is_null() ? s.next_reading++ : existing.as_int();
      const std::string filter =
          equals_ignore_case(state_.block.notch_filter, "OUT") ? "OUT" : state_.block.notch_filter;
      const std::vector<db::Value> cols = {
          db::Value(s.last_header_id),
          db::Value(s.reading_block_id),
          db::Value(static_cast<long long>(state_.block.block_number)),
          db::Value(static_cast<long long>(c.raw_channel)),
          db::Value("RAW "),
          db::Value("RAW "),
          db::Value("RAW "),
          db::Value("    "),
          db::Value("    "),
          db::Value("    "),
          db::Value(to_iso(state_.block.reading_time)),
          db::Value(pad_right(trim(state_.current_line), 32)),
          db::Value(state_.block.tx_current),
          db::Value(static_cast<long long>(state_.block.cycles)),
          db::Value(state_.block.voltage),
          db::Value(state_.block.frequency),
          db::Value(d.name),
          db::Value(column_text(c.gain, 4)),
          db::Value(c.station),
          db::Value(static_cast<float>(state_.data.tx_id)),
          db::Value(c.rx_id),
          db::Value(column_text(c.attenuator, 4)),
          db::Value(column_text(filter, 32)),
          db::Value(column_text(state_.block.software_version, 16)),
          db::Value(c.self_potential),
          db::Value(c.contact_resistance),
          db::Value(1.0f),
          db::Value(blob),
          db::Value(row_id)};
      if (existing.is_null()) {
        db.execute(
            "INSERT INTO [Readings Data Table] (HeaderID, ReadingID, BlockNumber, RawChannel, "
            "FieldMask, Mask_A, Mask_B, Mask_U, Mask_UA, Mask_UB, ReadingDateTime, SurveyLine, "
            "TransmitterCurrent, NumberCycles, ReadingVoltage, ReadingFrequency, "
            "ReadingDataType, Gain, Station, TxID, RxID, Attenuator, Filter, SoftwareVersion, "
            "SelfPotential, ContactResistance, DataMultiplier, DataBinary, ID) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?)",
            cols);
      } else {
        db.execute(
            "UPDATE [Readings Data Table] SET HeaderID = ?, ReadingID = ?, BlockNumber = ?, "
            "RawChannel = ?, FieldMask = ?, Mask_A = ?, Mask_B = ?, Mask_U = ?, Mask_UA = ?, "
            "Mask_UB = ?, ReadingDateTime = ?, SurveyLine = ?, TransmitterCurrent = ?, "
            "NumberCycles = ?, ReadingVoltage = ?, ReadingFrequency = ?, ReadingDataType = ?, "
            "Gain = ?, Station = ?, TxID = ?, RxID = ?, Attenuator = ?, Filter = ?, "
            "SoftwareVersion = ?, SelfPotential = ?, ContactResistance = ?, DataMultiplier = ?, "
            "DataBinary = ? WHERE ID = ?",
            cols);
      }
      store_station(c.station, state_.data.tx_id, c.rx_id);
      s.tally.readings.push_back(d.name);
      ++stored;
    }
  });
  count_block(stored > 0);
  return stored > 0 ? 0 : -1;
}

}  // namespace veldar::import
