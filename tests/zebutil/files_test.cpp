// FOPEN, FCREAT, FCLOSE, OPENBUFF, PUTBUF, GETBUF, CLOSBUFF, RDPLTVEC, FONTDEF, FSYSTEM
//, called through dlopen/dlsym the way other programs call the library.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "zebutil/zeb_loader.hpp"

namespace fs = std::filesystem;

namespace {

using OpenFn = int (*)(const char*, int, const int*);  // FOPEN and FCREAT
using FcloseFn = int (*)(const int*);
using OpenbuffFn = void (*)(const char*, int, int*, int*, int*, int*);
using PutbufFn = void (*)(const int*, const void*, const int*, int*, int*, unsigned char*, int*);
using GetbufFn = void (*)(const int*, void*, const int*, int*, int*, int*, unsigned char*, int*);
using ClosbuffFn = void (*)(const int*, int*, int*, unsigned char*);
using RdpltvecFn = void (*)(int*, const void*, const int*, const int*, float*, float*, int*, int*);
using FontdefFn = void (*)(void*);
using FsystemFn = int (*)(const char*, int);

using Bytes = std::vector<std::uint8_t>;

// Fixture giving each test a fresh directory made by mkdtemp; TearDown removes it and everything
// written inside.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zebfiles-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in place, which is why the writable data() of a std::string is
    // passed.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a cleanup failure from throwing out of TearDown; such errors
    // are ignored.
    fs::remove_all(dir_, ec);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// Reads the whole file as raw bytes; a missing file gives an empty vector.
Bytes file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Same seed, same bytes, so a failing case can be reproduced, while cases with different seeds get
// distinct contents.
Bytes pattern_bytes(std::size_t n, unsigned seed) {
  Bytes b(n);
  std::mt19937 rng(seed);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

// ---- FOPEN, FCREAT, FCLOSE ----------------------------------------------------------------

class HandleFiles : public TempDir {};

// Runs the same checks through the plain and the decorated names, each on its own file, so the
// second pass never sees the first pass's file.
TEST_F(HandleFiles, OpenCreateAndCloseUnderBothNames) {
  for (bool decorated : {false, true}) {
    auto name = [&](const char* n, int slots) {
      return decorated ? zebtest::decorated(n, slots) : std::string(n);
    };
    OpenFn fopen_ = zebtest::routine<OpenFn>(name("FOPEN", 3));
    OpenFn fcreat = zebtest::routine<OpenFn>(name("FCREAT", 3));
    FcloseFn fclose_ = zebtest::routine<FcloseFn>(name("FCLOSE", 1));
    ASSERT_TRUE(fopen_ && fcreat && fclose_);

    const std::string file = path(decorated ? "b.dat" : "a.dat");
    // Appending the NUL and counting it in the length passes the name the way a caller that
    // terminates it would.
    const std::string text = file + '\0';  // the caller terminates the name
    const int len = static_cast<int>(text.size());
    // With the file absent, every valid mode fails with -1.
    for (int mode : {0, 1, 2}) {
      EXPECT_EQ(fopen_(text.c_str(), len, &mode), -1) << "missing file, mode " << mode;
    }
    const int normal = 0;
    const int h = fcreat(text.c_str(), len, &normal);
    ASSERT_GE(h, 1);
    // The returned handle is used directly with POSIX write and read, so it is a file descriptor.
    ASSERT_EQ(write(h, "abc", 3), 3);
    EXPECT_EQ(fclose_(&h), 0);
    // Closing the same handle twice makes the second call report -1.
    EXPECT_EQ(fclose_(&h), -1) << "a closed handle";
    EXPECT_EQ(file_bytes(file), (Bytes{'a', 'b', 'c'}));

    // As the checks below show, mode 0 opens the file read-only, mode 1 write-only and mode 2
    // read-write.
    for (int mode : {0, 1, 2}) {
      const int hm = fopen_(text.c_str(), len, &mode);
      ASSERT_GE(hm, 1) << "mode " << mode;
      char c = 0;
      const bool can_read = read(hm, &c, 1) == 1;
      EXPECT_EQ(can_read, mode != 1) << "mode " << mode;
      const bool can_write = write(hm, "x", 1) == 1;
      EXPECT_EQ(can_write, mode != 0) << "mode " << mode;
      EXPECT_EQ(fclose_(&hm), 0);
    }
    // Modes outside 0 to 2 are refused even though the file exists.
    for (int mode : {3, -1, 100}) {
      EXPECT_EQ(fopen_(text.c_str(), len, &mode), -1) << "mode " << mode;
    }

    // FCREAT of an existing file empties it.
    const int h2 = fcreat(text.c_str(), len, &normal);
    ASSERT_GE(h2, 1);
    EXPECT_EQ(fclose_(&h2), 0);
    EXPECT_EQ(fs::file_size(file), 0u);
  }
}

// Each case pairs a text with the length passed. The name is the bytes up to the first NUL inside
// the length, or the whole length if no NUL appears there. Blanks stay part of the name, and a
// length of zero or less gives an empty name.
TEST_F(HandleFiles, NameIsTakenUpToItsFirstNulWithinTheLength) {
  OpenFn fopen_ = zebtest::routine<OpenFn>("FOPEN");
  ASSERT_NE(fopen_, nullptr);
  const std::string file = path("n.dat");
  write_file(file, {1, 2, 3});
  struct Case {
    std::string text;
    int length;
    bool opens;
    const char* what;
  };
  const Case cases[] = {
      {file + '\0', static_cast<int>(file.size()) + 1, true, "terminated"},
      {file + '\0' + "garbage", static_cast<int>(file.size()) + 8, true, "bytes after the NUL"},
      {file, static_cast<int>(file.size()), true, "no NUL: the whole length"},
      {file + "xyz", static_cast<int>(file.size()), true, "no NUL within the length"},
      {file + "  " + '\0', static_cast<int>(file.size()) + 3, false, "blanks are part of it"},
      {file + '\0', 0, false, "length 0: an empty name"},
      {file + '\0', -5, false, "negative length: an empty name"},
  };
  const int mode = 0;
  for (const Case& c : cases) {
    const int h = fopen_(c.text.data(), c.length, &mode);
    EXPECT_EQ(h >= 1, c.opens) << c.what;
    // Closed with POSIX close, so this test relies on FOPEN alone.
    if (h >= 1) close(h);
  }
}

// Attribute 1 takes every write bit off the new file (mask 0222), yet the handle FCREAT returns
// can still write.
TEST_F(HandleFiles, CreateReadOnlyAttribute) {
  OpenFn fcreat = zebtest::routine<OpenFn>("FCREAT");
  ASSERT_NE(fcreat, nullptr);
  const std::string file = path("ro.dat");
  const int read_only = 1;
  // The name is passed without a NUL; its length alone ends it.
  const int h = fcreat(file.c_str(), static_cast<int>(file.size()), &read_only);
  ASSERT_GE(h, 1);
  EXPECT_EQ(write(h, "z", 1), 1) << "the creating call may still write";
  close(h);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  const std::string missing_folder = path("no/such/folder/x.dat");
  const int normal = 0;
  // Creation inside a folder that does not exist fails with -1.
  EXPECT_EQ(fcreat(missing_folder.c_str(), static_cast<int>(missing_folder.size()), &normal), -1);
}

// ---- Block-buffered files -----------------------------------------------------------------

struct BlockRoutines {
  // The routines are looked up when the struct is built; ok() must be checked before any of them
  // is called.
  OpenbuffFn openbuff = zebtest::routine<OpenbuffFn>("OPENBUFF");
  PutbufFn putbuf = zebtest::routine<PutbufFn>("PUTBUF");
  GetbufFn getbuf = zebtest::routine<GetbufFn>("GETBUF");
  ClosbuffFn closbuff = zebtest::routine<ClosbuffFn>("CLOSBUFF");
  bool ok() const { return openbuff && putbuf && getbuf && closbuff; }
};

// The caller-held state of a buffered file, with guard bytes after the 8192-byte buffer.
struct BufferedFile {
  // NBUF and NREC start at -7 and IER at 77 so a test can tell whether a routine wrote them.
  int handle = 0;
  int nbuf = -7;
  int nrec = -7;
  int npos = 0;
  int ier = 77;
  // 8192 bytes of working buffer followed by 64 guard bytes of 0xA5, which guards_intact checks
  // were never written.
  Bytes buffer = Bytes(8192 + 64, 0xA5);
  bool guards_intact() const {
    for (std::size_t i = 8192; i < buffer.size(); ++i)
      if (buffer[i] != 0xA5) return false;
    return true;
  }
};

class BlockBuffer : public TempDir {
 protected:
  BlockRoutines r;
};

TEST_F(BlockBuffer, TenThousandBytesMakeTwoRecordsAndKeep1808) {
  ASSERT_TRUE(r.ok());
  const std::string file = path("rec.dat");
  BufferedFile f;
  r.openbuff(file.c_str(), static_cast<int>(file.size()), &f.handle, &f.nbuf, &f.nrec, &f.ier);
  ASSERT_GE(f.handle, 1);
  EXPECT_EQ(f.ier, 77) << "IER is not touched on success";
  EXPECT_EQ(f.nbuf, 0);
  EXPECT_EQ(f.nrec, 0);

  const Bytes data = pattern_bytes(10000, 1);
  const int n = 10000;
  r.putbuf(&n, data.data(), &f.handle, &f.nbuf, &f.nrec, f.buffer.data(), &f.ier);
  EXPECT_EQ(f.ier, 0);
  // Records are 4096 bytes: 10000 = 2 * 4096 + 1808, so two records go to disk and 1808 bytes stay
  // held in the buffer.
  EXPECT_EQ(f.nrec, 2) << "documented edge case";
  EXPECT_EQ(f.nbuf, 1808) << "documented edge case";
  EXPECT_EQ(fs::file_size(file), 8192u) << "two records written";
  EXPECT_TRUE(f.guards_intact());

  // CLOSBUFF writes the held bytes and resets both counters; the final part is not padded to a
  // full record.
  r.closbuff(&f.handle, &f.nbuf, &f.nrec, f.buffer.data());
  EXPECT_EQ(f.nbuf, 0);
  EXPECT_EQ(f.nrec, 0);
  EXPECT_EQ(file_bytes(file), data) << "the third record holds the last 1808 bytes";
}

TEST_F(BlockBuffer, RoundTripsOverChunkingPatterns) {
  ASSERT_TRUE(r.ok());
  struct Case {
    // Each put row sums to the file's total size; the get sizes are reused cyclically.
    std::vector<int> put;  // PUTBUF sizes
    std::vector<int> get;  // GETBUF sizes (repeated until all bytes are back)
  };
  const Case cases[] = {
      {{1}, {1}},
      {{4096}, {4096}},
      {{4095, 1, 4096}, {3}},
      {{8192}, {8192}},
      {{10000}, {10000}},
      {{5000, 100}, {4097}},
      {{3, 5000, 7000, 1, 12000}, {1, 8191, 4096, 9000}},
      {{20000, 20000}, {40000}},
      {{1, 1, 1, 4093, 1}, {2, 4094, 1}},
  };
  unsigned seed = 10;
  for (const Case& c : cases) {
    const std::string file = path("rt" + std::to_string(seed) + ".dat");
    const int total = std::accumulate(c.put.begin(), c.put.end(), 0);
    const Bytes data = pattern_bytes(static_cast<std::size_t>(total), seed++);

    BufferedFile w;
    r.openbuff(file.c_str(), static_cast<int>(file.size()), &w.handle, &w.nbuf, &w.nrec, &w.ier);
    ASSERT_GE(w.handle, 1);
    int offset = 0;
    for (int n : c.put) {
      r.putbuf(&n, data.data() + offset, &w.handle, &w.nbuf, &w.nrec, w.buffer.data(), &w.ier);
      offset += n;
      ASSERT_EQ(w.ier, 0);
      ASSERT_GE(w.nbuf, 0);
      ASSERT_LE(w.nbuf, 8192);
      // The invariant after each PUTBUF: whole records on disk plus held bytes equal everything
      // put so far.
      ASSERT_EQ(w.nrec * 4096 + w.nbuf, offset) << "every byte is in a record or the buffer";
      // Only whole records reach the disk before CLOSBUFF.
      ASSERT_EQ(fs::file_size(file), static_cast<std::uintmax_t>(w.nrec) * 4096u);
    }
    ASSERT_TRUE(w.guards_intact());
    r.closbuff(&w.handle, &w.nbuf, &w.nrec, w.buffer.data());
    ASSERT_EQ(file_bytes(file), data);

    // Read it back: HANDLE not 0 on entry opens the existing file instead of emptying it.
    BufferedFile rd;
    rd.handle = 1;
    r.openbuff(file.c_str(), static_cast<int>(file.size()), &rd.handle, &rd.nbuf, &rd.nrec,
               &rd.ier);
    ASSERT_GE(rd.handle, 1);
    Bytes back;
    std::size_t k = 0;
    while (back.size() < data.size()) {
      // The get sizes are used in turn, and the last request is clipped to what remains; for a
      // 5100-byte file read in 4097-byte requests, the second request asks for 1003.
      const int want =
          std::min<int>(c.get[k++ % c.get.size()], static_cast<int>(data.size() - back.size()));
      // Four 0x5A guard bytes after each chunk check that GETBUF writes exactly the requested
      // count.
      Bytes chunk(static_cast<std::size_t>(want) + 4, 0x5A);
      r.getbuf(&want, chunk.data(), &rd.handle, &rd.npos, &rd.nbuf, &rd.nrec, rd.buffer.data(),
               &rd.ier);
      ASSERT_EQ(rd.ier, 77) << "IER is set only on failure";
      for (int g = 0; g < 4; ++g) ASSERT_EQ(chunk[static_cast<std::size_t>(want) + g], 0x5A);
      back.insert(back.end(), chunk.begin(), chunk.begin() + want);
    }
    EXPECT_EQ(back, data);
    // Records read is the total rounded up to whole records; 5100 bytes give 2.
    EXPECT_EQ(rd.nrec, (total + 4095) / 4096) << "records read";
    EXPECT_TRUE(rd.guards_intact());

    // Past the end: IER -1, no endless loop, DST keeps nothing beyond the file's bytes.
    const int more = 10;
    // Prefilled with 0x33 to show that a failed read copies nothing into the destination.
    Bytes extra(10, 0x33);
    r.getbuf(&more, extra.data(), &rd.handle, &rd.npos, &rd.nbuf, &rd.nrec, rd.buffer.data(),
             &rd.ier);
    EXPECT_EQ(rd.ier, -1);
    EXPECT_EQ(extra, Bytes(10, 0x33));
    // A reader closes with FCLOSE: CLOSBUFF would write the held bytes as a final record.
    EXPECT_EQ(zebtest::routine<FcloseFn>("FCLOSE")(&rd.handle), 0);
    EXPECT_EQ(file_bytes(file), data) << "reading leaves the file as it was";
  }
}

TEST_F(BlockBuffer, OpenbuffCreatesOrOpensByHandleOnEntry) {
  ASSERT_TRUE(r.ok());
  const std::string file = path("exist.dat");
  write_file(file, {9, 8, 7});
  {
    BufferedFile f;
    // After this call, GETBUF reads back the file's three existing bytes.
    f.handle = 5;  // not 0: open the existing file
    r.openbuff(file.c_str(), static_cast<int>(file.size()), &f.handle, &f.nbuf, &f.nrec, &f.ier);
    ASSERT_GE(f.handle, 1);
    EXPECT_EQ(fs::file_size(file), 3u);
    Bytes got(3);
    const int n = 3;
    r.getbuf(&n, got.data(), &f.handle, &f.npos, &f.nbuf, &f.nrec, f.buffer.data(), &f.ier);
    EXPECT_EQ(got, (Bytes{9, 8, 7}));
    EXPECT_EQ(f.ier, 77);
    close(f.handle);
  }
  {
    // Trailing blanks are not part of the name.
    const std::string padded = file + "     ";
    BufferedFile f;
    f.handle = 0;  // 0: create, emptying the file
    r.openbuff(padded.c_str(), static_cast<int>(padded.size()), &f.handle, &f.nbuf, &f.nrec,
               &f.ier);
    ASSERT_GE(f.handle, 1);
    EXPECT_EQ(f.nbuf, 0);
    EXPECT_EQ(f.nrec, 0);
    EXPECT_EQ(fs::file_size(file), 0u);
    close(f.handle);
  }
  {
    // An open of a file in a missing folder sets both HANDLE and IER to -1.
    const std::string missing = path("nofolder/x.dat");
    BufferedFile f;
    f.handle = 1;
    r.openbuff(missing.c_str(), static_cast<int>(missing.size()), &f.handle, &f.nbuf, &f.nrec,
               &f.ier);
    EXPECT_EQ(f.handle, -1);
    EXPECT_EQ(f.ier, -1);
    EXPECT_EQ(f.nbuf, -7) << "NBUF and NREC are set only on success";
  }
}

// An empty file opened for reading, used to drive each failure path of GETBUF and PUTBUF.
TEST_F(BlockBuffer, ErrorsAreReportedThroughIer) {
  ASSERT_TRUE(r.ok());
  const std::string file = path("empty.dat");
  write_file(file, {});
  BufferedFile f;
  f.handle = 1;
  r.openbuff(file.c_str(), static_cast<int>(file.size()), &f.handle, &f.nbuf, &f.nrec, &f.ier);
  ASSERT_GE(f.handle, 1);

  Bytes dst(4, 0x11);
  const int four = 4;
  r.getbuf(&four, dst.data(), &f.handle, &f.npos, &f.nbuf, &f.nrec, f.buffer.data(), &f.ier);
  // The read fails without counting a record or touching the destination.
  EXPECT_EQ(f.ier, -1) << "an empty file";
  EXPECT_EQ(f.nrec, 0);
  EXPECT_EQ(dst, Bytes(4, 0x11));

  for (int bad : {0, -1}) {
    // IER is preset to a nonzero value to show that the failure overwrites it with -1.
    f.ier = 5;
    r.putbuf(&bad, dst.data(), &f.handle, &f.nbuf, &f.nrec, f.buffer.data(), &f.ier);
    EXPECT_EQ(f.ier, -1) << "NBYTES " << bad;
  }
  f.nbuf = 9000;  // an impossible buffer state is refused, not followed outside the buffer
  r.putbuf(&four, dst.data(), &f.handle, &f.nbuf, &f.nrec, f.buffer.data(), &f.ier);
  EXPECT_EQ(f.ier, -1);
  f.nbuf = 0;

  // A write that fails (read-only handle) reports -1.
  const int read_only = 0;
  // Mode 0 opens the file read-only, so any record PUTBUF tries to write fails.
  const int ro =
      zebtest::routine<OpenFn>("FOPEN")(file.c_str(), static_cast<int>(file.size()), &read_only);
  ASSERT_GE(ro, 1);
  BufferedFile w;
  w.nbuf = 0;
  w.nrec = 0;
  const Bytes data = pattern_bytes(5000, 3);
  const int n = 5000;
  r.putbuf(&n, data.data(), &ro, &w.nbuf, &w.nrec, w.buffer.data(), &w.ier);
  // 5000 bytes fit in the 8192-byte buffer, so nothing is written yet.
  EXPECT_EQ(w.ier, 0) << "5000 bytes stay in the buffer";
  r.putbuf(&n, data.data(), &ro, &w.nbuf, &w.nrec, w.buffer.data(), &w.ier);
  // A total of 10000 bytes exceeds the buffer, so a record must be written, and the write fails on
  // the read-only handle.
  EXPECT_EQ(w.ier, -1) << "the record cannot be written";
  EXPECT_TRUE(w.guards_intact());
  close(ro);
  close(f.handle);
}

// ---- Plot vectors ---------------------------------------------------------------------------

struct Vec {
  // One 12-byte plot vector: two floats and a 32-bit pen code.
  float x;
  float y;
  std::int32_t pen;
};

// With reversed set, the bytes of each 4-byte field are swapped, giving the opposite byte order;
// the tests pair this with a negative ORDER.
Bytes pack(const std::vector<Vec>& v, bool reversed) {
  Bytes b;
  for (const Vec& e : v) {
    std::uint8_t raw[12];
    std::memcpy(raw, &e.x, 4);
    std::memcpy(raw + 4, &e.y, 4);
    std::memcpy(raw + 8, &e.pen, 4);
    if (reversed) {
      for (int f = 0; f < 3; ++f) std::reverse(raw + 4 * f, raw + 4 * f + 4);
    }
    b.insert(b.end(), raw, raw + 12);
  }
  return b;
}

struct PlotArrays {
  // 32 entries of room plus 4 spare; all are prefilled with -99 so untouched entries can be
  // detected.
  static constexpr int kCap = 32;
  std::vector<float> x = std::vector<float>(kCap + 4, -99.0f);
  std::vector<float> y = std::vector<float>(kCap + 4, -99.0f);
  std::vector<int> pen = std::vector<int>(kCap + 4, -99);
  int nout = 0;
  int pos = 0;
};

TEST(PlotVectors, DropsPenUpRepeatsExceptTheLast) {
  RdpltvecFn fn = zebtest::routine<RdpltvecFn>("RDPLTVEC");
  ASSERT_NE(fn, nullptr);
  const std::vector<Vec> vectors = {
      {0, 0, 3},             // first: always kept
      {1, 1, 2}, {1, 1, 3},  // pen 3 repeating the last point: dropped
      {1, 1, 2},             // pen 2 repeating: kept
      {2, 2, 3},             // pen 3 to a new point: kept
      {2, 2, 3},             // repeat: dropped
      {2, 2, 3},             // repeat but the last vector of the call: kept (documented edge case)
  };
  const std::vector<Vec> expected = {{0, 0, 3}, {1, 1, 2}, {1, 1, 2}, {2, 2, 3}, {2, 2, 3}};
  for (int order : {1, 5, -1}) {
    // The four 0xCC bytes come before the vectors and are skipped by starting POS at 4.
    Bytes buf(4, 0xCC);  // POS = 4: vectors start after 4 bytes
    const Bytes packed = pack(vectors, order < 0);
    buf.insert(buf.end(), packed.begin(), packed.end());
    PlotArrays a;
    a.pos = 4;
    a.nout = 2;  // two entries already there; the first vector repeats entry 2 but is kept
    a.x[1] = 0;
    a.y[1] = 0;
    const int nvec = static_cast<int>(vectors.size());
    fn(&a.pos, buf.data(), &order, &nvec, a.x.data(), a.y.data(), a.pen.data(), &a.nout);
    // POS moves 12 bytes per vector read: 4 + 12 * 7 = 88.
    EXPECT_EQ(a.pos, 4 + 12 * nvec);
    // Five of the seven vectors survive, added after the two entries already present.
    ASSERT_EQ(a.nout, 2 + static_cast<int>(expected.size())) << "ORDER " << order;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(a.x[2 + i], expected[i].x) << i;
      EXPECT_EQ(a.y[2 + i], expected[i].y) << i;
      EXPECT_EQ(a.pen[2 + i], expected[i].pen) << i;
    }
    EXPECT_EQ(a.x[2 + expected.size()], -99.0f) << "nothing written after the last entry";
    EXPECT_EQ(a.pen[2 + expected.size()], -99);
  }
}

// The ORDER 0 call ignores its buffer of 0xFF bytes and adds the two vectors from the previous
// call again, while POS still moves 24 bytes. Counts that are out of range leave POS, NOUT and the
// arrays untouched.
TEST(PlotVectors, OrderZeroReusesTheWorkAreaAndBadCountsChangeNothing) {
  RdpltvecFn fn = zebtest::routine<RdpltvecFn>("RDPLTVEC");
  ASSERT_NE(fn, nullptr);
  const std::vector<Vec> vectors = {{5, 6, 2}, {7, 8, 2}};
  const Bytes packed = pack(vectors, false);
  PlotArrays a;
  const int one = 1;
  const int two = 2;
  fn(&a.pos, packed.data(), &one, &two, a.x.data(), a.y.data(), a.pen.data(), &a.nout);
  ASSERT_EQ(a.nout, 2);

  const Bytes garbage(24, 0xFF);
  const int zero = 0;
  fn(&a.pos, garbage.data(), &zero, &two, a.x.data(), a.y.data(), a.pen.data(), &a.nout);
  EXPECT_EQ(a.pos, 48) << "POS advances even when BUF is not read";
  ASSERT_EQ(a.nout, 4);
  // The vectors from the first call reappear as entries 2 and 3.
  EXPECT_EQ(a.x[2], 5.0f);
  EXPECT_EQ(a.y[3], 8.0f);

  // 342 vectors would need 4104 bytes, more than the 4096-byte work area.
  for (int bad : {0, -1, 342}) {
    PlotArrays b;
    fn(&b.pos, packed.data(), &one, &bad, b.x.data(), b.y.data(), b.pen.data(), &b.nout);
    EXPECT_EQ(b.pos, 0) << "NVEC " << bad;
    EXPECT_EQ(b.nout, 0) << "NVEC " << bad;
    EXPECT_EQ(b.x[0], -99.0f) << "NVEC " << bad;
  }

  // 341 vectors fill the 4096-byte work area exactly.
  std::vector<Vec> many(341);
  for (int i = 0; i < 341; ++i) many[i] = {static_cast<float>(i), 0, 2};
  const Bytes big = pack(many, false);
  // One spare entry holding -1 shows that nothing is written past the 341st output.
  std::vector<float> x(341 + 1, -1), y(341 + 1, -1);
  std::vector<int> pen(341 + 1, -1);
  int pos = 0;
  int nout = 0;
  const int n341 = 341;
  fn(&pos, big.data(), &one, &n341, x.data(), y.data(), pen.data(), &nout);
  EXPECT_EQ(nout, 341);
  EXPECT_EQ(x[340], 340.0f);
  EXPECT_EQ(x[341], -1.0f);
}

// ---- Stroke-font table ----------------------------------------------------------------------

TEST(StrokeFont, FontdefCopies5052BytesOfAConsistentTable) {
  FontdefFn plain = zebtest::routine<FontdefFn>("FONTDEF");
  FontdefFn decorated = zebtest::routine<FontdefFn>(zebtest::decorated("FONTDEF", 1));
  ASSERT_TRUE(plain && decorated);
  // 16 guard bytes of 0xEE follow the 5052-byte table, to catch a copy that is too long.
  Bytes a(5052 + 16, 0xEE);
  Bytes b(5052 + 16, 0xEE);
  plain(a.data());
  decorated(b.data());
  EXPECT_EQ(a, b);
  for (std::size_t i = 5052; i < a.size(); ++i) ASSERT_EQ(a[i], 0xEE) << "guard byte " << i;

  ASSERT_EQ(std::string(a.begin(), a.begin() + 4), "ZSF1");
  // Byte 4 is the cell height, byte 5 the first character code and byte 6 the glyph count; 16-bit
  // little-endian offsets to each glyph start at byte 8.
  const int height = a[4];
  const int first = a[5];
  const int glyphs = a[6];
  EXPECT_EQ(first, 32);
  EXPECT_EQ(glyphs, 95);
  for (int g = 0; g < glyphs; ++g) {
    std::size_t at = a[8 + 2 * g] | (a[8 + 2 * g + 1] << 8);
    ASSERT_LT(at, 5052u);
    // Each glyph starts with its advance width, followed by stroke byte pairs; 0xFF ends the glyph
    // and 0x00 is skipped.
    const int advance = a[at++];
    EXPECT_GT(advance, 0);
    int x = 0;
    int y = 0;
    int strokes = 0;
    for (;;) {
      ASSERT_LT(at, 5052u) << "glyph " << g << " ends inside the table";
      const std::uint8_t c = a[at++];
      if (c == 0xFF) break;
      if (c == 0x00) continue;
      // Each step is stored with a 0x80 bias, so 0x83 means +3; a single step may move at most 8
      // units each way.
      const int dx = c - 0x80;
      const int dy = a[at++] - 0x80;
      ASSERT_LE(std::abs(dx), 8);
      ASSERT_LE(std::abs(dy), 8);
      x += dx;
      y += dy;
      // The running position must stay inside the glyph's cell, from 0 to the advance across and
      // from 0 to the height down.
      ASSERT_GE(x, 0);
      ASSERT_LT(x, advance);
      ASSERT_GE(y, 0);
      ASSERT_LT(y, height) << "glyph '" << static_cast<char>(first + g) << "'";
      ++strokes;
    }
    // Codes from 32 up to 126 are covered, and only the space may have no strokes.
    if (first + g != ' ') {
      EXPECT_GT(strokes, 0) << "glyph '" << static_cast<char>(first + g) << "'";
    }
  }
}

// ---- System command -------------------------------------------------------------------------

class SystemCommand : public TempDir {};

TEST_F(SystemCommand, ReturnsTheCommandsOwnExitCode) {
  FsystemFn plain = zebtest::routine<FsystemFn>("FSYSTEM");
  FsystemFn decorated = zebtest::routine<FsystemFn>(zebtest::decorated("FSYSTEM", 2));
  ASSERT_TRUE(plain && decorated);
  struct Case {
    std::string text;
    // A length of -1 stands for the text's own size.
    int length;  // -1: the text's size
    int expected;
    const char* what;
  };
  // 249 blanks plus "exit 61" make 256 characters; keeping only the first 255 drops the final '1',
  // so the shell exits with 6.
  const std::string long_command = std::string(249, ' ') + "exit 6" + "1";  // 256 characters
  const Case cases[] = {
      {"true", -1, 0, "success"},
      {"exit 7", -1, 7, "the command's own exit code"},
      {"exit 3" + std::string(1, '\0') + "exit 9", -1, 3, "up to the first NUL"},
      {"exit 5xxxxx", 6, 5, "no NUL: the given length"},
      {long_command, -1, 6, "at most 255 characters"},
      {"kill -9 $$", -1, 128 + 9, "ended by a signal: 128 + signal"},
      {"no-such-command-zebutil 2>/dev/null", -1, 127, "the shell's not-found status"},
  };
  for (FsystemFn fn : {plain, decorated}) {
    for (const Case& c : cases) {
      const int len = c.length < 0 ? static_cast<int>(c.text.size()) : c.length;
      EXPECT_EQ(fn(c.text.data(), len), c.expected) << c.what;
    }
  }
  const std::string marker = path("ran.txt");
  // The single quotes keep the shell from splitting the temporary path.
  const std::string cmd = "echo ran > '" + marker + "'";
  EXPECT_EQ(plain(cmd.c_str(), static_cast<int>(cmd.size())), 0);
  EXPECT_EQ(file_bytes(marker), (Bytes{'r', 'a', 'n', '\n'})) << "the call waits for the command";
}

}  // namespace
