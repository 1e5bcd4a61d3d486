#pragma once
// The series colours of every plot, by a number taken modulo 16.
#include <cstdint>

namespace veldar::display {

inline constexpr std::uint32_t kBlack = 0x000000;
inline constexpr std::uint32_t kRed = 0xFF0000;

// 24-bit RGB (0xRRGGBB) of palette entry n mod 16 (negative n counts back from 16).
std::uint32_t palette_colour(int n);

}  // namespace veldar::display
