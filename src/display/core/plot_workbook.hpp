#pragma once
// The workbook of the graph on show, as the repeats panel draws it and `veldar-cli workbook`
// writes it: one station's workbook, or a multi plot's drawn in the observed and rate kinds.
#include <cstddef>
#include <functional>

#include "display/core/decay_plot.hpp"
#include "display/core/plot_description.hpp"
#include "display/core/workbook_writer.hpp"

namespace veldar::display {

// `plot` draws the multi plot in one kind; it is asked for the observed response and the rate
// of decay, which the data sheet and the two charts are made of.
StationWorkbook multi_plot_workbook(const std::function<PlotDescription(PlotKind)>& plot,
                                    MultiWorkbook what, PlotKind shown, const WorkbookPlace& place,
                                    const PlotDefaults& defaults);

// The curves a workbook holds: the data sheet's rows after the times of a station workbook, or
// the row pairs of a multi workbook.
std::size_t workbook_curves(const StationWorkbook& workbook, bool multi);

}  // namespace veldar::display
