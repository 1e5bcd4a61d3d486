// FOPEN, FCREAT, FCLOSE: thin wrappers of the system's file calls. The handle is the
// file descriptor; it is always >= 1, because callers take a handle below 1 as an error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "zeb_file_handles.hpp"
#include "zeb_text_argument.hpp"
#include "zebutil_files.h"

namespace zebutil {
namespace {

// Descriptor 0 is free when the process runs with standard input closed; move it up.
int usable_handle(int fd) {
  // Any descriptor above 0 is returned unchanged. Descriptor 0 is duplicated to the lowest free
  // descriptor of 1 or more, with close-on-exec set, and then closed. A failed duplicate therefore
  // still frees 0 and yields -1.
  if (fd != 0) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 1);
  close(fd);
  return moved < 0 ? -1 : moved;
}

// Every open adds O_CLOEXEC, and an open interrupted by a signal is retried.
int open_retrying(const char* path, int flags, mode_t perms) {
  int fd;
  do {
    fd = open(path, flags | O_CLOEXEC, perms);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? -1 : usable_handle(fd);
}

}  // namespace

int open_existing_file(const char* path, int mode) {
  int flags;
  // Modes 0, 1 and 2 give read, write and read/write access. Any other mode returns -1 without
  // touching the file.
  switch (mode) {
    case 0:
      flags = O_RDONLY;
      break;
    case 1:
      flags = O_WRONLY;
      break;
    case 2:
      flags = O_RDWR;
      break;
    default:
      return -1;
  }
  return open_retrying(path, flags, 0);
}

int create_file(const char* path, int attr) {
  // Bit 0 of attr selects mode 0444, which is still reduced by the process umask. The new file is
  // read-only from then on, but the returned handle may write, because it was opened O_RDWR when
  // the file was created.
  const mode_t perms = (attr & 1) != 0 ? 0444 : 0666;
  return open_retrying(path, O_RDWR | O_CREAT | O_TRUNC, perms);
}

// Short writes are resumed from where they stopped. A write of 0 bytes counts as failure, so the
// loop cannot spin.
bool write_all(int handle, const void* bytes, std::size_t n) {
  const char* p = static_cast<const char*>(bytes);
  while (n > 0) {
    const ssize_t w = write(handle, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Returns fewer than n bytes only at end of file. An error returns -1, even when some bytes were
// already read.
long read_up_to(int handle, void* bytes, std::size_t n) {
  char* p = static_cast<char*>(bytes);
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = read(handle, p + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<long>(got);
}

}  // namespace zebutil

// The name keeps its trailing blanks. If it cannot be converted into the buffer, the result is -1,
// the same as a failed open.
ZEB_API int FOPEN(const char* name, int name_len, const int* mode) {
  char path[zebutil::kMaxNameBytes];
  if (!zebutil::text_to_name(name, name_len, path, sizeof path, zebutil::TrailingBlanks::keep))
    return -1;
  return zebutil::open_existing_file(path, *mode);
}
ZEB_DECORATED(FOPEN, 12);

ZEB_API int FCREAT(const char* name, int name_len, const int* attr) {
  char path[zebutil::kMaxNameBytes];
  if (!zebutil::text_to_name(name, name_len, path, sizeof path, zebutil::TrailingBlanks::keep))
    return -1;
  return zebutil::create_file(path, *attr);
}
ZEB_DECORATED(FCREAT, 12);

// Returns 0 on success and -1 on any failure of close.
ZEB_API int FCLOSE(const int* handle) { return close(*handle) == 0 ? 0 : -1; }
ZEB_DECORATED(FCLOSE, 4);
