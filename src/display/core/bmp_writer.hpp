#pragma once
// Windows bitmap files: uncompressed, 24 bits per pixel, rows stored from the bottom, each
// padded to a multiple of four bytes.
#include <string>

#include "display/core/section_render.hpp"

namespace veldar::display {

bool write_bmp(const std::string& path, const RgbImage& image, std::string& error);

}  // namespace veldar::display
