#include "cli/terminal_interaction.hpp"

#include <cstdio>

namespace veldar::cli {

void TerminalInteraction::message(const std::string& text, const std::string&) {
  ++messages_;
  std::fprintf(stderr, "%s\n", text.c_str());
}

void TerminalInteraction::unanswered_question(const std::string& kind, const std::string& text) {
  unanswered_ = true;
  std::fprintf(stderr, "veldar-cli: no answer given to the %s \"%s\"\n", kind.c_str(),
               text.c_str());
}

Answer TerminalInteraction::ask_yes_no(const std::string& text, const std::string&) {
  if (assume_yes_) {
    std::fprintf(stderr, "%s  [Yes: --yes]\n", text.c_str());
    return Answer::Yes;
  }
  unanswered_question("question (--yes answers Yes)", text);
  return Answer::No;
}

Answer TerminalInteraction::ask_yes_no_cancel(const std::string& text, const std::string&) {
  if (assume_yes_) {
    std::fprintf(stderr, "%s  [Yes: --yes]\n", text.c_str());
    return Answer::Yes;
  }
  unanswered_question("question (--yes answers Yes)", text);
  return Answer::Cancel;
}

std::optional<std::string> TerminalInteraction::input_box(const std::string& prompt,
                                                          const std::string&,
                                                          const std::string&) {
  unanswered_question("input box", prompt);
  return std::nullopt;
}

std::optional<std::string> TerminalInteraction::choose_open_file(const FileChoice& choice) {
  unanswered_question("file choice", choice.title);
  return std::nullopt;
}

std::optional<std::string> TerminalInteraction::choose_save_file(const FileChoice& choice) {
  unanswered_question("file choice", choice.title);
  return std::nullopt;
}

void TerminalInteraction::progress(const std::string&, double) {}

void TerminalInteraction::log_line(const std::string& text) {
  std::fprintf(stdout, "%s\n", text.c_str());
}

}  // namespace veldar::cli
