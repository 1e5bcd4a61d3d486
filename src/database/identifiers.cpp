/*
 * Validates names that will be written into SQL text as identifiers, and puts brackets around the
 * valid ones; for a rejected name it raises kInvalidName with the first problem found.
 */
#include "database/identifiers.hpp"

#include "database/engine_error.hpp"

namespace veldar::db {

std::optional<std::string> identifier_problem(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name.size() > 64) return "the name is longer than 64 characters";
  if (name.front() == ' ') return "the name starts with a blank";
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) return "the name holds a control character";
    // The first rejected character is the one reported: "a.b" gives "the name holds the character
    // '.'", and a ']' would otherwise close the brackets around the name.
    if (c == '.' || c == '!' || c == '`' || c == '[' || c == ']') {
      return std::string("the name holds the character '") + c + "'";
    }
  }
  return std::nullopt;
}

std::string bracketed(std::string_view name) {
  if (auto problem = identifier_problem(name)) {
    throw EngineError(kInvalidName, "'" + std::string(name) + "' is not a valid name: " +
                                        *problem + ".");
  }
  return "[" + std::string(name) + "]";
}

}  // namespace veldar::db
