#pragma once
// Number formatting, rounding and the numeric test of typed or read texts.
#include <optional>
#include <string>
#include <string_view>

namespace veldar {

// The general format: the shortest text that reads back to the same value (single or double),
// as fmt writes it: plain decimal for 1e-5 <= |v| < 1e16 ("100000", "1234567", "0.0001",
// "0.33333334"), otherwise a mantissa and a signed exponent of at least two digits ("1e-05",
// "1e+20", "-1e+32"). C, Fortran list-directed and spreadsheet readers all accept these forms.
// Negative zero is written "0"; infinities and NaN as "inf", "-inf", "nan".
// A value stored as a single must be written through the float overload: widened to a double,
// 0.1f would read "0.10000000149011612".
std::string format_general(float v);
std::string format_general(double v);

// A fixed number of decimals, the "0", "0.0", "0.00", "0.000" and "0.0000" formats.
// The value is rounded from its shortest general text, halves away from zero, so a single 2.675
// gives "2.68" with two decimals (as the value reads) and not "2.67" (as its binary neighbour
// 2.67499995 would). A result that rounds to zero carries no minus sign. `decimals` is 0..15.
std::string format_fixed(float v, int decimals);
std::string format_fixed(double v, int decimals);

// The first `count` significant digits of a finite value (1 <= count <= 17), rounded from its
// shortest general text with halves away from zero, and the power of ten of the first digit:
// 0.0012345 with 4 digits is {false, "1235", -3}, i.e. 1.235e-3. Zero gives all zeros and
// exponent 0; 9.99995 with 5 digits carries to {"10000", 1}.
struct SignificantDigits {
  bool negative = false;
  std::string digits;
  long first_exponent = 0;
};
SignificantDigits significant_digits(double v, int count);

// Conversion of a real number to a whole number: nearest, halves to the even neighbour
// (0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -2.5 -> -2). NaN gives 0; values beyond the range of long long
// give its limits.
long long round_half_even(double v);

// The numeric test of a whole text: optional blanks or tabs around an optional sign, digits with
// at most one decimal point (".5" and "5." count) and an optional exponent introduced by e, E, d
// or D (the last two as Fortran writes doubles). Nothing else: no thousands separators, hex,
// "inf" or "nan". nullopt when the text is not such a number or overflows a double, whatever the
// size of its exponent; a value that rounds to zero below the smallest subnormal reads as zero
// of its sign ("1e-999999999999" is 0, "1e999999999999" is nullopt).
std::optional<double> parse_number(std::string_view text);

// parse_number for a value kept as a single: nullopt also when it lies beyond a single's range.
std::optional<float> parse_single(std::string_view text);

}  // namespace veldar
