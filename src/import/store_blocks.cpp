// Header blocks with their receiver channels, and reading blocks, each with the question asked
// when a row of the same date and time is already in the database.
#include "common/text.hpp"
#include "import/store_context.hpp"
#include "survey/channel_definition.hpp"

namespace veldar::import {

namespace {

std::string column_text(std::string_view text, std::size_t width) {
  return blank_to_space(survey::fit_text(text, width));
}

// The title of the duplicate question, e.g. block 7 on line "L100" gives "Block ID :  7 Line :
// L100", with two blanks after the colon from the added " ".
std::string duplicate_prompt(const ImportState& st) {
  return "Block ID : " + std::string(" ") + std::to_string(st.block.block_number) + " Line : " +
         st.current_line;
}

}  // namespace

// Returns 0 once stored, -1 without a store or when the person declines, and -2 on Cancel. A
// header whose date and time is already in the table, from before the pass or earlier in it, is
// updated in place under its own identity; any other header gets the next identity. Block and
// channel rows are written under one savepoint, so they are kept or lost together.
int ImportDriver::store_header_block() {
  if (!store_) return -1;
  // Every usable header of the pass names the transmitter; the last one is the survey's.
  if (!state_.block.tx_id.empty()) state_.survey_tx_id = state_.block.tx_id;
  Store& s = *store_;
  db::Database& db = *s.db;
  const std::string when = to_iso(state_.block.reading_time);
  long long id = 0;
  bool replace = false;
  if (const std::optional<long long> found = s.headers_by_time.find(db, when)) {
    id = *found;
    // Set before asking, so that even after a No the reading blocks that follow hang under the
    // header already in the database.
    s.last_header_id = id;
    const Answer a = ui_.ask_yes_no_cancel(
        duplicate_prompt(state_),
        "This header record is already in the database, replace existing record?");
    if (a == Answer::No) return -1;
    if (a == Answer::Cancel) return -2;
    replace = true;
  } else {
    // The identity is taken before writing, so a write that fails and is rolled back leaves a gap
    // in the numbering instead of reusing it.
    id = s.next_header++;
  }
  return in_savepoint(db, [&]() {
    const std::vector<db::Value> values = {
        db::Value(when),
        db::Value(column_text(state_.block.machine_eprom, 16)),
        db::Value(column_text(state_.block.operator_id, 80)),
        db::Value(column_text(state_.block.job_number, 32)),
        db::Value(column_text(state_.block.survey_line, 32)),
        db::Value(static_cast<long long>(state_.block.block_number)),
        db::Value(s.file_id),
        db::Value(id)};
    if (replace) {
      db.execute(
          "UPDATE [Header Block Table] SET SurveyDateTime = ?, MachineEPROM = ?, Operator = ?, "
          "JobNumber = ?, SurveyLine = ?, BlockNumber = ?, FileID = ? WHERE ID = ?",
          values);
    } else {
      db.execute(
          "INSERT INTO [Header Block Table] (SurveyDateTime, MachineEPROM, Operator, JobNumber, "
          "SurveyLine, BlockNumber, FileID, ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
          values);
      // Only inserted rows are recorded: a replaced row was found by its time already. This also
      // advances the pass's latest time, so a later header with an earlier time is looked up in
      // the table.
      s.headers_by_time.stored(when, id);
    }
    s.last_header_id = id;
    for (const ReceiverChannel& r : state_.receivers) {
      db::Value row;
      // On replace each receiver's row is found by header and channel. A channel with no row is
      // inserted, and rows of channels no longer in the block stay as they were.
      if (replace) {
        row = db.scalar("SELECT ID FROM [Header Data Table] WHERE HeaderID = ? AND Channel = ?",
                        {db::Value(id), db::Value(static_cast<long long>(r.channel))});
      }
      const std::vector<db::Value> cols = {
          db::Value(id), db::Value(static_cast<long long>(r.channel)),
          db::Value(column_text(r.filter_type, 10)), db::Value(column_text(r.filter, 16)),
          db::Value(static_cast<long long>(r.serial)), db::Value(r.passed)};
      if (!row.is_null()) {
        std::vector<db::Value> with_id = cols;
        with_id.push_back(row);
        db.execute(
            "UPDATE [Header Data Table] SET HeaderID = ?, Channel = ?, FilterType = ?, "
            "Filter = ?, SignalToNoise = ?, Passed = ? WHERE ID = ?",
            with_id);
      } else {
        std::vector<db::Value> with_id = cols;
        with_id.push_back(db::Value(s.next_header_data++));
        db.execute(
            "INSERT INTO [Header Data Table] (HeaderID, Channel, FilterType, Filter, "
            "SignalToNoise, Passed, ID) VALUES (?, ?, ?, ?, ?, ?, ?)",
            with_id);
      }
    }
    return 0;
  });
}

// Only mode 1 looks for a block with the same date and time; any other mode always inserts a new
// block. Returns 0 when stored, -1 when declined or failed, -2 on Cancel.
int ImportDriver::store_reading_block(int mode) {
  if (!store_) return -1;
  Store& s = *store_;
  db::Database& db = *s.db;
  const std::string when = to_iso(state_.block.reading_time);
  long long id = 0;
  bool replace = false;
  const std::optional<long long> found =
      mode == 1 ? s.blocks_by_time.find(db, when) : std::nullopt;
  if (found) {
    const Answer a = ui_.ask_yes_no_cancel(
        duplicate_prompt(state_),
        "This data record block is already in the database, replace existing record?");
    if (a == Answer::No) {
      // The block's tally records the refusal; reading_block_id keeps its previous value.
      s.tally.declined = true;
      return -1;
    }
    // Even on Cancel the found block becomes the current reading block, marked as one that may
    // already hold readings.
    s.reading_block_id = *found;
    s.reading_block_new = false;
    if (a == Answer::Cancel) return -2;
    id = *found;
    replace = true;
  } else {
    id = s.next_block++;
    s.reading_block_new = true;
  }
  // HeaderID is the header stored or found most recently. The job number is cut to 10 characters
  // here, not 32 as in the header row.
  const std::vector<db::Value> values = {
      db::Value(s.last_header_id),
      db::Value(column_text(state_.block.job_number, 10)),
      db::Value(when),
      db::Value(pad_right(trim(state_.current_line), 32)),
      db::Value(state_.block.voltage),
      db::Value(state_.block.tx_location),
      db::Value(static_cast<double>(state_.block.rx_location)),
      db::Value(state_.block.tx_current),
      db::Value(static_cast<long long>(state_.block.block_number)),
      db::Value(id)};
  // One statement with no savepoint: a failure leaves nothing of this block behind.
  try {
    if (replace) {
      db.execute(
          "UPDATE [Readings Block Table] SET HeaderID = ?, JobNumber = ?, ReadingDateTime = ?, "
          "SurveyLine = ?, ReadingVoltage = ?, TransmitterLocation = ?, ReceiverLocation = ?, "
          "TransmitterCurrent = ?, BlockNumber = ? WHERE ID = ?",
          values);
    } else {
      db.execute(
          "INSERT INTO [Readings Block Table] (HeaderID, JobNumber, ReadingDateTime, SurveyLine, "
          "ReadingVoltage, TransmitterLocation, ReceiverLocation, TransmitterCurrent, "
          "BlockNumber, ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          values);
      // Times are recorded only in mode 1, the only mode that looks them up.
      if (mode == 1) s.blocks_by_time.stored(when, id);
    }
  } catch (const db::EngineError& e) {
    // The engine rolled the whole pass back: skipping this block would store later ones
    // outside the transaction.
    if (!db.in_transaction()) throw PassUndone(e.description());
    // While the transaction still stands, the failure is reported and only this block is skipped.
    ui_.message("An error occurred while storing the GDP data : " + e.description());
    return -1;
  }
  // Only a stored block becomes current; after a failure readings would still go to the previous
  // one.
  s.reading_block_id = id;
  return 0;
}

}  // namespace veldar::import
