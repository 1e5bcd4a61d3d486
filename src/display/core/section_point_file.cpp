/*
 * Writes the gridded points as headerless 16-byte records: station, depth, conductivity, then
 * resistivity, each a little-endian single-precision float. The record count is the file size
 * divided by 16.
 */
#include "display/core/section_point_file.hpp"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace veldar::display {

namespace {

void put_single(std::string& out, double v) {
  // Each double is narrowed to float before its bits are taken, so precision beyond float's is
  // lost.
  const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(v));
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

}  // namespace

bool write_section_point_file(const std::string& path, const std::vector<SectionPoint>& points,
                              std::string& error) {
  std::string bytes;
  bytes.reserve(points.size() * 16);
  for (const auto& p : points) {
    put_single(bytes, p.station);
    put_single(bytes, p.depth);
    put_single(bytes, p.conductivity);
    put_single(bytes, p.resistivity);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    error = "Cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace veldar::display
