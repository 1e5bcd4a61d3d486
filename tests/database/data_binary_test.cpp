#include "database/data_binary.hpp"

#include <gtest/gtest.h>

#include <cstring>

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

TEST(DataBinary, ReadersTakeTheFirst8nBytesAndNeverReadPastTheEnd) {
  Bytes blob = encode_data_binary(std::vector<float>{1, 2, 3}, std::vector<float>{0, 1, 0});
  blob.push_back(0xFF);  // trailing bytes are ignored
  WindowData three = decode_data_binary(blob, 3);
  EXPECT_EQ(three.values, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(three.second, (std::vector<float>{0, 1, 0}));

  // Asking for more windows than stored: the missing ones read as blank and used.
  Bytes short_blob(blob.begin(), blob.begin() + 10);
  WindowData four = decode_data_binary(short_blob, 4);
  EXPECT_EQ(four.values[0], 1.0f);
  EXPECT_EQ(four.values[1], 2.0f);
  EXPECT_EQ(four.values[2], -1e32f);
  EXPECT_EQ(four.values[3], -1e32f);
  EXPECT_EQ(four.second, (std::vector<float>{0, 0, 0, 0}));
  EXPECT_TRUE(decode_data_binary({}, 0).values.empty());
}

TEST(DataBinary, ShortFlagHalfIsPaddedWithUsed) {
  Bytes blob = encode_data_binary(std::vector<float>{5, 6}, std::vector<float>{});
  ASSERT_EQ(blob.size(), 16u);
  EXPECT_EQ(decode_data_binary(blob, 2).second, (std::vector<float>{0, 0}));
}

}  // namespace
}  // namespace veldar::db
