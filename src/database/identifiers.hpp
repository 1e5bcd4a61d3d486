#pragma once
// Names that become identifiers in SQL text (a channel's [<name>_WindowDelay] column, a table
// made by SELECT ... INTO) pass through here: validated, then written in brackets. Values never
// become SQL text; they are bound as parameters.
#include <optional>
#include <string>
#include <string_view>

namespace veldar::db {

// Why a name cannot be an identifier, or nullopt when it can: not empty, at most 64
// characters, no leading blank, no control characters and none of . ! ` [ ].
std::optional<std::string> identifier_problem(std::string_view name);

// "[name]" for a valid name; an EngineError (kInvalidName) otherwise.
std::string bracketed(std::string_view name);

}  // namespace veldar::db
