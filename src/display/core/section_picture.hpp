#pragma once
// Where the pseudo-section picture lies in its box and what lies under the pointer: the bitmap
// fitted with its cells square and a margin of 10 pixels on the tighter side, the pointer's
// position along the line and in depth, and the cell it presses.
#include <optional>
#include <string>

#include "display/core/pseudo_section.hpp"
#include "display/core/section_grid_file.hpp"

namespace veldar::display {

struct PictureFit {
  double left = 0.0, top = 0.0;      // margins, pixels
  double width = 0.0, height = 0.0;  // the drawing, pixels
  double pixels_per_cell_x = 0.0, pixels_per_cell_y = 0.0;
};

// The fit of `grid` in a box of box_width × box_height pixels.
PictureFit fit_picture(const GridDescription& grid, int box_width, int box_height);

// The world position under a pixel: x along the line and the depth with the stretch k divided
// out (both measured from the grid's edges, not from its first station or depth 0).
struct PointerPosition {
  double x = 0.0;
  double depth = 0.0;
};
PointerPosition pointer_position(const GridDescription& grid, const PictureFit& fit, double px,
                                 double py, double stretch);

// The cell under a pixel; nullopt outside the grid.
struct GridCell {
  int ix = 0, iy = 0;
};
std::optional<GridCell> cell_under(const GridDescription& grid, const PictureFit& fit, double px,
                                   double py);

// What the third status panel shows for a pressed pixel: the cell's value in the general
// format, or "null" outside the grid or for an empty cell.
std::string pressed_value_text(const SectionGrid& grid, const PictureFit& fit, double px,
                               double py);

}  // namespace veldar::display
