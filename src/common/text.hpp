#pragma once
// Text helpers shared by the readers, the writers and the database code.
//
// "Blank" means the space character only: trimming leaves tabs, carriage returns and other
// control characters in place, as the receiver-file tokeniser relies on the tab being a
// separator of its own.
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace veldar {

std::string ltrim(std::string_view text);
std::string rtrim(std::string_view text);
std::string trim(std::string_view text);

// ASCII case mapping; other bytes (including UTF-8 sequences) pass unchanged.
std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);
bool equals_ignore_case(std::string_view a, std::string_view b);
bool contains_ignore_case(std::string_view text, std::string_view part);

// The separators of a receiver-file token: blank, comma, apostrophe, semicolon, tab.
inline constexpr std::string_view kTokenDelimiters = " ,';\t";

// Removes and returns the first token of `text`.
// The text is left-trimmed and a blank appended; the token ends at the first delimiter; the rest
// is trimmed and kept in `text`. When the delimiter was a blank and the rest starts with a comma,
// that comma is dropped, so "1 , 2" gives "1" then "2" while "1,,2" gives "1", "" and "2".
// An empty or blank text gives an empty token and leaves `text` empty.
// `delimiters` lets a reader add its own separators (AMIRA adds ':' and '='); it should hold
// the blank.
std::string next_token(std::string& text, std::string_view delimiters = kTokenDelimiters);

// Applies next_token until the text is empty or `max_tokens` tokens are taken.
inline constexpr int kMaxTokens = 32;
std::vector<std::string> split_tokens(std::string_view text, int max_tokens = kMaxTokens,
                                      std::string_view delimiters = kTokenDelimiters);

// The trimmed text, or a single blank when it is empty: what every text column receives.
std::string blank_to_space(std::string_view text);

// Pads with blanks on the right up to `width` characters; a longer text is returned unchanged
// (line names are padded to 32, and a longer one must reach the column-width check intact).
std::string pad_right(std::string_view text, std::size_t width);
// Cuts or pads with blanks to exactly `width` characters (four-character mask codes).
std::string fit_width(std::string_view text, std::size_t width);

// Reads the next line of a text file into `line`, without its line end (LF or CR LF).
// Returns false, with `line` empty, only at the end of the file: an empty line in the file gives
// true and an empty `line`, so readers can number every line they read. A last line without a
// line end is still a line.
bool read_line(std::istream& in, std::string& line);
// The next line, or an empty text at the end of the file (an empty line looks the same: use the
// bool form where the difference matters).
std::string read_line(std::istream& in);

}  // namespace veldar
