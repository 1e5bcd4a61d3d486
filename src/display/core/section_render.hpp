#pragma once
// The picture of a pseudo-section grid: the filled cells sorted into 4096 value bins, the bins
// mapped to colours by histogram equalisation, one pixel per cell, the top row first.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "display/core/section_grid_file.hpp"

namespace veldar::display {

inline constexpr int kSectionBins = 4096;

// 24-bit pixels, rows from the top, three bytes red, green, blue per pixel.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// The count of filled cells in each of the 4096 bins between low and high.
std::vector<long long> section_histogram(const SectionGrid& grid, float low, float high);

// The colour index (1 .. 4096) of each bin: equalised over the counts, or the identity when the
// counts are all zero.
std::vector<int> equalised_lookup(const std::vector<long long>& counts);

// The colour of index 1 .. 4096: blue through cyan, green and yellow to red; empty cells white.
std::array<std::uint8_t, 3> section_colour(int index);

// The picture of the grid. Fails with "There was an error reading the grid file" when no cell
// is filled.
bool render_section(const SectionGrid& grid, RgbImage& image, std::string& error);

}  // namespace veldar::display
