#pragma once
// The pseudo-section picture as a QImage, for the window and for PNG files.
#include <string>

#include "display/core/section_render.hpp"

class QImage;  // not included: veldar-cli includes this header and names variables "slots"

namespace veldar::display {

// The picture one pixel per cell, holding its own copy of the pixels; a null image when empty.
QImage section_qimage(const RgbImage& image);

// Writes the picture enlarged by the whole factor that brings its longer side nearest to
// 800 pixels (one pixel per cell when it is already larger), so cells stay square blocks.
bool write_section_png(const RgbImage& image, const std::string& path, std::string& error);

}  // namespace veldar::display
