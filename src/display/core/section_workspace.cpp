/*
 * Keeps the per-run files of a pseudo-section in a RunFolder and copies the listing, and on
 * request the grid, out to a name the person chose. The grid's name is derived from that name,
 * which is why a .grd name is refused before anything is copied.
 */
#include "display/core/section_workspace.hpp"

#include <filesystem>

#include "common/paths.hpp"
#include "common/text.hpp"

namespace veldar::display {

namespace fs = std::filesystem;

std::optional<SectionWorkspace> SectionWorkspace::create(std::string& error) {
  auto folder = RunFolder::create("section", "section", error);
  if (!folder) return std::nullopt;
  return SectionWorkspace(std::move(*folder));
}

std::string grid_copy_name(std::string_view path) {
  const std::string name = file_name_part(path);
  // The point is searched in the file name only, so a point in a folder name is never taken.
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return std::string(path) + ".grd";
  // Only the characters after the last point are cut: "/d/line1.xyz" gives "/d/line1.grd",
  // "a.b.xyz" gives "a.b.grd" and "line." gives "line.grd".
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
  // The grid is copied only when the listing copied without error; if the grid copy then fails,
  // the listing already copied stays at path.
  if (!ec && with_grid)
    fs::copy_file(workspace.grid(), grid_copy_name(path), fs::copy_options::overwrite_existing, ec);
  if (ec) {
    error = "An error occurred while saving the file: " + ec.message();
    return false;
  }
  return true;
}

}  // namespace veldar::display
