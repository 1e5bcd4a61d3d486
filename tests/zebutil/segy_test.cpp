// READ_SEGY_TRACES, called through dlopen/dlsym. Files are written by libsegyio (for
// the formats it writes) and by a small writer here (framing words, byte-reversed and
// little-endian formats), and read back. Every output array has guard elements on both sides
// that must survive every call, and columns that are not to be filled must keep their contents.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "zebutil/zeb_loader.hpp"

#if __has_include(<segyio/segy.h>)
#include <segyio/segy.h>
#define ZEB_HAVE_SEGYIO 1
#endif

namespace fs = std::filesystem;

namespace {

using ReadFn = void (*)(const char*, int, const int*, const int*, const int*, const int*,
                        const int*, const int*, const int*, float*, float*, int*);
using ToIbmFn = void (*)(const int*, const float*, void*);

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kUntouched = 0x7FC0DEAD;  // a NaN no format can produce
constexpr int kGuard = 16;
constexpr int kIerUnset = 4242;

std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }

// A float array with kGuard guard elements on each side, all set to the untouched pattern.
class Guarded {
 public:
  // Every element, guards included, starts as the untouched NaN pattern, so a later bit comparison
  // can tell a written element from one left alone, even when the written value is itself a NaN of
  // another pattern.
  explicit Guarded(std::size_t n) : n_(n), v_(n + 2 * kGuard, std::bit_cast<float>(kUntouched)) {}
  // The pointer handed to the routine skips the leading guard block, so element 0 here is the
  // first element the routine may write.
  float* data() { return v_.data() + kGuard; }
  float operator[](std::size_t i) const { return v_[kGuard + i]; }
  bool untouched(std::size_t i) const { return bits(v_[kGuard + i]) == kUntouched; }
  // Checks both the kGuard elements before index 0 and the kGuard elements after index n_-1; any
  // bit change in either block means the routine wrote outside its array.
  bool guards_intact() const {
    for (int i = 0; i < kGuard; ++i) {
      if (bits(v_[i]) != kUntouched || bits(v_[kGuard + n_ + i]) != kUntouched) return false;
    }
    return true;
  }

 private:
  std::size_t n_;
  std::vector<float> v_;
};

// Mirrors the size arguments of READ_SEGY_TRACES: sample code, file header bytes, trace header
// bytes, framing bytes before and after each record, samples per trace and trace count. The
// defaults describe a standard file with 3600 header bytes and 240-byte trace headers.
struct Layout {
  int fmt = 1;
  int nfilehdr = 3600;
  int ntracehdr = 240;
  int npre = 0;
  int npost = 0;
  int nsamp = 0;
  int ntraces = 0;
};

// The call with guarded outputs; the caller's IER starts as kIerUnset.
struct Result {
  Guarded data;
  Guarded range;
  int ier = kIerUnset;
  // Negative counts are clamped to zero, so a layout with a negative NSAMP or NTRACES yields empty
  // guarded arrays rather than a huge size. RANGE holds a minimum and maximum for each trace, so
  // it is twice NTRACES long.
  Result(const Layout& l)
      : data(static_cast<std::size_t>(std::max(l.nsamp, 0)) * std::max(l.ntraces, 0)),
        range(2 * static_cast<std::size_t>(std::max(l.ntraces, 0))) {}
};

// The routine is looked up by name on each call, so one helper serves both the plain and the
// decorated symbol. The guard checks run on every call, whatever IER ends up being.
Result read_traces(const std::string& file, const Layout& l,
                   const std::string& name = "READ_SEGY_TRACES") {
  Result r(l);
  ReadFn fn = zebtest::routine<ReadFn>(name);
  // When the symbol cannot be found, the untouched result is returned, and the caller's checks on
  // IER and the data then report the failure.
  if (fn == nullptr) return r;
  fn(file.c_str(), static_cast<int>(file.size()), &l.fmt, &l.nfilehdr, &l.ntracehdr, &l.npre,
     &l.npost, &l.nsamp, &l.ntraces, r.data.data(), r.range.data(), &r.ier);
  EXPECT_TRUE(r.data.guards_intact()) << "write outside DATA";
  EXPECT_TRUE(r.range.guards_intact()) << "write outside RANGE";
  return r;
}

// ---- A small writer of trace files ---------------------------------------------------------

