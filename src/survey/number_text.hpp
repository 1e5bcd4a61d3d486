#pragma once
// Numbers typed into the survey forms or read from survey files, for fields that hold a single
// or a 32-bit integer: a number that such a field cannot hold counts as not numeric.
#include <optional>
#include <string_view>

namespace veldar::survey {

// A number within a single's range.
std::optional<double> single_number(std::string_view text);
// A number that rounds (halves to even) into a 32-bit integer.
std::optional<double> long_number(std::string_view text);

}  // namespace veldar::survey
