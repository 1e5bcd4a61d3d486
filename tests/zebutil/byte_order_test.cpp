// REVBYT, CHREVARR, CPYBYT, BUF2VAL, VAL2BUF, called through dlopen/dlsym under
// both export names.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zebutil/zeb_loader.hpp"

namespace {

using RevbytFn = void (*)(void*);
using ChrevarrFn = void (*)(const int*, void*);
using CpybytFn = void (*)(const void*, void*);
using Buf2valFn = void (*)(int*, const void*, const int*, void*);
using Val2bufFn = void (*)(int*, void*, const int*, const void*);

using Bytes = std::vector<std::uint8_t>;

// Looks up each routine under its plain export name and under the decorated name that
// zebtest::decorated builds from slots, so every test runs both entries. In these calls, slots
// equals the number of arguments the routine takes.
template <typename Fn>
std::vector<std::pair<std::string, Fn>> both_names(const std::string& name, int slots) {
  return {{name, zebtest::routine<Fn>(name)},
          {zebtest::decorated(name, slots), zebtest::routine<Fn>(zebtest::decorated(name, slots))}};
}

TEST(ByteOrder, RevbytReversesOneWordInPlace) {
  for (const auto& [name, fn] : both_names<RevbytFn>("REVBYT", 1)) {
    ASSERT_NE(fn, nullptr) << name;
    Bytes b{0xEE, 0x01, 0x02, 0x03, 0x04, 0xEE};  // guards either side, unaligned word
    fn(b.data() + 1);
    EXPECT_EQ(b, (Bytes{0xEE, 0x04, 0x03, 0x02, 0x01, 0xEE})) << name;
    // A second call restores the bytes, because reversing a word twice gives the word back.
    fn(b.data() + 1);
    EXPECT_EQ(b, (Bytes{0xEE, 0x01, 0x02, 0x03, 0x04, 0xEE})) << name << " twice is identity";
  }
}

TEST(ByteOrder, ChrevarrReversesEachOfNWords) {
  struct Case {
    int n;
    Bytes before;
    Bytes after;
  };
  // An N of 0 or below leaves every byte alone. For N words, each 4-byte group is reversed on its
  // own and never mixed with its neighbours, and the 0xEE byte after the last word stays.
  const Case cases[] = {
      {0, {1, 2, 3, 4, 0xEE}, {1, 2, 3, 4, 0xEE}},
      {-3, {1, 2, 3, 4, 0xEE}, {1, 2, 3, 4, 0xEE}},
      {1, {1, 2, 3, 4, 0xEE}, {4, 3, 2, 1, 0xEE}},
      {2, {1, 2, 3, 4, 5, 6, 7, 8, 0xEE}, {4, 3, 2, 1, 8, 7, 6, 5, 0xEE}},
      {3,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xEE},
       {4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9, 0xEE}},
  };
  for (const auto& [name, fn] : both_names<ChrevarrFn>("CHREVARR", 2)) {
    ASSERT_NE(fn, nullptr) << name;
    for (const Case& c : cases) {
      Bytes b = c.before;
      // N is passed by address, like every argument of these routines.
      fn(&c.n, b.data());
      EXPECT_EQ(b, c.after) << name << " N = " << c.n;
    }
  }
}

TEST(ByteOrder, CpybytCopiesFourBytes) {
  for (const auto& [name, fn] : both_names<CpybytFn>("CPYBYT", 2)) {
    ASSERT_NE(fn, nullptr) << name;
    const Bytes src{0xDE, 0xAD, 0xBE, 0xEF, 0x99};
    Bytes dst{0, 0, 0, 0, 0x55};
    fn(src.data(), dst.data());
    // Exactly four bytes are copied, so the fifth destination byte 0x55 survives.
    EXPECT_EQ(dst, (Bytes{0xDE, 0xAD, 0xBE, 0xEF, 0x55})) << name;
  }
}

