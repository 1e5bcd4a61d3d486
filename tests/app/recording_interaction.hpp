/*
 * Stands in for the user in widget tests so that no dialog is ever shown. Each yes/no question,
 * input box, and file or folder dialog takes the front entry of its own queue (`answers`, `inputs`
 * or `files`) and records its text in `questions` or `file_titles`. Messages are only recorded.
 * When a queue is empty, the text also goes to `unexpected` and the caller gets Cancel or nullopt,
 * so a test can check that nothing was asked beyond what it queued. Progress, log lines and cancel
 * polling do nothing here.
 */
#pragma once
// An Interaction for the widget tests: answers from a queue, records every text shown. A
// question with no answer queued is recorded as "unexpected" and answered Cancel.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "common/interaction.hpp"

namespace veldar::testing {

class RecordingInteraction : public Interaction {
 public:
  std::deque<Answer> answers;
  // A nullopt entry plays a dialog closed with Cancel. A string is the path that was picked.
  std::deque<std::optional<std::string>> files;
  std::deque<std::optional<std::string>> inputs;  // answers of input boxes
  std::vector<std::string> messages;
  std::vector<std::string> questions;
  std::vector<std::string> file_titles;
  std::vector<std::string> unexpected;
  // Goes up by one for `busy(true)` and down by one for `busy(false)`, so balanced calls bring it
  // back to 0.
  int busy_depth = 0;

  void message(const std::string& text, const std::string& = {}) override {
    messages.push_back(text);
  }
  Answer ask_yes_no(const std::string& text, const std::string& = {}) override {
    // Both question kinds share one queue, so the answers must be queued in the order the code
    // asks.
    return ask(text);
  }
  Answer ask_yes_no_cancel(const std::string& text, const std::string& = {}) override {
    return ask(text);
  }
  std::optional<std::string> input_box(const std::string& prompt, const std::string&,
                                       const std::string&) override {
    // Input prompts go into `questions` too, mixed with the yes/no texts in the order they were
    // asked.
    questions.push_back(prompt);
    if (inputs.empty()) {
      unexpected.push_back(prompt);
      return std::nullopt;
    }
    auto answer = inputs.front();
    inputs.pop_front();
    return answer;
  }
  std::optional<std::string> choose_open_file(const FileChoice& choice) override {
    return file(choice);
  }
  std::optional<std::string> choose_save_file(const FileChoice& choice) override {
    return file(choice);
  }
  // Folder dialogs answer from `files` as well.
  std::optional<std::string> choose_folder(const std::string& title,
                                           const std::string& initial_folder) override {
    FileChoice c;
    c.title = title;
    c.initial_folder = initial_folder;
    return file(c);
  }
  void progress(const std::string&, double) override {}
  void log_line(const std::string&) override {}
  // Always false, so in these tests only a form's own buttons can stop a running job.
  bool cancel_requested() override { return false; }
  void busy(bool on) override { busy_depth += on ? 1 : -1; }

  // Overwritten by every open, save or folder request, so it holds only the most recent one. It is
  // set even when the queue was empty.
  FileChoice last_choice;

 private:
  // Takes answers front first: queued No then Yes gives No to the first question and Yes to the
  // second.
  Answer ask(const std::string& text) {
    questions.push_back(text);
    if (answers.empty()) {
      unexpected.push_back(text);
      return Answer::Cancel;
    }
    const Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  // Records the title and the whole choice before looking at the queue, so a dialog that was not
  // expected still shows up in `file_titles` and `last_choice`.
  std::optional<std::string> file(const FileChoice& choice) {
    file_titles.push_back(choice.title);
    last_choice = choice;
    if (files.empty()) {
      unexpected.push_back(choice.title);
      return std::nullopt;
    }
    auto f = files.front();
    files.pop_front();
    return f;
  }
};

}  // namespace veldar::testing
