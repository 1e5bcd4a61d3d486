// OPENBUFF, PUTBUF, GETBUF, CLOSBUFF: a file written and read through a caller-held
// buffer of 8192 bytes in records of 4096 bytes. The caller owns the buffer and its counters
// (NBUF bytes held, NPOS bytes taken, NREC records); this file keeps no state of its own.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "zeb_file_handles.hpp"
#include "zeb_text_argument.hpp"
#include "zebutil_files.h"

namespace {

constexpr int kRecordBytes = 4096;
constexpr int kBufferBytes = 2 * kRecordBytes;

bool valid_fill(int nbuf) { return nbuf >= 0 && nbuf <= kBufferBytes; }

}  // namespace

ZEB_API void OPENBUFF(const char* name, int name_len, int* handle, int* nbuf, int* nrec, int* ier) {
  char path[zebutil::kMaxNameBytes];
  int opened = -1;
  if (zebutil::text_to_name(name, name_len, path, sizeof path, zebutil::TrailingBlanks::trim)) {
    struct stat info;
    const bool exists = stat(path, &info) == 0;
    opened = (exists && *handle != 0) ? zebutil::open_existing_file(path, 2)
                                      : zebutil::create_file(path, 0);
  }
  *handle = opened;
  if (opened < 1) {
    *ier = -1;
    return;
  }
  *nbuf = 0;
  *nrec = 0;
}
ZEB_DECORATED(OPENBUFF, 24);

ZEB_API void PUTBUF(const int* nbytes, const void* src, const int* handle, int* nbuf, int* nrec,
                    unsigned char* buffer, int* ier) {
  *ier = 0;
  if (*nbytes < 1 || !valid_fill(*nbuf)) {
    *ier = -1;
    return;
  }
  const unsigned char* from = static_cast<const unsigned char*>(src);
  int left = *nbytes;
  for (;;) {
    if (*nbuf < kRecordBytes) {
      const int take = std::min(kBufferBytes - *nbuf, left);
      std::memcpy(buffer + *nbuf, from, static_cast<std::size_t>(take));
      *nbuf += take;
      from += take;
      left -= take;
      if (left == 0) return;  // held bytes wait for the next PUTBUF or CLOSBUFF
    }
    // The buffer holds a whole record and SRC has more to give: write the record.
    if (!zebutil::write_all(*handle, buffer, kRecordBytes)) {
      *ier = -1;
      return;
    }
    *nrec += 1;
    *nbuf -= kRecordBytes;
    std::memmove(buffer, buffer + kRecordBytes, static_cast<std::size_t>(*nbuf));
  }
}
ZEB_DECORATED(PUTBUF, 28);

ZEB_API void GETBUF(const int* nbytes, void* dst, const int* handle, int* npos, int* nbuf,
                    int* nrec, unsigned char* buffer, int* ier) {
  if (*nrec == 0) {
    const long got = zebutil::read_up_to(*handle, buffer, kRecordBytes);
    if (got <= 0) {
      *ier = -1;
      return;
    }
    *nrec = 1;
    *nbuf = static_cast<int>(got);
    *npos = 0;
  }
  if (!valid_fill(*nbuf) || *npos < 0 || *npos > *nbuf) {
    *ier = -1;
    return;
  }
  unsigned char* to = static_cast<unsigned char*>(dst);
  int wanted = std::max(*nbytes, 0);
  while (wanted > 0) {
    if (*npos >= kRecordBytes) {
      // The record is used up: keep the untaken bytes and read the next record after them.
      *nbuf -= *npos;
      std::memmove(buffer, buffer + *npos, static_cast<std::size_t>(*nbuf));
      *npos = 0;
      const long got = zebutil::read_up_to(*handle, buffer + *nbuf, kRecordBytes);
      if (got < 0 || (got == 0 && *nbuf == 0)) {
        *ier = -1;
        return;
      }
      *nrec += 1;
      *nbuf += static_cast<int>(got);
    }
    const int take = std::min(*nbuf - *npos, wanted);
    if (take == 0) {
      // The last partial record has been taken: the file holds no more bytes.
      *ier = -1;
      return;
    }
    std::memcpy(to, buffer + *npos, static_cast<std::size_t>(take));
    to += take;
    *npos += take;
    wanted -= take;
  }
}
ZEB_DECORATED(GETBUF, 32);

ZEB_API void CLOSBUFF(const int* handle, int* nbuf, int* nrec, unsigned char* buffer) {
  if (*nbuf > 0) {
    *nrec += 1;
    zebutil::write_all(*handle, buffer, static_cast<std::size_t>(std::min(*nbuf, kBufferBytes)));
  }
  close(*handle);
  *nbuf = 0;
  *nrec = 0;
}
ZEB_DECORATED(CLOSBUFF, 16);
