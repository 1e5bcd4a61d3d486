#pragma once
// The writer of each output mode, for the panel and veldar-cli.
#include <optional>
#include <string_view>

#include "common/interaction.hpp"
#include "database/engine.hpp"
#include "output/output_job.hpp"

namespace veldar::output {

// Runs the writer of `mode` on `request`. Throws db::EngineError only from reading the survey
// before any file is opened; errors while writing are the writer's own message.
OutputResult write_output(OutputMode mode, db::Database& db, Interaction& ui,
                          const OutputRequest& request);

// The panel's caption of a mode: "AMIRA output", "UBC output", "Zonge output" (also FLD),
// "XYZ output".
std::string_view mode_caption(OutputMode mode);
// "amira", "ubc", "zonge", "fld", "xyz" as veldar-cli names them, in any case.
std::optional<OutputMode> mode_from_name(std::string_view name);

}  // namespace veldar::output
