#pragma once
// Golden files of the output writers: a written file compared line by line with the one kept in
// tests/data/output/<format>/, today's date and the program's version made fixed first.
// VELDAR_UPDATE_GOLDEN=1 writes the golden file instead (check it by hand before committing).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/text.hpp"
#include "output/output_job.hpp"

namespace veldar::output::testing {

inline std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::string> text_lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Whitespace-separated tokens of a line.
inline std::vector<std::string> line_tokens(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string token; in >> token;) out.push_back(token);
  return out;
}

// `text` with today's date as "dd/mm/yyyy" and the program's title as "VELDAR  Vx.y".
inline std::string comparable_text(std::string text) {
  const std::pair<std::string, std::string> fixed[] = {{today_text(), "dd/mm/yyyy"},
                                                       {trim(program_title()), "VELDAR  Vx.y"}};
  for (const auto& [from, to] : fixed) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
      text.replace(at, from.size(), to);
      at += to.size();
    }
  }
  return text;
}

// The file `written` against tests/data/output/<format>/<its file name>.
inline void expect_golden_file(const std::string& written, const std::string& format) {
  namespace fs = std::filesystem;
  const fs::path golden =
      fs::path(VELDAR_TEST_DATA) / "output" / format / fs::path(written).filename();
  const std::string got = comparable_text(file_text(written));
  if (std::getenv("VELDAR_UPDATE_GOLDEN") != nullptr) {
    fs::create_directories(golden.parent_path());
    std::ofstream(golden, std::ios::binary) << got;
  }
  ASSERT_TRUE(fs::exists(golden)) << golden;
  const std::string want = file_text(golden.string());
  const std::vector<std::string> want_lines = text_lines(want);
  const std::vector<std::string> got_lines = text_lines(got);
  for (std::size_t i = 0; i < std::max(want_lines.size(), got_lines.size()); ++i) {
    ASSERT_EQ(i < got_lines.size() ? got_lines[i] : "<none>",
              i < want_lines.size() ? want_lines[i] : "<none>")
        << golden.filename() << " line " << i + 1;
  }
  EXPECT_EQ(got, want) << golden.filename();  // line ends too
}

}  // namespace veldar::output::testing
