#pragma once
// The example survey as the output writers' tests use it: created from examples/survey.emh with
// line 10000N imported from examples/line_10000n.raw (channels Z_16Hz and Z_4Hz) and the default
// thresholds applied, through veldar-cli as a user would; then opened for the core's writers.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "database/engine.hpp"
#include "output/output_job.hpp"
#include "support/run_cli.hpp"
#include "support/temp_dir.hpp"

namespace veldar::output::testing {

class ExampleSurvey : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.file("example.mdb");
    const std::string examples = VELDAR_EXAMPLES;
    const auto quoted = [](const std::string& s) { return veldar::testing::quoted(s); };
    const auto run_cli = [](const std::string& a) { return veldar::testing::run_cli(a); };
    ASSERT_EQ(run_cli("create " + quoted(path) + " --header " + quoted(examples + "/survey.emh")).status, 0);
    ASSERT_EQ(run_cli("import " + quoted(path) + " " + quoted(examples + "/line_10000n.raw") +
                      " --auto-map").status, 0);
    ASSERT_EQ(run_cli("thresholds " + quoted(path) + " --default --min-repeats 3").status, 0);
    db = db::Database::open(path);
    out_dir = dir.file("out");
  }

  // A request for line 10000N, channel Z_16Hz, every station, into out_dir.
  OutputRequest request(const std::string& value = "Mean") const {
    OutputRequest r;
    r.line = "10000N";
    r.channel = "Z_16Hz";
    r.value = value;
    r.folder = out_dir;
    r.database_path = path;
    return r;
  }

  static std::string read_file(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  veldar::testing::TempDir dir;
  std::string path;
  std::string out_dir;
  db::Database db;
};

}  // namespace veldar::output::testing
