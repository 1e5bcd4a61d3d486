#pragma once
// The grid of a pseudo-section and its file. The file is a 512-byte header followed by nx × ny
// little-endian single-precision cells, rows stored from the top of the section: the cell
// (ix, iy), iy counted from the bottom, lies at byte 512 + 4 × ((ny − 1 − iy) × nx + ix).
// A value <= -1e30 is an empty cell.
//
// Header (little-endian): "VELDARGRD1" and zeros to byte 16; int32 nx, ny at 16; float64 x0,
// x1, y0, y1, dx, dy at 24; float32 minimum and maximum of the filled cells at 72; zeros to 512.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display/core/pseudo_section.hpp"

namespace veldar::display {

inline constexpr std::size_t kGridHeaderBytes = 512;

struct SectionGrid {
  GridDescription grid;
  std::vector<float> cells;  // ny rows of nx, the top row first; kBlank where empty

  float at(int ix, int iy) const {
    return cells[static_cast<std::size_t>(grid.ny - 1 - iy) * static_cast<std::size_t>(grid.nx) +
                 static_cast<std::size_t>(ix)];
  }
  // The smallest and largest filled cell; false when every cell is empty.
  bool range(float& low, float& high) const;
};

bool write_section_grid(const std::string& path, const SectionGrid& grid, std::string& error);
std::optional<SectionGrid> read_section_grid(const std::string& path, std::string& error);

// The cell of a grid file at (ix, iy) read from its place in the file; nullopt outside the grid,
// for an empty cell or when the file cannot be read.
std::optional<float> read_grid_cell(const std::string& path, int ix, int iy);

}  // namespace veldar::display
