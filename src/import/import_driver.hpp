#pragma once
// The import driver: file selection and reader detection, the common frame of a scan or store
// pass (pass result, counters, the import log mirrored into the program log, fatal errors, data
// errors and notices, the end-of-scan warning and the closing messages), and the storing
// operations the readers call during the store pass.
//
// A store pass runs in one transaction, committed at its end also when a fatal error stops it:
// the rows of the blocks stored before the error stay. Each block is written under a savepoint,
// so an error inside a block (a database error, a question the person could not answer) never
// leaves half of it. When the engine rolls the transaction back by itself (a full disk, an I/O
// error) or the commit fails, the pass ends with a fatal error and nothing of the file stays.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/interaction.hpp"
#include "database/engine.hpp"
#include "import/detect.hpp"
#include "import/import_host.hpp"
#include "survey/survey_header.hpp"
#include "survey/time_windows.hpp"

namespace veldar::import {

struct ReaderOutcome;

// line_info in import mode: shows the line, operator and job number of the header being
// imported and returns what the person confirmed, or nullopt for Cancel. `append` is set when
// the person agreed to append to a line already in the database.
using LineInfoForm =
    std::function<std::optional<LineHeaderValues>(const LineHeaderValues& shown, bool& append)>;

// The checks of line_info's "Done" in import mode, in order: "You cannot use a blank line
// number", "You cannot use a line number with more than 16 characters", and for a line already in
// [Line List Table] the question "That line number already exists in the database, do you wish
// to append data to this line?" (Yes sets `append`; No rejects). True when the values pass.
bool check_import_line(db::Database& db, const LineHeaderValues& values, Interaction& ui,
                       bool& append);

// A LineInfoForm for callers without a window: takes the shown values, replaced by the non-empty
// fields of `given`, and runs the checks. The form cannot be corrected, so a rejection ends the
// pass: with the check's own message as its fatal error ("You cannot use a line number with
// more than 16 characters"), or as cancelled when the person declined to append.
LineInfoForm fixed_line_info(db::Database& db, Interaction& ui, LineHeaderValues given);

struct ImportSettings {
  int rx_id_chars = 0;  // "Use last Rx ID Characters as Channel ID"
  // The survey of the open database, for a scan pass (the store pass is given its own): a
  // PROTEM frequency code reads by its power-line frequency, and the input channel names the
  // scan learns must be those the store pass forms.
  const survey::SurveyHeader* survey = nullptr;
  std::string display_coordinate = "Station";
  // Every import log line is also a line of the program log.
  std::function<void(const std::string&)> program_log;
  // The counters changed (the window repaints them).
  std::function<void(const ImportCounters&)> on_counters;
  // A channel definition was created while storing (the output-variable lists take its name).
  std::function<void(const std::string&)> on_new_channel;
  // What the database keeps about the stored data (the survey header with the dates gathered
  // while storing), written in the pass's transaction just before it commits, so that no crash
  // keeps the data without it. Runs when the pass accepted data and had no fatal error; an
  // exception it throws rolls the whole pass back.
  std::function<void(db::Database&, const ImportState&)> store_survey;
  // The end-of-import steps of a store pass that accepted data, run once the pass is committed
  // and before the closing message.
  std::function<void()> end_of_import;
};

class ImportDriver final : public ImportHost {
 public:
  ImportDriver(Interaction& ui, ChangePolicies& policies, ImportSettings settings = {});
  ~ImportDriver() override;

  // "Select EM Data File" once a path was chosen: the checks, detection and the
  // scan pass. Returns the pass result (0 or more enables "Store EM data in Database"); -1 when
  // the file was refused.
  int select_file(const std::string& path);
  // The scan pass alone (also for the survey design form), with a known reader.
  int scan(const std::string& path, ReaderKind kind);
  bool store_enabled() const { return store_enabled_; }

  // The store pass after channel identification: resets the counters and the line state,
  // detects the file again and stores it. `header` holds the channel definitions (new channels
  // are appended to it). Returns the pass result: 0 when at least one block was stored.
  int store(const std::string& path, db::Database& db, survey::SurveyHeader& header,
            const std::vector<int>& channel_map, LineInfoForm line_info);

  // The fatal error of the last pass, empty when there was none.
  const std::string& fatal_text() const { return fatal_text_; }
  long lines_read() const { return lines_read_; }
  ReaderKind reader() const { return reader_; }
  const ImportState& import_state() const { return state_; }
  const ChangePolicies& change_policies() const { return policies_; }

  // ImportHost
  ImportState& state() override { return state_; }
  Interaction& ui() override { return ui_; }
  ChangePolicies& policies() override { return policies_; }
  int rx_id_chars() const override { return settings_.rx_id_chars; }
  const survey::SurveyHeader* survey() const override;
  void log(const std::string& text) override;
  void counters_changed() override;
  void register_data_file(const std::string& path) override;
  bool confirm_line(const std::string& line, std::string& error) override;
  int store_header_block() override;
  int store_reading_block(int mode) override;
  int store_channel_readings(int mode, bool gdp_widths) override;
  void store_station(float station, double tx_id, float rx_id) override;
  void add_line_list_row() override;
  int store_protem_header_block() override;
  int store_sirotem_readings() override;
  int store_new_header_block() override;

 private:
  struct Store;  // the open database and what the store pass keeps about it

  // `settle` runs after the reader and before the closing steps (the store pass commits there).
  int run_pass(const std::string& path, ReaderKind kind, PassMode mode,
               const std::function<void(ReaderOutcome&)>& settle = {});
  // Writes the survey rows and commits the store pass, or rolls all of it back and makes that
  // the pass's fatal error.
  void finish_store(db::Transaction& tx, ReaderOutcome& outcome);
  void begin_pass(PassMode mode);
  void end_pass(PassMode mode, long lines, bool fatal, const std::string& fatal_text, int& result);
  // One channel of store_channel_readings; false when the block ends (reading block refused).
  bool store_channel(std::size_t j, int mode, bool gdp_widths, int& stored);
  // Adds the reading of block channel `c` under `definition`, or rewrites the one stored before
  // for the same block, definition and analogue channel (never an interpolated reading).
  void write_reading_row(const BlockChannel& c, const std::string& definition,
                         const std::string& mask, float frequency, const std::string& filter,
                         const db::Bytes& blob);
  // Adds the block just stored (or skipped) to the pass's summary.
  void count_block(bool stored);
  int ask_policy(const std::string& first_line);
  std::string ask_new_channel_name(const std::string& mapped_name);
  const survey::TimeWindows& windows_of(const std::string& name);
  void channel_error(const std::string& reason, bool header_error);

  Interaction& ui_;
  ChangePolicies& policies_;
  ImportSettings settings_;
  ImportState state_;
  std::unique_ptr<Store> store_;
  ReaderKind reader_ = ReaderKind::Gdp;
  bool store_enabled_ = false;
  bool pass_undone_ = false;  // the store pass's transaction is gone or cannot be trusted
  std::string fatal_text_;
  long lines_read_ = 0;
};

// "Store Log to File": the save dialog, the overwrite question and the whole log written.
void store_log_to_file(const std::string& log_text, Interaction& ui);

}  // namespace veldar::import
