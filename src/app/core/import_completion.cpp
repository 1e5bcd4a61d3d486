#include "app/core/import_completion.hpp"

#include "survey/header_file.hpp"
#include "survey/header_store.hpp"

namespace veldar::app {

void store_imported_survey(db::Database& db, CoreServices& services, ProgramState& state,
                           const import::ImportState& imported, Interaction& ui) {
  survey::SurveyHeader& header = services.header();
  // Dates only widen the survey's span: a file of older blocks never moves the finish back.
  if (!imported.survey_start.empty() &&
      (header.start_date.empty() || imported.survey_start < header.start_date)) {
    header.start_date = DateTime{imported.survey_start.date_part()};
  }
  if (!imported.survey_finish.empty() &&
      (header.finish_date.empty() || imported.survey_finish > header.finish_date)) {
    header.finish_date = DateTime{imported.survey_finish.date_part()};
  }
  survey::store_header(db, header, services.header_flags(), services.display_coordinate(),
                       state.changes_pending);
  if (state.header_path.empty()) return;
  survey::HeaderWriteRequest request;
  request.database_path = state.database_path;
  request.line_headers = survey::load_line_headers(db);
  survey::write_header_file(header, services.header_flags(), state.header_path, request, ui);
}

}  // namespace veldar::app
