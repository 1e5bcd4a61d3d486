#pragma once
// The choice of "the value" of a window among the reduced figures, and the codes under which the
// panel and plots, the channel merge and the output writers pass that choice around.
#include <array>
#include <optional>
#include <string_view>

#include "review/reduction.hpp"

namespace veldar::review {

enum class OutputValue { Mean, Median, Minimum, Maximum };

struct OutputValueCodes {
  OutputValue value;
  std::string_view name;   // the list entry
  SummaryRow summary_row;  // panel and plot summary row
  int merge_code;          // stored with a merge definition
  int output_code;         // passed to the output writers
};

// In list order: "Mean", "Median", "Minimum", "Maximum".
inline constexpr std::array<OutputValueCodes, 4> kOutputValues{{
    {OutputValue::Mean, "Mean", SummaryRow::Mean, 1, 0},
    {OutputValue::Median, "Median", SummaryRow::Med, 2, 1},
    {OutputValue::Minimum, "Minimum", SummaryRow::Min, 3, 2},
    {OutputValue::Maximum, "Maximum", SummaryRow::Max, 4, 3},
}};

// The output frame's list begins with this entry: no reduction, every accepted repeat written.
inline constexpr std::string_view kOutputValueRaw = "RAW";

const OutputValueCodes& output_value_codes(OutputValue v);
// Lookups; nullopt for a name or code outside the table ("RAW" included).
std::optional<OutputValue> output_value_from_name(std::string_view name);
// The same by a name in any case ("mean", "MEDIAN"), as options are typed.
std::optional<OutputValue> output_value_from_any_case(std::string_view name);
std::optional<OutputValue> output_value_from_merge_code(int code);
std::optional<OutputValue> output_value_from_output_code(int code);

// The entries of the panel's and the merge's lists, and of the output frame's list.
std::array<std::string_view, 4> output_value_list();
std::array<std::string_view, 5> output_frame_value_list();

// The chosen figure of a reduced field.
double chosen_figure(const RepeatSummary& s, OutputValue v);

}  // namespace veldar::review
