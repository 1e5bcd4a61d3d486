/*
 * Builds a multi plot's workbook from the plot drawn in the observed-response and rate-of-decay
 * kinds, and counts the curves of a workbook from its data-sheet rows.
 */
#include "display/core/plot_workbook.hpp"

namespace veldar::display {

StationWorkbook multi_plot_workbook(const std::function<PlotDescription(PlotKind)>& plot,
                                    MultiWorkbook what, PlotKind shown, const WorkbookPlace& place,
                                    const PlotDefaults& defaults) {
  const PlotDescription observed = plot(PlotKind::ObservedResponse);
  const PlotDescription rate = plot(PlotKind::RateOfDecay);
  return multi_workbook(observed, rate, what, shown, place, defaults);
}

std::size_t workbook_curves(const StationWorkbook& workbook, bool multi) {
  // Two rows per curve, so 6 rows give 3. Otherwise the first row is the times, so 6 rows give 5
  // curves and no rows give 0.
  if (multi) return workbook.rows.size() / 2;
  return workbook.rows.empty() ? 0 : workbook.rows.size() - 1;
}

}  // namespace veldar::display
