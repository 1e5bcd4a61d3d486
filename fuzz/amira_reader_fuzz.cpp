// Detection and the scan pass of the AMIRA reader take any file a person points them at: they
// may not crash, hang or read out of bounds, and a block never holds more channels or windows
// than the limits.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "import/detect.hpp"
#include "import/amira_reader.hpp"
#include "silent_interaction.hpp"

namespace {

class FuzzHost : public veldar::import::ImportHost {
 public:
  explicit FuzzHost(veldar::Interaction& ui) : ui_(ui) {}
  veldar::import::ImportState& state() override { return state_; }
  veldar::Interaction& ui() override { return ui_; }
  veldar::import::ChangePolicies& policies() override { return policies_; }
  int rx_id_chars() const override { return 0; }
  const veldar::survey::SurveyHeader* survey() const override { return nullptr; }
  void log(const std::string&) override {}
  void counters_changed() override {}
  void register_data_file(const std::string&) override {}
  bool confirm_line(const std::string&, std::string&) override { return true; }
  int store_header_block() override { return 0; }
  int store_reading_block(int) override { return 0; }
  int store_channel_readings(int, bool) override { return 0; }
  void store_station(float, double, float) override {}
  void add_line_list_row() override {}

  veldar::import::ImportState state_;
  veldar::import::ChangePolicies policies_;

 private:
  veldar::Interaction& ui_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    std::istringstream in(text);
    const std::optional<std::string> first = veldar::import::first_data_line(in);
    if (first) veldar::import::detect_reader(*first);
  }
  veldar::fuzz::SilentInteraction ui;
  FuzzHost host(ui);
  std::istringstream in(text);
  const veldar::import::ReaderOutcome out = veldar::import::import_amira_file(in, host, "fuzz.tem");
  if (out.lines_read < 0) std::abort();
  const auto& st = host.state_;
  if (st.data.channels.size() > 32 || st.data.windows.size() > 64 || st.inputs.size() > 32 ||
      st.window_memory.size() > 64 || st.receivers.size() > 32) {
    std::abort();
  }
  for (const auto& c : st.data.channels) {
    if (c.values.size() > 64 || c.input_name.size() > 32) std::abort();
    for (float v : c.values) {
      if (!std::isfinite(v)) std::abort();
    }
  }
  return 0;
}
