/*
 * Sends an output mode to its writer, and maps each mode to the panel's caption and to the
 * command-line name. Each function covers the five OutputMode values. A value outside the enum
 * gives an unwritten result, an empty caption or nullopt.
 */
#include "output/output_writers.hpp"

#include "common/text.hpp"
#include "output/amira_writer.hpp"
#include "output/fld_writer.hpp"
#include "output/ubc_writer.hpp"
#include "output/xyz_writer.hpp"
#include "output/zonge_writer.hpp"

namespace veldar::output {

OutputResult write_output(OutputMode mode, db::Database& db, Interaction& ui,
                          const OutputRequest& request) {
  switch (mode) {
    case OutputMode::Amira: return write_amira(db, ui, request);
    case OutputMode::Ubc: return write_ubc(db, ui, request);
    case OutputMode::Zonge: return write_zonge(db, ui, request);
    case OutputMode::Xyz: return write_xyz(db, ui, request);
    case OutputMode::Fld: return write_fld(db, ui, request);
  }
  // An out-of-enum mode returns a default OutputResult, whose written flag is false.
  return {};
}

std::string_view mode_caption(OutputMode mode) {
  switch (mode) {
    case OutputMode::Amira: return "AMIRA output";
    case OutputMode::Ubc: return "UBC output";
    case OutputMode::Zonge:
    // FLD shares the Zonge caption.
    case OutputMode::Fld: return "Zonge output";
    case OutputMode::Xyz: return "XYZ output";
  }
  return "";
}

std::optional<OutputMode> mode_from_name(std::string_view name) {
  // Trimmed and lower-cased first, so " ZONGE " selects Zonge.
  const std::string n = to_lower(trim(name));
  if (n == "amira") return OutputMode::Amira;
  if (n == "ubc") return OutputMode::Ubc;
  if (n == "zonge") return OutputMode::Zonge;
  if (n == "fld") return OutputMode::Fld;
  if (n == "xyz") return OutputMode::Xyz;
  return std::nullopt;
}

}  // namespace veldar::output
