/*
 * Turns doubles into the fixed, zero-padded and exponent texts named by number_text's patterns,
 * building the exponent forms from the digits and exponent that significant_digits returns. It
 * also pads or cuts texts into fixed-width columns.
 */
#include "output/number_texts.hpp"

#include <cmath>
#include <stdexcept>

#include "common/numbers.hpp"

namespace veldar::output {
namespace {

// An exponent with its sign and at least `min_digits` digits.
std::string exponent_text(long e, char letter, int min_digits) {
  // The sign is written separately, so the digits are those of the magnitude: e = -3 with
  // min_digits 2 gives "E-03".
  std::string digits = std::to_string(e < 0 ? -e : e);
  if (digits.size() < static_cast<std::size_t>(min_digits))
    digits.insert(0, static_cast<std::size_t>(min_digits) - digits.size(), '0');
  return std::string(1, letter) + (e < 0 ? "-" : "+") + digits;
}

// d.dddd × 10^e: one digit before the point and `decimals` after it.
std::string scientific(double v, int decimals, char letter, int min_digits) {
  if (!std::isfinite(v)) return format_general(v);
  // Asks for decimals + 1 digits, one for before the point: 0.0012345 with 4 decimals gives digits
  // "12345" and exponent -3, so "1.2345E-03".
  const SignificantDigits s = significant_digits(v, decimals + 1);
  std::string out = s.negative ? "-" : "";
  out += s.digits.substr(0, 1);
  if (decimals > 0) out += "." + s.digits.substr(1);
  return out + exponent_text(s.first_exponent, letter, min_digits);
}

// .dddd × 10^e: the mantissa below 1, no digit before the point.
std::string fraction_scientific(double v, int decimals, char letter, int min_digits) {
  if (!std::isfinite(v)) return format_general(v);
  const SignificantDigits s = significant_digits(v, decimals);
  // The exponent is one higher because the point moves to the left of the first digit: 0.0012345
  // gives "1235" with first exponent -3, so ".1235e-2"; zero always takes exponent 0.
  const long e = v == 0 ? 0 : s.first_exponent + 1;
  return (s.negative ? "-." : ".") + s.digits + exponent_text(e, letter, min_digits);
}

std::string zero_padded(double v, std::size_t digits) {
  if (!std::isfinite(v)) return format_general(v);
  // Rounds to a whole number first, then pads after the sign: -5 with 3 digits gives "-005"; a
  // longer number such as 12345 is not cut.
  std::string t = format_fixed(v, 0);
  const bool negative = !t.empty() && t.front() == '-';
  if (negative) t.erase(0, 1);
  if (t.size() < digits) t.insert(0, digits - t.size(), '0');
  return negative ? "-" + t : t;
}

}  // namespace

std::string number_text(double value, std::string_view pattern) {
  // Patterns must match exactly; any other spelling falls through to the throw.
  if (pattern == "0") return format_fixed(value, 0);
  if (pattern == "0.0") return format_fixed(value, 1);
  if (pattern == "0.00") return format_fixed(value, 2);
  if (pattern == "0.000") return format_fixed(value, 3);
  if (pattern == "0.0000") return format_fixed(value, 4);
  if (pattern == "00") return zero_padded(value, 2);
  if (pattern == "000") return zero_padded(value, 3);
  if (pattern == "0000") return zero_padded(value, 4);
  if (pattern == "0.0000E+00") return scientific(value, 4, 'E', 2);
  if (pattern == "0.0000E+0") return scientific(value, 4, 'E', 1);
  if (pattern == "0.0000e+00") return scientific(value, 4, 'e', 2);
  if (pattern == "0.0000e+0") return scientific(value, 4, 'e', 1);
  if (pattern == ".0000e+0") return fraction_scientific(value, 4, 'e', 1);
  throw std::invalid_argument("no number form \"" + std::string(pattern) + "\"");
}

std::string right_aligned(std::string_view text, std::size_t width) {
  std::string out;
  if (text.size() < width) out.assign(width - text.size(), ' ');
  out += text;
  return out;
}

std::string spaced_field(std::string_view text, std::size_t width) {
  // With width 5, "123" becomes "  123" and "12345" becomes " 12345", which is six characters.
  return text.size() < width ? right_aligned(text, width) : " " + std::string(text);
}

std::string cut_text(std::string_view text, std::size_t width) {
  return std::string(text.substr(0, width));
}

}  // namespace veldar::output
