/*
 * Converts a stored field value between its kinds. Each accessor checks the held alternative in
 * turn. It falls back to zero, an empty text or empty bytes when no kind matches or a text does
 * not parse as a number.
 */
#include "database/value.hpp"

#include <cmath>

#include "common/numbers.hpp"

namespace veldar::db {

std::int64_t Value::as_int() const {
  if (auto* i = std::get_if<std::int64_t>(&v_)) return *i;
  // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
  if (auto* d = std::get_if<double>(&v_)) return round_half_even(*d);
  if (auto* s = std::get_if<std::string>(&v_)) {
    // A text that parse_number rejects falls through to the final 0.
    if (auto d = parse_number(*s)) return round_half_even(*d);
  }
  return 0;
}

double Value::as_double() const {
  if (auto* i = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*i);
  if (auto* d = std::get_if<double>(&v_)) return *d;
  if (auto* s = std::get_if<std::string>(&v_)) {
    if (auto d = parse_number(*s)) return *d;
  }
  return 0.0;
}

std::string Value::as_text() const {
  if (auto* s = std::get_if<std::string>(&v_)) return *s;
  if (auto* i = std::get_if<std::int64_t>(&v_)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&v_)) {
    // A value that is exactly a single (as SINGLE columns hold) reads with a single's digits.
    const float f = static_cast<float>(*d);
    // For example, 0.5 survives the float round trip and takes the single path, while 0.1 does not
    // and takes the double path.
    if (std::isfinite(*d) && static_cast<double>(f) == *d) return format_general(f);
    return format_general(*d);
  }
  return {};
}

const Bytes& Value::as_bytes() const {
  // The empty Bytes is static, so the returned reference stays valid after the call.
  static const Bytes empty;
  if (auto* b = std::get_if<Bytes>(&v_)) return *b;
  return empty;
}

}  // namespace veldar::db
