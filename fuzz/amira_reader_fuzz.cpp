// Detection and the scan pass of the AMIRA reader take any file a person points them at: they
// may not crash, hang or read out of bounds, and a block never holds more channels or windows
// than the limits.
#include "import/amira_reader.hpp"
#include "reader_fuzz_host.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veldar;
  const auto read = [](std::istream& in, import::ImportHost& h) {
    return import::import_amira_file(in, h, "fuzz.tem");
  };
  fuzz::scan_input(data, size, read, fuzz::check_block_limits_with_memory);
  return 0;
}
