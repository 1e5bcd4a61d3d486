#pragma once
// Comment text files (*.txt) loaded into the survey comments: every line followed by a carriage
// return and line feed, as the comments are kept.
#include <istream>
#include <optional>
#include <string>

#include "common/interaction.hpp"

namespace veldar::survey {

// The text with each line ended by CR LF (LF and CR LF line ends both read; NUL bytes dropped).
std::string comment_text(std::istream& in);

// "Load Text File": the dialog, then the file. nullopt when cancelled or when the file cannot
// be read ("Error reading text file " + the reason).
std::optional<std::string> load_comment_file(Interaction& ui);

}  // namespace veldar::survey
