#include "database/data_binary.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>

namespace veldar::db {
namespace {

TEST(DataBinary, TwentyWindowsIs160BytesWithFlagsAfterValues) {
  std::vector<float> values(20);
  for (int i = 0; i < 20; ++i) values[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
  std::vector<float> flags(20, 0.0f);
  flags[2] = 1.0f;  // window 3 switched off
  Bytes blob = encode_data_binary(values, flags);
  ASSERT_EQ(blob.size(), 160u);
  EXPECT_EQ(use_flag_offset(20, 3), 88u);
  // 1.0f little-endian is 00 00 80 3F.
  const std::uint8_t one[4] = {0x00, 0x00, 0x80, 0x3F};
  EXPECT_EQ(std::memcmp(blob.data() + 88, one, 4), 0);
  // Window 1's value 1.0 at the start; window 20's value 20.0 (00 00 A0 41) at bytes 76-79.
  EXPECT_EQ(std::memcmp(blob.data(), one, 4), 0);
  const std::uint8_t twenty[4] = {0x00, 0x00, 0xA0, 0x41};
  EXPECT_EQ(std::memcmp(blob.data() + 76, twenty, 4), 0);
  WindowData back = decode_data_binary(blob, 20);
  EXPECT_EQ(back.values, values);
  EXPECT_EQ(back.second, flags);
}

constexpr float B = -1e32f;

Bytes three_windows() {  // values 1, 2, 3; window 2 switched off
  return encode_data_binary(std::vector<float>{1, 2, 3}, std::vector<float>{0, 1, 0});
}

struct DecodeCase {
  const char* what;
  Bytes blob;
  std::size_t windows;
  std::vector<float> values;
  std::vector<float> second;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.what; }

class DecodeDataBinary : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeDataBinary, LaysTheBlobOutByItsOwnLength) {
  const DecodeCase& c = GetParam();
  const WindowData d = decode_data_binary(c.blob, c.windows);
  EXPECT_EQ(d.values, c.values);
  EXPECT_EQ(d.second, c.second);
}

Bytes with_odd_byte(Bytes b) {
  b.push_back(0xFF);
  return b;
}

Bytes cut_to(Bytes b, std::size_t n) {
  b.resize(n);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    BlobLengths, DecodeDataBinary,
    ::testing::Values(
        DecodeCase{"as long as the channel", three_windows(), 3, {1, 2, 3}, {0, 1, 0}},
        // Readings stored before the channel gained windows: the flags stay where they were
        // written, the windows the blob lacks have no value and count as used.
        DecodeCase{"channel grew", three_windows(), 5, {1, 2, 3, B, B}, {0, 1, 0, 0, 0}},
        DecodeCase{"fewer asked for",
                   encode_data_binary(std::vector<float>{1, 2, 3, 4, 5},
                                      std::vector<float>{0, 1, 0, 0, 1}),
                   3,
                   {1, 2, 3},
                   {0, 1, 0}},
        // Damaged blobs are read as the whole windows they hold.
        DecodeCase{"an odd byte at the end", with_odd_byte(three_windows()), 3, {1, 2, 3},
                   {0, 1, 0}},
        DecodeCase{"cut in its flags", cut_to(three_windows(), 10), 4, {1, B, B, B}, {2, 0, 0, 0}},
        DecodeCase{"shorter than one window", Bytes(7, 0xFF), 2, {B, B}, {0, 0}},
        DecodeCase{"empty", Bytes(), 2, {B, B}, {0, 0}},
        DecodeCase{"no windows", three_windows(), 0, {}, {}}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST(DataBinary, ClearingFlagsUsesTheBlobsOwnLength) {
  // A 3-window blob of a channel that now has more windows: its own flag half is cleared and
  // its values are left as they are.
  Bytes blob = three_windows();
  ASSERT_TRUE(clear_use_flags(blob));
  EXPECT_EQ(blob.size(), 24u);
  EXPECT_EQ(decode_data_binary(blob, 3).values, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(decode_data_binary(blob, 3).second, (std::vector<float>{0, 0, 0}));
  EXPECT_FALSE(clear_use_flags(blob));

  // The odd byte of a damaged blob is not a flag.
  Bytes odd = with_odd_byte(three_windows());
  ASSERT_TRUE(clear_use_flags(odd));
  EXPECT_EQ(odd.back(), 0xFF);
  EXPECT_EQ(decode_data_binary(odd, 3).second, (std::vector<float>{0, 0, 0}));
  Bytes empty;
  EXPECT_FALSE(clear_use_flags(empty));
}

TEST(DataBinary, ShortFlagHalfIsPaddedWithUsed) {
  Bytes blob = encode_data_binary(std::vector<float>{5, 6}, std::vector<float>{});
  ASSERT_EQ(blob.size(), 16u);
  EXPECT_EQ(decode_data_binary(blob, 2).second, (std::vector<float>{0, 0}));
}

}  // namespace
}  // namespace veldar::db
