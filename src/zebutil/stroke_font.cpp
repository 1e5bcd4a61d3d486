// FONTDEF: the built-in 5052-byte stroke-font table. The original table's bytes are
// not available; this library's own simple single-stroke font is built here at
// compile time from the glyph outlines below, in the layout documented in zebutil_files.h.
#include <array>
#include <cstring>
#include <string_view>

#include "zebutil_files.h"

namespace {

// Size of the table FONTDEF copies out; the glyph data must end before its last byte, which is
// checked below.
constexpr std::size_t kTableBytes = 5052;
constexpr int kFirstCode = 32;
constexpr int kGlyphCount = 95;  // 32 .. 126
// Every glyph is written with the same advance of 6 grid units, and the header records a cell
// height of 9 for the grid's y range 0..8.
constexpr unsigned char kAdvance = 6;
constexpr unsigned char kCellHeight = 9;
constexpr unsigned char kMoveNext = 0x00;
constexpr unsigned char kEndGlyph = 0xFF;
// Header layout: four identifying bytes, the cell height, the first code, the glyph count and one
// zero byte; the 2-byte glyph offsets follow it.
constexpr std::size_t kHeaderBytes = 8;

// Glyph outlines on a grid x 0..4, y 0..8 (baseline 2, capitals and ascenders to 8, x-height 6,
// descenders to 0): points "xy" separated by blanks form one polyline; '|' starts a new one.
constexpr std::string_view kGlyphs[kGlyphCount] = {
    "",                                                 // space
    "28 24|22 22",                                      // !
    "18 17|38 37",                                      // "
    "13 17|33 37|04 44|06 46",                          // #
    "47 38 18 07 06 15 35 44 43 32 12 03|28 22",        // $
    "08 18 17 07 08|32 42 43 33 32|02 48",              // %
    "42 06 07 18 28 37 36 03 12 32 44",                 // &
    "28 27",                                            // '
    "38 27 23 32",                                      // (
    "18 27 23 12",                                      // )
    "23 27|04 46|06 44",                                // *
    "23 27|05 45",                                      // +
    "22 21 10",                                         // ,
    "05 45",                                            // -
    "22 22",                                            // .
    "02 48",                                            // /
    "12 03 07 18 38 47 43 32 12",                       // 0
    "17 28 22|12 32",                                   // 1
    "07 18 38 47 46 02 42",                             // 2
    "07 18 38 47 46 35 15|35 44 43 32 12 03",           // 3
    "32 38 04 44",                                      // 4
    "48 08 05 35 44 43 32 12 03",                       // 5
    "47 38 18 07 03 12 32 43 44 35 15 04",              // 6
    "08 48 22",                                         // 7
    "15 06 07 18 38 47 46 35 15 04 03 12 32 43 44 35",  // 8
    "44 35 15 06 07 18 38 47 43 32 12 03",              // 9
    "26 26|23 23",                                      // :
    "26 26|23 22 11",                                   // ;
    "47 05 43",                                         // <
    "04 44|06 46",                                      // =
    "07 45 03",                                         // >
    "07 18 38 47 46 25 24|22 22",                       // ?
    "34 25 26 37 46 43 32 12 03 07 18 38 47 45",        // @
    "02 06 28 46 42|04 44",                             // A
    "02 08 38 47 46 35 05|35 44 43 32 02",              // B
    "47 38 18 07 03 12 32 43",                          // C
    "02 08 38 47 43 32 02",                             // D
    "42 02 08 48|05 35",                                // E
    "02 08 48|05 35",                                   // F
    "47 38 18 07 03 12 32 43 45 25",                    // G
    "02 08|42 48|05 45",                                // H
    "12 32|18 38|22 28",                                // I
    "03 12 32 43 48",                                   // J
    "02 08|48 04|15 42",                                // K
    "08 02 42",                                         // L
    "02 08 25 48 42",                                   // M
    "02 08 42 48",                                      // N
    "12 03 07 18 38 47 43 32 12",                       // O
    "02 08 38 47 46 35 05",                             // P
    "12 03 07 18 38 47 43 32 12|24 42",                 // Q
    "02 08 38 47 46 35 05|25 42",                       // R
    "47 38 18 07 06 15 35 44 43 32 12 03",              // S
    "08 48|28 22",                                      // T
    "08 03 12 32 43 48",                                // U
    "08 22 48",                                         // V
    "08 12 25 32 48",                                   // W
    "02 48|08 42",                                      // X
    "08 25 48|25 22",                                   // Y
    "08 48 02 42",                                      // Z
    "38 18 12 32",                                      // [
    "08 42",                                            // backslash
    "18 38 32 12",                                      // ]
    "06 28 46",                                         // ^
    "01 41",                                            // _
    "18 27",                                            // `
    "16 36 45 42|44 14 03 12 32 43",                    // a
    "08 02|03 12 32 43 45 36 16 05",                    // b
    "45 36 16 05 03 12 32 43",                          // c
    "48 42|43 32 12 03 05 16 36 45",                    // d
    "04 44 45 36 16 05 03 12 32 43",                    // e
    "22 27 38 48|16 36",                                // f
    "46 41 30 10|43 32 12 03 05 16 36 45",              // g
    "08 02|05 16 36 45 42",                             // h
    "22 26|28 28",                                      // i
    "36 31 20 10 01|38 38",                             // j
    "08 02|36 03|14 42",                                // k
    "18 28 22|12 32",                                   // l
    "02 06|05 16 25 22|25 36 45 42",                    // m
    "02 06|05 16 36 45 42",                             // n
    "12 03 05 16 36 45 43 32 12",                       // o
    "06 00|05 16 36 45 43 32 12 03",                    // p
    "46 40|45 36 16 05 03 12 32 43",                    // q
    "02 06|04 26 46",                                   // r
    "45 36 16 05 14 34 43 32 12 03",                    // s
    "18 13 22 32|06 36",                                // t
    "06 03 12 32 43|46 42",                             // u
    "06 22 46",                                         // v
    "06 12 24 32 46",                                   // w
    "02 46|06 42",                                      // x
    "06 24|46 11 01",                                   // y
    "06 46 02 42",                                      // z
    "38 28 17 16 05 14 13 22 32",                       // {
    "21 28",                                            // |
    "18 28 37 36 45 34 33 22 12",                       // }
    "05 16 35 46",                                      // ~
};

// Encodes a signed grid offset as 0x80 + d: -4 becomes 0x7C, +8 becomes 0x88.
constexpr unsigned char step(int d) { return static_cast<unsigned char>(0x80 + d); }

// Builds the table at compile time: the header, then one 16-bit offset per glyph, then each
// glyph's bytes at that offset. A glyph is its advance, then for each polyline a kMoveNext byte
// and its points as (dx, dy) step pairs relative to the previous point, and finally kEndGlyph. For
// '!' ("28 24|22 22") this gives 06, 00 82 88, 80 7C, 00 80 7E, 80 80, FF.
constexpr std::array<unsigned char, kTableBytes> build_table() {
  std::array<unsigned char, kTableBytes> t{};
  t[0] = 'Z';
  t[1] = 'S';
  t[2] = 'F';
  t[3] = '1';
  t[4] = kCellHeight;
  t[5] = kFirstCode;
  t[6] = kGlyphCount;
  // Glyph data starts right after the offset table: 8 + 2 * 95 = 198.
  std::size_t at = kHeaderBytes + 2 * kGlyphCount;
  for (int g = 0; g < kGlyphCount; ++g) {
    // Offsets stay below kTableBytes, so two bytes hold them, low byte first.
    t[kHeaderBytes + 2 * g] = static_cast<unsigned char>(at & 0xff);
    t[kHeaderBytes + 2 * g + 1] = static_cast<unsigned char>(at >> 8);
    t[at++] = kAdvance;
    int x = 0;
    // The pen restarts at (0, 0) for each glyph, so a glyph's first step is its absolute first
    // point. It is not reset at '|', so a new polyline's first step is relative to the end of the
    // previous one.
    int y = 0;
    bool new_stroke = true;
    const std::string_view s = kGlyphs[g];
    for (std::size_t i = 0; i < s.size();) {
      if (s[i] == '|') {
        new_stroke = true;
        ++i;
        continue;
      }
      // Blanks only separate points; a glyph with no points, such as the space, becomes just its
      // advance and kEndGlyph.
      if (s[i] == ' ') {
        ++i;
        continue;
      }
      // A point is read as two digits, x then y.
      const int px = s[i] - '0';
      const int py = s[i + 1] - '0';
      i += 2;
      // Only the first point at the start of a glyph or after a '|' is preceded by the move
      // marker; later points of the same polyline follow directly.
      if (new_stroke) t[at++] = kMoveNext;
      t[at++] = step(px - x);
      t[at++] = step(py - y);
      x = px;
      y = py;
      new_stroke = false;
    }
    t[at++] = kEndGlyph;
  }
  return t;
}

constexpr std::array<unsigned char, kTableBytes> kFontTable = build_table();
// The array starts zeroed, so a nonzero last byte would mean the glyph data ran to the end of the
// table; the build fails in that case.
static_assert(kFontTable[kTableBytes - 1] == 0, "the glyphs fit in the table");

}  // namespace

// Copies all 5052 bytes into buf, which must hold at least that many; no length is passed in.
ZEB_API void FONTDEF(void* buf) { std::memcpy(buf, kFontTable.data(), kTableBytes); }
ZEB_DECORATED(FONTDEF, 4);
