/*
 * Maps each of the four output choices to its list name, summary row, merge code and output-writer
 * code through the single table kOutputValues. Each lookup scans that table in order and returns
 * the first match. The reverse lookups return nullopt when no entry matches, so callers must
 * handle an unknown name or code themselves.
 */
#include "review/output_values.hpp"

#include "common/text.hpp"

namespace veldar::review {

const OutputValueCodes& output_value_codes(OutputValue v) {
  for (const auto& c : kOutputValues) {
    if (c.value == v) return c;
  }
  return kOutputValues[0];  // unreachable for a valid enumerator
}

std::optional<OutputValue> output_value_from_name(std::string_view name) {
  for (const auto& c : kOutputValues) {
    if (c.name == name) return c.value;
  }
  return std::nullopt;
}

std::optional<OutputValue> output_value_from_any_case(std::string_view name) {
  for (const auto& c : kOutputValues) {
    if (equals_ignore_case(c.name, name)) return c.value;
  }
  return std::nullopt;
}

std::optional<OutputValue> output_value_from_merge_code(int code) {
  for (const auto& c : kOutputValues) {
    if (c.merge_code == code) return c.value;
  }
  return std::nullopt;
}

std::optional<OutputValue> output_value_from_output_code(int code) {
  for (const auto& c : kOutputValues) {
    if (c.output_code == code) return c.value;
  }
  return std::nullopt;
}

std::array<std::string_view, 4> output_value_list() {
  std::array<std::string_view, 4> list{};
  // Names are copied in table order, so index i of the list is entry i of kOutputValues.
  for (std::size_t i = 0; i < kOutputValues.size(); ++i) list[i] = kOutputValues[i].name;
  return list;
}

std::array<std::string_view, 5> output_frame_value_list() {
  // Slot 0 holds "RAW", so each choice sits one index later than in the panel list: "Median" is 1
  // there and 2 here.
  std::array<std::string_view, 5> list{kOutputValueRaw};
  for (std::size_t i = 0; i < kOutputValues.size(); ++i) list[i + 1] = kOutputValues[i].name;
  return list;
}

// Reads the summary row tied to the choice, e.g. Minimum reads SummaryRow::Min.
double chosen_figure(const RepeatSummary& s, OutputValue v) {
  return s.row(output_value_codes(v).summary_row);
}

}  // namespace veldar::review
