/*
 * Implements the collation and SQL functions that make SQLite evaluate the program's dialect: text
 * order and LIKE fold single-byte case and ignore trailing blanks, instr searches
 * case-insensitively, cstr formats numbers, and the SINGLE helpers round or reject numbers.
 * compare_text backs the collation and like_match backs like(); both trim trailing blanks first,
 * then compare bytes through fold. Pattern matching runs like_from, which calls match_one per
 * element, which calls match_class for bracket classes. register_dialect_functions installs
 * everything in order and stops at the first failing result code.
 */
#include "database/sqlite_functions.hpp"

#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "common/numbers.hpp"
#include "database/data_binary.hpp"
#include "database/sql_dialect.hpp"

namespace veldar::db {
namespace {

// Only the space byte is trimmed, not tabs: "ab  " with length 4 gives 2, and an all-blank text
// gives 0.
int rtrimmed_length(const char* s, int len) {
  while (len > 0 && s[len - 1] == ' ') --len;
  return len;
}

// Folding is per byte through std::toupper, so multi-byte UTF-8 characters are compared as raw
// bytes.
unsigned char fold(unsigned char c) { return static_cast<unsigned char>(std::toupper(c)); }

// Length in bytes of the UTF-8 character starting with byte c.
int char_length(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  // Continuation or invalid lead bytes count as one byte, so every scan still advances.
  return 1;
}

// Adapts SQLite's collation signature to compare_text; the user-data pointer is unused.
int collation_callback(void*, int a_len, const void* a, int b_len, const void* b) {
  return compare_text(static_cast<const char*>(a), a_len, static_cast<const char*>(b), b_len);
}

// Matches one bracket class "[...]" at p (p points after '['); sets next to after ']'.
bool match_class(std::string_view pat, std::size_t& p, unsigned char c, bool& ok) {
  bool negate = false;
  if (p < pat.size() && pat[p] == '!') {
    negate = true;
    ++p;
  }
  bool found = false;
  bool first = true;
  // `first` lets a ']' right after "[" or "[!" be a member, so "[]a]" matches ']' or 'a'.
  while (p < pat.size() && (pat[p] != ']' || first)) {
    first = false;
    unsigned char lo = fold(static_cast<unsigned char>(pat[p]));
    unsigned char hi = lo;
    // A range needs a character after '-' that is not ']'; in "[a-]" the '-' is an ordinary
    // member. With "[A-C]" and 'b', fold gives 'B', which lies in 'A'..'C'.
    if (p + 2 < pat.size() && pat[p + 1] == '-' && pat[p + 2] != ']') {
      hi = fold(static_cast<unsigned char>(pat[p + 2]));
      p += 2;
    }
    // Only the single byte c is tested, so a class compares the lead byte of a multi-byte
    // character.
    if (fold(c) >= lo && fold(c) <= hi) found = true;
    ++p;
  }
  if (p >= pat.size()) {
    ok = false;  // unterminated class: matches nothing
    return false;
  }
  ++p;  // past ']'
  ok = true;
  // The '!' prefix inverts the result: "[!0-9]" matches 'x' but not '5'.
  return found != negate;
}

// Matches the single pattern element at pat[p] against the character at val[v]; on success
// moves p and v past them.
bool match_one(std::string_view val, std::size_t& v, std::string_view pat, std::size_t& p) {
  // Callers guarantee v < val.size() and p < pat.size().
  const unsigned char vc = static_cast<unsigned char>(val[v]);
  const char pc = pat[p];
  if (pc == '?') {
    // '?' consumes a whole UTF-8 character, so "é" counts as one.
    v += static_cast<std::size_t>(char_length(vc));
    ++p;
    return true;
  }
  if (pc == '#') {
    if (!std::isdigit(vc)) return false;
    ++v;
    ++p;
    return true;
  }
  if (pc == '[') {
    // The class is parsed on the copy q, so p moves only when the class matches.
    std::size_t q = p + 1;
    bool ok = true;
    const bool hit = match_class(pat, q, vc, ok);
    if (!ok || !hit) return false;
    v += static_cast<std::size_t>(char_length(vc));
    p = q;
    return true;
  }
  // Any other pattern byte is a literal; there is no escape character.
  if (fold(vc) != fold(static_cast<unsigned char>(pc))) return false;
  ++v;
  ++p;
  return true;
}

// Wildcard matching with one backtrack point (the last *), so time stays linear in practice.
bool like_from(std::string_view val, std::string_view pat) {
  std::size_t v = 0;
  std::size_t p = 0;
  std::size_t star_p = std::string_view::npos;
  std::size_t star_v = 0;
  // The loop ends when the value is used up; leftover pattern is judged afterwards.
  while (v < val.size()) {
    if (p < pat.size() && pat[p] == '*') {
      // Remembers the pattern position after the star and where the value stood, to retry from
      // there.
      star_p = ++p;
      star_v = v;
      continue;
    }
    if (p < pat.size() && match_one(val, v, pat, p)) continue;
    if (star_p == std::string_view::npos) return false;
    p = star_p;
    // On a mismatch the last star absorbs one more character and the pattern restarts after it.
    // Pattern "*b" with value "ab": 'a' fails against 'b', star_v becomes 1, then 'b' matches and
    // the pattern is used up, so true.
    star_v += static_cast<std::size_t>(char_length(static_cast<unsigned char>(val[star_v])));
    v = star_v;
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  // Trailing stars match nothing; any other leftover, as in "ab?" against "ab", fails.
  return p == pat.size();
}

void like_function(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  // SQLite calls like(pattern, value[, escape]).
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  (void)argc;
  // sqlite3_value_text turns numbers into text, so a number can be matched against a pattern; the
  // byte count is read after it so it is the text's length.
  const char* pat = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const int pat_len = sqlite3_value_bytes(argv[0]);
  const char* val = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
  const int val_len = sqlite3_value_bytes(argv[1]);
  sqlite3_result_int(ctx, like_match(val, val_len, pat, pat_len) ? 1 : 0);
}

std::size_t find_folded(std::string_view hay, std::string_view needle, std::size_t from) {
  // An empty needle is found at `from` when that lies within or just past the text.
  if (needle.empty()) return from <= hay.size() ? from : std::string_view::npos;
  // Plain scan of every start position, folding each byte pair.
  for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && fold(static_cast<unsigned char>(hay[i + k])) ==
                                    fold(static_cast<unsigned char>(needle[k]))) {
      ++k;
    }
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

// Instr([start,] text, sought): 1-based position of sought in text, 0 when absent; the
// comparison is the text order's (case-insensitive).
void instr_function(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  // base shifts the text and sought arguments right by one when a start position is given.
  int base = 0;
  sqlite3_int64 start = 1;
  if (argc == 3) {
    start = sqlite3_value_int64(argv[0]);
    base = 1;
    if (start < 1) {
      sqlite3_result_error(ctx, "Invalid procedure call or argument", -1);
      return;
    }
  }
  if (sqlite3_value_type(argv[base]) == SQLITE_NULL ||
      sqlite3_value_type(argv[base + 1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  std::string_view hay(reinterpret_cast<const char*>(sqlite3_value_text(argv[base])),
                       static_cast<std::size_t>(sqlite3_value_bytes(argv[base])));
  std::string_view needle(reinterpret_cast<const char*>(sqlite3_value_text(argv[base + 1])),
                          static_cast<std::size_t>(sqlite3_value_bytes(argv[base + 1])));
  // A start just past the end is allowed: text "abc", empty sought, start 4 gives 4; start 5 gives
  // 0. Positions count bytes, not characters.
  if (static_cast<std::size_t>(start - 1) > hay.size()) {
    sqlite3_result_int(ctx, 0);
    return;
  }
  std::size_t at = find_folded(hay, needle, static_cast<std::size_t>(start - 1));
  sqlite3_result_int64(ctx, at == std::string_view::npos ? 0 : static_cast<sqlite3_int64>(at) + 1);
}

// Cstr(value): a number as its shortest general text; a single-precision value (as SINGLE
// columns hold them) is written with the digits of a single.
void cstr_function(sqlite3_context* ctx, int, sqlite3_value** argv) {
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: sqlite3_result_null(ctx); return;
    case SQLITE_INTEGER: {
      std::string s = std::to_string(sqlite3_value_int64(argv[0]));
      sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      return;
    }
    case SQLITE_FLOAT: {
      const double d = sqlite3_value_double(argv[0]);
      // A double that converts to float and back unchanged is formatted through the float overload
      // of format_general, which writes it with a single's digits; non-finite values take the
      // double path.
      const float f = static_cast<float>(d);
      std::string s = (std::isfinite(d) && static_cast<double>(f) == d) ? format_general(f)
                                                                       : format_general(d);
      sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      return;
    }
    // Text and blobs come back unchanged.
    default: sqlite3_result_value(ctx, argv[0]); return;
  }
}

// A value as a SINGLE column holds it. Numbers are rounded to the nearest single; integers
// beyond 2^24 are rounded likewise. Text, blobs and Null are left alone. Overflow when a finite
// number is beyond the largest single.
enum class SingleFit { Same, Rounded, Overflow };

SingleFit fit_single(sqlite3_value* v, double& rounded) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_FLOAT: {
      const double d = sqlite3_value_double(v);
      // Only finite numbers can overflow; infinities convert to themselves and count as Same, and
      // NaN is Same too.
      if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) {
        return SingleFit::Overflow;
      }
      rounded = static_cast<double>(static_cast<float>(d));
      return rounded == d || std::isnan(d) ? SingleFit::Same : SingleFit::Rounded;
    }
    case SQLITE_INTEGER: {
      // Every integer of magnitude up to 2^24 is exact in a float; 16777217 rounds to 16777216.0,
      // so it is Rounded and comes back as a real.
      constexpr sqlite3_int64 kExact = sqlite3_int64{1} << 24;
      const sqlite3_int64 i = sqlite3_value_int64(v);
      if (i >= -kExact && i <= kExact) return SingleFit::Same;
      rounded = static_cast<double>(static_cast<float>(i));
      return rounded == static_cast<double>(i) ? SingleFit::Same : SingleFit::Rounded;
    }
    default:
      return SingleFit::Same;
  }
}

// veldar_single(value, column): the value as the SINGLE column holds it; an error naming the
// column when it does not fit.
void single_function(sqlite3_context* ctx, int, sqlite3_value** argv) {
  double rounded = 0.0;
  switch (fit_single(argv[0], rounded)) {
    case SingleFit::Same:
      // The original value is returned, so its storage type is kept.
      sqlite3_result_value(ctx, argv[0]);
      return;
    case SingleFit::Rounded:
      sqlite3_result_double(ctx, rounded);
      return;
    case SingleFit::Overflow: {
      // The second argument supplies the column name, so the message reads "Numeric field overflow
      // in field 'X'." for column X.
      const char* column = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
      const std::string message =
          std::string(kSingleOverflowMessage) + (column ? column : "") + "'.";
      sqlite3_result_error(ctx, message.c_str(), static_cast<int>(message.size()));
      return;
    }
  }
}

// veldar_unrounded(value, ...): 1 when any value is not as a SINGLE column holds it.
void unrounded_function(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  double rounded = 0.0;
  // Stops at the first value that would be rounded or refused; with no arguments the answer is 0.
  for (int i = 0; i < argc; ++i) {
    if (fit_single(argv[i], rounded) != SingleFit::Same) {
      sqlite3_result_int(ctx, 1);
      return;
    }
  }
  sqlite3_result_int(ctx, 0);
}

// veldar_scale_windows(blob, factor, second_factor).
void scale_windows_function(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // Values that are not blobs, and empty blobs, pass through unchanged.
  if (sqlite3_value_type(argv[0]) != SQLITE_BLOB || sqlite3_value_bytes(argv[0]) == 0) {
    sqlite3_result_value(ctx, argv[0]);
    return;
  }
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_value_blob(argv[0]));
  const int bytes = sqlite3_value_bytes(argv[0]);
  // The blob is copied because the argument's buffer must not be modified; SQLITE_TRANSIENT makes
  // SQLite copy the result before `blob` is destroyed.
  Bytes blob(data, data + bytes);
  scale_data_binary(blob, sqlite3_value_double(argv[1]), sqlite3_value_double(argv[2]));
  sqlite3_result_blob(ctx, blob.data(), bytes, SQLITE_TRANSIENT);
}

}  // namespace

