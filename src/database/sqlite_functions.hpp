#pragma once
// The collation and functions every connection registers so the program's SQL behaves as it
// relies on: text compared case-insensitively and blind to trailing blanks, LIKE with the
// * ? # [..] wildcards, Instr and Cstr; and the two functions the triggers of SINGLE columns
// call (single_columns.hpp).
struct sqlite3;

namespace veldar::db {

// veldar_single(value, column): the value rounded as a SINGLE column holds it (numbers to the
// nearest single; text, blobs and Null as they are); an error "Numeric field overflow in field
// '<column>'." for a finite number beyond the largest single.
inline constexpr const char* kSingleFunction = "veldar_single";
// veldar_unrounded(value, ...): 1 when veldar_single would change or refuse any of the values.
inline constexpr const char* kUnroundedFunction = "veldar_unrounded";
inline constexpr const char* kSingleOverflowMessage = "Numeric field overflow in field '";
// veldar_scale_windows(blob, factor, second_factor): a DataBinary blob with its present window
// values multiplied by factor and its present second words by second_factor (see
// scale_data_binary); Null stays Null. So one UPDATE inverts or scales many readings.
inline constexpr const char* kScaleWindowsFunction = "veldar_scale_windows";

// Registers the text collation, like(), instr(), cstr() and the two functions of SINGLE columns
// on a connection. Returns the engine's result code (0 on success).
int register_dialect_functions(sqlite3* handle);

// The text order of every TEXT column: < 0, 0, > 0. Case-insensitive for ASCII letters,
// trailing blanks ignored.
int compare_text(const char* a, int a_len, const char* b, int b_len);

// The LIKE of the program's dialect: * any run, ? one character, # one digit, [abc], [!a-z];
// case-insensitive; trailing blanks of value and pattern ignored.
bool like_match(const char* value, int value_len, const char* pattern, int pattern_len);

}  // namespace veldar::db
