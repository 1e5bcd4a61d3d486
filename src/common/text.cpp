/*
 * Provides ASCII-only text helpers: trimming of spaces (not tabs), case folding and case-blind
 * matching, tokenising of free-format value lines, fixed-width padding, and line reading that
 * drops a carriage return. next_token consumes its input string in place, and split_tokens calls
 * it until the text is used up or enough tokens are taken.
 */
#include "common/text.hpp"

#include <algorithm>

namespace veldar {

namespace {

// Only a to z and A to Z change; other bytes pass through, so matching never depends on the
// locale.
char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string ltrim(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string rtrim(std::string_view text) {
  const auto last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string to_upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), upper_ascii);
  return out;
}

std::string to_lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), lower_ascii);
  return out;
}

bool equals_ignore_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return upper_ascii(x) == upper_ascii(y); });
}

bool contains_ignore_case(std::string_view text, std::string_view part) {
  const auto it = std::search(text.begin(), text.end(), part.begin(), part.end(),
                              [](char x, char y) { return upper_ascii(x) == upper_ascii(y); });
  // An empty part matches any text, including an empty one, where search returns end.
  return it != text.end() || part.empty();
}

std::string next_token(std::string& text, std::string_view delimiters) {
  std::string work = ltrim(text);
  if (work.empty()) {
    text.clear();
    return {};
  }
  // The appended blank guarantees a delimiter is found when the delimiters include the blank: "12"
  // yields token "12" and an empty rest.
  work.push_back(' ');
  auto pos = work.find_first_of(delimiters);
  // Only reachable when the caller's delimiters lack the blank: the whole text is the token.
  if (pos == std::string::npos) pos = work.size() - 1;
  const char delimiter = work[pos];
  std::string token = work.substr(0, pos);
  std::string rest = trim(std::string_view(work).substr(pos + 1));
  // With delimiters " ,", "1 ,2 " splits at the blank into "1" with rest ",2"; the comma is
  // dropped, and the next call returns "2".
  if (delimiter == ' ' && !rest.empty() && rest.front() == ',') {
    // "1 , 2" and "1 ,2" are two values, not a value and an empty one. The rest is trimmed again
    // so that a trailing " ," leaves nothing behind rather than a blank that would read as one
    // more empty token.
    rest = ltrim(std::string_view(rest).substr(1));
  }
  text = std::move(rest);
  return token;
}

std::vector<std::string> split_tokens(std::string_view text, int max_tokens,
                                      std::string_view delimiters) {
  std::vector<std::string> tokens;
  std::string rest(text);
  // A text of blanks yields one empty token, because next_token returns empty and clears the rest;
  // max_tokens of zero or less yields none.
  while (!rest.empty() && static_cast<int>(tokens.size()) < max_tokens) {
    tokens.push_back(next_token(rest, delimiters));
  }
  return tokens;
}

std::string blank_to_space(std::string_view text) {
  std::string out = trim(text);
  if (out.empty()) out = " ";
  return out;
}

std::string pad_right(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

std::string fit_width(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, std::min(width, text.size())));
  // Cutting to width first keeps the append count from going negative, so the result is exactly
  // width characters.
  out.append(width - out.size(), ' ');
  return out;
}

bool read_line(std::istream& in, std::string& line) {
  line.clear();
  if (!std::getline(in, line)) {
    line.clear();
    return false;
  }
  // Dropping one trailing carriage return makes CRLF lines read the same as LF lines.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

std::string read_line(std::istream& in) {
  std::string line;
  read_line(in, line);
  return line;
}

}  // namespace veldar
