#include "display/core/palette.hpp"

#include <array>

namespace veldar::display {

std::uint32_t palette_colour(int n) {
  static constexpr std::array<std::uint32_t, 16> kPalette{
      0x007FFF,  // 0
      0xFF0000, 0x00FF00, 0x0000FF, 0xFF00FF, 0xFFFF00, 0x00FFFF,
      0x33FFB2,  // 7
      // 8 to 14: grey, light blue, light green, light cyan, light red, light magenta, light yellow
      0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00,
      0xFF7F00,  // 15
  };
  const int i = ((n % 16) + 16) % 16;
  return kPalette[static_cast<std::size_t>(i)];
}

}  // namespace veldar::display
