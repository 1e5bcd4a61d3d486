/*
 * Checks the parsing of meminfo-formatted text, the free-memory and free-resources texts made from
 * it, the operating-system text on the running machine and the plain-text layout of the release
 * notes. Parsing is given fixed text, while the running-system checks compare only with uname and
 * with each other.
 */
#include "app/core/system_info.hpp"

#include <sys/utsname.h>

#include <gtest/gtest.h>

#include "app/core/release_notes.hpp"

namespace veldar::app {
namespace {

TEST(SystemInfo, MeminfoFigures) {
  const std::string text =
      "MemTotal:        8000000 kB\n"
      "MemFree:          500000 kB\n"
      "MemAvailable:    2000000 kB\n"
      "Buffers:          100000 kB\n"
      "SwapTotal:       2097148 kB\n"
      "SwapFree:        1048576 kB\n";
  const auto m = parse_meminfo(text);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->total_kb, 8000000);
  EXPECT_EQ(m->available_kb, 2000000);
  EXPECT_EQ(m->swap_free_kb, 1048576);
  EXPECT_EQ(free_memory_text(*m), "2977MB Free");  // (2000000 + 1048576) / 1024, whole MB
  // 2000000 of 8000000 kB available is 25%.
  EXPECT_EQ(free_resources_text(*m), "25% Free");
}

TEST(SystemInfo, OlderKernelWithoutMemAvailableUsesMemFree) {
  const auto m = parse_meminfo("MemTotal: 1000 kB\nMemFree: 125 kB\n");
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->available_kb, 125);
  EXPECT_EQ(free_resources_text(*m), "12% Free");  // 12.5 rounds to the even neighbour
  // Without MemTotal no figures are returned.
  EXPECT_FALSE(parse_meminfo("MemFree: 125 kB\n").has_value());
}

TEST(SystemInfo, RunningSystem) {
  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  const std::string os = operating_system_text();
  // The operating-system text begins with uname's system name followed by a space.
  EXPECT_EQ(os.rfind(std::string(names.sysname) + " ", 0), 0u) << os;
  const auto m = read_memory_figures();
  ASSERT_TRUE(m.has_value());
  EXPECT_GT(m->total_kb, 0);
  EXPECT_LE(m->available_kb, m->total_kb);
}

TEST(ReleaseNotes, NewestFirstWithEmptyLinesAfterHeadingsAndLastNotes) {
  const std::string text = release_notes_text(release_notes());
  // The text must begin with the newest entry: heading, empty line, its notes, empty line, then
  // the next heading.
  EXPECT_EQ(text.rfind("Version 3.18: 1/10/2003\n\n"
                       "Fixed bug in handling data files with readings skipped by the operator\n"
                       "Fixed bug in station labelling multi-station Excel graphs\n\n"
                       "Version ",
                       0),
            0u);
  // Older headings are kept with their own punctuation, each followed by an empty line.
  EXPECT_NE(text.find("\nVersion 1.09: 27/5/97:\n\n"), std::string::npos);
  EXPECT_NE(text.find("\nVersion 1.08 21/5/97:\n\n"), std::string::npos);
  // Each heading is followed by an empty line, each note takes one line, and an empty line follows
  // every entry's last note.
  EXPECT_EQ(release_notes_text({{"H", {"a", "b"}}, {"K", {"c"}}}), "H\n\na\nb\n\nK\n\nc\n\n");
}

}  // namespace
}  // namespace veldar::app
