#pragma once
// The number texts of the output files, named by their patterns, and the fixed-width fields they
// are written in. One formatter serves every writer so that a value reads the same in each file.
//
//   pattern        example (0.0012345)   meaning
//   "0"…"0.0000"   "0.0012"              fixed point, that many decimals
//   "00"…"0000"    "012" (12, "000")     a whole number padded with zeros to that many digits
//   "0.0000E+00"   "1.2345E-03"          four decimals, capital E, sign, at least two digits
//   "0.0000E+0"    "1.2345E-3"           the same with at least one exponent digit
//   "0.0000e+00"   "1.2345e-03"          small e, at least two exponent digits
//   "0.0000e+0"    "1.2345e-3"           small e, at least one exponent digit
//   ".0000e+0"     ".1235e-2"            mantissa below 1, four significant digits
//
// Mantissas are rounded from the shortest text of the value, halves away from zero, as the fixed
// forms are. Zero is "0.0000E+00" (".0000e+0"); NaN and infinities are written "nan", "inf".
#include <string>
#include <string_view>

namespace veldar::output {

// `value` in the form `pattern`; a pattern outside the table above throws std::invalid_argument.
std::string number_text(double value, std::string_view pattern);

// `text` padded on the left with blanks to `width` characters; a longer text is not cut.
std::string right_aligned(std::string_view text, std::size_t width);
// The first `width` characters of `text`.
std::string cut_text(std::string_view text, std::size_t width);
// `text` right-aligned in `width`, with one blank before it when it fills the width or more, so a
// column that overflows never runs into the column before it.
std::string spaced_field(std::string_view text, std::size_t width);
// number_text right-aligned in `width`.
inline std::string number_field(double value, std::string_view pattern, std::size_t width) {
  return right_aligned(number_text(value, pattern), width);
}

}  // namespace veldar::output
