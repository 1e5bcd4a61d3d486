/*
 * Reruns, silently and at one line and station, each runnable stored merge whose early or late
 * channel equals `channel`. Both names are trimmed and compared without regard to case. The errors
 * are gathered with the merge's name in front.
 */
#include "processing/station_remerge.hpp"

#include "common/text.hpp"
#include "processing/merge_channels.hpp"
#include "processing/merge_definition.hpp"

namespace veldar::processing {

std::vector<std::string> remerge_station(db::Database& db, std::string_view channel,
                                         std::string_view line, float station,
                                         std::string_view coordinate, Interaction& ui) {
  std::vector<std::string> errors;
  for (const StoredMerge& m : load_merge_definitions(db)) {
    if (!m.runnable) continue;
    const MergeDefinition& d = m.definition;
    if (!equals_ignore_case(trim(d.early()), trim(channel)) &&
        !equals_ignore_case(trim(d.late()), trim(channel)))
      continue;
    const MergeRunResult r =
        merge_station(db, d, MergeMode::Silent, line, station, coordinate, ui);
    for (const std::string& e : r.database_errors) errors.push_back(d.name + ": " + e);
    // A merge that stopped without stating a problem adds nothing. Messages are shown only after
    // every merge has run.
    if (!r.completed && !r.problem.empty()) errors.push_back(d.name + ": " + r.problem);
  }
  for (const std::string& e : errors) ui.message(e);
  return errors;
}

}  // namespace veldar::processing
