#pragma once
// The window data of a reading (column DataBinary): for n windows, n little-endian singles with
// the window values, then n singles with the use flags (0 used, 1 switched off) of a measured
// channel or the window errors of a merged channel: 8n bytes.
#include <cstdint>
#include <span>
#include <vector>

#include "database/value.hpp"

namespace veldar::db {

struct WindowData {
  std::vector<float> values;  // window values, -1e32 where there is none
  std::vector<float> second;  // use flags, or errors for merged channels
};

// Exactly 8n bytes for n = values.size(); a shorter second half is padded with 0 (used).
Bytes encode_data_binary(std::span<const float> values, std::span<const float> second);
Bytes encode_data_binary(const WindowData& data);

// The first 8n bytes of a stored blob. Windows the blob does not hold read as -1e32 with
// flag 0 (a shorter blob never reads past its end); bytes beyond 8n are ignored.
WindowData decode_data_binary(std::span<const std::uint8_t> blob, std::size_t windows);
// The same into buffers the caller reuses across readings.
void decode_data_binary(std::span<const std::uint8_t> blob, std::size_t windows, WindowData& out);

// Byte offset of window w's (1-based) use flag in the blob of a channel with n windows.
constexpr std::size_t use_flag_offset(std::size_t n, std::size_t w) { return 4 * (n + w - 1); }

}  // namespace veldar::db
