#include "review/reduction.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace veldar::review {

namespace {

void check_column(std::size_t column, std::size_t columns) {
  if (column >= columns) {
    throw std::out_of_range("reduction column " + std::to_string(column) + " beyond " +
                            std::to_string(columns) + " columns");
  }
}

// Shell sort with the gaps 1, 4, 13, 40, ...
void shell_sort(float* a, std::size_t n) {
  std::size_t gap = 1;
  while (gap < n / 3) gap = 3 * gap + 1;
  for (; gap > 0; gap /= 3) {
    for (std::size_t i = gap; i < n; ++i) {
      const float v = a[i];
      std::size_t j = i;
      while (j >= gap && a[j - gap] > v) {
        a[j] = a[j - gap];
        j -= gap;
      }
      a[j] = v;
    }
  }
}

// Repeat sets are small and their values in no order, so comparison sorts spend their time on
// mispredicted branches. Up to this many values each one is placed by its rank instead (the
// number of smaller values, ties broken by position): branch-free and vectorised, and the same
// ascending list.
constexpr std::size_t kRankSortLimit = 32;

// Sorts a[0..n) ascending; `out` has room for n values and receives the list.
const float* sort_values(float* a, std::size_t n, float* out) {
  if (n > kRankSortLimit) {
    shell_sort(a, n);
    return a;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const float v = a[i];
    unsigned rank = 0;
    for (std::size_t j = 0; j < i; ++j) rank += a[j] <= v ? 1u : 0u;  // equal ones before it
    for (std::size_t j = i + 1; j < n; ++j) rank += a[j] < v ? 1u : 0u;
    out[rank] = v;
  }
  return out;
}

template <typename T>
T median_of_sorted(const float* a, std::size_t n) {
  if (n % 2 == 1) return static_cast<T>(a[n / 2]);
  return (static_cast<T>(a[n / 2 - 1]) + static_cast<T>(a[n / 2])) / static_cast<T>(2);
}

ReductionWork& thread_work() {
  thread_local ReductionWork work;
  return work;
}

}  // namespace

double RepeatSummary::row(SummaryRow r) const {
  switch (r) {
    case SummaryRow::Min: return min;
    case SummaryRow::Max: return max;
    case SummaryRow::Mean: return mean;
    case SummaryRow::Med: return median;
    case SummaryRow::StdDev: return stddev;
    case SummaryRow::StdErr: return relerr;
  }
  return kBlank;
}

RepeatSummary reduce_window_statistics(ReadingMatrix values, ReadingMatrix flags,
                                       std::size_t count, std::size_t column, std::size_t columns,
                                       ReductionWork& work) {
  check_column(column, columns);
  if (work.size() < 2 * count) work.resize(2 * count);
  float* taken = work.data();
  std::size_t n = 0;
  double sum = 0.0;
  double sum_sq = 0.0;
  for (std::size_t r = 0; r < count; ++r) {
    const float v = values.at(r, column);
    const bool takes_part = is_present(v) && flags.at(r, column) == 0.0f;
    // Branch-free: every value is written, only those taking part advance the list.
    taken[n] = v;
    n += takes_part;
    const double d = takes_part ? static_cast<double>(v) : 0.0;
    sum += d;
    sum_sq += d * d;
  }
  RepeatSummary s;
  if (n == 0) return s;
  const float* list = sort_values(taken, n, taken + count);
  const double dn = static_cast<double>(n);
  s.n = static_cast<int>(n);
  s.min = list[0];
  s.max = list[n - 1];
  s.mean = sum / dn;
  const double variance = (sum_sq - sum * sum / dn) / dn;
  s.stddev = std::sqrt(std::max(variance, 0.0));
  s.relerr = s.stddev * 100.0 / std::max(std::fabs(s.mean), 0.000001);
  s.median = median_of_sorted<double>(list, n);
  return s;
}

RepeatSummary reduce_window_statistics(ReadingMatrix values, ReadingMatrix flags,
                                       std::size_t count, std::size_t column,
                                       std::size_t columns) {
  return reduce_window_statistics(values, flags, count, column, columns, thread_work());
}

bool panel_state_accepts(std::string_view state) {
  return state == "PASS" || state.starts_with("USE");
}

RepeatSummary reduce_repeat_field(const RepeatSetView& set, std::size_t field,
                                  ReductionWork& work) {
  check_column(field, set.columns);
  const std::size_t count = set.b_states.size();
  if (work.size() < count) work.resize(count);
  float* list = work.data();
  std::size_t n = 0;
  float sum = 0.0f;
  float sum_sq = 0.0f;
  for (std::size_t r = 0; r < count; ++r) {
    const float v = set.fields.at(r, field);
    if (!is_present(v) || set.flags.at(r, field) != 0.0f) continue;
    if (!panel_state_accepts(set.b_states[r])) continue;
    // Insert into the ascending list.
    std::size_t j = n++;
    while (j > 0 && list[j - 1] > v) {
      list[j] = list[j - 1];
      --j;
    }
    list[j] = v;
    sum += v;
    sum_sq += v * v;
  }
  RepeatSummary s;
  if (n == 0) return s;
  const float fn = static_cast<float>(n);
  const float mean = sum / fn;
  s.n = static_cast<int>(n);
  s.min = list[0];
  s.max = list[n - 1];
  s.mean = mean;
  s.median = median_of_sorted<float>(list, n);
  if (n < 2) {
    s.stddev = 0.0;
    s.relerr = 0.0;
    return s;
  }
  const float variance = (sum_sq - sum * sum / fn) / fn;
  const float stddev = std::sqrt(std::max(variance, 0.0f));
  s.stddev = stddev;
  // The floor is applied to the single figures as shown; the quotient is rounded to a single.
  s.relerr = static_cast<float>(100.0 * stddev / std::max(std::fabs(static_cast<double>(mean)), 0.001));
  return s;
}

RepeatSummary reduce_repeat_field(const RepeatSetView& set, std::size_t field) {
  return reduce_repeat_field(set, field, thread_work());
}

}  // namespace veldar::review
