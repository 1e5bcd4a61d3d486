#include "display/core/section_workspace.hpp"

#include <stdlib.h>

#include <filesystem>
#include <vector>

#include "common/paths.hpp"
#include "common/text.hpp"

namespace veldar::display {

namespace fs = std::filesystem;

std::optional<SectionWorkspace> SectionWorkspace::create(std::string& error) {
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  if (ec) {
    error = "No temporary folder for the section: " + ec.message();
    return std::nullopt;
  }
  std::string pattern = (base / "veldar-section-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) {
    error = "No temporary folder for the section in " + base.string();
    return std::nullopt;
  }
  return SectionWorkspace(std::string(name.data()));
}

SectionWorkspace::~SectionWorkspace() {
  if (folder_.empty()) return;
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

SectionWorkspace::SectionWorkspace(SectionWorkspace&& other) noexcept
    : folder_(std::move(other.folder_)) {
  other.folder_.clear();
}

SectionWorkspace& SectionWorkspace::operator=(SectionWorkspace&& other) noexcept {
  if (this != &other) {
    if (!folder_.empty()) {
      std::error_code ec;
      fs::remove_all(folder_, ec);
    }
    folder_ = std::move(other.folder_);
    other.folder_.clear();
  }
  return *this;
}

std::string grid_copy_name(std::string_view path) {
  const std::string name = file_name_part(path);
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return std::string(path) + ".grd";
  return std::string(path.substr(0, path.size() - (name.size() - dot - 1))) + "grd";
}

std::optional<std::string> save_name_problem(std::string_view path) {
  if (to_upper(extension_part(path)) == "GRD")
    return "The data cannot be saved under a .grd name: the grid is saved beside it under that name";
  return std::nullopt;
}

bool save_section_data(const SectionWorkspace& workspace, bool with_grid, const std::string& path,
                       std::string& error) {
  if (const auto problem = save_name_problem(path)) {
    error = "An error occurred while saving the file: " + *problem;
    return false;
  }
  std::error_code ec;
  fs::copy_file(workspace.listing(), path, fs::copy_options::overwrite_existing, ec);
  if (!ec && with_grid)
    fs::copy_file(workspace.grid(), grid_copy_name(path), fs::copy_options::overwrite_existing, ec);
  if (ec) {
    error = "An error occurred while saving the file: " + ec.message();
    return false;
  }
  return true;
}

}  // namespace veldar::display
