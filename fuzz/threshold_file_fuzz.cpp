// Threshold files and the threshold section of header files come from outside: any bytes must
// give a result or a refusal, never a crash.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "survey/threshold_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char path[] = "/tmp/veldar-udt-fuzz-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 0;
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    unlink(path);
    return 0;
  }
  close(fd);
  veldar::survey::ThresholdSet set;
  (void)veldar::survey::load_threshold_file(path, set);
  unlink(path);
  return 0;
}
