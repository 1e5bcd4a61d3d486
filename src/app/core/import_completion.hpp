#pragma once
// The end-of-import steps that outlast the program, shared by the window and veldar-cli: the
// survey's start and finish dates gathered while storing widen the header's, and the header is
// written to the database and rewritten to the header file.
#include "app/core/core_services.hpp"
#include "app/core/program_state.hpp"
#include "common/interaction.hpp"
#include "database/engine.hpp"
#include "import/import_state.hpp"

namespace veldar::app {

void store_imported_survey(db::Database& db, CoreServices& services, ProgramState& state,
                           const import::ImportState& imported, Interaction& ui);

}  // namespace veldar::app
