// READ_SEGY_TRACES: reads a rectangular block of traces from a trace file into the
// caller's DATA(NSAMP, NTRACES) with each trace's smallest and largest sample in RANGE(2, NTRACES).
//
// The file is walked as a byte stream with a logical position; skips only move that position
// (so skipping past the end is no error, the next read finds the end), and reads go through a
// static 1 MiB buffer filled by pread(2) at the position, so that a trace that lies inside the
// buffer is converted straight from it. A trace larger than the buffer is read into the work
// array the routine allocates per call.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "zeb_ibm_float.hpp"
#include "zeb_text_argument.hpp"
#include "zebutil_segy.h"

namespace {

constexpr int kNotEnough = -1;
constexpr int kNoWorkArray = -2;
constexpr int kBadSkip = -3;
constexpr int kBadFormat = -4;

// Bytes per sample of a format code, or 0 for a code the reader refuses.
int sample_width(int fmt) {
  switch (fmt) {
    case 1:
    case 7:
    case 2:
    case -2:
      return 4;
    case 3:
    case -3:
      return 2;
    case 4:
    case -4:
      return 1;
    default:
      return 0;
  }
}

// The open file, its logical position and the read buffer: static, one file at a time.
struct TraceFile {
  static constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
  int fd = -1;
  std::int64_t position = 0;
  std::int64_t buffer_start = 0;
  std::size_t buffer_bytes = 0;
  unsigned char buffer[kBufferBytes];
};
TraceFile trace_file;

// pread until n bytes or the end of the file; the count read, or -1 on a read error.
std::int64_t read_at(int fd, unsigned char* to, std::size_t n, std::int64_t offset) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = pread(fd, to + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<std::int64_t>(got);
}

bool move_to(TraceFile& f, std::int64_t position) {
  if (position < 0) return false;  // before the start of the file: the seek fails
  f.position = position;
  return true;
}

// The next n bytes of the file, from the buffer or, for n larger than the buffer, read into
// `work`; nullptr when the file ends (or a read fails) before n bytes.
const unsigned char* take(TraceFile& f, std::size_t n, unsigned char* work) {
  const std::int64_t end = f.buffer_start + static_cast<std::int64_t>(f.buffer_bytes);
  if (f.position >= f.buffer_start && f.position + static_cast<std::int64_t>(n) <= end) {
    const unsigned char* p = f.buffer + (f.position - f.buffer_start);
    f.position += static_cast<std::int64_t>(n);
    return p;
  }
  if (n > TraceFile::kBufferBytes) {
    const std::int64_t got = read_at(f.fd, work, n, f.position);
    if (got != static_cast<std::int64_t>(n)) return nullptr;
    f.position += static_cast<std::int64_t>(n);
    return work;
  }
  const std::int64_t got = read_at(f.fd, f.buffer, TraceFile::kBufferBytes, f.position);
  f.buffer_start = f.position;
  f.buffer_bytes = got < 0 ? 0 : static_cast<std::size_t>(got);
  if (f.buffer_bytes < n) return nullptr;
  f.position += static_cast<std::int64_t>(n);
  return f.buffer;
}

std::uint32_t u32_at(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

std::uint16_t u16_at(const unsigned char* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

bool host_is_big_endian() { return __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__; }

// Stores one trace's samples as REALs by the format table of the library, with the trace's
// smallest and largest sample.
void store_samples(int fmt, const unsigned char* in, float* out, std::size_t n, float* lo,
                   float* hi) {
  switch (fmt) {
    case 1:
      zebutil::ibm_words_to_single_range(in, out, n, zebutil::IbmWordOrder::stored, lo, hi);
      return;
    case 7:
      zebutil::ibm_words_to_single_range(in, out, n, zebutil::IbmWordOrder::reversed, lo, hi);
      return;
    case 2:
    case -2: {
      const bool swap = (fmt == 2) != host_is_big_endian();
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t v = u32_at(in + 4 * i);
        out[i] = static_cast<float>(static_cast<std::int32_t>(swap ? __builtin_bswap32(v) : v));
      }
      break;
    }
    case 3:
    case -3: {
      const bool swap = (fmt == 3) != host_is_big_endian();
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint16_t v = u16_at(in + 2 * i);
        out[i] = static_cast<float>(static_cast<std::int16_t>(swap ? __builtin_bswap16(v) : v));
      }
      break;
    }
    default:  // 4, -4
      for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<float>(in[i]);
      break;
  }
  zebutil::sequential_range(out, n, lo, hi);
}

// Walks the file: positions at the first trace, then reads trace by trace. IER only on failure.
void read_traces(TraceFile& f, int fmt, int nfilehdr, int ntracehdr, int npre, int npost,
                 std::size_t nsamp, int ntraces, std::size_t width, unsigned char* work,
                 float* data, float* range, int* ier) {
  if (nfilehdr >= 1) {
    const std::int64_t first = std::int64_t{nfilehdr} + 2 * (std::int64_t{npre} + npost);
    if (!move_to(f, first)) {
      *ier = kBadSkip;
      return;
    }
  }
  for (int t = 0; t < ntraces; ++t) {
    if (npre >= 1 && !move_to(f, f.position + npre)) {
      *ier = kBadSkip;
      return;
    }
    if (nfilehdr >= 1 && !move_to(f, f.position + ntracehdr)) {
      *ier = kBadSkip;
      return;
    }
    const unsigned char* samples = take(f, nsamp * width, work);
    if (samples == nullptr) return;  // end of file or read error: the traces read stay
    float lo;
    float hi;
    store_samples(fmt, samples, data + static_cast<std::size_t>(t) * nsamp, nsamp, &lo, &hi);
    if (npost >= 1 && !move_to(f, f.position + npost)) {
      *ier = kBadSkip;
      return;
    }
    range[2 * static_cast<std::size_t>(t)] = lo;
    range[2 * static_cast<std::size_t>(t) + 1] = hi;
  }
}

}  // namespace

ZEB_API void READ_SEGY_TRACES(const char* filename, int filename_len, const int* fmt,
                              const int* nfilehdr, const int* ntracehdr, const int* npre,
                              const int* npost, const int* nsamp, const int* ntraces, float* data,
                              float* range, int* ier) {
  if (*nsamp < 2 || *ntraces < 2) {
    *ier = kNotEnough;
    return;
  }
  const std::size_t width = static_cast<std::size_t>(sample_width(*fmt));
  if (width == 0) {
    *ier = kBadFormat;
    return;
  }
  const std::size_t samples = static_cast<std::size_t>(*nsamp);
  auto* work = static_cast<unsigned char*>(std::malloc(samples * width));
  if (work == nullptr) {
    *ier = kNoWorkArray;
    return;
  }

  char path[zebutil::kMaxNameBytes];
  TraceFile& f = trace_file;
  f.fd = -1;
  if (zebutil::text_to_name(filename, filename_len, path, sizeof path,
                            zebutil::TrailingBlanks::trim)) {
    do {
      f.fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a FIFO must not hang the call
    } while (f.fd < 0 && errno == EINTR);
  }
  if (f.fd >= 0) {
    f.position = 0;
    f.buffer_start = 0;
    f.buffer_bytes = 0;
    read_traces(f, *fmt, *nfilehdr, *ntracehdr, *npre, *npost, samples, *ntraces, width, work, data,
                range, ier);
    close(f.fd);
    f.fd = -1;
  }
  std::free(work);
}
ZEB_DECORATED(READ_SEGY_TRACES, 48);
