#pragma once
// The files of a pseudo-section while it is shown: the listing, the point file, the grid and the
// bitmap, kept in a folder of their own for each run of the program (two copies running side by
// side never share them) and removed with it. "Save Data" copies the listing and the grid out.
#include <optional>
#include <string>
#include <string_view>

#include "common/run_folder.hpp"

namespace veldar::display {

class SectionWorkspace {
 public:
  // A fresh folder under the system's temporary folder; nullopt with `error` when none can be
  // made.
  static std::optional<SectionWorkspace> create(std::string& error);

  const std::string& folder() const { return folder_.path(); }
  std::string listing() const { return folder_.file("appres.xyz"); }
  std::string points() const { return folder_.file("appres.dat"); }
  std::string grid() const { return folder_.file("appres.grd"); }
  std::string bitmap() const { return folder_.file("appres.bmp"); }

 private:
  explicit SectionWorkspace(RunFolder folder) : folder_(std::move(folder)) {}
  RunFolder folder_;
};

// The filter of the "Save Data" file dialogue.
inline constexpr const char* kSaveDataFilter = "Appres xyz Files (*.xyz)|*.xyz|All files (*.*)|*.*";

// The name the grid is saved under beside a listing saved as `path`: the text after the last
// point of the file name replaced by "grd", or ".grd" appended when it has no point.
std::string grid_copy_name(std::string_view path);

// Why a listing cannot be saved as `path`: a name that is its own grid name (ending in ".grd",
// in any case) would have the grid overwrite the listing. nullopt when it can.
std::optional<std::string> save_name_problem(std::string_view path);

// Copies the listing to `path` and, with `with_grid`, the grid to grid_copy_name(path),
// replacing existing files. false with "An error occurred while saving the file: " and the
// reason.
bool save_section_data(const SectionWorkspace& workspace, bool with_grid, const std::string& path,
                       std::string& error);

}  // namespace veldar::display
