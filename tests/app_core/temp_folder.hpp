/*
 * Gives each test its own folder, created by mkdtemp under the system temporary directory and
 * removed with its contents by the destructor. file() builds paths inside it, and the free
 * functions write, read and join text for the tests.
 */
#pragma once
// A fresh folder for one test, removed with everything in it at the end.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace veldar::testing {

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp replaces the trailing XXXXXX in place, which is why a writable string buffer is
    // passed through data().
    std::string pattern =
        (std::filesystem::temp_directory_path() / "veldar-app-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    // The error_code overload of remove_all does not throw, so the destructor never throws either.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // Copying is deleted so two objects never remove the same folder.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string file(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // Streaming rdbuf copies the whole file into the string.
  s << in.rdbuf();
  return s.str();
}

// Every line gets a trailing newline, so {"a", "b"} gives "a\nb\n" and an empty list gives "".
inline std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

}  // namespace veldar::testing
