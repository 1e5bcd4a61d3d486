// The storing operations around the blocks: the imported file, line confirmation with line_info,
// the Line List row of a new line, and the station rows.
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/numbers.hpp"
#include "common/text.hpp"
#include "database/recordset.hpp"
#include "import/store_context.hpp"
#include "review/line_edit.hpp"
#include "survey/channel_definition.hpp"

namespace veldar::import {

namespace {

// The width of the line name in the Line List and Station Data rows.
constexpr std::size_t kLineWidth = 32;

// A text column's value: trimmed, cut to the column's width, one blank when empty.
std::string column_text(std::string_view text, std::size_t width) {
  return blank_to_space(survey::fit_text(text, width));
}

// Passes questions on and holds back the messages, so that a refusal can become the error
// that ends the pass instead of a message followed by a different one.
class HeldMessages final : public ForwardingInteraction {
 public:
  explicit HeldMessages(Interaction& inner) : ForwardingInteraction(inner) {}
  // The title argument is dropped; only the text is held, in the order the messages came.
  void message(const std::string& text, const std::string&) override { held.push_back(text); }

  std::vector<std::string> held;
};

}  // namespace

// append is only ever set to true, never cleared, so a caller's earlier true stays.
bool check_import_line(db::Database& db, const LineHeaderValues& values, Interaction& ui,
                       bool& append) {
  const review::LineCheck check = review::check_line(db, ui, review::LineMode::Import, values.line);
  if (check.ok && check.append) append = true;
  return check.ok;
}

// Builds a form that asks no one. Each non-blank given value replaces the shown one, and all three
// are then trimmed. db and ui are captured by reference, so they must outlive the form.
LineInfoForm fixed_line_info(db::Database& db, Interaction& ui, LineHeaderValues given) {
  return [&db, &ui, given](const LineHeaderValues& shown,
                           bool& append) -> std::optional<LineHeaderValues> {
    LineHeaderValues v = shown;
    if (!trim(given.line).empty()) v.line = given.line;
    if (!trim(given.operator_name).empty()) v.operator_name = given.operator_name;
    if (!trim(given.job_number).empty()) v.job_number = given.job_number;
    v.line = trim(v.line);
    v.operator_name = trim(v.operator_name);
    v.job_number = trim(v.job_number);
    HeldMessages checked(ui);
    // Messages raised during the check are held. On failure the first of them becomes the error
    // that ends the pass; on success they are passed on to the real interaction.
    if (!check_import_line(db, v, checked, append)) {
      // The values cannot be corrected here: the check's own reason ends the pass.
      if (!checked.held.empty()) throw std::runtime_error(checked.held.front());
      // A refusal with no message returns nothing, which confirm_line treats as a cancellation by
      // the user.
      return std::nullopt;
    }
    for (const std::string& text : checked.held) ui.message(text);
    return v;
  };
}

// A path already listed, after trimming, reuses its row's identity, which header rows then carry
// as FileID. If an engine error leaves the transaction open, it is only reported, and file_id
// keeps its earlier value.
void ImportDriver::register_data_file(const std::string& path) {
  if (!store_) return;
  db::Database& db = *store_->db;
  try {
    const std::string name = trim(path);
    const db::Value id =
        db.scalar("SELECT ID FROM [Survey Data Files] WHERE SurveyFile = ?", {db::Value(name)});
    if (!id.is_null()) {
      store_->file_id = id.as_int();
      return;
    }
    const long long next = db.next_id("Survey Data Files");
    db.execute("INSERT INTO [Survey Data Files] (ID, SurveyFile) VALUES (?, ?)",
               {db::Value(next), db::Value(name)});
    store_->file_id = next;
  } catch (const db::EngineError& e) {
    if (!db.in_transaction()) throw PassUndone(e.description());
    ui_.message("An error occurred while adding the file name to the database: " +
                e.description());
  }
}

bool ImportDriver::confirm_line(const std::string& line, std::string& error) {
  state_.new_line = false;
  const std::string file_line = trim(line);
  const std::string previous = state_.current_line;
  const bool first = trim(state_.current_line).empty();
  if (!first && file_line == state_.last_confirmed) return true;

  state_.current_line = file_line;
  LineHeaderValues shown{file_line, state_.block.operator_id, state_.block.job_number};
  bool append = false;
  std::optional<LineHeaderValues> confirmed;
  // With no store or no form, nothing is confirmed, and the line is refused.
  if (store_ && store_->line_info) confirmed = store_->line_info(shown, append);
  if (!confirmed) {
    error = "Storage of this line cancelled by user";
    // The earlier line is restored, so later blocks still carry it.
    state_.current_line = previous;
    return false;
  }
  // The file's line is what later blocks are compared with; the rows take the confirmed one.
  state_.last_confirmed = file_line;
  state_.current_line = trim(confirmed->line);
  state_.line_header = *confirmed;
  state_.append_line = append;
  state_.new_line = true;
  return true;
}

void ImportDriver::add_line_list_row() {
  if (!store_) return;
  db::Database& db = *store_->db;
  // Refuses to write once the engine has dropped the pass's transaction, since the insert would
  // otherwise commit on its own.
  require_pass_transaction(db);
  const long long id = store_->next_line++;
  db.execute(
      "INSERT INTO [Line List Table] (ID, Line, MachineEPROM, Operator, JobNumber) "
      "VALUES (?, ?, ?, ?, ?)",
      {db::Value(id), db::Value(column_text(state_.current_line, kLineWidth)),
       db::Value(column_text(state_.block.machine_eprom, 16)),
       db::Value(column_text(state_.line_header.operator_name, 32)),
       db::Value(column_text(state_.line_header.job_number, 32))});
}

// The station number is the station rounded half to even (12.5 gives 12, 13.5 gives 14), or the
// transmitter or receiver identity when display_coordinate names it. Every reading's line and
// station goes into the block's tally, repeats included.
void ImportDriver::store_station(float station, double tx_id, float rx_id) {
  if (!store_) return;
  db::Database& db = *store_->db;
  float number = static_cast<float>(round_half_even(station));
  if (settings_.display_coordinate == "TxID") number = static_cast<float>(tx_id);
  if (settings_.display_coordinate == "RxID") number = rx_id;
  const std::string line = trim(state_.current_line);
  store_->tally.stations.emplace_back(line, number);
  const std::string key = to_upper(line);
  // The cache covers one line, keyed upper-cased; switching lines empties it.
  if (key != store_->stations_line) {
    store_->stations.clear();
    store_->stations_line = key;
  }
  if (store_->stations.contains(number)) return;
  const db::Value found =
      db.scalar("SELECT ID FROM [Station Data Table] WHERE SurveyLine = ? AND Station = ?",
                {db::Value(line), db::Value(number)});
  // An existing row is left untouched, and a new one starts with NumberRepeats 1.
  if (found.is_null()) {
    db.execute(
        "INSERT INTO [Station Data Table] (ID, SurveyLine, Station, NumberRepeats) "
        "VALUES (?, ?, ?, ?)",
        {db::Value(store_->next_station++), db::Value(pad_right(line, kLineWidth)),
         db::Value(number), db::Value(1)});
  }
  // Found and inserted stations are both cached, so the table is queried once per station of the
  // line.
  store_->stations.insert(number);
}

}  // namespace veldar::import
