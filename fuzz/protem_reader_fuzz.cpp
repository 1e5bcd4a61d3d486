// Detection and both passes of the PROTEM reader take any file a person points them at: they may
// not crash, hang or read out of bounds, and a record never hands over more than one channel or
// more than 20 windows.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "import/detect.hpp"
#include "import/protem_reader.hpp"
#include "silent_interaction.hpp"

namespace {

// Answers the year question; every other question as the silent interaction does.
class YearInteraction : public veldar::fuzz::SilentInteraction {
 public:
  std::optional<std::string> input_box(const std::string& prompt, const std::string&,
                                       const std::string&) override {
    if (prompt == "Enter year readings were taken") return std::string("97");
    return std::nullopt;
  }
};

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
  int store_channel_readings(int, bool) override {
    check_block();
    return 0;
  }
  void store_station(float, double, float) override {}
  void add_line_list_row() override {}
  int store_protem_header_block() override { return 0; }

  void check_block() const {
    const auto& d = state_.data;
    if (d.channels.size() != 1 || d.windows.size() > 20 || d.windows.size() < 19) std::abort();
    const auto& c = d.channels[0];
    if (c.values.size() != d.windows.size() || c.input_name.size() > 32) std::abort();
  }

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
  YearInteraction ui;
  FuzzHost host(ui);
  for (const auto mode : {veldar::import::PassMode::Scan, veldar::import::PassMode::Store}) {
    host.state_.mode = mode;
    std::istringstream in(text);
    const veldar::import::ReaderOutcome out = veldar::import::import_protem_file(in, host);
    if (out.lines_read < 0) std::abort();
    if (host.state_.inputs.size() > 32) std::abort();
  }
  return 0;
}
