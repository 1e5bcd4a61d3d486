/*
 * Builds the version texts from the build's major and minor numbers; the minor is padded to two
 * digits, so major 3 and minor 5 give "3.05".
 */
#include "common/version.hpp"

#include <fmt/format.h>

namespace veldar {

int version_major() { return VELDAR_VERSION_MAJOR; }
int version_minor() { return VELDAR_VERSION_MINOR; }

std::string version_number_text() {
  return fmt::format("{}.{:02d}", version_major(), version_minor());
}

std::string version_text() { return "Version " + version_number_text() + " September, 2004"; }

std::string program_version_line(std::string_view program) {
  return std::string(program) + " " + version_text();
}

}  // namespace veldar
