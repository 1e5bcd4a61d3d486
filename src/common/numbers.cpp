#include "common/numbers.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace veldar {

namespace {

template <typename T>
std::string general(T v) {
  if (v == 0) return "0";  // also negative zero
  return fmt::format("{}", v);
}

// A decimal number as sign, significant digits and the power of ten of the last digit:
// value = (negative ? -1 : 1) * digits * 10^exponent.
struct Decimal {
  bool negative = false;
  std::string digits;
  long exponent = 0;
};

// Splits a finite general text ("-2.675", "1e-05", "1.2345678e+17") into a Decimal.
Decimal decompose(std::string_view text) {
  Decimal d;
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') {
    d.negative = true;
    ++i;
  }
  long fraction_digits = 0;
  bool after_point = false;
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (text[i] == '.') {
      after_point = true;
      continue;
    }
    d.digits.push_back(text[i]);
    if (after_point) ++fraction_digits;
  }
  long exp10 = 0;
  if (i < text.size()) {
    std::string_view e = text.substr(i + 1);
    if (!e.empty() && e.front() == '+') e.remove_prefix(1);
    std::from_chars(e.data(), e.data() + e.size(), exp10);
  }
  d.exponent = exp10 - fraction_digits;
  return d;
}

// Adds one to a string of decimal digits.
void increment(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  digits.insert(digits.begin(), '1');
}

std::string fixed_from_general(const std::string& text, int decimals) {
  if (decimals < 0) decimals = 0;
  const Decimal d = decompose(text);
  // The whole number value * 10^decimals, as decimal digits.
  std::string n;
  const long shift = d.exponent + decimals;
  if (shift >= 0) {
    n = d.digits + std::string(static_cast<std::size_t>(shift), '0');
  } else {
    const auto dropped = static_cast<std::size_t>(-shift);
    if (dropped <= d.digits.size()) {
      n = d.digits.substr(0, d.digits.size() - dropped);
      // Halves away from zero: only the first dropped digit decides.
      if (d.digits[d.digits.size() - dropped] >= '5') increment(n);
    }
  }
  const auto first = n.find_first_not_of('0');
  n = first == std::string::npos ? std::string() : n.substr(first);
  const bool zero = n.empty();
  const auto width = static_cast<std::size_t>(decimals) + 1;
  if (n.size() < width) n.insert(0, width - n.size(), '0');
  if (decimals > 0) n.insert(n.size() - static_cast<std::size_t>(decimals), 1, '.');
  if (d.negative && !zero) n.insert(0, 1, '-');
  return n;
}

template <typename T>
std::string fixed(T v, int decimals) {
  if (!std::isfinite(v)) return general(v);
  return fixed_from_general(general(v), decimals);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_space(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string format_general(float v) { return general(v); }
std::string format_general(double v) { return general(v); }

std::string format_fixed(float v, int decimals) { return fixed(v, decimals); }
std::string format_fixed(double v, int decimals) { return fixed(v, decimals); }

SignificantDigits significant_digits(double v, int count) {
  SignificantDigits out;
  const auto n = static_cast<std::size_t>(count < 1 ? 1 : count);
  if (v == 0 || !std::isfinite(v)) {
    out.digits.assign(n, '0');
    return out;
  }
  Decimal d = decompose(general(v));
  out.negative = d.negative;
  const auto lead = d.digits.find_first_not_of('0');
  std::string digits = d.digits.substr(lead);
  // Power of ten of the first significant digit.
  long first = d.exponent + static_cast<long>(digits.size()) - 1;
  if (digits.size() > n) {
    const bool up = digits[n] >= '5';
    digits.resize(n);
    if (up) {
      increment(digits);
      if (digits.size() > n) {  // 999.. carried into a new leading digit
        digits.resize(n);
        ++first;
      }
    }
  } else {
    digits.append(n - digits.size(), '0');
  }
  out.digits = std::move(digits);
  out.first_exponent = first;
  return out;
}

long long round_half_even(double v) {
  if (std::isnan(v)) return 0;
  constexpr double kTwo63 = 9223372036854775808.0;
  if (v >= kTwo63) return std::numeric_limits<long long>::max();
  if (v < -kTwo63) return std::numeric_limits<long long>::min();
  const double below = std::floor(v);
  const double fraction = v - below;  // exact for every double
  double r = below;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0)) r = below + 1.0;
  if (r >= kTwo63) return std::numeric_limits<long long>::max();
  return static_cast<long long>(r);
}

