#pragma once
// The end-of-import steps that outlast the program, shared by the window and veldar-cli, and
// their repair after a crash.
//
// The survey header goes into the database inside the store pass's transaction, so the stored
// readings and the survey dates that describe them are committed together. The header file
// beside the database cannot be part of that transaction: it is rewritten after the commit, and
// a crash in between leaves it stale until the database is next opened and repaired.
#include "app/core/core_services.hpp"
#include "app/core/program_state.hpp"
#include "common/interaction.hpp"
#include "database/engine.hpp"
#include "import/import_state.hpp"

namespace veldar::app {

// Inside the store pass's transaction (ImportSettings::store_survey): the survey's start and
// finish dates gathered while storing widen the header's, and the header is written to the
// database. The header in memory is left as it is until the pass has been committed. Engine
// errors reach the caller, which rolls the pass back.
void store_imported_survey(db::Database& db, CoreServices& services,
                           const import::ImportState& imported);

// Once the pass is committed (ImportSettings::end_of_import): the header in memory takes the
// stored dates, changes are pending, and the header file is rewritten. An engine error is shown
// as a message.
void finish_imported_survey(db::Database& db, CoreServices& services, ProgramState& state,
                            Interaction& ui);

// On opening, once the survey is loaded into `services`: widens the stored header's survey
// start and finish dates to the dates of the stored reading blocks when these fall outside
// (the header in memory follows), and rewrites the header file at state.header_path when it is
// missing or its survey dates, operators or job numbers differ from the stored header's. True
// when anything was written. Never throws: an engine error is shown as a message.
bool repair_import_bookkeeping(db::Database& db, CoreServices& services, ProgramState& state,
                               Interaction& ui);

}  // namespace veldar::app
