/*
 * Parses number text and rejects values a single or a 32-bit integer cannot hold.
 */
#include "survey/number_text.hpp"

#include "common/numbers.hpp"

namespace veldar::survey {

std::optional<double> single_number(std::string_view text) {
  if (!parse_single(text)) return std::nullopt;
  return parse_number(text);
}

std::optional<double> long_number(std::string_view text) {
  const std::optional<double> v = parse_number(text);
  if (!v) return std::nullopt;
  const long long n = round_half_even(*v);
  // The range is checked after rounding: 2147483647.4 passes, but 2147483647.5 rounds to
  // 2147483648 and is rejected.
  if (n < -2147483648LL || n > 2147483647LL) return std::nullopt;
  return v;
}

}  // namespace veldar::survey
