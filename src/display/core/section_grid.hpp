#pragma once
// Gridding of the pseudo-section points by minimum curvature: GMT's surface module, called
// through the GMT C API in memory (the points as a virtual input file, the grid as a virtual
// output file). Nothing else in the program touches GMT.
#include <optional>
#include <string>
#include <vector>

#include "display/core/pseudo_section.hpp"
#include "display/core/section_grid_file.hpp"

namespace veldar::display {

// The options given to surface for a grid (pixel registration: one value per cell, the cell
// centres on whole multiples of the cell size) and search radius, without input and output.
// Cells farther than the search radius from every point are left empty (-M): beyond the data
// minimum curvature extrapolates freely, even to negative resistivities. (surface's own -S only
// seeds the first iteration, slowly, and changes nothing of the result's meaning.)
// The iteration cap is half of surface's own (-N250): on sections its coarse stages stall short
// of their limit and would run their whole cap (stride × N) for nothing, while the final stage
// still converges to surface's default limit well within 250 iterations. The grid is then as
// close to the fully converged minimum-curvature surface as with surface's defaults (a test
// holds it to that) and takes about a quarter less time.
std::string surface_options(const GridDescription& grid, double search_radius);

// Grids the resistivity (or, with `resistivity` false, the conductivity) of `points`. nullopt
// with `error` (GMT's own messages) when surface fails.
std::optional<SectionGrid> surface_grid(const std::vector<SectionPoint>& points,
                                        const GridDescription& grid, double search_radius,
                                        bool resistivity, std::string& error);

}  // namespace veldar::display
