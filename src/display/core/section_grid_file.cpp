/*
 * Writes, reads and probes the grid file whose layout the header describes, storing every field
 * byte by byte, lowest byte first. write_section_grid stores the cells in the top-row-first order
 * that SectionGrid already keeps, so the file body is the vector as it stands. read_section_grid
 * checks the magic and sizes before reading the cells. read_grid_cell seeks to a single cell
 * without loading the others.
 */
#include "display/core/section_grid_file.hpp"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "common/null_values.hpp"

namespace veldar::display {

namespace {

constexpr char kMagic[] = "VELDARGRD1";

// Stores v's bytes at offset `at`, lowest first. It indexes rather than appends, so b must already
// hold at + sizeof(T) bytes. The unsigned type is chosen by size, 8 or 4 bytes.
template <typename T>
void put(std::string& b, std::size_t at, T v) {
  using U = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
  const U bits = std::bit_cast<U>(v);
  for (std::size_t i = 0; i < sizeof(T); ++i) b[at + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

template <typename T>
T get(const char* b) {
  using U = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
  // Each byte goes through unsigned char, so a byte such as 0xFF is not sign-extended over the
  // higher bits.
  U bits = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i)
    bits |= static_cast<U>(static_cast<unsigned char>(b[i])) << (8 * i);
  return std::bit_cast<T>(bits);
}

}  // namespace

bool SectionGrid::range(float& low, float& high) const {
  bool any = false;
  for (const float v : cells) {
    if (!is_present(v)) continue;
    // The first filled cell seeds both ends, so low and high are left untouched when every cell is
    // empty.
    if (!any) low = high = v;
    low = std::min(low, v);
    high = std::max(high, v);
    any = true;
  }
  return any;
}

bool write_section_grid(const std::string& path, const SectionGrid& g, std::string& error) {
  const std::size_t n = static_cast<std::size_t>(g.grid.nx) * static_cast<std::size_t>(g.grid.ny);
  if (g.cells.size() != n) {
    error = "The grid holds " + std::to_string(g.cells.size()) + " cells, not " + std::to_string(n);
    return false;
  }
  std::string b(kGridHeaderBytes + 4 * n, '\0');
  std::memcpy(b.data(), kMagic, sizeof kMagic - 1);
  put<std::int32_t>(b, 16, g.grid.nx);
  put<std::int32_t>(b, 20, g.grid.ny);
  const double reals[] = {g.grid.x0, g.grid.x1, g.grid.y0, g.grid.y1, g.grid.dx, g.grid.dy};
  for (std::size_t i = 0; i < 6; ++i) put<double>(b, 24 + 8 * i, reals[i]);
  // When every cell is empty, range leaves kBlank in both ends, so the header's minimum and
  // maximum read as empty.
  float low = kBlank, high = kBlank;
  g.range(low, high);
  put<float>(b, 72, low);
  put<float>(b, 76, high);
  for (std::size_t i = 0; i < n; ++i) put<float>(b, kGridHeaderBytes + 4 * i, g.cells[i]);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(b.data(), static_cast<std::streamsize>(b.size()));
  if (!out) {
    error = "Cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::optional<SectionGrid> read_section_grid(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::string h(kGridHeaderBytes, '\0');
  if (!in || !in.read(h.data(), static_cast<std::streamsize>(h.size())) ||
      h.compare(0, sizeof kMagic - 1, kMagic) != 0) {
    error = "There was an error reading the grid file";
    return std::nullopt;
  }
  SectionGrid g;
  g.grid.nx = get<std::int32_t>(h.data() + 16);
  g.grid.ny = get<std::int32_t>(h.data() + 20);
  double* reals[] = {&g.grid.x0, &g.grid.x1, &g.grid.y0, &g.grid.y1, &g.grid.dx, &g.grid.dy};
  for (std::size_t i = 0; i < 6; ++i) *reals[i] = get<double>(h.data() + 24 + 8 * i);
  // The sizes are checked before nx × ny cells are allocated, which bounds a read at 4096 × 4096
  // cells.
  if (g.grid.nx <= 0 || g.grid.ny <= 0 || g.grid.nx > kMaximumGridCells ||
      g.grid.ny > kMaximumGridCells) {
    error = "There was an error reading the grid file";
    return std::nullopt;
  }
  const std::size_t n = static_cast<std::size_t>(g.grid.nx) * static_cast<std::size_t>(g.grid.ny);
  std::string b(4 * n, '\0');
  if (!in.read(b.data(), static_cast<std::streamsize>(b.size()))) {
    error = "There was an error reading the grid file";
    return std::nullopt;
  }
  g.cells.resize(n);
  for (std::size_t i = 0; i < n; ++i) g.cells[i] = get<float>(b.data() + 4 * i);
  return g;
}

std::optional<float> read_grid_cell(const std::string& path, int ix, int iy) {
  std::ifstream in(path, std::ios::binary);
  char h[24];
  // Only the first 24 bytes are read, enough for nx and ny; the magic is not checked here.
  if (!in.read(h, sizeof h)) return std::nullopt;
  const int nx = get<std::int32_t>(h + 16), ny = get<std::int32_t>(h + 20);
  if (ix < 0 || iy < 0 || ix >= nx || iy >= ny) return std::nullopt;
  // Rows are stored from the top, so iy flips. With ny = 30, iy = 0 is file row 29, and its cell
  // ix = 2 lies at 512 + 4 × (29 × nx + 2).
  const auto at = kGridHeaderBytes + 4 * (static_cast<std::size_t>(ny - 1 - iy) *
                                              static_cast<std::size_t>(nx) +
                                          static_cast<std::size_t>(ix));
  char c[4];
  if (!in.seekg(static_cast<std::streamoff>(at)) || !in.read(c, 4)) return std::nullopt;
  const float v = get<float>(c);
  if (!is_present(v)) return std::nullopt;
  return v;
}

}  // namespace veldar::display
