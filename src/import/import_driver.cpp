/*
 * Runs the scan and store passes of an EM data import. select_file detects the reader and scans;
 * store prepares the database state and runs the same reader again in store mode. Every pass goes
 * through run_pass: begin_pass resets the shared ImportState, the reader is called with the driver
 * as its ImportHost, thrown errors become a fatal outcome, and end_pass shows the closing
 * messages. A store pass takes next IDs and time indexes from the existing tables, holds one
 * transaction over the whole file, and finish_store either commits it or rolls it all back.
 */
#include "import/import_driver.hpp"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>

#include "common/text.hpp"
#include "database/engine_error.hpp"
#include "database/recordset.hpp"
#include "import/amira_reader.hpp"
#include "import/gdp_reader.hpp"
#include "import/protem_reader.hpp"
#include "import/sirotem_reader.hpp"
#include "import/store_context.hpp"

namespace veldar::import {

// state.reason always takes the latest reason, while data_errors keeps each distinct reason once,
// in first-seen order; the same reason from three blocks adds one entry.
void add_data_error(ImportState& state, const std::string& reason) {
  state.reason = reason;
  if (std::find(state.data_errors.begin(), state.data_errors.end(), reason) ==
      state.data_errors.end()) {
    state.data_errors.push_back(reason);
  }
}

// The new channel copies the current block's loop size, turns, delays and frequency. It returns
// false and leaves inputs unchanged when the name is known or the list already holds
// kMaxInputChannels entries.
bool learn_input_channel(ImportState& state, const std::string& name) {
  if (find_input_channel(state, name) >= 0) return false;
  if (static_cast<int>(state.inputs.size()) >= kMaxInputChannels) return false;
  const BlockState& b = state.block;
  state.inputs.push_back({name, b.tx_side_x, b.tx_side_y, b.tx_turns, b.tx_delay, b.rx_delay,
                          b.alias_delay, b.frequency});
  return true;
}

// Exact-name linear search; the index is the channel's position in inputs, the same position
// store() gives it in channel_map.
int find_input_channel(const ImportState& state, const std::string& name) {
  for (std::size_t i = 0; i < state.inputs.size(); ++i) {
    if (state.inputs[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

ImportDriver::ImportDriver(Interaction& ui, ChangePolicies& policies, ImportSettings settings)
    : ui_(ui), policies_(policies), settings_(std::move(settings)) {}

ImportDriver::~ImportDriver() = default;

// While a store pass has its state, the header passed to store() takes precedence over the one in
// the settings.
const survey::SurveyHeader* ImportDriver::survey() const {
  return store_ ? store_->header : settings_.survey;
}

// The log lives where it is shown (the import panel, the command line's output): the driver
// passes each line on and keeps none, so a long file's log costs it nothing.
void ImportDriver::log(const std::string& text) {
  ui_.log_line(text);
  if (settings_.program_log) settings_.program_log(text);
}

void ImportDriver::counters_changed() {
  if (settings_.on_counters) settings_.on_counters(state_.counters);
  ui_.cancel_requested();  // lets the window system repaint between blocks
}

int ImportDriver::select_file(const std::string& path) {
  store_enabled_ = false;
  const std::optional<ReaderKind> kind = detect_file(path, ui_);
  if (!kind) return -1;
  return scan(path, *kind);
}

// Dropping store_ makes survey() fall back to settings_.survey and marks the pass as one that
// writes nothing; a result of 0 or more enables storing.
int ImportDriver::scan(const std::string& path, ReaderKind kind) {
  store_.reset();
  const int result = run_pass(path, kind, PassMode::Scan);
  store_enabled_ = result >= 0;
  return result;
}

int ImportDriver::store(const std::string& path, db::Database& db, survey::SurveyHeader& header,
                        const std::vector<int>& channel_map, LineInfoForm line_info) {
  store_enabled_ = false;
  // ImportCounters{} zeroes every counter, including any that begin_pass does not reset.
  state_.counters = ImportCounters{};
  state_.block.machine_eprom.clear();
  state_.current_line.clear();
  const std::optional<ReaderKind> kind = detect_file(path, ui_);
  if (!kind) return -1;

  store_ = std::make_unique<Store>();
  store_->db = &db;
  store_->header = &header;
  store_->channel_map = channel_map;
  // The map is padded with 0 or cut to the number of inputs the scan learned, so every input
  // channel has an entry; a 3-entry map for 5 inputs gains two zeros.
  store_->channel_map.resize(state_.inputs.size(), 0);
  store_->line_info = std::move(line_info);
  Store& s = *store_;
  // The next IDs are read once, before the transaction opens.
  s.next_header = db.next_id("Header Block Table");
  s.next_header_data = db.next_id("Header Data Table");
  s.next_block = db.next_id("Readings Block Table");
  s.next_reading = db.next_id("Readings Data Table");
  s.next_station = db.next_id("Station Data Table");
  s.next_line = db.next_id("Line List Table");
  {
    // The time indexes are seeded with every existing header and block row, ordered by time and
    // then ID. start_pass then continues from the next IDs read above.
    db::Recordset rs = db.open_recordset(
        "SELECT ID, SurveyDateTime FROM [Header Block Table] ORDER BY SurveyDateTime, ID",
        db::RecordsetKind::Snapshot);
    for (; !rs.eof(); rs.move_next()) {
      s.headers_by_time.add_existing(rs.field_at(1).as_text(), rs.field_at(0).as_int());
    }
  }
  {
    db::Recordset rs = db.open_recordset(
        "SELECT ID, ReadingDateTime FROM [Readings Block Table] ORDER BY ReadingDateTime, ID",
        db::RecordsetKind::Snapshot);
    for (; !rs.eof(); rs.move_next()) {
      s.blocks_by_time.add_existing(rs.field_at(1).as_text(), rs.field_at(0).as_int());
    }
  }
  s.headers_by_time.start_pass(s.next_header);
  s.blocks_by_time.start_pass(s.next_block);
  // Every block runs under a savepoint whose statement journal would otherwise go to a
  // temporary file each time; kept in memory it holds one block's pages at most.
  struct MemoryJournals {
    db::Database& db;
    // journals is declared before tx, so tx is destroyed first and the reset to DEFAULT runs after
    // the transaction has ended; set does nothing while a transaction is open.
    explicit MemoryJournals(db::Database& d) : db(d) { set("MEMORY"); }
    ~MemoryJournals() { set("DEFAULT"); }
    void set(const char* where) {
      if (db.in_transaction()) return;
      try {
        db.execute(std::string("PRAGMA temp_store = ") + where);
      } catch (...) {
        // Only speed depends on it, and a destructor must not throw.
      }
    }
  } journals(db);
  // Cleared for each store; the PassUndone handler in run_pass sets it, and finish_store then
  // refuses to commit.
  pass_undone_ = false;
  db::Transaction tx(db);
  // settle runs inside run_pass while tx is still alive, so the commit or rollback happens before
  // end_pass reports.
  return run_pass(path, *kind, PassMode::Store,
                  [&](ReaderOutcome& outcome) { finish_store(tx, outcome); });
}

void ImportDriver::finish_store(db::Transaction& tx, ReaderOutcome& outcome) {
  db::Database& db = *store_->db;
  // Keeping starts as possible only when no PassUndone was thrown and the engine still holds the
  // transaction.
  bool keep = !pass_undone_ && db.in_transaction();
  // Survey rows are written only for a pass with accepted data and no fatal error. A reader's
  // fatal error still reaches the commit below, so blocks stored before it stay.
  if (keep && !outcome.fatal && state_.accepted && settings_.store_survey) {
    try {
      settings_.store_survey(db, state_);
    } catch (...) {
      outcome.fatal = true;
      outcome.fatal_text =
          "An error occurred while storing the survey header: " + handled_error_text();
      keep = false;
    }
  }
  if (keep && db.in_transaction()) {
    try {
      tx.commit();
      return;
    } catch (const db::EngineError& e) {
      outcome.fatal = true;
      // A failed commit falls through to the rollback below.
      outcome.fatal_text = "An error occurred while storing the GDP data : " + e.description();
    }
  }
  // Nothing of the pass stays: the engine has rolled it back, or it is rolled back here.
  if (db.in_transaction()) {
    try {
      db.execute("ROLLBACK");
    } catch (...) {
      // The engine rolls back what is left when the file is closed.
    }
  }
  // Reached only on failure: the new channels are dropped from index 0 and acceptance is cleared.
  // The outcome is forced fatal even when the reader ended cleanly, so end_pass leaves the result
  // at -1.
  store_->drop_new_channels(0);
  state_.accepted = false;
  state_.summary.rolled_back = true;
  outcome.fatal = true;
  if (!outcome.fatal_text.empty()) outcome.fatal_text += "\n";
  outcome.fatal_text += "The import was rolled back: nothing of this file was stored";
}

// Both modes clear errors, questions, dates, the summary and counters. A store pass keeps the
// scan's block settings, inputs and window memory, which its channel mapping relies on; a scan
// starts them afresh.
void ImportDriver::begin_pass(PassMode mode) {
  state_.mode = mode;
  state_.header_error = false;
  state_.block_error = false;
  state_.data_errors.clear();
  state_.reason.clear();
  state_.ask = AskOnce{};
  state_.rx_id_use_difference = false;
  state_.survey_start = DateTime{};
  state_.survey_tx_id.clear();
  state_.survey_finish = DateTime{};
  state_.new_line = false;
  state_.accepted = false;
  state_.summary = ImportSummary{};
  if (mode == PassMode::Store) {
    // In store mode, survey_window_count becomes the largest window count among the defined
    // channels of the store header.
    state_.survey_window_count = 0;
    if (store_ && store_->header != nullptr) {
      for (const survey::ChannelDefinition& d : store_->header->channels) {
        if (!d.defined()) continue;
        const int n = static_cast<int>(windows_of(d.name).size());
        state_.survey_window_count = std::max(state_.survey_window_count, n);
      }
    }
  } else {
    state_.block = BlockState{};
    state_.inputs.clear();
    state_.window_memory.clear();
    state_.largest_window_count = 0;
    state_.survey_window_count = 0;
  }
  // Line, filter and gain settings are per pass in both modes.
  state_.block.survey_line.clear();
  state_.block.notch_filter.clear();
  state_.block.alias_filter.clear();
  state_.gains.fill(std::nullopt);
  state_.counters.blocks_read = 0;
  state_.counters.header_count = 0;
  state_.counters.data_count = 0;
  state_.counters.blocks_skipped = 0;
  state_.counters.readings_skipped = 0;
  counters_changed();
}

int ImportDriver::run_pass(const std::string& path, ReaderKind kind, PassMode mode,
                           const std::function<void(ReaderOutcome&)>& settle) {
  BusyScope busy(ui_);
  reader_ = kind;
  fatal_text_.clear();
  lines_read_ = 0;
  // result stays -1 unless end_pass sets it; a file that will not open returns before settle or
  // end_pass runs.
  int result = -1;
  begin_pass(mode);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ui_.message("That file does not exist");
    return -1;
  }
  const std::string opened = (mode == PassMode::Store ? "Storing data file : "
                                                      : "Scanning data file : ") + trim(path);
  if (settings_.program_log) settings_.program_log(opened);

  ReaderOutcome outcome;
  try {
    // register_data_file runs inside the try, so its database errors become the pass's fatal
    // error.
    if (mode == PassMode::Store) register_data_file(path);
    switch (kind) {
      case ReaderKind::Sirotem: outcome = import_sirotem_file(in, *this); break;
      case ReaderKind::Amira: outcome = import_amira_file(in, *this, path); break;
      case ReaderKind::Protem: outcome = import_protem_file(in, *this); break;
      default: outcome = import_gdp_file(in, *this); break;
    }
  } catch (const PassUndone& e) {
    pass_undone_ = true;
    outcome.fatal = true;
    outcome.fatal_text = std::string("An error occurred while storing the GDP data : ") + e.what();
  } catch (const db::EngineError& e) {
    outcome.fatal = true;
    outcome.fatal_text = "An error occurred while storing the GDP data : " + e.description();
  } catch (const std::exception& e) {
    outcome.fatal = true;
    outcome.fatal_text = e.what();
  }
  in.close();
  if (settle) settle(outcome);
  end_pass(mode, outcome.lines_read, outcome.fatal, outcome.fatal_text, result);
  return result;
}

// A clean scan returns 0 even with data errors, which are listed as warnings. A store returns 0
// only when data was accepted, and a fatal pass keeps -1. The line count is logged in every case.
void ImportDriver::end_pass(PassMode mode, long lines, bool fatal, const std::string& fatal_text,
                            int& result) {
  lines_read_ = lines;
  fatal_text_ = fatal_text;
  if (!fatal) {
    if (mode == PassMode::Scan) {
      result = 0;
      if (!state_.data_errors.empty()) {
        ui_.message("The following data errors were encountered whilst scanning the input file. "
                    "If you proceed to store this file in the database any blocks containing "
                    "these errors will be ignored");
        for (const std::string& reason : state_.data_errors) {
          const std::string text = "Fatal data error : " + reason;
          if (settings_.program_log) settings_.program_log(text);
          ui_.message(text);
        }
      }
    } else {
      if (state_.accepted) {
        if (settings_.end_of_import) settings_.end_of_import();
        result = 0;
        ui_.message("Finished importing data");
      } else {
        result = -1;
        ui_.message("Finished importing data, no data accepted");
      }
    }
  }
  log("Number of lines read : " + std::to_string(lines));
  if (fatal && !fatal_text.empty()) ui_.message(fatal_text);
}

void store_log_to_file(const std::string& log_text, Interaction& ui) {
  FileChoice choice;
  choice.filter = "Log Files (*.log)|*.log|All files (*.*)|*.*";
  choice.title = "Enter Name of EM Log File";
  // The dialog does not ask about overwriting, so the question below asks it; trunc then replaces
  // the whole file.
  choice.caller_confirms_overwrite = true;
  const std::optional<std::string> path = ui.choose_save_file(choice);
  if (!path) return;
  std::error_code ec;
  if (std::filesystem::exists(*path, ec) &&
      ui.ask_yes_no("That file exists, overwrite?") != Answer::Yes) {
    return;
  }
  std::ofstream out(*path, std::ios::binary | std::ios::trunc);
  out << log_text;
}

}  // namespace veldar::import
