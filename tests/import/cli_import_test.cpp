// The example survey created and its GDP line imported through veldar-cli, as a user runs it.
#include <gtest/gtest.h>

#include <string>

#include "support/run_cli.hpp"
#include "support/temp_dir.hpp"

namespace {

using veldar::testing::CliResult;
using veldar::testing::run_cli;

std::string count(const std::string& db, const std::string& table) {
  return run_cli("query '" + db + "' \"SELECT COUNT(*) AS Num FROM [" + table + "]\"").out;
}

TEST(CliImport, ExampleLineEndToEnd) {
  veldar::testing::TempDir dir;
  const std::string db = dir.file("example.mdb");
  const std::string examples = VELDAR_EXAMPLES;
  ASSERT_EQ(run_cli("create '" + db + "' --header '" + examples + "/survey.emh'").status, 0);

  CliResult first = run_cli("import '" + db + "' '" + examples + "/line_10000n.raw' --auto-map");
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_NE(first.out.find("Number of lines read : "), std::string::npos) << first.out;
  EXPECT_EQ(count(db, "Readings Data Table"), "Num\n58\n");
  EXPECT_EQ(count(db, "Station Data Table"), "Num\n20\n");
  EXPECT_EQ(count(db, "Survey Data Files"), "Num\n1\n");
  EXPECT_EQ(count(db, "Line List Table"), "Num\n1\n");

  // The same file again: every block is a duplicate, answered "No": nothing is added.
  CliResult again = run_cli("import '" + db + "' '" + examples + "/line_10000n.raw' --auto-map --replace no");
  EXPECT_EQ(count(db, "Readings Data Table"), "Num\n58\n") << again.out;
  EXPECT_EQ(count(db, "Readings Block Table"), "Num\n58\n");

  // Without the answers the import stops at the first question, naming it.
  CliResult unanswered = run_cli("import '" + db + "' '" + examples + "/line_10000n.raw' --auto-map");
  EXPECT_NE(unanswered.out.find("veldar-cli: no answer given to the question"), std::string::npos)
      << unanswered.out;
  EXPECT_EQ(count(db, "Readings Data Table"), "Num\n58\n");

  // The statistics page of the imported channel.
  CliResult stats = run_cli("stats '" + db + "' Z_16Hz");
  EXPECT_EQ(stats.status, 0) << stats.out;
  EXPECT_NE(stats.out.find(" CH01"), std::string::npos) << stats.out;
}

}  // namespace
