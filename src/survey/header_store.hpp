#pragma once
// The survey header in the database: [Survey Header], [Transmitter Data Table],
// [Receiver Data Table], [Antenna Data Table], [Survey Comments] and [Topo Table].
// The threshold set has its own table and operations (threshold_set.hpp: store_thresholds,
// load_thresholds); these leave header.thresholds and header.user_overrides alone.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/engine.hpp"
#include "survey/header_file.hpp"
#include "survey/survey_header.hpp"

namespace veldar::survey {

// Survey comments are stored in pieces of this many characters.
inline constexpr std::size_t kCommentPieceLength = 255;

// Writes the header into the database in one transaction: the single rows of the header,
// transmitter and receiver tables are edited (or added with ID 1), the antenna, comment and
// topography rows replaced. Named channels are stored with ID 1..n in slot order, and the
// in-memory slots are compacted the same way. `display_coordinate` ("Station", "TxID" or
// "RxID") goes to DisplayCoordinate when the database has that column and the survey holds no
// coordinate yet; a stored one is kept (store_display_coordinate changes it). Texts are trimmed and
// cut to their widths, an empty one written as one blank; comment pieces are kept exactly.
// Sets `changes_pending` and clears header file out of date. An engine error rolls the whole
// store back and reaches the caller as db::EngineError.
void store_header(db::Database& db, SurveyHeader& header, HeaderFlags& flags,
                  std::string_view display_coordinate, bool& changes_pending);

// Reads the header back from the database (the first row of each single-row table, the
// channels, comment pieces and points in ID order) and sets header ready. The header's
// threshold set and override count are kept as they were. `display_coordinate`, when given,
// receives "Station", "TxID" or "RxID" from DisplayCoordinate (TXID and RXID in any case; anything
// else, a missing column or row, Station). Engine errors reach the caller as db::EngineError; the
// header is then unchanged.
void load_header(db::Database& db, SurveyHeader& header, HeaderFlags& flags,
                 std::string* display_coordinate = nullptr);

// The channel definitions of [Antenna Data Table], named rows in ID order into slots 1..32.
ChannelSlots load_channel_definitions(db::Database& db);

// Operators and job numbers of [Line List Table] in ID order, for the header file.
std::vector<LineHeader> load_line_headers(db::Database& db);

// The survey's own display coordinate ("Station", "TxID" or "RxID") from DisplayCoordinate of
// the first [Survey Header] row; nullopt when the column, the row or a value is missing.
std::optional<std::string> stored_display_coordinate(db::Database& db);

// Gives the survey another display coordinate. False when there is no [Survey Header] row or
// DisplayCoordinate column to hold it.
bool store_display_coordinate(db::Database& db, std::string_view display_coordinate);

// "Station", "TxID" or "RxID" for a stored DisplayCoordinate text.
std::string display_coordinate_name(std::string_view stored);

// The comment text cut into pieces of at most kCommentPieceLength characters (UTF-8 sequences
// kept whole); none for an empty text.
std::vector<std::string> comment_pieces(std::string_view comments);

}  // namespace veldar::survey
