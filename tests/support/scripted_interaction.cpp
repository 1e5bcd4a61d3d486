/*
 * Implements the scripted Interaction. The answer, answer_input and answer_file builders all push
 * onto one FIFO queue, and every question method goes through take. take records the text in
 * shown_, pops the next item and adds a gtest failure when the queue is empty or the item's kind
 * does not fit. Each question then turns a missing or mismatched item into a cautious default: No,
 * Cancel or nullopt. message and log_line only record, choose_save_file also keeps the whole
 * FileChoice, and cancel_requested counts its calls against the limit set by cancel_after.
 */
#include "support/scripted_interaction.hpp"

#include <gtest/gtest.h>

namespace veldar::testing {

ScriptedInteraction& ScriptedInteraction::answer(Answer a) {
  queue_.emplace_back(a);
  return *this;
}

ScriptedInteraction& ScriptedInteraction::answer_input(std::optional<std::string> text) {
  queue_.emplace_back(std::move(text));
  return *this;
}

ScriptedInteraction& ScriptedInteraction::answer_file(std::optional<std::string> path) {
  queue_.emplace_back(std::move(path));
  return *this;
}

// Resetting the counter makes the new limit count from this call, so cancel_after(0) makes the
// very next check true.
ScriptedInteraction& ScriptedInteraction::cancel_after(int checks) {
  cancel_after_ = checks;
  cancel_checks_ = 0;
  return *this;
}

// The text is recorded before the queue is looked at, so a question that had no answer still shows
// up in shown().
ScriptedInteraction::Queued ScriptedInteraction::take(const std::string& kind,
                                                      const std::string& text) {
  shown_.push_back({kind, text});
  if (queue_.empty()) {
    ADD_FAILURE() << "unexpected " << kind << " with no answer queued: \"" << text << "\"";
    // The most cautious answer, so the code under test stops rather than goes on.
    if (kind == "yes_no") return Answer::No;
    if (kind == "yes_no_cancel") return Answer::Cancel;
    return std::optional<std::string>{};
  }
  Queued q = queue_.front();
  queue_.pop_front();
  const bool wants_answer = kind == "yes_no" || kind == "yes_no_cancel";
  // Yes/No kinds need an Answer and the others need a string optional. A mismatched item is still
  // consumed and returned, and the caller substitutes its own default.
  if (wants_answer != std::holds_alternative<Answer>(q)) {
    ADD_FAILURE() << "queued answer of the wrong kind for " << kind << ": \"" << text << "\"";
  }
  return q;
}

void ScriptedInteraction::message(const std::string& text, const std::string&) {
  shown_.push_back({"message", text});
}

Answer ScriptedInteraction::ask_yes_no(const std::string& text, const std::string&) {
  Queued q = take("yes_no", text);
  // A wrong-kind item becomes No. Cancel is turned into No as well, because only ask_yes_no_cancel
  // may return it.
  Answer a = std::holds_alternative<Answer>(q) ? std::get<Answer>(q) : Answer::No;
  if (a == Answer::Cancel) {
    ADD_FAILURE() << "Cancel is not an answer to a Yes/No question: \"" << text << "\"";
    a = Answer::No;
  }
  return a;
}

Answer ScriptedInteraction::ask_yes_no_cancel(const std::string& text, const std::string&) {
  Queued q = take("yes_no_cancel", text);
  return std::holds_alternative<Answer>(q) ? std::get<Answer>(q) : Answer::Cancel;
}

std::optional<std::string> ScriptedInteraction::input_box(const std::string& prompt,
                                                          const std::string&,
                                                          const std::string&) {
  Queued q = take("input", prompt);
  return std::holds_alternative<std::optional<std::string>>(q)
             ? std::get<std::optional<std::string>>(q)
             : std::nullopt;
}

std::optional<std::string> ScriptedInteraction::choose_open_file(const FileChoice& choice) {
  Queued q = take("open", choice.title);
  return std::holds_alternative<std::optional<std::string>>(q)
             ? std::get<std::optional<std::string>>(q)
             : std::nullopt;
}

std::optional<std::string> ScriptedInteraction::choose_save_file(const FileChoice& choice) {
  save_choices_.push_back(choice);
  Queued q = take("save", choice.title);
  return std::holds_alternative<std::optional<std::string>>(q)
             ? std::get<std::optional<std::string>>(q)
             : std::nullopt;
}

void ScriptedInteraction::progress(const std::string&, double) {}

void ScriptedInteraction::log_line(const std::string& text) {
  shown_.push_back({"log", text});
  log_.push_back(text);
}

bool ScriptedInteraction::cancel_requested() {
  // With cancel_after(2), the first two calls return false and the third returns true (3 > 2). The
  // default limit of -1 never cancels.
  if (cancel_after_ < 0) return false;
  return ++cancel_checks_ > cancel_after_;
}

// Counts nesting depth, so busy_now stays true until every busy(true) has been matched by a
// busy(false).
void ScriptedInteraction::busy(bool on) { busy_depth_ += on ? 1 : -1; }

std::vector<std::string> ScriptedInteraction::texts(const std::string& kind) const {
  std::vector<std::string> out;
  for (const auto& s : shown_) {
    if (s.kind == kind) out.push_back(s.text);
  }
  return out;
}

}  // namespace veldar::testing
