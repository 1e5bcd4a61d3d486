/*
 * Packs and unpacks a reading's window data. Each float is written as four little-endian bytes by
 * shifts, so the stored layout does not depend on the host's byte order. Decoding, clearing and
 * scaling all take the window count from the blob's length, never from the caller.
 */
#include "database/data_binary.hpp"

#include <bit>
#include <cstring>

#include "common/null_values.hpp"

namespace veldar::db {
namespace {

void put_single(std::uint8_t* out, float v) {
  std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

float get_single(const std::uint8_t* in) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(in[i]) << (8 * i);
  return std::bit_cast<float>(bits);
}

}  // namespace

Bytes encode_data_binary(std::span<const float> values, std::span<const float> second) {
  const std::size_t n = values.size();
  Bytes out(8 * n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    put_single(out.data() + 4 * i, values[i]);
    // Values fill the first 4n bytes and second words the last 4n; a second entry the caller lacks
    // is written as 0.
    put_single(out.data() + 4 * (n + i), i < second.size() ? second[i] : 0.0f);
  }
  return out;
}

Bytes encode_data_binary(const WindowData& data) {
  return encode_data_binary(data.values, data.second);
}

WindowData decode_data_binary(std::span<const std::uint8_t> blob, std::size_t windows) {
  WindowData d;
  decode_data_binary(blob, windows, d);
  return d;
}

void decode_data_binary(std::span<const std::uint8_t> blob, std::size_t windows, WindowData& d) {
  const std::size_t held = data_binary_windows(blob.size());
  // A 24-byte blob holds 3 windows: asked for 5, windows 4 and 5 read as kBlank with second word
  // 0; asked for 2, the third is left out.
  const std::size_t n = held < windows ? held : windows;
  d.values.assign(windows, kBlank);
  d.second.assign(windows, 0.0f);
  for (std::size_t i = 0; i < n; ++i) {
    d.values[i] = get_single(blob.data() + 4 * i);
    d.second[i] = get_single(blob.data() + use_flag_offset(held, i + 1));
  }
}

bool clear_use_flags(Bytes& blob) {
  const std::size_t held = data_binary_windows(blob.size());
  bool changed = false;
  // Only the second half, bytes 4n up to 8n, is zeroed; odd bytes past 8n stay as they are.
  for (std::size_t i = use_flag_offset(held, 1); i < 8 * held; ++i) {
    if (blob[i] != 0) {
      blob[i] = 0;
      changed = true;
    }
  }
  return changed;
}

void scale_data_binary(std::span<std::uint8_t> blob, double factor, double second_factor) {
  const std::size_t held = data_binary_windows(blob.size());
  auto scale = [&](std::uint8_t* word, double by) {
    const float v = get_single(word);
    // Values is_present rejects, such as the -1e32 markers, keep their bits.
    if (is_present(v)) put_single(word, static_cast<float>(v * by));
  };
  for (std::size_t i = 0; i < held; ++i) {
    scale(blob.data() + 4 * i, factor);
    // With second_factor 1 the second half is not touched at all, so use flags keep their exact
    // bits.
    if (second_factor != 1.0) scale(blob.data() + use_flag_offset(held, i + 1), second_factor);
  }
}

}  // namespace veldar::db
