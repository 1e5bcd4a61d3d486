// veldar-cli scan FILE: the scan pass of an import, without a database.
#include <cstdio>

#include "cli/commands.hpp"
#include "cli/import_interaction.hpp"
#include "cli/terminal_interaction.hpp"
#include "common/numbers.hpp"
#include "import/import_driver.hpp"

namespace veldar::cli {

// Printed on stderr with exit status 2 for an unknown argument, a second file, or no file.
const char* const kScanHelp =
    "usage: veldar-cli scan FILE [--yes] [--rx-id-chars 0|1|2] [--year YYYY]\n"
    "\n"
    "Runs the scan pass of an import over a receiver file without a database: prints the import\n"
    "log (blocks, set-up and its changes, data errors) and then the file's input channels with\n"
    "the set-up under which each was first seen. --yes answers Yes to the question about a\n"
    "receiver location that differs from the header's. Exit status 1 when the file is refused\n"
    "or a fatal error stops the scan. --year answers the question of the year PROTEM readings\n"
    "were taken; without a database a PROTEM file's frequency codes read as in a survey with a\n"
    "50 Hz power-line filter.\n";

// Parses its own arguments without parse_common. The first argument not starting with '-' is the
// file; any later one is a usage error.
int run_scan(const std::vector<std::string>& args) {
  std::string path;
  ImportAnswers answers;
  int rx_id_chars = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--yes") {
      answers.yes = true;
    } else if (args[i] == "--year" && i + 1 < args.size()) {
      answers.year = args[++i];
    } else if (args[i] == "--rx-id-chars" && i + 1 < args.size()) {
      // std::atoi gives 0 for text that is not a number, so a bad --rx-id-chars reads as 0.
      rx_id_chars = std::atoi(args[++i].c_str());
    } else if (path.empty() && !args[i].empty() && args[i][0] != '-') {
      path = args[i];
    } else {
      std::fputs(kScanHelp, stderr);
      return 2;
    }
  }
  if (path.empty()) {
    std::fputs(kScanHelp, stderr);
    return 2;
  }
  // Questions raised during the scan are answered from answers. One it cannot answer throws
  // Unanswered, which is caught below and exits with status 1.
  ImportInteraction ui(answers);
  import::ChangePolicies policies;
  import::ImportSettings settings;
  settings.rx_id_chars = rx_id_chars;
  import::ImportDriver driver(ui, policies, settings);
  int result = -1;
  try {
    // A negative result means the file was refused or a fatal error stopped the scan.
    result = driver.select_file(path);
  } catch (const Unanswered& e) {
    std::fprintf(stderr, "%s\n", terminal_text(e.what()).c_str());
    return 1;
  }
  if (result < 0) return 1;
  // The input channels gathered by the scan, one row each, with the set-up under which each was
  // first seen.
  const auto& inputs = driver.import_state().inputs;
  std::printf("Input channels\t%zu\n", inputs.size());
  std::printf("Name\tTx SideX (m)\tTx SideY (m)\tTurns\tTx Delay (ms)\tTx freq (Hz)\t"
              "Anti-alias Delay (ms)\tAntenna Delay (ms)\n");
  for (const import::InputChannel& c : inputs) {
    std::printf("%s\t%s\t%s\t%d\t%s\t%s\t%s\t%s\n", terminal_text(c.name).c_str(),
                format_general(c.tx_side_x).c_str(), format_general(c.tx_side_y).c_str(),
                c.tx_turns, format_general(c.tx_delay).c_str(), format_general(c.frequency).c_str(),
                format_general(c.alias_delay).c_str(), format_general(c.rx_delay).c_str());
  }
  return 0;
}

}  // namespace veldar::cli
