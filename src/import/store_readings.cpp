// The readings of a data block: each channel identified with its definition, checked against
// it under the change policies, given its time windows, and written as one reading row.
#include <cmath>
#include <functional>
#include <stdexcept>

#include "common/null_values.hpp"
#include "common/numbers.hpp"
#include "common/text.hpp"
#include "database/data_binary.hpp"
#include "import/gdp_reader.hpp"
#include "import/store_context.hpp"
#include "survey/channel_definition.hpp"

namespace veldar::import {

namespace {

// A prompt refused this many times in a row ends the pass: the person cannot get past it.
constexpr int kMaxRefusals = 20;

// The summary's reason for the readings of an input channel the person did not select.
constexpr const char* kNotSelected = "Input channel not selected for storage";

// Text for a fixed-width column: fitted to `width` by survey::fit_text, then passed through
// blank_to_space, the same treatment the header row's text columns get.
std::string column_text(std::string_view text, std::size_t width) {
  return blank_to_space(survey::fit_text(text, width));
}

// The seven set-up values of a channel as the block gives them.
struct Setup {
  // Loop sides, compared exactly with the definition's tx_side_x and tx_side_y; zero means the
  // block gave no value.
  float side_x, side_y;
  std::int32_t turns;
  // moment is filled from the definition's area when zero, but all_equal does not compare it.
  float tx_delay, rx_delay, alias_delay, frequency, moment;
};

// An exact comparison: any float difference in a side, however small, counts as a changed loop.
bool loop_equal(const Setup& s, const survey::ChannelDefinition& d) {
  return s.side_x == d.tx_side_x && s.side_y == d.tx_side_y && s.turns == d.tx_turns;
}

// The loop plus the three delays and the frequency, the same values the change checks cover. Area,
// gain, offsets and units play no part.
bool all_equal(const Setup& s, const survey::ChannelDefinition& d) {
  return loop_equal(s, d) && s.tx_delay == d.tx_delay && s.rx_delay == d.antenna_delay &&
         s.alias_delay == d.alias_delay && s.frequency == d.tx_frequency;
}

// Replaces each window's width with the one gdp_window_widths gives for this frequency and window
// count; the window times stay as they are.
void apply_gdp_widths(survey::TimeWindows& w, float frequency) {
  const std::vector<float> widths = gdp_window_widths(frequency, static_cast<int>(w.size()));
  for (std::size_t i = 0; i < w.size(); ++i) w[i].width = widths[i];
}

}  // namespace

// A name's windows are read from the database on its first request and cached in store_->windows
// for the pass. The storing code overwrites the cached entry after writing new windows, so later
// look-ups see them without another query.
const survey::TimeWindows& ImportDriver::windows_of(const std::string& name) {
  auto it = store_->windows.find(name);
  if (it == store_->windows.end()) {
    it = store_->windows.emplace(name, survey::load_windows(*store_->db, name)).first;
  }
  return it->second;
}

// Records a rejection in the block's tally, whose reasons count_block reports, in the state's data
// errors and in the log. Callers set header_error for loop and Tx or Rx delay mismatches.
void ImportDriver::channel_error(const std::string& reason, bool header_error) {
  if (store_) store_->tally.skipped.push_back(reason);
  add_data_error(state_, reason);
  if (header_error) state_.header_error = true;
  log("Data Block : " + std::to_string(state_.block.block_number) + " not stored because " +
      reason);
}

// Maps the trimmed answers 0, 1 and 2 to kSkipData, kIgnoreChange and kNewChannel. An empty,
// missing or other answer asks again. A cancel request, or kMaxRefusals unusable answers, ends the
// pass with an exception that names the question.
int ImportDriver::ask_policy(const std::string& first_line) {
  const std::string prompt = first_line +
                             "\n\nEnter 0 to skip all such data\n"
                             "Enter 1 to store the data using the Channel definition\n"
                             "Enter 2 to save the data as a new channel";
  for (int refused = 0; refused < kMaxRefusals; ++refused) {
    const std::optional<std::string> answer = ui_.input_box(prompt, "", "");
    const std::string a = answer ? trim(*answer) : std::string();
    if (a == "0") return kSkipData;
    if (a == "1") return kIgnoreChange;
    if (a == "2") return kNewChannel;
    if (ui_.cancel_requested()) break;
  }
  throw std::runtime_error("No answer was given to the question \"" + first_line + "\"");
}

std::string ImportDriver::ask_new_channel_name(const std::string& mapped_name) {
  db::Database& db = *store_->db;
  std::string proposal;
  // The first free numbered name: with "Z16_1" already in the antenna table, the proposal for
  // "Z16" is "Z16_2". Only the table is checked here; answers are also checked against the defined
  // slots.
  for (int k = 1;; ++k) {
    proposal = mapped_name + "_" + std::to_string(k);
    if (db.scalar("SELECT ID FROM [Antenna Data Table] WHERE SurveyAntName = ?",
                  {db::Value(proposal)})
            .is_null()) {
      break;
    }
  }
  const survey::ChannelSlots& slots = store_->header->channels;
  for (int refused = 0; refused < kMaxRefusals; ++refused) {
    const std::optional<std::string> answer = ui_.input_box(
        "A new data channel is about to be created using the name specified below. You may "
        "change this name to something more descriptive.",
        "New Channel Name", proposal);
    const std::string name = answer ? trim(*answer) : std::string();
    // An empty answer counts as a refusal and is asked again, unless a cancel was requested.
    if (name.empty()) {
      if (ui_.cancel_requested()) break;
      continue;
    }
    // A name is taken if the antenna table has it exactly, or if any defined slot has it, ignoring
    // case and surrounding blanks.
    bool used = !db.scalar("SELECT ID FROM [Antenna Data Table] WHERE SurveyAntName = ?",
                           {db::Value(name)})
                     .is_null();
    for (const survey::ChannelDefinition& d : slots) {
      if (d.defined() && equals_ignore_case(trim(d.name), name)) used = true;
    }
    if (used) {
      ui_.message("The specified name is already in use, please try again");
      continue;
    }
    // A case-sensitive test against the trimmed original name: for "Z16", "Z16_deep" passes and
    // "z16_deep" does not.
    if (name.find(trim(mapped_name)) == std::string::npos) {
      ui_.message("The new channel name must contain the original channel name, please try again");
      continue;
    }
    // The name also names the channel's window columns.
    if (name.size() > survey::kChannelNameWidth) {
      ui_.message("The channel name cannot be longer than 32 characters, please try again");
      continue;
    }
    if (const std::optional<std::string> problem = survey::channel_name_problem(name)) {
      ui_.message(*problem);
      continue;
    }
    return name;
  }
  throw std::runtime_error("No answer was given to the question \"New Channel Name\"");
}

// Stores every channel of the block in one savepoint and then tallies the block. The loop stops
// early only when store_channel returns false, which happens when the reading block cannot be
// stored. Returns 0 when at least one reading row was written, and -1 otherwise or when no store
// is open.
int ImportDriver::store_channel_readings(int mode, bool gdp_widths) {
  if (!store_) return -1;
  store_->have_reading_block = false;
  store_->tally = Store::BlockTally{};
  int stored = 0;
  // The number of channels the pass had made before this block, so that a failure removes only the
  // ones this block added.
  const std::size_t made_before = store_->new_slots.size();
  try {
    in_savepoint(*store_->db, [&]() {
      for (std::size_t j = 0; j < state_.data.channels.size(); ++j) {
        if (!store_channel(j, mode, gdp_widths, stored)) break;
      }
    });
  } catch (...) {
    // A definition created for the undone block went with its row.
    store_->drop_new_channels(made_before);
    throw;
  }
  count_block(stored > 0);
  return stored > 0 ? 0 : -1;
}

// A stored block counts once, along with each skipped reason, each written definition and each
// station. An unstored block counts once, under a single reason.
void ImportDriver::count_block(bool stored) {
  const Store::BlockTally& t = store_->tally;
  ImportSummary& summary = state_.summary;
  if (!stored) {
    // The reason that tells most: a channel left unselected only when no other is known.
    std::string reason = "No channel of the block was stored";
    // Declined wins over everything else. If skipped holds the not-selected reason and then "Rx
    // delay does not match", the Rx reason is used. If it holds only not-selected reasons, that
    // reason is used.
    if (t.declined) {
      reason = "Already in the database, not replaced";
    } else if (!t.skipped.empty()) {
      reason = t.skipped.front();
      for (const std::string& r : t.skipped) {
        if (r != kNotSelected) {
          reason = r;
          break;
        }
      }
    }
    add_count(summary.blocks_skipped, reason);
    return;
  }
  ++summary.data_stored;
  for (const std::string& r : t.skipped) add_count(summary.readings_skipped, r);
  for (const std::string& name : t.readings) add_count(summary.readings, name);
  for (const auto& [line, station] : t.stations) summary.add_station(line, station);
}

// Returns true to go on with the next channel, whether or not this one was written. It returns
// false only when the reading block cannot be stored. stored grows by one for each reading row
// written.
bool ImportDriver::store_channel(std::size_t j, int mode, bool gdp_widths, int& stored) {
  Store& s = *store_;
  db::Database& db = *s.db;
  survey::ChannelSlots& slots = s.header->channels;
  const BlockChannel& c = state_.data.channels[j];

  // 1. The input channel and its definition.
  const int input = find_input_channel(state_, c.input_name);
  // channel_map holds a 1-based slot number for each input channel, with 0 meaning not selected: a
  // mapping of 3 selects slots[2]. A negative input index, or one past the end of the map, also
  // gives 0.
  const int mapped = input < 0 || input >= static_cast<int>(s.channel_map.size())
                         ? 0
                         : s.channel_map[static_cast<std::size_t>(input)];
  if (mapped <= 0 || mapped > survey::kMaxChannels ||
      !slots[static_cast<std::size_t>(mapped - 1)].defined()) {
    s.tally.skipped.push_back(kNotSelected);  // without a message, as the person chose
    return true;
  }
  // A copy of the mapped definition: the reference for every comparison and the template for any
  // new channel.
  const survey::ChannelDefinition mapped_def = slots[static_cast<std::size_t>(mapped - 1)];

  // 2. Gaps in the block's set-up take the definition's values.
  const BlockState& b = state_.block;
  // A zero counts as not given and takes the definition's value: a block tx_side_x of 0 with a
  // definition side of 100 becomes 100, so that side never differs.
  Setup st{b.tx_side_x, b.tx_side_y, b.tx_turns, b.tx_delay, b.rx_delay,
           b.alias_delay, b.frequency, b.rx_moment};
  if (st.side_x == 0.0f) st.side_x = mapped_def.tx_side_x;
  if (st.side_y == 0.0f) st.side_y = mapped_def.tx_side_y;
  if (st.turns == 0) st.turns = mapped_def.tx_turns;
  if (st.frequency == 0.0f) st.frequency = mapped_def.tx_frequency;
  if (st.tx_delay == 0.0f) st.tx_delay = mapped_def.tx_delay;
  if (st.rx_delay == 0.0f) st.rx_delay = mapped_def.antenna_delay;
  if (st.alias_delay == 0.0f) st.alias_delay = mapped_def.alias_delay;
  if (st.moment == 0.0f) st.moment = mapped_def.area;

  // 3. Ask once per import how to treat a change that has no policy yet.
  const bool loop_differs = !loop_equal(st, mapped_def);
  const bool freq_differs = st.frequency != mapped_def.tx_frequency;
  const bool alias_differs = st.alias_delay != mapped_def.alias_delay;
  const bool rx_differs = st.rx_delay != mapped_def.antenna_delay;
  const bool tx_differs = st.tx_delay != mapped_def.tx_delay;
  // Asks only while the policy is still kSkipData, the import's ask flag for that change is set
  // and the change is present. The flag is then cleared, so each question comes at most once per
  // import, and an answer of 0 keeps skipping silently.
  auto ask = [&](int& policy, bool& flag, bool differs, const char* line) {
    if (policy == kSkipData && flag && differs) {
      policy = ask_policy(line);
      flag = false;
    }
  };
  ask(policies_.tx_loop, state_.ask.tx_loop, loop_differs,
      "The transmitter loop defintion has changed.");
  ask(policies_.frequency, state_.ask.frequency, freq_differs,
      "The transmitter frequency has changed.");
  ask(policies_.alias_delay, state_.ask.alias_delay, alias_differs,
      "The Anti-alias delay has changed.");
  ask(policies_.rx_delay, state_.ask.rx_delay, rx_differs, "The Rx delay has changed.");
  ask(policies_.tx_delay, state_.ask.tx_delay, tx_differs, "The Tx delay has changed.");

  // 4. The checks, each under its policy.
  bool new_channel = false;
  bool substituted = false;
  struct Check {
    bool differs;
    int policy;
    const char* reason;
    bool header_error;
    bool delay;
    std::function<void()> substitute;
  };
  const Check checks[] = {
      {loop_differs, policies_.tx_loop, "Transmitter loop defintion does not match", true, false,
       [&] {
         st.side_x = mapped_def.tx_side_x;
         st.side_y = mapped_def.tx_side_y;
         st.turns = mapped_def.tx_turns;
       }},
      // The frequency belongs to the data block, not to its header: a mismatch skips this
      // channel only, never the later blocks of the header.
      {freq_differs, policies_.frequency, "Transmitter frequency defintion does not match", false,
       false, [&] { st.frequency = mapped_def.tx_frequency; }},
      {tx_differs, policies_.tx_delay, "Transmitter delay does not match", true, true,
       [&] { st.tx_delay = mapped_def.tx_delay; }},
      {rx_differs, policies_.rx_delay, "Rx delay does not match", true, true,
       [&] { st.rx_delay = mapped_def.antenna_delay; }},
      {alias_differs, policies_.alias_delay, "Anti-alias delay does not match", false, true,
       [&] { st.alias_delay = mapped_def.alias_delay; }},
  };
  // Under kIgnoreChange the block's value becomes the definition's, and under kNewChannel the
  // channel is marked for a new definition. Under kSkipData the first such difference rejects the
  // channel and the later checks do not run. Example: a changed frequency under kIgnoreChange,
  // with nothing else changed, leaves st equal to the mapped definition.
  for (const Check& k : checks) {
    if (!k.differs) continue;
    if (k.policy == kIgnoreChange) {
      k.substitute();
      // A replaced delay moves the windows away from the file's, so step 6 skips their comparison.
      if (k.delay) substituted = true;
    } else if (k.policy == kNewChannel) {
      new_channel = true;
    } else {
      channel_error(k.reason, k.header_error);
      return true;
    }
  }

  // 5. The definition that fits the set-up.
  int used = -1;
  if (all_equal(st, mapped_def)) {
    used = mapped - 1;
  } else {
    // Otherwise, look for another defined slot whose trimmed name has the same first six
    // characters, ignoring case, and that agrees on every value: "ZCOIL1" and "zcoil1_2" are one
    // family.
    const std::string prefix = to_upper(trim(mapped_def.name).substr(0, 6));
    for (int i = 0; i < survey::kMaxChannels; ++i) {
      const survey::ChannelDefinition& d = slots[static_cast<std::size_t>(i)];
      if (!d.defined() || i == mapped - 1) continue;
      if (to_upper(trim(d.name).substr(0, 6)) == prefix && all_equal(st, d)) {
        used = i;
        break;
      }
    }
    // A channel this pass made from the same definition is found whatever its name: a name
    // shorter than the family prefix ("Z16" made "Z16_1") would otherwise make a new channel for
    // every block.
    for (std::size_t k = 0; used < 0 && k < s.new_slots.size(); ++k) {
      const survey::ChannelDefinition& d = slots[s.new_slots[k]];
      if (s.new_from[k] == static_cast<std::size_t>(mapped - 1) && d.defined() &&
          all_equal(st, d)) {
        used = static_cast<int>(s.new_slots[k]);
      }
    }
  }
  // Without a new-channel decision, a set-up that no definition fits rejects this channel only and
  // leaves the header unmarked.
  if (used < 0 && !new_channel) {
    channel_error("No matching channel definition was found", false);
    return true;
  }

  // 6. Time windows.
  survey::TimeWindows windows;
  bool save_windows = false;
  // The longer of the remembered windows and the block's own; on a tie, the block's.
  const survey::TimeWindows& file =
      state_.window_memory.size() > state_.data.windows.size() ? state_.window_memory
                                                               : state_.data.windows;
  if (used >= 0) windows = windows_of(slots[static_cast<std::size_t>(used)].name);
  // A new channel, or a definition with no stored windows yet, takes the file windows. In mode 1
  // with gdp_widths set, their widths are recomputed from the set-up's frequency. In both cases
  // step 9 writes them.
  if (used < 0 || windows.empty()) {
    windows = file;
    if (mode == 1 && gdp_widths) apply_gdp_widths(windows, st.frequency);
    save_windows = true;
  } else {
    // A substituted delay shifts the file's windows, so they are not compared. The windows
    // belong to the data block: a mismatch skips this channel only, not the header's later
    // blocks.
    if (!substituted && windows_differ(windows, state_.data.windows)) {
      channel_error("One or more time windows do not match", false);
      return true;
    }
    // Windows beyond the definition's are kept rather than dropped with their values.
    if (state_.data.windows.size() > windows.size()) {
      windows.insert(windows.end(), state_.data.windows.begin() + static_cast<long>(windows.size()),
                     state_.data.windows.end());
      if (mode == 1) apply_gdp_widths(windows, st.frequency);
      save_windows = true;
    }
  }

  // 7. The block's reading block, for the first channel that gets this far.
  if (!s.have_reading_block) {
    const int r = store_reading_block(mode);
    if (r == -1) return false;
    s.have_reading_block = true;
  }

  // 8. A new channel definition.
  if (used < 0) {
    // The count of defined slots is used as the index of the next free slot.
    const int free_slot = survey::defined_channel_count(slots);
    if (free_slot >= survey::kMaxChannels) {
      channel_error("No free channel definition is left", false);
      return true;
    }
    // The new definition keeps the mapped one's device, component, units, side, area, gain and
    // offsets, and takes the set-up's loop, frequency and delays.
    survey::ChannelDefinition d = mapped_def;
    d.name = ask_new_channel_name(mapped_def.name);
    d.tx_side_x = st.side_x;
    d.tx_side_y = st.side_y;
    d.tx_turns = st.turns;
    d.tx_frequency = st.frequency;
    d.tx_delay = st.tx_delay;
    d.antenna_delay = st.rx_delay;
    d.alias_delay = st.alias_delay;
    const long long id =
        db.scalar("SELECT MAX(ID) AS Max FROM [Antenna Data Table]").as_int() + 1;
    db.execute(
        "INSERT INTO [Antenna Data Table] (ID, SurveyAntName, SurveyAntDevice, "
        "SurveyAntComponent, SurveyAntUnits, SurveyAntSide, SurveyAntArea, SurveyAntGain, "
        "SurveyAntOffsetX, SurveyAntOffsetY, SurveyAntDelay, SurveyAntAliasDelay, "
        "SurveyAntTxFreq, SurveyAntTxSideX, SurveyAntTxSideY, SurveyAntTxTurns, SurveyAntTxDelay) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {db::Value(id), db::Value(d.name), db::Value(column_text(d.device, 32)),
         db::Value(column_text(d.component, 32)), db::Value(column_text(d.units, 16)),
         db::Value(d.side), db::Value(d.area), db::Value(d.gain), db::Value(d.offset_x),
         db::Value(d.offset_y), db::Value(d.antenna_delay), db::Value(d.alias_delay),
         db::Value(d.tx_frequency), db::Value(d.tx_side_x), db::Value(d.tx_side_y),
         db::Value(static_cast<long long>(d.tx_turns)), db::Value(d.tx_delay)});
    // The slot and its source are recorded for step 5 of later blocks and for the removal of
    // channels when a block fails. on_new_channel, when set, is told the new name.
    slots[static_cast<std::size_t>(free_slot)] = d;
    s.new_slots.push_back(static_cast<std::size_t>(free_slot));
    s.new_from.push_back(static_cast<std::size_t>(mapped - 1));
    used = free_slot;
    s.changes_pending = true;
    if (settings_.on_new_channel) settings_.on_new_channel(d.name);
  }
  const survey::ChannelDefinition used_def = slots[static_cast<std::size_t>(used)];

