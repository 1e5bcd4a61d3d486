// BUF2VAL, VAL2BUF: copy a value's bytes out of or into a byte buffer at a running
// position, in the same order (N > 0) or reversed (N < 0) to change byte order while packing.
#include <cstring>

#include "zebutil_files.h"

namespace {

// |n|, or 0 for the one count whose magnitude has no int (no caller can hold that many bytes).
int byte_count(int n) { return n == -2147483647 - 1 ? 0 : (n < 0 ? -n : n); }

void copy_bytes(unsigned char* to, const unsigned char* from, int count, bool reversed) {
  if (!reversed) {
    std::memcpy(to, from, static_cast<std::size_t>(count));
    return;
  }
  for (int i = 0; i < count; ++i) to[count - 1 - i] = from[i];
}

}  // namespace

ZEB_API void BUF2VAL(int* pos, const void* buf, const int* n, void* val) {
  const int count = byte_count(*n);
  if (count == 0) return;
  copy_bytes(static_cast<unsigned char*>(val), static_cast<const unsigned char*>(buf) + *pos, count,
             *n < 0);
  *pos += count;
}
ZEB_DECORATED(BUF2VAL, 16);

ZEB_API void VAL2BUF(int* pos, void* buf, const int* n, const void* val) {
  const int count = byte_count(*n);
  if (count == 0) return;
  copy_bytes(static_cast<unsigned char*>(buf) + *pos, static_cast<const unsigned char*>(val), count,
             *n < 0);
  *pos += count;
}
ZEB_DECORATED(VAL2BUF, 16);