void put_be(Bytes& b, std::uint32_t v, int width) {
  // Writes the low width bytes of v, most significant first; with width 2 only the low 16 bits are
  // emitted.
  for (int i = width - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Same as put_be, but least significant byte first.
void put_le(Bytes& b, std::uint32_t v, int width) {
  for (int i = 0; i < width; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// One sample in the file's encoding. Values must be representable in the format.
void put_sample(Bytes& b, int fmt, float value) {
  switch (fmt) {
    case 1:
    case 7: {
      std::uint8_t w[4];
      const int one = 1;
      // IBM words are produced by the library's own SINGLETOIBM on a one-element array, so the
      // test data follows the library's encoding. Format 7 is the same word with its four bytes
      // reversed.
      zebtest::routine<ToIbmFn>("SINGLETOIBM")(&one, &value, w);
      if (fmt == 7) std::reverse(w, w + 4);
      b.insert(b.end(), w, w + 4);
      return;
    }
    case 2:
      // The float is truncated to int32 and its two's-complement bits are written; this is exact
      // only for the integer values that random_traces produces.
      put_be(b, static_cast<std::uint32_t>(static_cast<std::int32_t>(value)), 4);
      return;
    case -2:
      put_le(b, static_cast<std::uint32_t>(static_cast<std::int32_t>(value)), 4);
      return;
    case 3:
      put_be(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(value)), 2);
      return;
    case -3:
      put_le(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(value)), 2);
      return;
    // Formats 4 and -4, and any other code, store one byte: the value truncated to 8 bits.
    default:
      b.push_back(static_cast<std::uint8_t>(value));
      return;
  }
}

// A record framed as a Fortran sequential file frames it: the length before and after.
void put_framed(Bytes& b, const Layout& l, const Bytes& record) {
  // Each framing byte is the record length shifted by 8*(i mod 4). With n = 4 that is the length
  // as a 4-byte little-endian word, and with n = 8 that word is written twice. For example, a
  // 400-byte record gets the bytes 0x90 0x01 0x00 0x00.
  const auto frame = [&](int n) {
    for (int i = 0; i < n; ++i)
      b.push_back(static_cast<std::uint8_t>(record.size() >> (8 * (i % 4))));
  };
  // The leading and trailing framing can differ in size, and either can be zero, which matches the
  // NPRE and NPOST the reader is told to skip.
  frame(l.npre);
  b.insert(b.end(), record.begin(), record.end());
  frame(l.npost);
}

// traces[t][i]: sample i of trace t.
Bytes trace_file(const Layout& l, const std::vector<std::vector<float>>& traces) {
  Bytes b;
  if (l.nfilehdr >= 1) {
    // The file header is split into two framed records: 3200 and 400 bytes for the standard 3600,
    // and otherwise two halves. With framing, the header therefore occupies NFILEHDR +
    // 2*(NPRE+NPOST) bytes.
    const int first = l.nfilehdr == 3600 ? 3200 : l.nfilehdr / 2;
    put_framed(b, l, Bytes(static_cast<std::size_t>(first), 0x40));
    put_framed(b, l, Bytes(static_cast<std::size_t>(l.nfilehdr - first), 0x00));
  }
  for (std::size_t t = 0; t < traces.size(); ++t) {
    Bytes record;
    // Trace headers are written only when there is a file header, which mirrors the reader
    // ignoring NTRACEHDR when NFILEHDR is below 1. Each header byte holds the trace index, so
    // reading a header as samples would give wrong values.
    if (l.nfilehdr >= 1)
      record.assign(static_cast<std::size_t>(l.ntracehdr), static_cast<std::uint8_t>(t));
    for (float v : traces[t]) put_sample(record, l.fmt, v);
    put_framed(b, l, record);
  }
  return b;
}

// Each test gets its own fresh temporary directory. Files are written into it and read back
// through their full paths.
class TraceFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zebsegy-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern becomes the created directory's name.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing during teardown.
    fs::remove_all(dir_, ec);
  }
  std::string write(const std::string& name, const Bytes& bytes) {
    const std::string p = (dir_ / name).string();
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// Random samples that every format holds exactly (integers in its range; for IBM, REALs with
// at most 21 significant bits, which any hexadecimal alignment keeps).
std::vector<std::vector<float>> random_traces(int fmt, int nsamp, int ntraces, unsigned seed) {
  // A fixed seed per case keeps the data reproducible, so a failure can be rerun with the same
  // samples.
  std::mt19937 rng(seed);
  std::vector<std::vector<float>> t(static_cast<std::size_t>(ntraces),
                                    std::vector<float>(static_cast<std::size_t>(nsamp)));
  for (auto& trace : t) {
    for (float& v : trace) {
      switch (std::abs(fmt)) {
        case 1:
        case 7: {
          // m is a signed 21-bit integer in [-2^20, 2^20), scaled by 2^-30 up to 2^9.
          const std::int32_t m = static_cast<std::int32_t>(rng() % (1u << 21)) - (1 << 20);
          v = std::ldexp(static_cast<float>(m), static_cast<int>(rng() % 40) - 30);
          break;
        }
        case 2:
          // The arithmetic shift keeps 24 significant bits, which a float holds exactly, so the
          // int32 round trip compares bit for bit.
          v = static_cast<float>(static_cast<std::int32_t>(rng()) >> 8);
          break;
        case 3:
          v = static_cast<float>(static_cast<std::int16_t>(rng()));
          break;
        default:
          v = static_cast<float>(rng() % 256);
          break;
      }
    }
  }
  return t;
}

// Traces before filled must match the written samples bit for bit, with RANGE equal to their
// minimum and maximum. Every later column, data and RANGE alike, must still carry the untouched
// pattern. Trace and sample numbers in messages are 1-based to match the routine's Fortran-style
// indexing.
void expect_traces(const Result& r, const Layout& l, const std::vector<std::vector<float>>& t,
                   int filled, const std::string& what) {
  for (int c = 0; c < l.ntraces; ++c) {
    const std::size_t base = static_cast<std::size_t>(c) * l.nsamp;
    if (c < filled) {
      // The comparison with RANGE below is by value, so +0 and -0 count as equal here; the ranges
      // test checks the bits.
      float lo = t[c][0];
      float hi = t[c][0];
      for (int i = 0; i < l.nsamp; ++i) {
        ASSERT_EQ(bits(r.data[base + i]), bits(t[c][i]))
            << what << ": trace " << c + 1 << " sample " << i + 1;
        lo = std::min(lo, t[c][i]);
        hi = std::max(hi, t[c][i]);
      }
      EXPECT_EQ(r.range[2 * c], lo) << what << ": RANGE(1," << c + 1 << ")";
      EXPECT_EQ(r.range[2 * c + 1], hi) << what << ": RANGE(2," << c + 1 << ")";
    } else {
      for (int i = 0; i < l.nsamp; ++i) {
        ASSERT_TRUE(r.data.untouched(base + i)) << what << ": trace " << c + 1 << " not read";
      }
      EXPECT_TRUE(r.range.untouched(2 * c) && r.range.untouched(2 * c + 1))
          << what << ": RANGE of trace " << c + 1 << " not read";
    }
  }
}

// ---- Formats and layouts ---------------------------------------------------------------------

TEST_F(TraceFiles, EveryFormatAndLayoutReadsBack) {
  struct Case {
    Layout l;
    const char* what;
  };
  // Fields in order: FMT, NFILEHDR, NTRACEHDR, NPRE, NPOST, NSAMP, NTRACES. The last case has
  // 300000 four-byte samples, 1.2 MB per trace, which is more than the 1,048,576 bytes of a 1 MiB
  // buffer.
  const Case cases[] = {
      {{1, 3600, 240, 0, 0, 50, 7}, "IBM, standard SEG-Y headers"},
      {{7, 3600, 240, 0, 0, 50, 7}, "IBM byte-reversed words"},
      {{2, 3600, 240, 0, 0, 33, 4}, "int32 big-endian"},
      {{-2, 3600, 240, 0, 0, 33, 4}, "int32 little-endian"},
      {{3, 3600, 240, 0, 0, 33, 5}, "int16 big-endian"},
      {{-3, 3600, 240, 0, 0, 33, 5}, "int16 little-endian"},
      {{4, 3600, 240, 0, 0, 9, 3}, "unsigned bytes"},
      {{-4, 3600, 240, 0, 0, 9, 3}, "unsigned bytes, negative code"},
      {{1, 3600, 240, 4, 4, 20, 3}, "Fortran record-length framing words"},
      {{2, 100, 12, 8, 0, 5, 3}, "framing before records only"},
      {{-3, 10, 6, 0, 2, 5, 3}, "framing after records only"},
      {{1, 0, 240, 0, 0, 16, 4}, "no headers: NTRACEHDR ignored"},
      {{1, 0, 99999, 4, 4, 16, 4}, "no headers, framed: the first trace starts at byte NPRE"},
      {{1, 3600, 0, 0, 0, 2, 2}, "the smallest block: 2 x 2"},
      {{1, 3600, 240, 0, 0, 300000, 2}, "a trace larger than the 1 MiB read buffer"},
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    const auto traces = random_traces(c.l.fmt, c.l.nsamp, c.l.ntraces, seed++);
    // seed has already been incremented, so every case writes to a file name of its own.
    const std::string file = write("f" + std::to_string(seed) + ".sgy", trace_file(c.l, traces));
    // Both the plain symbol and the name built by zebtest::decorated must behave identically on
    // the same file.
    for (const std::string& name :
         {std::string("READ_SEGY_TRACES"), zebtest::decorated("READ_SEGY_TRACES", 12)}) {
      const Result r = read_traces(file, c.l, name);
      // Success is shown by IER keeping the caller's value; the routine does not set it to zero.
      EXPECT_EQ(r.ier, kIerUnset) << c.what << ": IER is written only on failure";
      expect_traces(r, c.l, traces, c.l.ntraces, std::string(c.what) + " via " + name);
    }
  }
}

TEST_F(TraceFiles, FewerTracesThanDeclaredIsNoError) {
  // Requesting more traces than the file holds; and files cut inside a trace, inside the
  // framing, and inside the trace header: complete traces are filled, the rest untouched.
  const Layout l{1, 3600, 240, 4, 4, 40, 6};
  const auto traces = random_traces(1, l.nsamp, 4, 99);
  const Bytes full = trace_file(l, traces);  // 4 of the 6 traces
  // The two file header records each carry 4 framing bytes before and 4 after: 3600 + 2*8 = 3616
  // bytes.
  const std::size_t header = 3600 + 2 * 8;
  // One trace record: 4 + 240 header bytes + 160 sample bytes + 4 = 408, so full is 3616 + 4*408 =
  // 5248 bytes.
  const std::size_t record = 4 + 240 + 4 * 40 + 4;
  struct Case {
    std::size_t keep;
    int filled;
    const char* what;
  };
  // Cutting 4 bytes removes only the closing framing word, so all four traces still count as
  // complete. Cutting 5 also removes a sample byte, which drops the fourth trace. The header +
  // 2*record + 4 + 100 cut ends 100 bytes into the third trace's header, so two traces are filled.
  const Case cases[] = {
      {full.size(), 4, "the file ends after 4 complete traces"},
      {full.size() - 4, 4, "the last trace's closing framing word is missing"},
      {full.size() - 5, 3, "the last trace lacks one sample byte"},
      {header + 2 * record + 4 + 100, 2, "cut inside a trace header"},
      {header + 1, 0, "cut at the first trace"},
      {100, 0, "cut inside the file header"},
      {0, 0, "an empty file"},
  };
  for (const Case& c : cases) {
    // The same file name is rewritten for every case, truncating the previous contents.
    const std::string file = write("short.sgy", Bytes(full.begin(), full.begin() + c.keep));
    const Result r = read_traces(file, l);
    EXPECT_EQ(r.ier, kIerUnset) << c.what;
    expect_traces(r, l, traces, c.filled, c.what);
  }
}

TEST_F(TraceFiles, CountsBelowTwoAndUnknownFormatsAreRefused) {
  // The file is valid for this layout, so only the altered FMT, NSAMP or NTRACES can cause a
  // refusal.
  const Layout good{1, 3600, 240, 0, 0, 10, 3};
  const std::string file = write("ok.sgy", trace_file(good, random_traces(1, 10, 3, 5)));
  struct Case {
    int fmt;
    int nsamp;
    int ntraces;
    int ier;
    const char* what;
  };
  // Counts below 2 give IER -1, and unknown codes give -4. The FMT 5 case with NSAMP 1 expects -1,
  // which shows the counts are checked before the format.
  const Case cases[] = {
      {1, 1, 3, -1, "NSAMP = 1"},
      {1, 10, 1, -1, "NTRACES = 1"},
      {1, 0, 3, -1, "NSAMP = 0"},
      {1, 10, 0, -1, "NTRACES = 0"},
      {1, -5, 3, -1, "NSAMP negative"},
      {1, 10, -2147483647 - 1, -1, "NTRACES most negative"},
      {5, 1, 3, -1, "the count check comes first"},
      {-1, 10, 3, -4, "FMT -1 is refused"},
      {-7, 10, 3, -4, "FMT -7 is refused"},
      {0, 10, 3, -4, "FMT 0"},
      {5, 10, 3, -4, "FMT 5 (IEEE in SEG-Y rev 1) is not a code of this reader"},
      {8, 10, 3, -4, "FMT 8"},
  };
  for (const Case& c : cases) {
    Layout l = good;
    l.fmt = c.fmt;
    l.nsamp = c.nsamp;
    l.ntraces = c.ntraces;
    // Outputs sized for the good layout: nothing may be written at all.
    Result r(good);
    ReadFn fn = zebtest::routine<ReadFn>("READ_SEGY_TRACES");
    ASSERT_NE(fn, nullptr);
    fn(file.c_str(), static_cast<int>(file.size()), &l.fmt, &l.nfilehdr, &l.ntracehdr, &l.npre,
       &l.npost, &l.nsamp, &l.ntraces, r.data.data(), r.range.data(), &r.ier);
    EXPECT_EQ(r.ier, c.ier) << c.what;
    EXPECT_TRUE(r.data.guards_intact() && r.range.guards_intact()) << c.what;
    // The arrays are sized for the good layout, 30 data and 6 range elements, so every element the
    // routine could reach is checked against the untouched pattern.
    for (std::size_t i = 0; i < 30; ++i) ASSERT_TRUE(r.data.untouched(i)) << c.what;
    for (std::size_t i = 0; i < 6; ++i) ASSERT_TRUE(r.range.untouched(i)) << c.what;
  }
}

TEST_F(TraceFiles, MissingFileLeavesEverythingAsItWas) {
  const Layout l{1, 3600, 240, 0, 0, 10, 3};
  // A nonexistent file, a path through a nonexistent directory, and a directory that exists but is
  // not a file must all leave IER and every output unchanged.
  for (const std::string& file : {path("no-such.sgy"), path("no/such/folder.sgy"), dir_.string()}) {
    const Result r = read_traces(file, l);
    EXPECT_EQ(r.ier, kIerUnset) << file;
    // With filled 0 the expected traces are never indexed, so an empty list suffices.
    expect_traces(r, l, {}, 0, file);
  }
}

TEST_F(TraceFiles, FileNameTextRules) {
  // The name is the text up to its first NUL within the length, trailing blanks removed.
  const Layout l{2, 0, 0, 0, 0, 3, 2};
  const std::vector<std::vector<float>> traces{{1, 2, 3}, {4, 5, 6}};
  const std::string file = write("name.sgy", trace_file(l, traces));
  ReadFn fn = zebtest::routine<ReadFn>("READ_SEGY_TRACES");
  ASSERT_NE(fn, nullptr);
  struct Case {
    std::string text;
    int length;
  };
  // The cases are: the exact name; trailing blanks inside the length, which are dropped; a NUL
  // inside the length, which ends the name before the junk; and text beyond the length, which is
  // never looked at.
  const Case cases[] = {
      {file, static_cast<int>(file.size())},
      {file + "      ", static_cast<int>(file.size()) + 6},
      {file + '\0' + "junk", static_cast<int>(file.size()) + 5},
      {file + "zzz", static_cast<int>(file.size())},
  };
  for (const Case& c : cases) {
    Result r(l);
    fn(c.text.data(), c.length, &l.fmt, &l.nfilehdr, &l.ntracehdr, &l.npre, &l.npost, &l.nsamp,
       &l.ntraces, r.data.data(), r.range.data(), &r.ier);
    EXPECT_EQ(r.ier, kIerUnset);
    expect_traces(r, l, traces, 2, "name of length " + std::to_string(c.length));
  }
}

// ---- Negative sizes: the walk as specified, never outside the arrays -------------------------

TEST_F(TraceFiles, SkipsBeforeTheStartOfTheFileFailWithMinusThree) {
  // Samples 1..8 as int32 big-endian after a 16-byte file header.
  Bytes bytes(16, 0);
  // The file is 48 bytes: 16 zero bytes, then the values 1 to 8 at bytes 16 to 47.
  for (int v = 1; v <= 8; ++v) put_be(bytes, static_cast<std::uint32_t>(v), 4);
  const std::string file = write("neg.sgy", bytes);
  struct Case {
    Layout l;
    int ier;
    std::vector<std::vector<float>> expected;  // the traces that are filled
    const char* what;
  };
  // Case 1: reading starts at byte 24, and the -8 header moves back to 16. Samples 1 and 2 are
  // read and end at 24, so every trace repeats. Case 3: 32 goes to 16 and reads 1, 2; then 24 goes
  // to 8 and reads zeros; then 16 goes to 0 and reads zeros; at trace 4, 8 - 16 is -8, so IER
  // becomes -3 with three traces filled. Case 4: 4 + 2*(-4) = -4.
  const Case cases[] = {
      {{2, 24, -8, 0, 0, 2, 3},
       kIerUnset,
       {{1, 2}, {1, 2}, {1, 2}},
       "NTRACEHDR -8 moves back over the samples just read: the same trace three times"},
      {{2, 16, -20, 0, 0, 2, 3}, -3, {}, "NTRACEHDR -20 moves before byte 0 at once"},
      {{2, 32, -16, 0, 0, 2, 5},
       -3,
       {{1, 2}, {0, 0}, {0, 0}},
       "NTRACEHDR -16 walks back 8 bytes a trace until it passes byte 0 at trace 4"},
      {{2, 4, 0, -4, 0, 2, 2}, -3, {}, "NFILEHDR + 2*(NPRE+NPOST) negative: the first positioning"},
      {{2, 32, 0, -4, -4, 2, 2},
       kIerUnset,
       {{1, 2}, {3, 4}},
       "negative NPRE and NPOST are never skipped but shorten the file header"},
      {{2, -16, -1000, 0, 0, 2, 2},
       kIerUnset,
       {{0, 0}, {0, 0}},
       "negative NFILEHDR: no headers, NTRACEHDR ignored"},
  };
  // Traces filled before a failed skip must stay filled, while the others must stay untouched.
  for (const Case& c : cases) {
    const Result r = read_traces(file, c.l);
    EXPECT_EQ(r.ier, c.ier) << c.what;
    const Layout& l = c.l;
    expect_traces(r, l, c.expected, static_cast<int>(c.expected.size()), c.what);
  }
}

// ---- Ranges ------------------------------------------------------------------------------------

TEST_F(TraceFiles, RangesFollowTheSequentialRule) {
  // Samples given as IBM words so that -0.0 (a negative underflow) can occur: the sequential
  // rule keeps the first of several equal extremes, +0 or -0, whatever the vector lanes do.
  const std::uint32_t kPlusZero = 0x40000000;   // E = 64, F = 0
  const std::uint32_t kMinusZero = 0x81100000;  // complete underflow with the sign set
  const std::uint32_t kFive = 0x41500000;
  const std::uint32_t kMinusFive = 0xC1500000;
  struct Case {
    std::vector<std::uint32_t> words;
    float lo;
    float hi;
    const char* what;
  };
  // The file has no headers and twelve four-byte samples per trace. The comments give the lane
  // positions for vectors of four samples.
  std::vector<std::uint32_t> lanes_disagree(12, kFive);
  lanes_disagree[2] = kMinusZero;  // lane 2 of the first vector: the first zero
  lanes_disagree[5] = kPlusZero;   // lane 1 of the second vector
  std::vector<std::uint32_t> max_lanes(12, kMinusFive);
  max_lanes[3] = kPlusZero;
  max_lanes[4] = kMinusZero;
  std::vector<std::uint32_t> constant(37, kMinusFive);
  std::vector<std::uint32_t> rising(40);
  // By ibm_value, exponent 0x42 = 66 and fraction (i+1)*256 give (i+1)*256*2^(4*(66-70)) =
  // (i+1)*2^-8, hence the expected range from 2^-8 to 40*2^-8.
  for (int i = 0; i < 40; ++i) rising[i] = 0x42000000u | static_cast<std::uint32_t>(i + 1) << 8;
  const Case cases[] = {
      {lanes_disagree, -0.0f, 5.0f, "min: -0 at sample 3 comes before +0 at sample 6"},
      {max_lanes, -5.0f, 0.0f, "max: +0 at sample 4 comes before -0 at sample 5"},
      {{kPlusZero, kMinusZero, kMinusZero}, 0.0f, 0.0f, "the first sample is kept"},
      {constant, -5.0f, -5.0f, "all samples equal"},
      {rising, std::ldexp(1.0f, -8), std::ldexp(40.0f, -8), "rising"},
  };
  // The same words are written as two traces, so both RANGE columns must agree. Comparing bits
  // tells -0 from +0.
  for (const Case& c : cases) {
    Bytes file_bytes;
    for (int t = 0; t < 2; ++t)
      for (std::uint32_t w : c.words) put_be(file_bytes, w, 4);
    const std::string file = write("range.sgy", file_bytes);
    // NFILEHDR 0 means no file or trace headers, so the file is just the sample words.
    const Layout l{1, 0, 0, 0, 0, static_cast<int>(c.words.size()), 2};
    const Result r = read_traces(file, l);
    EXPECT_EQ(r.ier, kIerUnset);
    for (int t = 0; t < 2; ++t) {
      EXPECT_EQ(bits(r.range[2 * t]), bits(c.lo)) << c.what;
      EXPECT_EQ(bits(r.range[2 * t + 1]), bits(c.hi)) << c.what;
    }
  }
}

// ---- Large reads
// ---------------------------------------------------------------------------------

// IBM word (b1 most significant) to REAL by the library's rule.
float ibm_value(std::uint32_t w) {
  const bool negative = (w >> 31) != 0;
  // Seven exponent bits biased by 64 and a 24-bit fraction, with the sign in the top bit.
  const int e = static_cast<int>((w >> 24) & 0x7f);
  const std::int32_t f = static_cast<std::int32_t>(w & 0xffffff);
  // For exponent 0 or 127 this rule gives the 24-bit fraction as an integer, made negative by
  // subtracting 2^24 when the sign bit is set.
  if (e == 0 || e == 127) return static_cast<float>(negative ? f - 16777216 : f);
  if (f == 0) return 0.0f;
  // A value of 16^(e-64) * f/2^24 equals f * 2^(4(e-70)). It is computed in double and rounded
  // once to float.
  const float m = static_cast<float>(std::ldexp(static_cast<double>(f), 4 * (e - 70)));
  return negative ? -m : m;
}

TEST_F(TraceFiles, LargeReadsAcrossManyBufferRefillsAreExact) {
  // 4099 x 2100 samples, a 34 MB file: many refills of the reader's 1 MiB buffer with traces
  // straddling its end, and an odd NSAMP that puts every column at a different alignment. Words
  // of every kind (integers, zero fractions, underflow, overflow) are mixed in.
  const Layout l{1, 3600, 240, 0, 0, 4099, 2100};
  // A fixed seed makes the 2100 traces of 4099 samples the same on every run.
  std::mt19937 rng(8);
  Bytes bytes(3600, 0);
  std::vector<float> expected;
  expected.reserve(static_cast<std::size_t>(l.nsamp) * l.ntraces);
  for (int t = 0; t < l.ntraces; ++t) {
    bytes.insert(bytes.end(), 240, 0);
    for (int i = 0; i < l.nsamp; ++i) {
      std::uint32_t w = rng();
      // Keeps the sign and fraction and sets the exponent to 0x3C + (top four bits), which is 60
      // to 75. Each seventh sample keeps the whole random word, including exponents 0 and 127 and
      // the underflow and overflow ranges.
      if (i % 7 != 0) w = (w & 0x80FFFFFFu) | (0x3C + (w >> 28)) << 24;  // ordinary exponents
      put_be(bytes, w, 4);
      expected.push_back(ibm_value(w));
    }
  }
  const std::string file = write("large.sgy", bytes);
  // Frees the roughly 34 MB of file bytes before the read, which allocates its own outputs of
  // similar size.
  bytes = Bytes();
  const Result r = read_traces(file, l);
  EXPECT_EQ(r.ier, kIerUnset);
  for (int t = 0; t < l.ntraces; ++t) {
    const std::size_t base = static_cast<std::size_t>(t) * l.nsamp;
    float lo = expected[base];
    float hi = expected[base];
    for (int i = 0; i < l.nsamp; ++i) {
      ASSERT_EQ(bits(r.data[base + i]), bits(expected[base + i]))
          << "trace " << t + 1 << " sample " << i + 1;
      // Strict comparisons keep the first of equal extremes, the same sequential rule the ranges
      // test checks.
      if (expected[base + i] < lo) {
        lo = expected[base + i];
      } else if (expected[base + i] > hi) {
        hi = expected[base + i];
      }
    }
    ASSERT_EQ(bits(r.range[2 * t]), bits(lo)) << "trace " << t + 1;
    ASSERT_EQ(bits(r.range[2 * t + 1]), bits(hi)) << "trace " << t + 1;
  }
}

// ---- Work array allocation ----------------------------------------------------------------------

TEST_F(TraceFiles, WorkArrayThatCannotBeAllocatedGivesMinusTwo) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "address-space limits do not mix with AddressSanitizer";
#else
  const std::string file = write("tiny.sgy", Bytes(64, 0));
  ReadFn fn = zebtest::routine<ReadFn>("READ_SEGY_TRACES");
  ASSERT_NE(fn, nullptr);
  // In a child with the address space limited to 2 GiB, an 8 GiB work array cannot be had.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Both the soft and hard limit are 2 << 30 bytes, which is 2 GiB.
    rlimit lim{std::uint64_t{2} << 30, std::uint64_t{2} << 30};
    setrlimit(RLIMIT_AS, &lim);
    const int fmt = 1, nfilehdr = 0, ntracehdr = 0, npre = 0, npost = 0;
    // NSAMP at the int maximum with two traces makes the routine's work array far larger than the
    // limit allows, so its allocation must fail.
    const int nsamp = 2147483647, ntraces = 2;
    float data[4] = {7, 7, 7, 7};
    float range[4] = {7, 7, 7, 7};
    int ier = 0;
    fn(file.c_str(), static_cast<int>(file.size()), &fmt, &nfilehdr, &ntracehdr, &npre, &npost,
       &nsamp, &ntraces, data, range, &ier);
    const bool untouched = data[0] == 7 && data[3] == 7 && range[0] == 7 && range[3] == 7;
    // _exit leaves the child without running the test framework's exit handlers. Exit status 0
    // means IER was -2 and the sentinel values of 7 were kept.
    _exit(ier == -2 && untouched ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "IER -2 and nothing written";
#endif
}

// ---- Files written by segyio ------------------------------------------------------------------

#ifdef ZEB_HAVE_SEGYIO
// Writes a standard SEG-Y file (3200-byte text header, 400-byte binary header, 240-byte trace
// headers) with segyio's C API.
void write_with_segyio(const std::string& file, int format,
                       const std::vector<std::vector<float>>& traces) {
  // All traces share the first trace's length.
  const int nsamp = static_cast<int>(traces[0].size());
  segy_file* fp = segy_open(file.c_str(), "w+b");
  ASSERT_NE(fp, nullptr);
  ASSERT_EQ(segy_set_format(fp, format), SEGY_OK);
  std::string text(3200, ' ');
  text.replace(0, 20, "C 1 VELDAR TEST FILE");
  ASSERT_EQ(segy_write_textheader(fp, 0, text.c_str()), SEGY_OK);
  char bin[SEGY_BINARY_HEADER_SIZE] = {};
  segy_set_bfield(bin, SEGY_BIN_SAMPLES, nsamp);
  segy_set_bfield(bin, SEGY_BIN_INTERVAL, 1000);
  segy_set_bfield(bin, SEGY_BIN_FORMAT, format);
  ASSERT_EQ(segy_write_binheader(fp, bin), SEGY_OK);
  // segy_trace0 gives the byte offset of the first trace from the binary header. segy_trsize gives
  // the bytes of one trace's samples for this format.
  const long trace0 = segy_trace0(bin);
  const int bsize = segy_trsize(format, nsamp);
  ASSERT_GT(bsize, 0);
  for (std::size_t t = 0; t < traces.size(); ++t) {
    char th[SEGY_TRACE_HEADER_SIZE] = {};
    segy_set_field(th, SEGY_TR_SEQ_LINE, static_cast<int>(t + 1));
    segy_set_field(th, SEGY_TR_SAMPLE_COUNT, nsamp);
    ASSERT_EQ(segy_write_traceheader(fp, static_cast<int>(t), th, trace0, bsize), SEGY_OK);
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(bsize));
    // segyio's native form is a float for IBM and an int32 or int16 for the integer formats.
    // segy_from_native then encodes the buffer in place into the file's byte order and format.
    if (format == SEGY_IBM_FLOAT_4_BYTE) {
      std::memcpy(buf.data(), traces[t].data(), buf.size());
    } else if (format == SEGY_SIGNED_INTEGER_4_BYTE) {
      for (int i = 0; i < nsamp; ++i) {
        const std::int32_t v = static_cast<std::int32_t>(traces[t][i]);
        std::memcpy(&buf[4 * i], &v, 4);
      }
    } else {
      for (int i = 0; i < nsamp; ++i) {
        const std::int16_t v = static_cast<std::int16_t>(traces[t][i]);
        std::memcpy(&buf[2 * i], &v, 2);
      }
    }
    ASSERT_EQ(segy_from_native(format, nsamp, buf.data()), SEGY_OK);
    ASSERT_EQ(segy_writetrace(fp, static_cast<int>(t), buf.data(), trace0, bsize), SEGY_OK);
  }
  ASSERT_EQ(segy_close(fp), SEGY_OK);
}

// segyio's own reading of a trace as REALs.
std::vector<float> read_with_segyio(const std::string& file, int format, int t) {
  // EXPECT is used here rather than ASSERT because the function returns a value, and ASSERT can
  // only return from a void function.
  segy_file* fp = segy_open(file.c_str(), "rb");
  EXPECT_NE(fp, nullptr);
  char bin[SEGY_BINARY_HEADER_SIZE];
  EXPECT_EQ(segy_binheader(fp, bin), SEGY_OK);
  const int nsamp = segy_samples(bin);
  // The format is set on the handle before reading, so that segy_readtrace and segy_to_native
  // decode with the same format that was written.
  segy_set_format(fp, format);
  const int bsize = segy_trsize(format, nsamp);
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(bsize));
  EXPECT_EQ(segy_readtrace(fp, t, buf.data(), segy_trace0(bin), bsize), SEGY_OK);
  segy_to_native(format, nsamp, buf.data());
  segy_close(fp);
  std::vector<float> out(static_cast<std::size_t>(nsamp));
  for (int i = 0; i < nsamp; ++i) {
    if (format == SEGY_IBM_FLOAT_4_BYTE) {
      std::memcpy(&out[i], &buf[4 * i], 4);
    } else if (format == SEGY_SIGNED_INTEGER_4_BYTE) {
      std::int32_t v;
      std::memcpy(&v, &buf[4 * i], 4);
      out[i] = static_cast<float>(v);
    } else {
      std::int16_t v;
      std::memcpy(&v, &buf[2 * i], 2);
      out[i] = static_cast<float>(v);
    }
  }
  return out;
}

