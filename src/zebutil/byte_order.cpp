// REVBYT, CHREVARR, CPYBYT: byte reversal of 32-bit words and a 4-byte copy.
#include <cstdint>
#include <cstring>

#include "zebutil_files.h"

namespace {

// Copying through a 32-bit integer means the word needs no alignment. Bytes 01 02 03 04 become 04
// 03 02 01.
void reverse_word(unsigned char* w) {
  std::uint32_t v;
  std::memcpy(&v, w, 4);
  v = __builtin_bswap32(v);
  std::memcpy(w, &v, 4);
}

}  // namespace

ZEB_API void REVBYT(void* word) { reverse_word(static_cast<unsigned char*>(word)); }
ZEB_DECORATED(REVBYT, 4);

ZEB_API void CHREVARR(const int* n, void* words) {
  unsigned char* w = static_cast<unsigned char*>(words);
  // A count of 0 or less leaves the words as they are.
  for (int i = 0; i < *n; ++i) reverse_word(w + 4 * static_cast<std::size_t>(i));
}
ZEB_DECORATED(CHREVARR, 8);

// memmove is used, so the source and destination may overlap.
ZEB_API void CPYBYT(const void* src, void* dst) { std::memmove(dst, src, 4); }
ZEB_DECORATED(CPYBYT, 8);
