#pragma once
// Choosing the reader of a receiver file from its first data line.
#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "common/interaction.hpp"

namespace veldar::import {

enum class ReaderKind { Gdp, Protem, Sirotem, Amira };

const char* reader_name(ReaderKind kind);  // "Zonge GDP", "PROTEM", "SIROTEM", "AMIRA"

// The first line whose trimmed text is neither empty nor ";" nor ":", or nullopt when the end
// of the file comes first. The file's last line is never taken (the end of the file is reached
// with it), so a file whose only data line is its last line counts as empty.
std::optional<std::string> first_data_line(std::istream& in);

// The title line our own AMIRA writer puts first: "EM DATA FROM : " (after any blanks), the
// database's name and " (VELDAR  V" with the program version.
bool is_own_amira_title(std::string_view line);

// The reader for a first data line: our own AMIRA title is AMIRA; "[" anywhere is SIROTEM;
// GEONICS, PROTEM, EM58, EM42 or POLY (any case) is PROTEM; a line of exactly 4 characters, all digits, is Zonge GDP (blanks count,
// so trailing blanks make it AMIRA); anything else is AMIRA.
ReaderKind detect_reader(std::string_view first_line);

// File selection's checks and detection: "That file does not exist" or "That file contained no
// data" (shown through `ui`) give nullopt.
std::optional<ReaderKind> detect_file(const std::string& path, Interaction& ui);

}  // namespace veldar::import
