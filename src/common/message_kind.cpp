#include "common/message_kind.hpp"

#include <array>
#include <utility>

#include "common/text.hpp"

namespace veldar {
namespace {

// The first part found decides; case is ignored.
constexpr std::array<std::pair<std::string_view, MessageKind>, 25> kParts = {{
    // The failure of an operation or of a file.
    {"error occur", MessageKind::Error},  // also the "occured" of creation
    {"err.description", MessageKind::Error},
    {"fatal", MessageKind::Error},
    {"failed", MessageKind::Error},
    {"could not", MessageKind::Error},
    {"cannot be opened", MessageKind::Error},
    {"not put back", MessageKind::Error},
    {"error decoding", MessageKind::Error},
    {"error reading", MessageKind::Error},
    {"on line", MessageKind::Error},  // a receiver or header file that cannot be read
    {"does not have the required form", MessageKind::Error},
    {"does not have the correct format", MessageKind::Error},
    {"file is invalid", MessageKind::Error},
    {"unrecognized database format", MessageKind::Error},
    {"unknown error", MessageKind::Error},
    // An action that ended without doing what was asked.
    {"no data accepted", MessageKind::Warning},
    {"not completed", MessageKind::Warning},
    // An action that did what was asked.
    {"has been deleted", MessageKind::Information},
    {"have been deleted", MessageKind::Information},
    {"has been saved", MessageKind::Information},
    {"have been saved", MessageKind::Information},
    {"operation complete", MessageKind::Information},
    {"finished importing data", MessageKind::Information},
    {"deletion canceled", MessageKind::Information},
    {"deletion cancelled", MessageKind::Information},
}};

}  // namespace

MessageKind message_kind(std::string_view text) {
  for (const auto& [part, kind] : kParts) {
    if (contains_ignore_case(text, part)) return kind;
  }
  return MessageKind::Warning;
}

}  // namespace veldar
