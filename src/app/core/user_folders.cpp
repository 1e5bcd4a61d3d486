/*
 * Builds per-user paths from the XDG base variables, falling back to folders under $HOME, with
 * "veldar" appended. The file paths fall back to the bare file name, which resolves against the
 * current folder.
 */
#include "app/core/user_folders.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace veldar::app {
namespace {

// The XDG base folder named by `variable` (ignored unless absolute), else $HOME + fallback.
std::string base_folder(const char* variable, const char* home_relative) {
  const char* value = std::getenv(variable);
  // A relative value is ignored, and so is an empty one, whose first character is the terminator.
  if (value != nullptr && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/" + home_relative;
  return {};
}

std::string program_folder(const char* variable, const char* home_relative) {
  std::string base = base_folder(variable, home_relative);
  if (base.empty()) return {};
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/veldar";
}

std::string file_in(const std::string& folder, const char* name) {
  // Folder names longer than 256 characters are not used; the bare name is returned instead.
  if (folder.empty() || folder.size() > 256) return name;
  return folder + "/" + name;
}

}  // namespace

std::string config_folder() { return program_folder("XDG_CONFIG_HOME", ".config"); }

std::string state_folder() { return program_folder("XDG_STATE_HOME", ".local/state"); }

std::string preferences_file_path() { return file_in(config_folder(), "veldar.prf"); }

std::string log_file_path() { return file_in(state_folder(), "veldar.log"); }

bool make_parent_folder(const std::string& file_path) {
  const std::filesystem::path parent = std::filesystem::path(file_path).parent_path();
  // A bare file name has no parent folder, which counts as success.
  if (parent.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  // The result comes from the folder check, not from the creation call, so a folder that already
  // exists succeeds.
  return std::filesystem::is_directory(parent, ec);
}

}  // namespace veldar::app
