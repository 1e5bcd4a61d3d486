/*
 * Makes a uniquely named folder under the system temporary folder with mkdtemp, and deletes it
 * with all its contents when its single owner is destroyed or assigned over. Ownership passes only
 * by move; a moved-from object holds an empty path, which remove treats as nothing to delete.
 */
#include "common/run_folder.hpp"

#include <stdlib.h>

#include <filesystem>
#include <vector>

namespace veldar {

namespace fs = std::filesystem;

std::optional<RunFolder> RunFolder::create(std::string_view tag, std::string_view what,
                                           std::string& error) {
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  if (ec) {
    error = "No temporary folder for the " + std::string(what) + ": " + ec.message();
    return std::nullopt;
  }
  std::string pattern = (base / ("veldar-" + std::string(tag) + "-XXXXXX")).string();
  // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable, null-terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) {
    error = "No temporary folder for the " + std::string(what) + " in " + base.string();
    return std::nullopt;
  }
  return RunFolder(std::string(name.data()));
}

void RunFolder::remove() {
  if (path_.empty()) return;
  // Failures of remove_all are kept in ec, so the destructor never throws.
  std::error_code ec;
  fs::remove_all(path_, ec);
  path_.clear();
}

RunFolder::~RunFolder() { remove(); }

RunFolder::RunFolder(RunFolder&& other) noexcept : path_(std::move(other.path_)) {
  other.path_.clear();
}

RunFolder& RunFolder::operator=(RunFolder&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

}  // namespace veldar
