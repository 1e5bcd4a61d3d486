#pragma once
// The collation and functions every connection registers so the program's SQL behaves as it
// relies on: text compared case-insensitively and blind to trailing blanks, LIKE with the
// * ? # [..] wildcards, Instr and Cstr.
struct sqlite3;

namespace veldar::db {

// Registers the text collation, like(), instr() and cstr() on a connection. Returns the engine's
// result code (0 on success).
int register_dialect_functions(sqlite3* handle);

// The text order of every TEXT column: < 0, 0, > 0. Case-insensitive for ASCII letters,
// trailing blanks ignored.
int compare_text(const char* a, int a_len, const char* b, int b_len);

// The LIKE of the program's dialect: * any run, ? one character, # one digit, [abc], [!a-z];
// case-insensitive; trailing blanks of value and pattern ignored.
bool like_match(const char* value, int value_len, const char* pattern, int pattern_len);

}  // namespace veldar::db
