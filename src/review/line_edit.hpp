#pragma once
// Line identification (line_info): the check of a line number, shared by the import's line
// confirmation and by editing a stored line, and the store of an edited line header, which
// renames the line in every table that carries it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/interaction.hpp"
#include "database/engine.hpp"

namespace veldar::review {

// The longest line number a person may enter.
inline constexpr std::size_t kMaxLineNumber = 16;

// A line's number, operator and job number as the form shows them.
struct LineHeader {
  std::string line;
  std::string operator_name;
  std::string job_number;

  friend bool operator==(const LineHeader&, const LineHeader&) = default;
};

enum class LineMode {
  Import,  // confirming the line of the data being stored
  Edit,    // editing a line already stored
};

struct LineCheck {
  bool ok = false;
  bool append = false;  // the line exists and the person agreed to append to it
};

// The line check, in order: "You cannot use a blank line number", "You cannot use a line number
// with more than 16 characters", then, in import mode or when the number differs from
// `current_line` other than in case, for a line already in [Line List Table] the question "That
// line number already exists in the database, do you wish to append data to this line?" (Yes
// appends, No rejects).
LineCheck check_line(db::Database& db, Interaction& ui, LineMode mode, std::string_view new_line,
                     std::string_view current_line = {});

// The lines of [Line List Table], trimmed, in order.
std::vector<std::string> line_list(db::Database& db);
// The stored header of one line; nullopt when it has no [Line List Table] row.
std::optional<LineHeader> load_line(db::Database& db, std::string_view line);

struct LineEditResult {
  bool stored = false;
  // The line number changed: the program's line lists must be reloaded, and the caches that
  // hold readings by line are stale.
  bool renamed = false;
  std::string line;  // the line to select afterwards
};

// Stores an edited, checked line header over the stored line `current_line`: the Line List row
// is rewritten, or deleted when appending to an existing line, and a new number is carried into
// [Header Block Table], [Readings Block Table], [Readings Data Table] and [Station Data Table];
// stations the two lines share are left with one row each, holding the repeats of both.
// A missing row shows "Line : <line> could not be located in database" and changes nothing.
LineEditResult store_line(db::Database& db, Interaction& ui, std::string_view current_line,
                          const LineHeader& values, bool append);

}  // namespace veldar::review
