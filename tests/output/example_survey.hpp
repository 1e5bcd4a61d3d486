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
#include "support/example_survey.hpp"
#include "support/temp_dir.hpp"

namespace veldar::output::testing {

class ExampleSurvey : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.file("example.mdb");
    const auto failed = veldar::testing::make_example_survey(path, "--min-repeats 3");
    ASSERT_FALSE(failed) << *failed;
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
