#pragma once
// The example survey as a user makes it with veldar-cli: created from examples/survey.emh, line
// 10000N imported from examples/line_10000n.raw (channels Z_16Hz and Z_4Hz), and optionally the
// default thresholds applied with the given extra options.
#include <optional>
#include <string>

#include "support/run_cli.hpp"

namespace veldar::testing {

// The first failing command's output, or nullopt when the survey was made.
inline std::optional<std::string> make_example_survey(
    const std::string& path, const std::optional<std::string>& thresholds = std::nullopt) {
  const std::string examples = VELDAR_EXAMPLES;
  const std::string commands[] = {
      "create " + quoted(path) + " --header " + quoted(examples + "/survey.emh"),
      "import " + quoted(path) + " " + quoted(examples + "/line_10000n.raw") + " --auto-map",
      thresholds ? "thresholds " + quoted(path) + " --default " + *thresholds : std::string()};
  for (const std::string& c : commands) {
    if (c.empty()) continue;
    const CliResult r = run_cli(c);
    if (r.status != 0) return c + ": " + r.out;
  }
  return std::nullopt;
}

}  // namespace veldar::testing
