// The survey header file reader takes any file a person points it at: it may not crash, hang or
// read out of bounds, and a refused file must leave the header and its path exactly as they were.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "silent_interaction.hpp"
#include "survey/header_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = (std::filesystem::temp_directory_path() /
                                   ("header_file_fuzz_" + std::to_string(getpid()) + ".emh"))
                                      .string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (size > 0)
      out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  veldar::fuzz::SilentInteraction ui;
  veldar::survey::SurveyHeader header;
  header.survey_name = "before";
  const veldar::survey::SurveyHeader before = header;
  std::string header_path = "unchanged";
  const int result = veldar::survey::read_header_file(path, header, header_path, ui);
  if (result != 0 && (!(header == before) || header_path != "unchanged" || ui.messages != 1)) {
    std::fprintf(stderr, "a refused header file changed the header or showed %d messages\n",
                 ui.messages);
    std::abort();
  }
  if (result == 0 && (header_path != path || ui.messages != 0)) std::abort();
  std::error_code ec;
  std::filesystem::remove(path, ec);
  return 0;
}
