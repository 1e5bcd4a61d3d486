/*
 * Splits a path into folder, file name, root name and extension by finding the last slash or
 * backslash and, within the file name only, the last dot; each function copies out just the part
 * it returns.
 */
#include "common/paths.hpp"

namespace veldar {

namespace {

constexpr std::string_view kSeparators = "/\\";

// Position just after the last separator (0 when there is none).
std::size_t name_start(std::string_view path) {
  const auto sep = path.find_last_of(kSeparators);
  return sep == std::string_view::npos ? 0 : sep + 1;
}

}  // namespace

std::string file_name_part(std::string_view path) { return std::string(path.substr(name_start(path))); }

std::string root_name_part(std::string_view path) {
  const std::string_view name = path.substr(name_start(path));
  // Searching the name alone keeps a dot in a folder such as "v1.2\survey" from counting; "name."
  // gives root "name" and an empty extension.
  const auto dot = name.find_last_of('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

std::string extension_part(std::string_view path) {
  const std::string_view name = path.substr(name_start(path));
  const auto dot = name.find_last_of('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

std::string folder_part(std::string_view path) {
  const auto sep = path.find_last_of(kSeparators);
  if (sep == std::string_view::npos) return {};
  // "/job.mdb" lives in "/", not in "".
  return std::string(path.substr(0, sep == 0 ? 1 : sep));
}

}  // namespace veldar
