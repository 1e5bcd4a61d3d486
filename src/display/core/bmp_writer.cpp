/*
 * Builds a whole 24-bit bitmap file in memory, then writes it in one call. put32 and put16 store
 * little-endian integers at fixed header offsets. write_bmp checks the pixel buffer size, fills
 * the 54-byte headers, then copies the rows bottom-up with red and blue swapped.
 */
#include "display/core/bmp_writer.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace veldar::display {

namespace {

void put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void put16(std::string& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

}  // namespace

bool write_bmp(const std::string& path, const RgbImage& image, std::string& error) {
  // The input must hold exactly width × height × 3 bytes in top-row-first RGB order.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 3) {
    error = "An error occurred while generating the bmp file";
    return false;
  }
  // Each stored row is rounded up to four bytes; for a width of 5, 15 bytes become (15 + 3) / 4 ×
  // 4 = 18.
  const std::size_t row = (static_cast<std::size_t>(image.width) * 3 + 3) / 4 * 4;
  const std::size_t data = row * static_cast<std::size_t>(image.height);
  // The buffer starts zero-filled, so row padding and the header fields not set below
  // (compression, palette counts) are 0.
  std::string b(54 + data, '\0');
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, static_cast<std::uint32_t>(b.size()));
  put32(b, 10, 54);  // pixel data offset
  put32(b, 14, 40);  // BITMAPINFOHEADER
  put32(b, 18, static_cast<std::uint32_t>(image.width));
  put32(b, 22, static_cast<std::uint32_t>(image.height));  // positive: bottom row first
  put16(b, 26, 1);
  put16(b, 28, 24);
  put32(b, 34, static_cast<std::uint32_t>(data));
  put32(b, 38, 2835);  // 72 dpi
  put32(b, 42, 2835);
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* src =
        image.pixels.data() + static_cast<std::size_t>(image.height - 1 - y) * image.width * 3;
    char* dst = b.data() + 54 + static_cast<std::size_t>(y) * row;
    for (int x = 0; x < image.width; ++x) {  // stored blue, green, red
      dst[3 * x] = static_cast<char>(src[3 * x + 2]);
      dst[3 * x + 1] = static_cast<char>(src[3 * x + 1]);
      dst[3 * x + 2] = static_cast<char>(src[3 * x]);
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // The write is skipped when the open failed; the single check below then reports either failure.
  if (out) out.write(b.data(), static_cast<std::streamsize>(b.size()));
  if (!out) {
    error = "An error occurred while generating the bmp file: " + std::string(std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace veldar::display
