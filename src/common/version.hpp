#pragma once
#include <string>
#include <string_view>

namespace veldar {

// The program's version numbers.
int version_major();
int version_minor();
// "3.18": major, a dot and the minor number in two digits.
std::string version_number_text();
// "Version 3.18 September, 2004".
std::string version_text();
// What --version prints: the program's name and the version text.
std::string program_version_line(std::string_view program);

}  // namespace veldar
