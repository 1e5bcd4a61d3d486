// RDPLTVEC: unpacks 12-byte plot vectors (X, Y as REAL, PEN as INTEGER) from a byte
// buffer into the caller's X, Y and PEN arrays, dropping pen-up moves that repeat the last point.
#include <cstdint>
#include <cstring>

#include "zebutil_files.h"

namespace {

constexpr int kVectorBytes = 12;
constexpr int kWorkBytes = 4096;
constexpr int kMaxVectors = kWorkBytes / kVectorBytes;  // 341
constexpr int kPenUp = 3;

// The work area persists between calls: ORDER = 0 reuses the vectors of the previous call.
unsigned char work_area[kWorkBytes];

float float_at(const unsigned char* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

std::int32_t int_at(const unsigned char* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

ZEB_API void RDPLTVEC(int* pos, const void* buf, const int* order, const int* nvec, float* x,
                      float* y, int* pen, int* nout) {
  const int count = *nvec;
  if (count < 1 || count > kMaxVectors) return;
  const std::size_t bytes = static_cast<std::size_t>(count) * kVectorBytes;
  if (*order != 0) {
    std::memcpy(work_area, static_cast<const unsigned char*>(buf) + *pos, bytes);
    if (*order < 0) {
      for (std::size_t i = 0; i < bytes; i += 4) {
        std::uint32_t w;
        std::memcpy(&w, work_area + i, 4);
        w = __builtin_bswap32(w);
        std::memcpy(work_area + i, &w, 4);
      }
    }
  }
  *pos += count * kVectorBytes;

  int n = *nout;  // entries already in X, Y, PEN; the last appended is X[n-1]
  for (int v = 0; v < count; ++v) {
    const unsigned char* vec = work_area + v * kVectorBytes;
    const float vx = float_at(vec);
    const float vy = float_at(vec + 4);
    const std::int32_t vpen = int_at(vec + 8);
    const bool first = v == 0;
    const bool last = v == count - 1;
    if (!first && !last && vpen == kPenUp && vx == x[n - 1] && vy == y[n - 1]) continue;
    x[n] = vx;
    y[n] = vy;
    pen[n] = vpen;
    ++n;
  }
  *nout = n;
}
ZEB_DECORATED(RDPLTVEC, 32);
