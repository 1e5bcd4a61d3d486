/*
 * Keeps the survey header's dates, its transmitter serial and the header file in step with the
 * readings. store_imported_survey stores a widened copy of the services' header.
 * finish_imported_survey then reads the stored dates and serial back into that header and rewrites
 * the header file. repair_import_bookkeeping runs after an open: it widens [Survey Header] to the
 * date range of the reading blocks, and rewrites the header file when its import lines disagree.
 * Engine errors are shown as messages rather than thrown.
 */
#include "app/core/import_completion.hpp"

#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

#include "database/engine_error.hpp"
#include "database/recordset.hpp"
#include "survey/header_file.hpp"
#include "survey/header_store.hpp"

namespace veldar::app {

namespace {

// Dates only widen the survey's span: a file of older blocks never moves the finish back. The
// header keeps whole days. True when a date changed.
bool widen_survey_dates(DateTime& start, DateTime& finish, DateTime first, DateTime last) {
  // For example, start day 2 and finish day 9, with blocks from day 5 to day 11 at some hour:
  // start stays, finish becomes day 11 with its time dropped, and the result is true. An empty
  // first or last leaves that side alone.
  bool changed = false;
  if (!first.empty()) {
    const DateTime day{first.date_part()};
    if (start.empty() || day < start) {
      start = day;
      changed = true;
    }
  }
  if (!last.empty()) {
    const DateTime day{last.date_part()};
    if (finish.empty() || day > finish) {
      finish = day;
      changed = true;
    }
  }
  return changed;
}

DateTime stored_date(const db::Value& v) {
  // Null or unparseable text gives an empty DateTime, which widen_survey_dates treats as absent.
  if (v.is_null()) return DateTime{};
  return from_iso(v.as_text()).value_or(DateTime{});
}

// The row of [Survey Header] that holds the header (the first by ID) with its survey dates.
struct StoredDates {
  db::Value id;
  DateTime start, finish;
};

std::optional<StoredDates> stored_survey_dates(db::Database& db) {
  db::Recordset rs =
      db.open_recordset("SELECT ID, SurveyStart, SurveyFinish FROM [Survey Header] ORDER BY ID",
                        db::RecordsetKind::Snapshot);
  // With no header row there is nothing to widen, and callers keep the dates they have.
  if (rs.eof()) return std::nullopt;
  return StoredDates{rs.field_at(0), stored_date(rs.field_at(1)), stored_date(rs.field_at(2))};
}

// The lines of the header file that an import changes.
constexpr std::string_view kImportLabels[] = {" Survey Start Date", " Survey Finish Date",
                                              " Survey Operator Name", " Survey Job Number"};

std::optional<std::string> labelled_line(const std::vector<std::string>& lines,
                                         std::string_view label) {
  for (const std::string& line : lines) {
    // rfind at position 0 is a prefix test; the first line with the label wins.
    if (line.rfind(label, 0) == 0) return line;
  }
  return std::nullopt;
}

bool header_file_agrees(const std::string& path, const std::vector<std::string>& expected) {
  // The file is read in binary mode and a trailing '\r' is removed, so files with CRLF line ends
  // compare like LF ones.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  for (std::string_view label : kImportLabels) {
    const std::optional<std::string> found = labelled_line(lines, label);
    // A label that is missing from the file counts as disagreement even when it is missing from
    // the expected lines too. A label that is in the file but not in the expected lines also
    // disagrees.
    if (!found || found != labelled_line(expected, label)) return false;
  }
  return true;
}

int rewrite_header_file(db::Database& db, CoreServices& services, ProgramState& state,
                        Interaction& ui) {
  survey::HeaderWriteRequest request;
  request.database_path = state.database_path;
  request.line_headers = survey::load_line_headers(db);
  // Returns write_header_file's status; repair_import_bookkeeping counts only 0 as a successful
  // rewrite.
  return survey::write_header_file(services.header(), services.header_flags(), state.header_path,
                                   request, ui);
}

}  // namespace

void store_imported_survey(db::Database& db, CoreServices& services,
                           const import::ImportState& imported) {
  // Works on copies, so the services' header changes only when finish_imported_survey reads the
  // stored values back.
  survey::SurveyHeader header = services.header();
  survey::HeaderFlags flags = services.header_flags();
  widen_survey_dates(header.start_date, header.finish_date, imported.survey_start,
                     imported.survey_finish);
  if (!imported.survey_tx_id.empty()) {
    // A longer transmitter ID is cut to the header's serial width.
    header.tx_serial = imported.survey_tx_id.substr(0, survey::width::kTxSerial);
  }
  // The flag store_header sets is not used; finish_imported_survey marks the changes instead.
  bool changes_pending = false;
  survey::store_header(db, header, flags, services.display_coordinate(), changes_pending);
}

void finish_imported_survey(db::Database& db, CoreServices& services, ProgramState& state,
                            Interaction& ui) {
  survey::SurveyHeader& header = services.header();
  try {
    if (const std::optional<StoredDates> stored = stored_survey_dates(db)) {
      header.start_date = stored->start;
      header.finish_date = stored->finish;
    }
    // Takes the serial from the first transmitter row by ID; a null value keeps the header's
    // serial.
    const db::Value serial =
        db.scalar("SELECT SurveyTxSerial FROM [Transmitter Data Table] ORDER BY ID");
    if (!serial.is_null()) header.tx_serial = serial.as_text();
    // As the header was stored.
    survey::compact_channels(header.channels);
    state.changes_pending = true;
    // Without a header file, the work ends once the changes are marked pending.
    if (state.header_path.empty()) return;
    rewrite_header_file(db, services, state, ui);
  } catch (const db::EngineError& e) {
    ui.message("An error occurred while storing the survey header: " + e.description());
  }
}

bool repair_import_bookkeeping(db::Database& db, CoreServices& services, ProgramState& state,
                               Interaction& ui) {
  bool repaired = false;
  try {
    if (std::optional<StoredDates> stored = stored_survey_dates(db)) {
      DateTime first, last;
      {
        // Scoped so that the recordset is closed before the transaction below begins.
        db::Recordset rs = db.open_recordset(
            "SELECT MIN(ReadingDateTime), MAX(ReadingDateTime) FROM [Readings Block Table]",
            db::RecordsetKind::Snapshot);
        if (!rs.eof()) {
          first = stored_date(rs.field_at(0));
          last = stored_date(rs.field_at(1));
        }
      }
      // Rows are written only when a date widened; the services' header takes the stored dates
      // either way.
      if (widen_survey_dates(stored->start, stored->finish, first, last)) {
        db::Transaction tx(db);
        db.execute(
            "UPDATE [Survey Header] SET SurveyStart = ?, SurveyFinish = ? WHERE ID = ?",
            {db::Value(to_iso(stored->start)), db::Value(to_iso(stored->finish)), stored->id});
        tx.commit();
        state.changes_pending = true;
        repaired = true;
      }
      services.header().start_date = stored->start;
      services.header().finish_date = stored->finish;
    }
    if (state.header_path.empty()) return repaired;
    // Only the four import lines are compared, so other lines of the file may differ without
    // causing a rewrite.
    const survey::HeaderFileContext context{state.database_path, survey::load_line_headers(db),
                                            now_local()};
    if (!header_file_agrees(state.header_path,
                            survey::header_file_lines(services.header(), context)) &&
        rewrite_header_file(db, services, state, ui) == 0) {
      repaired = true;
    }
  } catch (const db::EngineError& e) {
    ui.message("An error occurred while repairing the survey header: " + e.description());
  }
  return repaired;
}

}  // namespace veldar::app