  // 9. The channel's windows.
  if (save_windows) {
    bool write = true;
    // A failure throws, which undoes the block's savepoint and drops this block's new channels in
    // store_channel_readings. On success the cache takes the written windows.
    if (!survey::store_windows(db, used_def.name, write, windows, s.changes_pending, ui_)) {
      throw std::runtime_error("An error occurred while creating a delay time for the channel : " +
                               used_def.name);
    }
    s.windows[used_def.name] = windows;
  }

  // 10. The reading row.
  const std::size_t n = windows_of(used_def.name).size();
  const std::vector<float> values =
      stored_window_values(c.values, n, used_def.units, state_.block.tx_current);
  const db::Bytes blob = db::encode_data_binary(values, std::vector<float>(n, 0.0f));
  // Both masks are four characters. A flagged reading is still stored, but it is counted as
  // skipped.
  const std::string mask = c.flagged ? "SKPF" : "RAW ";
  if (c.flagged) ++state_.counters.readings_skipped;
  std::string filter = "OUT";
  // The filter is OUT when the block's notch filter is OUT in any case. Otherwise it is the filter
  // of the receiver at the channel's index, or empty when there is no such receiver.
  if (!equals_ignore_case(state_.block.notch_filter, "OUT")) {
    filter = j < state_.receivers.size() ? state_.receivers[j].filter : std::string();
  }
  write_reading_row(c, used_def.name, mask, st.frequency, filter, blob);

