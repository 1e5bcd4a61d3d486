// Detection and both passes of the PROTEM reader take any file a person points them at: they may
// not crash, hang or read out of bounds, and a record never hands over more than one channel or
// more than 20 windows.
#include "import/protem_reader.hpp"
#include "reader_fuzz_host.hpp"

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

// Checks each record as the store pass hands it over, and accepts its header block.
class ProtemFuzzHost : public veldar::fuzz::ReaderFuzzHost {
 public:
  using ReaderFuzzHost::ReaderFuzzHost;
  int store_channel_readings(int, bool) override {
    const auto& d = state_.data;
    if (d.channels.size() != 1 || d.windows.size() > 20 || d.windows.size() < 19) std::abort();
    const auto& c = d.channels[0];
    if (c.values.size() != d.windows.size() || c.input_name.size() > 32) std::abort();
    return 0;
  }
  int store_protem_header_block() override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veldar;
  const std::string text = fuzz::input_text(data, size);
  fuzz::detect_first_line(text);
  YearInteraction ui;
  ProtemFuzzHost host(ui);
  for (const auto mode : {import::PassMode::Scan, import::PassMode::Store}) {
    host.state_.mode = mode;
    fuzz::read_pass(text, host, import::import_protem_file);
    if (host.state_.inputs.size() > 32) std::abort();
  }
  return 0;
}
