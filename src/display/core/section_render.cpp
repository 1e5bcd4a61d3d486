/*
 * Turns a pseudo-section grid into an RGB picture: render_section takes the value range of the
 * grid, section_histogram counts the filled cells in each of the 4096 bins of that range,
 * equalised_lookup turns the counts into colour indices, and section_colour turns each index into
 * a hue. Each cell's bin is found again with bin_of, so the histogram and the picture must be
 * built with the same low and high.
 */
#include "display/core/section_render.hpp"

#include <algorithm>
#include <cmath>

#include "common/null_values.hpp"
#include "common/numbers.hpp"

namespace veldar::display {

namespace {

// Bin 0 .. 4095 of v within low .. high, values on or beyond the ends going to the end bins: with
// low 0 and high 10, v 5 gives 2048 and v 10 gives 4096, clamped to 4095.
int bin_of(float v, float low, float high) {
  const double f = (static_cast<double>(v) - low) / (static_cast<double>(high) - low);
  return std::clamp(static_cast<int>(f * kSectionBins), 0, kSectionBins - 1);
}

}  // namespace

std::vector<long long> section_histogram(const SectionGrid& grid, float low, float high) {
  std::vector<long long> counts(kSectionBins, 0);
  for (const float v : grid.cells)
    if (is_present(v)) ++counts[static_cast<std::size_t>(bin_of(v, low, high))];
  return counts;
}

std::vector<int> equalised_lookup(const std::vector<long long>& counts) {
  std::vector<int> lookup(kSectionBins);
  long long n = 0;
  for (const long long c : counts) n += c;
  if (n == 0) {
    for (int i = 0; i < kSectionBins; ++i) lookup[static_cast<std::size_t>(i)] = i + 1;
    return lookup;
  }
  // Large grids are scaled to about 32000 counts, as rounded fractions of their bins.
  const double scale = n > 32000 ? 32000.0 / static_cast<double>(n) : 1.0;
  std::vector<long long> cumulative(kSectionBins);
  long long c = 0;
  // With 64000 cells the scale is 0.5, so a bin of 3 cells counts 2 (1.5 rounded) and a bin of 1
  // cell may count nothing.
  for (int i = 0; i < kSectionBins; ++i) {
    c += round_half_even(static_cast<double>(counts[static_cast<std::size_t>(i)]) * scale);
    cumulative[static_cast<std::size_t>(i)] = c;
  }
  // When scaling leaves every bin at zero, the total of 1 keeps the division finite and every bin
  // gets index 1.
  const double total = std::max<long long>(c, 1);
  // Index 1 + 4095 times the share of counted cells in this bin and below: bins before the first
  // filled one get 1, the last filled bin and every bin after it get 4096.
  for (int i = 0; i < kSectionBins; ++i)
    lookup[static_cast<std::size_t>(i)] = static_cast<int>(round_half_even(
        1.0 + 4095.0 * static_cast<double>(cumulative[static_cast<std::size_t>(i)]) / total +
        0.0001));
  return lookup;
}

std::array<std::uint8_t, 3> section_colour(int index) {
  // Hue from 240° (blue, lowest) down to 0° (red, highest) at full saturation and value.
  const double h = 240.0 * (1.0 - (std::clamp(index, 1, kSectionBins) - 1) / 4095.0) / 60.0;
  // h reaches 4 only at index 1; sector 3 with f 1 gives pure blue there.
  const int sector = std::min(static_cast<int>(h), 3);
  const double f = h - sector;
  const auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(255.0 * v)); };
  switch (sector) {
    case 0: return {255, byte(f), 0};        // red → yellow
    case 1: return {byte(1.0 - f), 255, 0};  // yellow → green
    case 2: return {0, 255, byte(f)};        // green → cyan
    default: return {0, byte(1.0 - f), 255}; // cyan → blue
  }
}

bool render_section(const SectionGrid& grid, RgbImage& image, std::string& error) {
  float low = 0.0f, high = 0.0f;
  if (!grid.range(low, high)) {
    error = "There was an error reading the grid file";
    return false;
  }
  // A grid whose cells are all equal has high == low, which would make bin_of divide by zero;
  // widened, all its cells fall into bin 0, which equalisation maps to 4096, red.
  if (high - low < 0.001f) high += 0.001f;
  std::vector<int> lookup;
  // Still under 0.0001 only when adding 0.001 left high unchanged, as float rounding does at large
  // magnitudes; the lookup is then the identity.
  if (high - low < 0.0001f) {
    lookup.resize(kSectionBins);
    for (int i = 0; i < kSectionBins; ++i) lookup[static_cast<std::size_t>(i)] = i + 1;
  } else {
    lookup = equalised_lookup(section_histogram(grid, low, high));
  }
  image.width = grid.grid.nx;
  image.height = grid.grid.ny;
  // Every byte starts at 255, so cells that are not present stay white; pixel i takes cell i.
  image.pixels.assign(grid.cells.size() * 3, 255);
  for (std::size_t i = 0; i < grid.cells.size(); ++i) {
    const float v = grid.cells[i];
    if (!is_present(v)) continue;
    const auto rgb = section_colour(lookup[static_cast<std::size_t>(bin_of(v, low, high))]);
    std::copy(rgb.begin(), rgb.end(), image.pixels.begin() + static_cast<std::ptrdiff_t>(3 * i));
  }
  return true;
}

}  // namespace veldar::display
