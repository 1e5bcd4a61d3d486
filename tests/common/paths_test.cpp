/*
 * Tests how a path splits into folder, file name, root name and extension. The split is at the
 * last separator of either kind, slash or backslash, and the extension starts after the last dot
 * of the file name only, never of a folder.
 */
#include "common/paths.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldar {
namespace {

struct PathCase {
  std::string path, folder, file, root, extension;
};

TEST(PathParts, SplitAtLastSeparatorAndLastDot) {
  // A separator at the very start stays in the folder ("/" for "/job.mdb"), a trailing one leaves
  // an empty file name, and a trailing dot gives an empty extension. ".." as a file name splits
  // into root "." and an empty extension.
  const std::vector<PathCase> cases = {
      {"/data/job.1/line5.mdb", "/data/job.1", "line5.mdb", "line5", "mdb"},
      {"C:\\em\\survey.emh", "C:\\em", "survey.emh", "survey", "emh"},
      {"survey", "", "survey", "survey", ""},
      {"survey.MDB", "", "survey.MDB", "survey", "MDB"},
      {"a.b.tem", "", "a.b.tem", "a.b", "tem"},
      {"name.", "", "name.", "name", ""},
      {"/job.mdb", "/", "job.mdb", "job", "mdb"},
      {"\\job.mdb", "\\", "job.mdb", "job", "mdb"},
      {"/data/", "/data", "", "", ""},
      // A dot in a folder name is not an extension.
      {"C:\\jobs\\v1.2\\survey", "C:\\jobs\\v1.2", "survey", "survey", ""},
      {"/data/../x.raw", "/data/..", "x.raw", "x", "raw"},
      {"../survey", "..", "survey", "survey", ""},
      {"dir\\..\\", "dir\\..", "", "", ""},
      {"..", "", "..", ".", ""},
      // Mixed separators: the last one of either kind counts.
      {"D:\\field/day2\\L100.gx7", "D:\\field/day2", "L100.gx7", "L100", "gx7"},
      {"/home/u/.emh", "/home/u", ".emh", "", "emh"},
      {"*.emh", "", "*.emh", "*", "emh"},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(folder_part(c.path), c.folder) << c.path;
    EXPECT_EQ(file_name_part(c.path), c.file) << c.path;
    EXPECT_EQ(root_name_part(c.path), c.root) << c.path;
    EXPECT_EQ(extension_part(c.path), c.extension) << c.path;
  }
}

}  // namespace
}  // namespace veldar
