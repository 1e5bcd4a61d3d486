// Fuzz target for READ_SEGY_TRACES, the library's reader of outside trace files.
//
// Input: 9 bytes of call parameters, then the bytes of the trace file.
//   [0]    format selector, an index into kFormats (the valid codes and some refused ones)
//   [1..2] NFILEHDR, int16 little-endian (negative values included)
//   [3..4] NTRACEHDR, int16 little-endian
//   [5]    NPRE, int8          [6] NPOST, int8
//   [7]    NSAMP, 0..255       [8] NTRACES, 0..63
// The file bytes are written to a temporary file (unlinked, opened by its /proc/self/fd name)
// and read with READ_SEGY_TRACES into DATA and RANGE arrays that have guard elements on both
// sides. The result is checked against a plain reference reader written here from the
// documented rules (position arithmetic on the in-memory bytes, scalar IBM rule): IER, every DATA
// and RANGE element and the guards must agree bit for bit. Any difference aborts.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zebutil_segy.h"

namespace {

constexpr int kFormats[] = {1, 7, 2, -2, 3, -3, 4, -4, -1, -7, 0, 5};
constexpr std::uint32_t kUntouched = 0x7FC0DEAD;  // a NaN no format produces
constexpr std::size_t kGuard = 8;
constexpr int kIerUnset = 4242;

struct Params {
  int fmt, nfilehdr, ntracehdr, npre, npost, nsamp, ntraces;
};

float untouched_value() {
  float f;
  std::memcpy(&f, &kUntouched, 4);
  return f;
}

std::uint32_t bits(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

[[noreturn]] void fail(const char* what, const Params& p, std::size_t index) {
  std::fprintf(stderr,
               "READ_SEGY_TRACES mismatch: %s at %zu (fmt %d nfilehdr %d ntracehdr %d npre %d "
               "npost %d nsamp %d ntraces %d)\n",
               what, index, p.fmt, p.nfilehdr, p.ntracehdr, p.npre, p.npost, p.nsamp, p.ntraces);
  std::abort();
}

// ---- Reference reader: the walk of the library over the bytes in memory -----------------------

float ibm_reference(std::uint32_t w) {
  const bool negative = (w >> 31) != 0;
  const int e = static_cast<int>((w >> 24) & 0x7f);
  const std::int64_t f = w & 0xffffff;
  if (e == 0 || e == 127) return static_cast<float>(negative ? f - 16777216 : f);
  if (f == 0) return 0.0f;
  const float m = static_cast<float>(std::ldexp(static_cast<double>(f), 4 * (e - 70)));
  return negative ? -m : m;
}

std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

float decode(int fmt, const std::uint8_t* p) {
  switch (fmt) {
    case 1:
      return ibm_reference(be32(p));
    case 7:
      return ibm_reference(le32(p));
    case 2:
      return static_cast<float>(static_cast<std::int32_t>(be32(p)));
    case -2:
      return static_cast<float>(static_cast<std::int32_t>(le32(p)));
    case 3:
      return static_cast<float>(static_cast<std::int16_t>(p[0] << 8 | p[1]));
    case -3:
      return static_cast<float>(static_cast<std::int16_t>(p[1] << 8 | p[0]));
    default:
      return static_cast<float>(p[0]);
  }
}

int width_of(int fmt) {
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

void reference_read(const Params& p, const std::uint8_t* file, std::size_t size, float* data,
                    float* range, int* ier) {
  if (p.nsamp < 2 || p.ntraces < 2) {
    *ier = -1;
    return;
  }
  const int width = width_of(p.fmt);
  if (width == 0) {
    *ier = -4;
    return;
  }
  std::int64_t pos = 0;
  if (p.nfilehdr >= 1) {
    pos = std::int64_t{p.nfilehdr} + 2 * (std::int64_t{p.npre} + p.npost);
    if (pos < 0) {
      *ier = -3;
      return;
    }
  }
  const std::int64_t bytes = std::int64_t{p.nsamp} * width;
  for (int t = 0; t < p.ntraces; ++t) {
    if (p.npre >= 1) pos += p.npre;
    if (p.nfilehdr >= 1) {
      pos += p.ntracehdr;
      if (pos < 0) {
        *ier = -3;
        return;
      }
    }
    if (pos + bytes > static_cast<std::int64_t>(size)) return;
    float* col = data + static_cast<std::size_t>(t) * p.nsamp;
    for (int i = 0; i < p.nsamp; ++i) col[i] = decode(p.fmt, file + pos + std::int64_t{i} * width);
    pos += bytes;
    if (p.npost >= 1) pos += p.npost;
    float lo = col[0], hi = col[0];
    for (int i = 1; i < p.nsamp; ++i) {
      if (col[i] < lo) {
        lo = col[i];
      } else if (col[i] > hi) {
        hi = col[i];
      }
    }
    range[2 * t] = lo;
    range[2 * t + 1] = hi;
  }
}

// ---- The temporary file ------------------------------------------------------------------------

// One file for the whole run, unlinked at once so that no run (not even one that crashes) leaves
// it behind; READ_SEGY_TRACES opens it again by its /proc/self/fd name.
struct TempFile {
  int fd = -1;
  std::string name;
};

const TempFile& temp_file() {
  static const TempFile file = [] {
    char path[] = "/tmp/read_segy_traces_fuzz-XXXXXX";
    TempFile t;
    t.fd = mkstemp(path);
    if (t.fd < 0) std::abort();
    unlink(path);
    t.name = "/proc/self/fd/" + std::to_string(t.fd);
    return t;
  }();
  return file;
}

void write_temp(const std::uint8_t* bytes, std::size_t n) {
  const int fd = temp_file().fd;
  if (ftruncate(fd, 0) != 0) std::abort();
  std::size_t done = 0;
  while (done < n) {
    const ssize_t w = pwrite(fd, bytes + done, n - done, static_cast<off_t>(done));
    if (w <= 0) std::abort();
    done += static_cast<std::size_t>(w);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kParamBytes = 9;
  if (size < kParamBytes) return 0;
  Params p;
  p.fmt = kFormats[data[0] % (sizeof kFormats / sizeof kFormats[0])];
  p.nfilehdr = static_cast<std::int16_t>(data[1] | data[2] << 8);
  p.ntracehdr = static_cast<std::int16_t>(data[3] | data[4] << 8);
  p.npre = static_cast<std::int8_t>(data[5]);
  p.npost = static_cast<std::int8_t>(data[6]);
  p.nsamp = data[7];
  p.ntraces = data[8] % 64;
  const std::uint8_t* file = data + kParamBytes;
  const std::size_t file_size = size - kParamBytes;
  write_temp(file, file_size);

  const std::size_t ndata = static_cast<std::size_t>(p.nsamp) * p.ntraces;
  const std::size_t nrange = 2 * static_cast<std::size_t>(p.ntraces);
  std::vector<float> got_data(ndata + 2 * kGuard, untouched_value());
  std::vector<float> got_range(nrange + 2 * kGuard, untouched_value());
  std::vector<float> want_data = got_data;
  std::vector<float> want_range = got_range;
  int got_ier = kIerUnset;
  int want_ier = kIerUnset;

  const std::string& name = temp_file().name;
  READ_SEGY_TRACES(name.c_str(), static_cast<int>(name.size()), &p.fmt, &p.nfilehdr, &p.ntracehdr,
                   &p.npre, &p.npost, &p.nsamp, &p.ntraces, got_data.data() + kGuard,
                   got_range.data() + kGuard, &got_ier);
  reference_read(p, file, file_size, want_data.data() + kGuard, want_range.data() + kGuard,
                 &want_ier);

  if (got_ier != want_ier) fail("IER", p, static_cast<std::size_t>(got_ier));
  for (std::size_t i = 0; i < got_data.size(); ++i) {
    if (bits(got_data[i]) != bits(want_data[i])) {
      fail(i < kGuard || i >= kGuard + ndata ? "DATA guard" : "DATA", p, i);
    }
  }
  for (std::size_t i = 0; i < got_range.size(); ++i) {
    if (bits(got_range[i]) != bits(want_range[i])) {
      fail(i < kGuard || i >= kGuard + nrange ? "RANGE guard" : "RANGE", p, i);
    }
  }
  return 0;
}
