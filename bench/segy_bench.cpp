// SEG-Y benchmarks of libzebutil.so against peers in the same run:
//   1. IBM to IEEE conversion of 64 MB of words: IBMTOSINGLE against libsegyio's segy_to_native
//      (both in place, as segyio converts; ours also from one array into another).
//   2. READ_SEGY_TRACES of a 256 MB standard SEG-Y file in the page cache against read(2) of the
//      same file into one buffer (and, for reference, segyio reading it trace by trace).
// Prints rates and ratios; the best of several interleaved repetitions counts. The trace file
// is written to /tmp and deleted at the end. Run on a Release build; a benchmark is not a test.
#include <fcntl.h>
#include <segyio/segy.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "zebutil_segy.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRepetitions = 7;

// Wall time in seconds of one run.
double seconds(const std::function<void()>& run) {
  const auto t0 = Clock::now();
  run();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double mb_per_s(std::size_t bytes, double s) { return static_cast<double>(bytes) / 1e6 / s; }

// Seismic-like samples: a decaying oscillation with noise, IBM-encoded by SINGLETOIBM.
std::vector<std::uint8_t> ibm_samples(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i % 1500);
    x[i] = 2000.0f * std::exp(-t / 400.0f) * std::sin(t * 0.07f) + 5.0f * noise(rng);
  }
  std::vector<std::uint8_t> words(4 * n);
  const int chunk = 1 << 20;
  for (std::size_t i = 0; i < n; i += chunk) {
    const int m = static_cast<int>(std::min<std::size_t>(chunk, n - i));
    SINGLETOIBM(&m, x.data() + i, words.data() + 4 * i);
  }
  return words;
}

void conversion_bench() {
  constexpr std::size_t kBytes = 64u << 20;
  constexpr std::size_t kWords = kBytes / 4;
  const std::vector<std::uint8_t> pristine = ibm_samples(kWords, 1);
  std::vector<std::uint8_t> work(pristine.size());
  std::vector<float> out(kWords, 0.0f);
  const auto restore = [&] { std::memcpy(work.data(), pristine.data(), pristine.size()); };

  const int n = static_cast<int>(kWords);
  double t_segyio = 1e30, t_ours_in_place = 1e30, t_ours = 1e30;
  for (int r = 0; r < 2 * kRepetitions; ++r) {
    restore();
    t_segyio = std::min(t_segyio, seconds([&] {
                          segy_to_native(SEGY_IBM_FLOAT_4_BYTE, static_cast<long long>(kWords),
                                         work.data());
                        }));
    restore();
    t_ours_in_place = std::min(
        t_ours_in_place,
        seconds([&] { IBMTOSINGLE(&n, work.data(), reinterpret_cast<float*>(work.data())); }));
    t_ours = std::min(t_ours, seconds([&] { IBMTOSINGLE(&n, pristine.data(), out.data()); }));
  }

  // The two conversions agree on these words (normalised, in the REAL range).
  // Where they differ the word must be unnormalised (first hexadecimal digit of the fraction
  // 0, as SINGLETOIBM's 16777215 rule makes them): segyio mis-converts those, IBMTOSINGLE is
  // exact.
  restore();
  segy_to_native(SEGY_IBM_FLOAT_4_BYTE, static_cast<long long>(kWords), work.data());
  std::size_t differ = 0;
  std::size_t unexplained = 0;
  for (std::size_t i = 0; i < kWords; ++i) {
    if (std::memcmp(&work[4 * i], &out[i], 4) != 0) {
      ++differ;
      if ((pristine[4 * i + 1] & 0xF0) != 0) ++unexplained;
    }
  }

  std::printf(
      "IBM -> IEEE, %zu MB of words (%zu words); results differ on %zu unnormalised "
      "words%s\n",
      kBytes >> 20, kWords, differ - unexplained,
      unexplained != 0 ? " AND ON NORMALISED WORDS" : "");
  std::printf("  segyio segy_to_native (in place)      %9.1f MB/s\n", mb_per_s(kBytes, t_segyio));
  std::printf("  IBMTOSINGLE (in place)                %9.1f MB/s   ratio %.2f\n",
              mb_per_s(kBytes, t_ours_in_place), t_segyio / t_ours_in_place);
  std::printf("  IBMTOSINGLE (IN -> OUT)               %9.1f MB/s   ratio %.2f\n",
              mb_per_s(kBytes, t_ours), t_segyio / t_ours);
}

// ---- Reading a 256 MB trace file ----------------------------------------------------------------

struct TraceFile {
  std::string path;
  int nsamp = 1500;
  int ntraces = 0;
  std::size_t bytes = 0;
};

