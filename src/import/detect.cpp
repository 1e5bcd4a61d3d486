/*
 * Decides which reader handles a receiver file. detect_file first checks that the path is a
 * regular file. It then takes the first data line with first_data_line and hands it to
 * detect_reader, which tests its marks in a fixed order and falls back to AMIRA. Each failure is
 * reported through the Interaction and gives nullopt.
 */
#include "import/detect.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/numbers.hpp"
#include "common/text.hpp"

namespace veldar::import {

bool is_own_amira_title(std::string_view line) {
  // An all-blank line makes find_first_not_of return npos. min clamps that to the size, which
  // leaves an empty view that fails the prefix test.
  const std::string_view trimmed = line.substr(std::min(line.find_first_not_of(' '), line.size()));
  return trimmed.rfind("EM DATA FROM : ", 0) == 0 &&
         trimmed.find(" (VELDAR  V") != std::string_view::npos;
}

const char* reader_name(ReaderKind kind) {
  switch (kind) {
    case ReaderKind::Gdp: return "Zonge GDP";
    case ReaderKind::Protem: return "PROTEM";
    case ReaderKind::Sirotem: return "SIROTEM";
    case ReaderKind::Amira: return "AMIRA";
  }
  // Reached only for a value outside the four enumerators, which then falls back to AMIRA like an
  // unknown first line.
  return "AMIRA";
}

std::optional<std::string> first_data_line(std::istream& in) {
  std::string line;
  while (read_line(in, line)) {
    const bool at_end = in.peek() == std::char_traits<char>::eof();
    if (at_end) return std::nullopt;
    const std::string t = trim(line);
    // A line holding only ";" or ":" is passed over like a blank one.
    if (!t.empty() && t != ";" && t != ":") return line;
  }
  return std::nullopt;
}

ReaderKind detect_reader(std::string_view first_line) {
  // Our own AMIRA files name the database they came from, and its path may hold any of the
  // marks below ("[", "poly", "em42"): their title is recognised first.
  if (is_own_amira_title(first_line)) return ReaderKind::Amira;
  // The order decides overlapping cases: a bracket wins over the PROTEM marks, and those win over
  // the four-character number test.
  if (first_line.find('[') != std::string_view::npos) return ReaderKind::Sirotem;
  const std::string upper = to_upper(first_line);
  for (const char* mark : {"GEONICS", "PROTEM", "EM58", "EM42", "POLY"}) {
    if (upper.find(mark) != std::string::npos) return ReaderKind::Protem;
  }
  // The line is not trimmed here, so any blank inside the four characters must still satisfy
  // parse_number.
  if (first_line.size() == 4 && parse_number(first_line)) return ReaderKind::Gdp;
  return ReaderKind::Amira;
}

std::optional<ReaderKind> detect_file(const std::string& path, Interaction& ui) {
  std::error_code ec;
  // The error_code overload keeps a permission or path error from throwing; such an error simply
  // reads as a missing file.
  if (!std::filesystem::is_regular_file(path, ec)) {
    ui.message("That file does not exist");
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  // A stream that failed to open is treated like a file with no data.
  const std::optional<std::string> first = in ? first_data_line(in) : std::nullopt;
  if (!first) {
    ui.message("That file contained no data");
    return std::nullopt;
  }
  return detect_reader(*first);
}

}  // namespace veldar::import
