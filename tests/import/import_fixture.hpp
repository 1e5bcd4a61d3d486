/*
 * Provides the import tests' fixture files, read as lines with any CR removed and joined back with
 * CRLF ends, and a ScanHost that runs import_gdp_file over in-memory text. The host keeps its log,
 * state and policies in public fields for the tests to check. It accepts every line and returns 0
 * from each store call without storing anything.
 */
#pragma once
// Shared pieces of the import tests: the minimal GDP fixture, a host for the scan pass without a
// database, and line edits of a fixture.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "import/gdp_reader.hpp"
#include "support/scripted_interaction.hpp"

namespace veldar::testing {

inline std::string fixture_path(const std::string& name) {
  return std::string(VELDAR_TEST_DATA) + "/gdp/" + name;
}

inline std::vector<std::string> fixture_lines(const std::string& name) {
  std::ifstream in(fixture_path(name), std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // Strips a trailing carriage return so lines compare the same whether the file ends them with
    // CRLF or LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

inline std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  // Every line, the last included, gets "\r\n", so an empty vector gives an empty string.
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// The scan pass's host: log and counters only.
class ScanHost : public import::ImportHost {
 public:
  // The interaction is held by reference and must outlive the host.
  explicit ScanHost(Interaction& ui, int rx_id_chars = 0) : ui_(ui), rx_(rx_id_chars) {}
  import::ImportState& state() override { return state_; }
  Interaction& ui() override { return ui_; }
  import::ChangePolicies& policies() override { return policies_; }
  int rx_id_chars() const override { return rx_; }
  const survey::SurveyHeader* survey() const override { return nullptr; }
  void log(const std::string& text) override { log_.push_back(text); }
  void counters_changed() override {}
  void register_data_file(const std::string&) override {}
  bool confirm_line(const std::string&, std::string&) override { return true; }
  int store_header_block() override { return 0; }
  int store_reading_block(int) override { return 0; }
  int store_channel_readings(int, bool) override { return 0; }
  void store_station(float, double, float) override {}
  void add_line_list_row() override {}

  import::ReaderOutcome scan(const std::string& text) {
    std::istringstream in(text);
    return import::import_gdp_file(in, *this);
  }
  bool logged(const std::string& line) const {
    for (const std::string& l : log_) {
      // Only whole log entries match; a substring of an entry is not found.
      if (l == line) return true;
    }
    return false;
  }

  import::ImportState state_;
  import::ChangePolicies policies_;
  std::vector<std::string> log_;

 private:
  Interaction& ui_;
  int rx_;
};

}  // namespace veldar::testing
