// The header row of a file whose blocks carry no date and time: every such file has the same
// (zero) header time, so looking the row up by time would rewrite or borrow another file's
// header, and deleting one file would take the other's readings with it. It is always added.
#include "common/text.hpp"
#include "import/store_context.hpp"
#include "survey/channel_definition.hpp"

namespace veldar::import {

namespace {

std::string column_text(std::string_view text, std::size_t width) {
  return blank_to_space(survey::fit_text(text, width));
}

}  // namespace

int ImportDriver::store_new_header_block() {
  if (!store_) return -1;
  Store& s = *store_;
  db::Database& db = *s.db;
  return in_savepoint(db, [&]() {
    const long long id = s.next_header++;
    state_.block.block_number = static_cast<std::int32_t>(id);
    db.execute(
        "INSERT INTO [Header Block Table] (SurveyDateTime, MachineEPROM, Operator, JobNumber, "
        "SurveyLine, BlockNumber, FileID, ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {db::Value(to_iso(state_.block.reading_time)),
         db::Value(column_text(state_.block.machine_eprom, 16)),
         db::Value(column_text(state_.block.operator_id, 80)),
         db::Value(column_text(state_.block.job_number, 32)),
         db::Value(column_text(state_.block.survey_line, 32)),
         db::Value(static_cast<long long>(state_.block.block_number)), db::Value(s.file_id),
         db::Value(id)});
    s.last_header_id = id;
    for (const ReceiverChannel& r : state_.receivers) {
      db.execute(
          "INSERT INTO [Header Data Table] (HeaderID, Channel, FilterType, Filter, "
          "SignalToNoise, Passed, ID) VALUES (?, ?, ?, ?, ?, ?, ?)",
          {db::Value(id), db::Value(static_cast<long long>(r.channel)),
           db::Value(column_text(r.filter_type, 10)), db::Value(column_text(r.filter, 16)),
           db::Value(static_cast<long long>(r.serial)), db::Value(r.passed),
           db::Value(s.next_header_data++)});
    }
    return 0;
  });
}

}  // namespace veldar::import