TEST(ValuePacking, Buf2valCopiesInOrderOrReversed) {
  struct Case {
    int pos;
    int n;
    Bytes expected_val;  // VAL after the call (VAL starts as 8 bytes of 0xEE)
    int expected_pos;
    const char* what;
  };
  const Bytes buf{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  // POS is a 0-based offset into BUF. The copy starts at BUF[POS] and POS moves on by |N|, and a
  // negative N writes the |N| bytes into VAL in reverse. In the third row, offset 2 and N 2 copy 3
  // and 4 and leave POS at 4.
  const Case cases[] = {
      {0, 4, {1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE}, 4, "same order"},
      {0, -4, {4, 3, 2, 1, 0xEE, 0xEE, 0xEE, 0xEE}, 4, "N = -4"},
      {2, 2, {3, 4, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, 4, "from POS + 1"},
      {0, -8, {8, 7, 6, 5, 4, 3, 2, 1}, 8, "a double reversed"},
      {5, -1, {6, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, 6, "one byte"},
      {3, 0, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, 3, "N = 0 copies nothing"},
  };
  for (const auto& [name, fn] : both_names<Buf2valFn>("BUF2VAL", 4)) {
    ASSERT_NE(fn, nullptr) << name;
    for (const Case& c : cases) {
      Bytes val(8, 0xEE);
      int pos = c.pos;
      // BUF is copied so that any write into it would show against buf.
      Bytes in = buf;
      fn(&pos, in.data(), &c.n, val.data());
      EXPECT_EQ(val, c.expected_val) << name << ": " << c.what;
      EXPECT_EQ(pos, c.expected_pos) << name << ": " << c.what;
      EXPECT_EQ(in, buf) << name << ": BUF is not changed";
    }
  }
}

// Packing mirrors BUF2VAL. POS 1 with N -4 puts 0x11..0x44 reversed into bytes 1..4 and moves POS
// to 5. Then N 2 puts 0x55 and 0x66 in order at bytes 5 and 6, leaving POS at 7. Byte 0 and bytes
// 7..9 keep 0xEE.
TEST(ValuePacking, Val2bufIsTheMirror) {
  for (const auto& [name, fn] : both_names<Val2bufFn>("VAL2BUF", 4)) {
    ASSERT_NE(fn, nullptr) << name;
    Bytes buf(10, 0xEE);
    Bytes a{0x11, 0x22, 0x33, 0x44};
    Bytes b{0x55, 0x66};
    int pos = 1;
    const int n4 = -4;
    const int n2 = 2;
    fn(&pos, buf.data(), &n4, a.data());
    EXPECT_EQ(pos, 5);
    fn(&pos, buf.data(), &n2, b.data());
    EXPECT_EQ(pos, 7);
    EXPECT_EQ(buf, (Bytes{0xEE, 0x44, 0x33, 0x22, 0x11, 0x55, 0x66, 0xEE, 0xEE, 0xEE})) << name;
  }
}

// Packs an int32, a float, a double and an int16 back to back, 4 + 4 + 8 + 2 = 18 bytes, then
// reads them back with the same N signs. Sign 1 keeps host order and sign -1 reverses each value;
// both must return every value exactly.
TEST(ValuePacking, RoundTripsOfTypedValuesInBothByteOrders) {
  Val2bufFn to_buf = zebtest::routine<Val2bufFn>("VAL2BUF");
  Buf2valFn from_buf = zebtest::routine<Buf2valFn>("BUF2VAL");
  ASSERT_TRUE(to_buf && from_buf);
  const std::int32_t i = -123456789;
  const float f = 3.25e-7f;
  const double d = -6.02214076e23;
  const std::int16_t h = -2;
  for (int sign : {1, -1}) {
    Bytes buf(18, 0);
    int pos = 0;
    int n;
    n = 4 * sign;
    to_buf(&pos, buf.data(), &n, &i);
    to_buf(&pos, buf.data(), &n, &f);
    n = 8 * sign;
    to_buf(&pos, buf.data(), &n, &d);
    n = 2 * sign;
    to_buf(&pos, buf.data(), &n, &h);
    ASSERT_EQ(pos, 18);
    if (sign < 0) {
      // Reversed packing writes big-endian on this little-endian host.
      EXPECT_EQ(buf[0], 0xF8);  // -123456789 = 0xF8A432EB
      EXPECT_EQ(buf[3], 0xEB);
    }
    std::int32_t i2 = 0;
    float f2 = 0;
    double d2 = 0;
    std::int16_t h2 = 0;
    // POS is reset so that the reads start where the writes did.
    pos = 0;
    n = 4 * sign;
    from_buf(&pos, buf.data(), &n, &i2);
    from_buf(&pos, buf.data(), &n, &f2);
    n = 8 * sign;
    from_buf(&pos, buf.data(), &n, &d2);
    n = 2 * sign;
    from_buf(&pos, buf.data(), &n, &h2);
    EXPECT_EQ(pos, 18);
    EXPECT_EQ(i2, i);
    EXPECT_EQ(f2, f);
    EXPECT_EQ(d2, d);
    EXPECT_EQ(h2, h);
  }
}

}  // namespace
