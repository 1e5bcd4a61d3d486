// Text arguments of the library (address plus hidden length) turned into the
// NUL-terminated names the system calls need. Internal to libzebutil.so.
#pragma once

#include <cstddef>
#include <cstring>

namespace zebutil {

// Longest file name or command accepted, terminator included.
inline constexpr std::size_t kMaxNameBytes = 4096;

enum class TrailingBlanks { keep, trim };

// Copies the text (up to its first NUL within `length`, or all `length` bytes) into `out` with a
// terminator. A negative length counts as 0. Returns false when the text does not fit.
inline bool text_to_name(const char* text, int length, char* out, std::size_t capacity,
                         TrailingBlanks blanks) {
  std::size_t n = 0;
  if (text != nullptr && length > 0) {
    const void* nul = std::memchr(text, '\0', static_cast<std::size_t>(length));
    n = nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - text)
                       : static_cast<std::size_t>(length);
  }
  if (blanks == TrailingBlanks::trim) {
    while (n > 0 && text[n - 1] == ' ') --n;
  }
  if (n + 1 > capacity) return false;
  if (n > 0) std::memcpy(out, text, n);
  out[n] = '\0';
  return true;
}

}  // namespace zebutil
