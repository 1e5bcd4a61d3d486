// The time-channel file reader takes any file a person points it at: it may not crash, hang or
// read out of bounds, and a file it accepts holds exactly as many windows as its count says.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "silent_interaction.hpp"
#include "survey/chn_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = (std::filesystem::temp_directory_path() /
                                   ("chn_file_fuzz_" + std::to_string(getpid()) + ".chn"))
                                      .string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (size > 0)
      out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  veldar::fuzz::SilentInteraction ui;
  const std::optional<veldar::survey::TimeWindows> windows =
      veldar::survey::read_chn_file(path, ui);
  if (windows.has_value() == (ui.messages != 0)) std::abort();
  if (windows) {
    for (const veldar::survey::TimeWindow& w : *windows) {
      if (!std::isfinite(w.centre) || !std::isfinite(w.width)) std::abort();
    }
    // Written back and read again, a file gives the same number of windows.
    veldar::survey::write_chn_file(path, *windows, 0.0f);
    const std::optional<veldar::survey::TimeWindows> again =
        veldar::survey::read_chn_file(path, ui);
    if (!again || again->size() != windows->size()) std::abort();
  }
  std::error_code ec;
  std::filesystem::remove(path, ec);
  return 0;
}
