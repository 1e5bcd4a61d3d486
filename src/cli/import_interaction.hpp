#pragma once
// The Interaction of veldar-cli scan and import: the questions of an import are answered from
// the command's options; a question the options do not answer stops the command with a message
// naming the question and the option that answers it.
#include <optional>
#include <stdexcept>
#include <string>

#include "common/interaction.hpp"

namespace veldar::cli {

// Thrown for a question the options left unanswered.
class Unanswered : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ImportAnswers {
  bool yes = false;           // --yes: Yes to the receiver-location and alias-filter questions
  bool append_lines = false;  // --append-lines
  bool skip_unmapped = false;  // --skip-unmapped: Yes to storing with input channels unmapped
  std::optional<Answer> replace;  // --replace yes|no|cancel
  std::optional<std::string> new_channel_name;
  std::optional<std::string> year;  // --year: the year PROTEM readings were taken
  // --frequency: the base frequency (Hz) of an AMIRA file that leaves it unknown.
  std::optional<std::string> frequency_hz;
  // Answers to the change prompts: "0", "1" or "2"; empty when not given.
  std::string tx_loop, frequency, alias_delay, rx_delay, tx_delay;
};

class ImportInteraction : public Interaction {
 public:
  explicit ImportInteraction(ImportAnswers answers) : a_(std::move(answers)) {}

  void message(const std::string& text, const std::string& title = {}) override;
  Answer ask_yes_no(const std::string& text, const std::string& title = {}) override;
  Answer ask_yes_no_cancel(const std::string& text, const std::string& title = {}) override;
  std::optional<std::string> input_box(const std::string& prompt, const std::string& title,
                                       const std::string& default_text) override;
  std::optional<std::string> choose_open_file(const FileChoice& choice) override;
  std::optional<std::string> choose_save_file(const FileChoice& choice) override;
  void progress(const std::string&, double) override {}
  void log_line(const std::string& text) override;
  bool cancel_requested() override { return false; }
  void busy(bool) override {}

  // Log lines go to standard output unless quiet.
  bool quiet = false;

 private:
  [[noreturn]] void unanswered(const std::string& question, const std::string& option);
  ImportAnswers a_;
  bool name_given_ = false;
  bool frequency_given_ = false;  // asked again, the answer given did not serve
  bool year_refused_ = false;  // the year given was refused: it cannot be asked again
};

// "skip", "ignore", "new" as the prompt answers "0", "1", "2"; empty for anything else.
std::string policy_answer(const std::string& word);

}  // namespace veldar::cli
