#pragma once
// A folder of its own under the system's temporary folder for files the program keeps only
// while it runs (a pseudo-section's files, the workbook of the plot on show): two copies of the
// program running side by side never share one, and it is removed with everything in it when
// its owner goes.
#include <optional>
#include <string>
#include <string_view>

namespace veldar {

class RunFolder {
 public:
  // A fresh folder named "veldar-<tag>-XXXXXX"; nullopt with "No temporary folder for the
  // <what>…" in `error` when none can be made.
  static std::optional<RunFolder> create(std::string_view tag, std::string_view what,
                                         std::string& error);
  ~RunFolder();
  RunFolder(RunFolder&& other) noexcept;
  RunFolder& operator=(RunFolder&& other) noexcept;
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  const std::string& path() const { return path_; }
  // `name` inside the folder.
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  explicit RunFolder(std::string path) : path_(std::move(path)) {}
  void remove();
  std::string path_;
};

}  // namespace veldar