int compare_text(const char* a, int a_len, const char* b, int b_len) {
  a_len = rtrimmed_length(a, a_len);
  b_len = rtrimmed_length(b, b_len);
  const int n = a_len < b_len ? a_len : b_len;
  for (int i = 0; i < n; ++i) {
    const unsigned char ca = fold(static_cast<unsigned char>(a[i]));
    const unsigned char cb = fold(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // After an equal common prefix the shorter text sorts first: "ab" < "abc", while "AB  " equals
  // "ab".
  return a_len == b_len ? 0 : (a_len < b_len ? -1 : 1);
}

bool like_match(const char* value, int value_len, const char* pattern, int pattern_len) {
  // Both sides are trimmed, so "abc " matches "abc" and the pattern "a* " acts as "a*".
  std::string_view val(value, static_cast<std::size_t>(rtrimmed_length(value, value_len)));
  std::string_view pat(pattern, static_cast<std::size_t>(rtrimmed_length(pattern, pattern_len)));
  return like_from(val, pat);
}

int register_dialect_functions(sqlite3* handle) {
  // The collation goes first; each later registration runs only if everything before it succeeded,
  // and the first failing code is returned.
  int rc = sqlite3_create_collation(handle, kTextCollation, SQLITE_UTF8, nullptr,
                                    collation_callback);
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  if (rc == SQLITE_OK) {
    // Registering like with two and three arguments replaces SQLite's own LIKE operator, with and
    // without ESCAPE.
    rc = sqlite3_create_function(handle, "like", 2, flags, nullptr, like_function, nullptr,
                                 nullptr);
  }
  if (rc == SQLITE_OK) {
    rc = sqlite3_create_function(handle, "like", 3, flags, nullptr, like_function, nullptr,
                                 nullptr);
  }
  if (rc == SQLITE_OK) {
    rc = sqlite3_create_function(handle, "instr", 2, flags, nullptr, instr_function, nullptr,
                                 nullptr);
  }
  if (rc == SQLITE_OK) {
    rc = sqlite3_create_function(handle, "instr", 3, flags, nullptr, instr_function, nullptr,
                                 nullptr);
  }
  if (rc == SQLITE_OK) {
    rc = sqlite3_create_function(handle, "cstr", 1, flags, nullptr, cstr_function, nullptr,
                                 nullptr);
  }
  // Used by the triggers that keep SINGLE columns single precision, so they may run in the
  // schema (SQLITE_INNOCUOUS) whatever the connection's trust settings.
  const int schema_flags = flags | SQLITE_INNOCUOUS;
  if (rc == SQLITE_OK) {
    rc = sqlite3_create_function(handle, kSingleFunction, 2, schema_flags, nullptr, single_function,
                                 nullptr, nullptr);
  }
  if (rc == SQLITE_OK) {
    // Registered without SQLITE_INNOCUOUS, unlike the two functions the SINGLE triggers call.
    rc = sqlite3_create_function(handle, kScaleWindowsFunction, 3, flags, nullptr,
                                 scale_windows_function, nullptr, nullptr);
  }
  if (rc == SQLITE_OK) {
    // An argument count of -1 accepts any number of arguments.
    rc = sqlite3_create_function(handle, kUnroundedFunction, -1, schema_flags, nullptr,
                                 unrounded_function, nullptr, nullptr);
  }
  return rc;
}

}  // namespace veldar::db