std::optional<double> parse_number(std::string_view text) {
  std::size_t b = 0;
  std::size_t e = text.size();
  while (b < e && is_space(text[b])) ++b;
  while (e > b && is_space(text[e - 1])) --e;
  const std::string_view body = text.substr(b, e - b);

  // Validate the grammar and build a copy that from_chars reads (no '+', 'e' for the exponent).
  std::string clean;
  clean.reserve(body.size());
  std::size_t i = 0;
  if (i < body.size() && (body[i] == '+' || body[i] == '-')) {
    if (body[i] == '-') clean.push_back('-');
    ++i;
  }
  int mantissa_digits = 0;
  bool point = false;
  // Decimal magnitude of the mantissa's first significant digit, to tell overflow from underflow.
  long leading_position = 0;
  bool significant = false;
  long integer_digits = 0;
  long zeros_after_point = 0;
  for (; i < body.size(); ++i) {
    const char c = body[i];
    if (is_digit(c)) {
      ++mantissa_digits;
      if (!point) {
        if (significant || c != '0') {
          significant = true;
          ++integer_digits;
        }
      } else if (!significant) {
        if (c == '0') {
          ++zeros_after_point;
        } else {
          significant = true;
        }
      }
      clean.push_back(c);
    } else if (c == '.' && !point) {
      point = true;
      clean.push_back(c);
    } else {
      break;
    }
  }
  if (mantissa_digits == 0) return std::nullopt;
  leading_position = integer_digits > 0 ? integer_digits : -zeros_after_point;
  long exponent = 0;
  if (i < body.size()) {
    const char c = body[i];
    if (c != 'e' && c != 'E' && c != 'd' && c != 'D') return std::nullopt;
    clean.push_back('e');
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) {
      clean.push_back(body[i]);
      ++i;
    }
    const std::size_t exponent_start = i;
    while (i < body.size() && is_digit(body[i])) clean.push_back(body[i++]);
    if (i == exponent_start || i != body.size()) return std::nullopt;
    const std::string_view digits = body.substr(exponent_start, i - exponent_start);
    // An exponent too long for a long is far outside a double either way: it saturates.
    if (std::from_chars(digits.data(), digits.data() + digits.size(), exponent).ec != std::errc()) {
      exponent = std::numeric_limits<long>::max();
    }
    if (clean[clean.size() - digits.size() - 1] == '-') exponent = -exponent;
  }

  double value = 0.0;
  const auto result = std::from_chars(clean.data(), clean.data() + clean.size(), value);
  if (result.ptr != clean.data() + clean.size()) return std::nullopt;
  if (result.ec == std::errc::result_out_of_range) {
    if (!significant) return clean.front() == '-' ? -0.0 : 0.0;
    // Out of range is beyond the largest double or below half the smallest subnormal; the
    // magnitude leading_position + exponent tells which. Compared instead of added: the exponent
    // may be anywhere in the range of a long (leading_position is bounded by the text's length).
    if (exponent > -leading_position) return std::nullopt;
    return clean.front() == '-' ? -0.0 : 0.0;
  }
  if (result.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<float> parse_single(std::string_view text) {
  const auto v = parse_number(text);
  if (!v) return std::nullopt;
  // Values up to half a unit beyond the largest single still round to it (its shortest text,
  // 3.4028235e+38, reads back as slightly more than the largest single).
  constexpr double kMax = std::numeric_limits<float>::max();
  const double half_ulp = (kMax - static_cast<double>(std::nextafter(
                                      std::numeric_limits<float>::max(), 0.0f))) / 2;
  if (!(std::fabs(*v) < kMax + half_ulp)) return std::nullopt;
  if (std::fabs(*v) > kMax) return static_cast<float>(std::copysign(kMax, *v));
  return static_cast<float>(*v);
}

}  // namespace veldar
