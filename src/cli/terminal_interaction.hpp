#pragma once
// The Interaction of veldar-cli: messages go to standard error; questions are answered from the
// command's options, and a question with no answer given fails the command, naming it.
#include <string>
#include <string_view>

#include "common/interaction.hpp"

namespace veldar::cli {

// Text as it may be printed to a terminal: control characters other than tab and line feed (a
// carriage return only before a line feed) and bytes that are not UTF-8 are written as \xHH, so
// binary junk read from a file can neither move the cursor, recolour the terminal nor garble
// what follows. For printing only: stored texts keep their bytes.
std::string terminal_text(std::string_view text);

class TerminalInteraction : public Interaction {
 public:
  // With assume_yes, every Yes/No question is answered Yes.
  explicit TerminalInteraction(bool assume_yes = false) : assume_yes_(assume_yes) {}

  void message(const std::string& text, const std::string& title = {}) override;
  Answer ask_yes_no(const std::string& text, const std::string& title = {}) override;
  Answer ask_yes_no_cancel(const std::string& text, const std::string& title = {}) override;
  std::optional<std::string> input_box(const std::string& prompt, const std::string& title,
                                       const std::string& default_text) override;
  std::optional<std::string> choose_open_file(const FileChoice& choice) override;
  std::optional<std::string> choose_save_file(const FileChoice& choice) override;
  void progress(const std::string& caption, double fraction) override;
  void log_line(const std::string& text) override;
  bool cancel_requested() override { return false; }
  void busy(bool) override {}

  // A question was asked that the options did not answer.
  bool unanswered() const { return unanswered_; }
  int messages_shown() const { return messages_; }

 private:
  void unanswered_question(const std::string& kind, const std::string& text);
  bool assume_yes_;
  bool unanswered_ = false;
  int messages_ = 0;
};

}  // namespace veldar::cli
