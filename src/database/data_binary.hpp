#pragma once
// The window data of a reading (column DataBinary): for n windows, n little-endian singles with
// the window values, then n singles with the use flags (0 used, 1 switched off) of a measured
// channel or the window errors of a merged channel: 8n bytes.
//
// n is the blob's own: a channel's window list can grow after readings were stored (a later file
// appends windows), and those readings keep their shorter blobs. Every reader and every writer
// of a stored blob therefore takes n from its length, never from the channel's current count.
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

// The number of windows a stored blob holds: its length / 8. A length that is not a multiple of
// 8 is a damaged blob; it is read as the whole windows it holds and the odd bytes at its end are
// ignored.
constexpr std::size_t data_binary_windows(std::size_t blob_bytes) { return blob_bytes / 8; }

// `windows` windows of a stored blob, laid out by the blob's own window count. Windows the blob
// does not hold read as -1e32 with flag 0 (no value, used); windows it holds beyond `windows`
// are left out.
WindowData decode_data_binary(std::span<const std::uint8_t> blob, std::size_t windows);
// The same into buffers the caller reuses across readings.
void decode_data_binary(std::span<const std::uint8_t> blob, std::size_t windows, WindowData& out);

// Byte offset of window w's (1-based) second word in a blob of n windows; n is the blob's own
// (data_binary_windows), not the channel's.
constexpr std::size_t use_flag_offset(std::size_t n, std::size_t w) { return 4 * (n + w - 1); }

// Sets every second word of a stored blob to 0 (all windows used). True when a word changed.
bool clear_use_flags(Bytes& blob);

// Multiplies, in place, the present window values of a stored blob by `factor` and its present
// second words by `second_factor` (1 for use flags; |factor| for a merged channel's errors).
// Missing values (-1e32) stay missing. The blob's own window count is used.
void scale_data_binary(std::span<std::uint8_t> blob, double factor, double second_factor = 1.0);

}  // namespace veldar::db