TEST_F(TraceFiles, FilesWrittenBySegyio) {
  struct Case {
    int format;
    int nsamp;
    int ntraces;
  };
  for (const Case& c :
       {Case{SEGY_IBM_FLOAT_4_BYTE, 251, 9}, Case{SEGY_SIGNED_INTEGER_4_BYTE, 64, 5},
        Case{SEGY_SIGNED_SHORT_2_BYTE, 77, 6}}) {
    // segyio's format constants are passed straight through as this reader's FMT codes.
    const auto traces = random_traces(c.format, c.nsamp, c.ntraces, 1000u + c.format);
    const std::string file = path("segyio" + std::to_string(c.format) + ".sgy");
    write_with_segyio(file, c.format, traces);
    // The file must be exactly 3600 header bytes plus 240 header bytes and the sample bytes for
    // each trace; this confirms the layout passed to the reader.
    ASSERT_EQ(fs::file_size(file),
              3600u + static_cast<unsigned>(c.ntraces) *
                          (240u + static_cast<unsigned>(segy_trsize(c.format, c.nsamp))));

    const Layout l{c.format, 3600, 240, 0, 0, c.nsamp, c.ntraces};
    const Result r = read_traces(file, l);
    EXPECT_EQ(r.ier, kIerUnset);
    expect_traces(r, l, traces, c.ntraces, "segyio format " + std::to_string(c.format));
    for (int t = 0; t < c.ntraces; ++t) {
      // segyio's own decoding of each trace must agree bit for bit with the routine's output.
      const std::vector<float> theirs = read_with_segyio(file, c.format, t);
      for (int i = 0; i < c.nsamp; ++i) {
        ASSERT_EQ(bits(r.data[static_cast<std::size_t>(t) * c.nsamp + i]), bits(theirs[i]))
            << "segyio reads the same sample, format " << c.format;
      }
    }

    // A range of the traces: the first k traces of the file.
    const Layout first_three{c.format, 3600, 240, 0, 0, c.nsamp, 3};
    // With NTRACES 3 the routine reads only the first three traces of a longer file and fills its
    // three columns.
    const Result r3 = read_traces(file, first_three);
    expect_traces(r3, first_three, traces, 3, "first three traces");
  }
}
#endif

}  // namespace
