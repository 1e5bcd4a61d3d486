#pragma once
// After the repeats of a channel at a station were accepted or rejected: the merged channels
// built from that channel are merged again at that station.
#include <string>
#include <string_view>
#include <vector>

#include "common/interaction.hpp"
#include "database/engine.hpp"

namespace veldar::processing {

// Runs merge_station for every runnable stored merge whose early or late channel is `channel`
// (text order). Returns the database errors the merges met (also shown through `ui`).
std::vector<std::string> remerge_station(db::Database& db, std::string_view channel,
                                         std::string_view line, float station,
                                         std::string_view coordinate, Interaction& ui);

}  // namespace veldar::processing