  // 11. The station row.
  store_station(c.station, state_.data.tx_id, c.rx_id);
  s.tally.readings.push_back(used_def.name);
  ++stored;
  return true;
}

// If the reading block already existed, the row with the same reading block, definition and raw
// channel that is not interpolated is updated and keeps its ID. Otherwise the row is inserted with
// a new ID from next_reading.
void ImportDriver::write_reading_row(const BlockChannel& c, const std::string& definition,
                                     const std::string& mask, float frequency,
                                     const std::string& filter, const db::Bytes& blob) {
  Store& s = *store_;
  db::Database& db = *s.db;
  db::Value existing;
  if (!s.reading_block_new) {
    // Two input channels mapped to one definition share the data channel: the analogue
    // channel tells their rows apart. A reading interpolated onto this channel from another
    // keeps the block's ReadingID but is never the one replaced.
    existing = db.scalar(
        "SELECT ID FROM [Readings Data Table] WHERE ReadingID = ? AND ReadingDataType = ? AND "
        "RawChannel = ? AND InterpolatedFrom IS NULL",
        {db::Value(s.reading_block_id), db::Value(definition),
         db::Value(static_cast<long long>(c.raw_channel))});
  }
  const long long row_id = existing.is_null() ? s.next_reading++ : existing.as_int();
  // One list serves both statements, so its order must match the INSERT columns and the UPDATE SET
  // list, with the ID last for the INSERT and for the UPDATE's WHERE ID = ?. The mask fills
  // FieldMask, Mask_A and Mask_B; the other three masks are four blanks.
  std::vector<db::Value> cols = {
      db::Value(s.last_header_id),
      db::Value(s.reading_block_id),
      db::Value(static_cast<long long>(state_.block.block_number)),
      db::Value(static_cast<long long>(c.raw_channel)),
      db::Value(mask),
      db::Value(mask),
      db::Value(mask),
      db::Value("    "),
      db::Value("    "),
      db::Value("    "),
      db::Value(to_iso(state_.block.reading_time)),
      db::Value(pad_right(trim(state_.current_line), 32)),
      db::Value(state_.block.tx_current),
      db::Value(static_cast<long long>(state_.block.cycles)),
      db::Value(state_.block.voltage),
      db::Value(frequency),
      db::Value(definition),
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
        "TransmitterCurrent, NumberCycles, ReadingVoltage, ReadingFrequency, ReadingDataType, "
        "Gain, Station, TxID, RxID, Attenuator, Filter, SoftwareVersion, SelfPotential, "
        "ContactResistance, DataMultiplier, DataBinary, ID) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?)",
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
}

}  // namespace veldar::import