bool write_all(int fd, const void* p, std::size_t n) {
  const char* c = static_cast<const char*>(p);
  while (n > 0) {
    const ssize_t w = write(fd, c, n);
    if (w <= 0) return false;
    c += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool make_trace_file(TraceFile& f) {
  char name[] = "/tmp/veldar_segy_bench-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return false;
  f.path = name;
  const std::size_t trace_bytes = 240 + 4 * static_cast<std::size_t>(f.nsamp);
  f.ntraces = static_cast<int>(((256u << 20) - 3600) / trace_bytes);
  f.bytes = 3600 + trace_bytes * static_cast<std::size_t>(f.ntraces);

  std::vector<std::uint8_t> header(3600, 0);
  std::memset(header.data(), 0x40, 3200);  // EBCDIC blanks
  header[3200 + 20] = static_cast<std::uint8_t>(f.nsamp >> 8);
  header[3200 + 21] = static_cast<std::uint8_t>(f.nsamp);
  header[3200 + 25] = 1;  // format 1: IBM float
  bool ok = write_all(fd, header.data(), header.size());
  const int per_chunk = 1024;
  const std::vector<std::uint8_t> samples =
      ibm_samples(static_cast<std::size_t>(f.nsamp) * per_chunk, 2);
  std::vector<std::uint8_t> chunk;
  for (int t0 = 0; ok && t0 < f.ntraces; t0 += per_chunk) {
    const int m = std::min(per_chunk, f.ntraces - t0);
    chunk.clear();
    for (int t = 0; t < m; ++t) {
      std::uint8_t th[240] = {};
      const std::uint32_t seq = static_cast<std::uint32_t>(t0 + t + 1);
      th[0] = static_cast<std::uint8_t>(seq >> 24);
      th[1] = static_cast<std::uint8_t>(seq >> 16);
      th[2] = static_cast<std::uint8_t>(seq >> 8);
      th[3] = static_cast<std::uint8_t>(seq);
      chunk.insert(chunk.end(), th, th + 240);
      const auto* s = samples.data() + 4 * static_cast<std::size_t>(f.nsamp) * t;
      chunk.insert(chunk.end(), s, s + 4 * static_cast<std::size_t>(f.nsamp));
    }
    ok = write_all(fd, chunk.data(), chunk.size());
  }
  close(fd);
  return ok;
}

void read_whole_file(const std::string& path, std::vector<std::uint8_t>& buffer) {
  const int fd = open(path.c_str(), O_RDONLY);
  std::size_t got = 0;
  while (got < buffer.size()) {
    const ssize_t r = read(fd, buffer.data() + got, buffer.size() - got);
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  close(fd);
  if (got != buffer.size()) std::fprintf(stderr, "short read\n");
}

void reader_bench() {
  TraceFile f;
  if (!make_trace_file(f)) {
    std::fprintf(stderr, "cannot write the trace file in /tmp\n");
    if (!f.path.empty()) unlink(f.path.c_str());
    return;
  }
  std::vector<std::uint8_t> buffer(f.bytes, 1);  // touched: no page faults in the timing
  std::vector<float> data(static_cast<std::size_t>(f.nsamp) * f.ntraces, 1.0f);
  std::vector<float> range(2 * static_cast<std::size_t>(f.ntraces), 1.0f);

  read_whole_file(f.path, buffer);  // into the page cache
  const int fmt = 1, nfilehdr = 3600, ntracehdr = 240, npre = 0, npost = 0;
  int ier = 0;
  const auto ours = [&] {
    READ_SEGY_TRACES(f.path.c_str(), static_cast<int>(f.path.size()), &fmt, &nfilehdr, &ntracehdr,
                     &npre, &npost, &f.nsamp, &f.ntraces, data.data(), range.data(), &ier);
  };
  const auto theirs = [&] {
    segy_file* fp = segy_open(f.path.c_str(), "rb");
    const int bsize = segy_trsize(SEGY_IBM_FLOAT_4_BYTE, f.nsamp);
    for (int t = 0; t < f.ntraces; ++t) {
      float* col = data.data() + static_cast<std::size_t>(t) * f.nsamp;
      segy_readtrace(fp, t, col, 3600, bsize);
      segy_to_native(SEGY_IBM_FLOAT_4_BYTE, f.nsamp, col);
    }
    segy_close(fp);
  };
  // The three are interleaved, so that a busy moment of the machine hits all of them alike.
  double t_read = 1e30, t_ours = 1e30, t_segyio = 1e30;
  for (int r = 0; r < 2 * kRepetitions; ++r) {
    t_read = std::min(t_read, seconds([&] { read_whole_file(f.path, buffer); }));
    t_ours = std::min(t_ours, seconds(ours));
    if (r < kRepetitions / 2) t_segyio = std::min(t_segyio, seconds(theirs));
  }
  unlink(f.path.c_str());

  std::printf("\nReading %s: %.1f MB, %d traces of %d IBM samples, in the page cache\n",
              f.path.c_str(), static_cast<double>(f.bytes) / 1e6, f.ntraces, f.nsamp);
  std::printf("  read(2) into one buffer               %9.1f MB/s\n", mb_per_s(f.bytes, t_read));
  std::printf("  READ_SEGY_TRACES (IER %d)              %9.1f MB/s   %.0f %% of read(2)\n", ier,
              mb_per_s(f.bytes, t_ours), 100.0 * t_read / t_ours);
  std::printf("  segyio readtrace + to_native          %9.1f MB/s   %.0f %% of read(2)\n",
              mb_per_s(f.bytes, t_segyio), 100.0 * t_read / t_segyio);
  std::printf("  (file deleted)\n");
}

}  // namespace

int main() {
  conversion_bench();
  reader_bench();
  return 0;
}
