// Detection and the scan pass of the SIROTEM reader take any file a person points them at: they
// may not crash, hang or read out of bounds, and a block never holds more channels or windows
// than the limits.
#include "import/sirotem_reader.hpp"
#include "reader_fuzz_host.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veldar;
  fuzz::scan_input(data, size, import::import_sirotem_file, fuzz::check_block_limits_with_memory);
  return 0;
}
