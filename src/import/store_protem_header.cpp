// The header rows of a Geonics dump: every header record, and every line change, adds a row.
#include "common/text.hpp"
#include "import/store_context.hpp"
#include "survey/channel_definition.hpp"

namespace veldar::import {

int ImportDriver::store_protem_header_block() {
  if (!store_) return -1;
  if (!state_.block.tx_id.empty()) state_.survey_tx_id = state_.block.tx_id;
  Store& s = *store_;
  db::Database& db = *s.db;
  const std::string when = to_iso(state_.block.reading_time);
  const long long id = s.next_header++;
  const auto text = [](std::string_view t, std::size_t width) {
    return blank_to_space(survey::fit_text(t, width));
  };
  in_savepoint(db, [&]() {
    db.execute(
        "INSERT INTO [Header Block Table] (SurveyDateTime, MachineEPROM, Operator, JobNumber, "
        "SurveyLine, BlockNumber, FileID, ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {db::Value(when), db::Value(text(state_.block.machine_eprom, 16)),
         db::Value(text(state_.block.operator_id, 80)),
         db::Value(text(state_.block.job_number, 32)),
         db::Value(text(state_.block.survey_line, 32)),
         db::Value(static_cast<long long>(state_.block.block_number)), db::Value(s.file_id),
         db::Value(id)});
  });
  // Later header look-ups of the pass know its time.
  s.headers_by_time.stored(when, id);
  s.last_header_id = id;
  return 0;
}

}  // namespace veldar::import
