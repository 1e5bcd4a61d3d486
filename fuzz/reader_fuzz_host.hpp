#pragma once
// What the reader fuzz targets share: a host that stores nothing and asks no one, the detection
// run on the input's first data line, and the limits a block read from any input must keep.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "import/detect.hpp"
#include "import/import_host.hpp"
#include "silent_interaction.hpp"

namespace veldar::fuzz {

// Accepts every line and every block without a database; the state is the reader's to fill.
class ReaderFuzzHost : public import::ImportHost {
 public:
  explicit ReaderFuzzHost(Interaction& ui) : ui_(ui) {}
  import::ImportState& state() override { return state_; }
  Interaction& ui() override { return ui_; }
  import::ChangePolicies& policies() override { return policies_; }
  int rx_id_chars() const override { return 0; }
  const survey::SurveyHeader* survey() const override { return nullptr; }
  void log(const std::string&) override {}
  void counters_changed() override {}
  void register_data_file(const std::string&) override {}
  bool confirm_line(const std::string&, std::string&) override { return true; }
  int store_header_block() override { return 0; }
  int store_reading_block(int) override { return 0; }
  int store_channel_readings(int, bool) override { return 0; }
  void store_station(float, double, float) override {}
  void add_line_list_row() override {}

  import::ImportState state_;
  import::ChangePolicies policies_;

 private:
  Interaction& ui_;
};

inline std::string input_text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Detection sees the same first data line the import would.
inline void detect_first_line(const std::string& text) {
  std::istringstream in(text);
  const std::optional<std::string> first = import::first_data_line(in);
  if (first) import::detect_reader(*first);
}

// Runs one pass of `read` (taking the stream and the host) over `text`; a negative line count
// aborts.
template <typename Read>
void read_pass(const std::string& text, ReaderFuzzHost& host, Read read) {
  std::istringstream in(text);
  const auto out = read(in, host);
  if (out.lines_read < 0) std::abort();
}

// A block never holds more channels, windows or inputs than the readers' limits.
inline void check_block_limits(const import::ImportState& st) {
  if (st.data.channels.size() > 32 || st.data.windows.size() > 64 || st.inputs.size() > 32) {
    std::abort();
  }
  for (const auto& c : st.data.channels) {
    if (c.values.size() > 64 || c.input_name.size() > 32) std::abort();
  }
}

// The readers that keep windows and receivers between blocks (SIROTEM, AMIRA) also keep those
// within the limits, and hand over only finite values.
inline void check_block_limits_with_memory(const import::ImportState& st) {
  check_block_limits(st);
  if (st.window_memory.size() > 64 || st.receivers.size() > 32) std::abort();
  for (const auto& c : st.data.channels) {
    for (float v : c.values) {
      if (!std::isfinite(v)) std::abort();
    }
  }
}

// The whole scan of one input by a reader that needs no answers: detection on its first line,
// one pass of `read` with a silent host, then `check` of the block it left.
template <typename Read>
void scan_input(const uint8_t* data, size_t size, Read read,
                void (*check)(const import::ImportState&)) {
  const std::string text = input_text(data, size);
  detect_first_line(text);
  SilentInteraction ui;
  ReaderFuzzHost host(ui);
  read_pass(text, host, read);
  check(host.state_);
}

}  // namespace veldar::fuzz
