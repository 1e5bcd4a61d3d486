#pragma once
// A scripted Interaction for tests: answers come from a queue, every text shown is recorded, and
// a question for which no answer was queued fails the test.
#include <deque>
#include <string>
#include <variant>
#include <vector>

#include "common/interaction.hpp"

namespace veldar::testing {

class ScriptedInteraction : public Interaction {
 public:
  struct Shown {
    std::string kind;  // "message", "yes_no", "yes_no_cancel", "input", "open", "save", "log"
    std::string text;
  };

  // Queue answers, consumed in order by the questions that come.
  ScriptedInteraction& answer(Answer a);
  ScriptedInteraction& answer_input(std::optional<std::string> text);
  ScriptedInteraction& answer_file(std::optional<std::string> path);
  ScriptedInteraction& cancel_after(int checks);  // cancel_requested() becomes true after n checks

  void message(const std::string& text, const std::string& title = {}) override;
  Answer ask_yes_no(const std::string& text, const std::string& title = {}) override;
  Answer ask_yes_no_cancel(const std::string& text, const std::string& title = {}) override;
  std::optional<std::string> input_box(const std::string& prompt, const std::string& title,
                                       const std::string& default_text) override;
  std::optional<std::string> choose_open_file(const FileChoice& choice) override;
  std::optional<std::string> choose_save_file(const FileChoice& choice) override;
  void progress(const std::string& caption, double fraction) override;
  void log_line(const std::string& text) override;
  bool cancel_requested() override;
  void busy(bool on) override;

  const std::vector<Shown>& shown() const { return shown_; }
  // The texts shown of one kind, in order.
  std::vector<std::string> texts(const std::string& kind) const;
  std::vector<std::string> messages() const { return texts("message"); }
  const std::vector<std::string>& log() const { return log_; }
  // Every save dialog asked for, in order.
  const std::vector<FileChoice>& save_choices() const { return save_choices_; }
  bool busy_now() const { return busy_depth_ > 0; }
  // Answers queued but never asked for.
  std::size_t unused_answers() const { return queue_.size(); }

 private:
  using Queued = std::variant<Answer, std::optional<std::string>>;
  Queued take(const std::string& kind, const std::string& text);

  std::deque<Queued> queue_;
  std::vector<Shown> shown_;
  std::vector<std::string> log_;
  std::vector<FileChoice> save_choices_;
  int busy_depth_ = 0;
  int cancel_after_ = -1;
  int cancel_checks_ = 0;
};

}  // namespace veldar::testing
