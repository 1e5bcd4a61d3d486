/*
 * Maps between the section bitmap's box and its grid. fit_picture sets the margins and the pixels
 * per cell. pointer_position and cell_under then use that fit to turn a pixel into a world
 * position or a cell, and pressed_value_text reads that cell's value.
 */
#include "display/core/section_picture.hpp"

#include <cmath>

#include "common/null_values.hpp"
#include "common/numbers.hpp"

namespace veldar::display {

PictureFit fit_picture(const GridDescription& grid, int box_width, int box_height) {
  PictureFit f;
  const double cells_x = static_cast<double>(round_half_even((grid.x1 - grid.x0) / grid.dx));
  const double cells_y = static_cast<double>(round_half_even((grid.y1 - grid.y0) / grid.dy));
  if (cells_x <= 0.0 || cells_y <= 0.0 || box_width <= 20 || box_height <= 20) return f;
  const double aspect = cells_x / cells_y;
  const double w = box_width, h = box_height;
  // A grid relatively wider than the box spans the width less two 10-pixel margins and is centred
  // vertically. Example: a 400 × 300 box and 40 × 10 cells give aspect 4, top = round((300 −
  // 380/4)/2) = round(102.5) = 102, width 380 and height 96.
  if (aspect >= w / h) {
    f.left = 10.0;
    f.top = static_cast<double>(round_half_even((h - (w - 20.0) / aspect) / 2.0));
  } else {
    f.top = 10.0;
    f.left = static_cast<double>(round_half_even((w - (h - 20.0) * aspect) / 2.0));
  }
  f.width = w - 2.0 * f.left;
  f.height = h - 2.0 * f.top;
  f.pixels_per_cell_x = f.width / cells_x;
  f.pixels_per_cell_y = f.height / cells_y;
  return f;
}

PointerPosition pointer_position(const GridDescription& grid, const PictureFit& fit, double px,
                                 double py, double stretch) {
  PointerPosition p;
  // The negated test also rejects a NaN stretch.
  if (fit.pixels_per_cell_x <= 0.0 || fit.pixels_per_cell_y <= 0.0 || !(stretch > 0.0)) return p;
  p.x = grid.x0 + (px - fit.left) / fit.pixels_per_cell_x * grid.dx;
  // Screen y grows downwards from the grid's top y1, so depth falls as py grows. Dividing by the
  // stretch gives unstretched depth.
  p.depth = (grid.y1 - (py - fit.top) / fit.pixels_per_cell_y * grid.dy) / stretch;
  return p;
}

std::optional<GridCell> cell_under(const GridDescription& grid, const PictureFit& fit, double px,
                                   double py) {
  if (fit.pixels_per_cell_x <= 0.0 || fit.pixels_per_cell_y <= 0.0) return std::nullopt;
  // Floor, not truncation: the half cell beyond the left or lower edge is outside too.
  const double fx = std::floor((px - fit.left) / fit.pixels_per_cell_x);
  const double world_y = grid.y1 - (py - fit.top) / fit.pixels_per_cell_y * grid.dy;
  // The pixel is mapped to world y first, so iy counts from the grid's bottom y0 as
  // SectionGrid::at expects.
  const double fy = std::floor((world_y - grid.y0) / grid.dy);
  if (fx < 0.0 || fy < 0.0 || fx >= grid.nx || fy >= grid.ny) return std::nullopt;
  return GridCell{static_cast<int>(fx), static_cast<int>(fy)};
}

std::string pressed_value_text(const SectionGrid& grid, const PictureFit& fit, double px,
                               double py) {
  const auto cell = cell_under(grid.grid, fit, px, py);
  if (!cell) return "null";
  const float v = grid.at(cell->ix, cell->iy);
  return is_present(v) ? format_general(v) : "null";
}

}  // namespace veldar::display
