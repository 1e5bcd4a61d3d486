/*
 * Answers the import engine's questions from options fixed once in ImportAnswers. Each question is
 * recognised by its text, title or prompt, or by that text's leading words. An answered question
 * is echoed to standard error with its answer or the option that gave it, and an unanswered one
 * throws Unanswered through unanswered(). message and input_box share state: message records a
 * refused year in year_refused_, and name_given_ and frequency_given_ let each of those answers
 * serve a single request. File dialogs are never answered, and log lines go to standard output
 * unless quiet is set.
 */
#include "cli/import_interaction.hpp"

#include <cstdio>

#include "cli/terminal_interaction.hpp"

namespace veldar::cli {

namespace {

// True only when p is a prefix of s: rfind starting at position 0 can only match at 0.
bool starts_with(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// Text up to the first newline; with no newline find gives npos and substr returns the whole text.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

// Case matters: "Skip" gives an empty answer, which input_box treats as not given.
std::string policy_answer(const std::string& word) {
  if (word == "skip") return "0";
  if (word == "ignore") return "1";
  if (word == "new") return "2";
  return {};
}

void ImportInteraction::unanswered(const std::string& question, const std::string& option) {
  throw Unanswered("veldar-cli: no answer given to the question \"" + question + "\" (" + option +
                   " answers it)");
}

void ImportInteraction::message(const std::string& text, const std::string&) {
  // Recording the refusal makes the next year prompt throw instead of offering the same refused
  // year again.
  if (starts_with(text, "The year must")) year_refused_ = true;
  std::fprintf(stderr, "%s\n", terminal_text(text).c_str());
}

Answer ImportInteraction::ask_yes_no(const std::string& text, const std::string&) {
  // Either --skip-unmapped or --yes answers this, and the echo names --skip-unmapped when both are
  // given.
  if (starts_with(text, "Some input channels have not been selected")) {
    // Storing part of a file is the person's decision, never the command's.
    if (!a_.skip_unmapped && !a_.yes) unanswered(text, "--skip-unmapped");
    std::fprintf(stderr, "%s  [Yes: %s]\n", terminal_text(text).c_str(),
                 a_.skip_unmapped ? "--skip-unmapped" : "--yes");
    return Answer::Yes;
  }
  if (starts_with(text, "That line number already exists")) {
    if (!a_.append_lines) unanswered(text, "--append-lines");
    std::fprintf(stderr, "%s  [Yes: --append-lines]\n", terminal_text(text).c_str());
    return Answer::Yes;
  }
  if (!a_.yes) unanswered(text, "--yes");
  std::fprintf(stderr, "%s  [Yes: --yes]\n", terminal_text(text).c_str());
  return Answer::Yes;
}

Answer ImportInteraction::ask_yes_no_cancel(const std::string& text, const std::string& title) {
  // Matched on the title rather than the text; the stored answer, No or Cancel included, is
  // returned without an echo.
  if (title.find("replace existing record?") != std::string::npos) {
    if (!a_.replace) unanswered(title + " " + text, "--replace yes|no|cancel");
    return *a_.replace;
  }
  if (!a_.yes) unanswered(text, "--yes");
  std::fprintf(stderr, "%s  [Yes: --yes]\n", terminal_text(text).c_str());
  return Answer::Yes;
}

std::optional<std::string> ImportInteraction::input_box(const std::string& prompt,
                                                        const std::string& title,
                                                        const std::string&) {
  if (title == "New Channel Name") {
    // A refused name would be asked for again: the second request has no answer.
    if (!a_.new_channel_name || name_given_) unanswered(title, "--new-channel-name NAME");
    name_given_ = true;
    return a_.new_channel_name;
  }
  if (prompt == "Enter survey frequency") {
    if (!a_.frequency_hz || frequency_given_) unanswered(prompt, "--frequency HZ");
    frequency_given_ = true;
    std::fprintf(stderr, "%s  [%s]\n", prompt.c_str(), terminal_text(*a_.frequency_hz).c_str());
    return a_.frequency_hz;
  }
  if (prompt == "Enter year readings were taken") {
    // The year is not marked as given, so it answers any number of requests until message sees a
    // refusal.
    if (!a_.year || year_refused_) unanswered(prompt, "--year YYYY");
    std::fprintf(stderr, "%s  [%s]\n", prompt.c_str(), terminal_text(*a_.year).c_str());
    return a_.year;
  }
  const std::string first = first_line(prompt);
  struct Kind {
    const char* line;
    const std::string* answer;
    const char* option;
  };
  const Kind kinds[] = {
      {"The transmitter loop defintion has changed.", &a_.tx_loop, "--on-tx-loop-change"},
      {"The transmitter frequency has changed.", &a_.frequency, "--frequency-policy"},
      {"The Anti-alias delay has changed.", &a_.alias_delay, "--on-alias-delay-change"},
      {"The Rx delay has changed.", &a_.rx_delay, "--on-rx-delay-change"},
      {"The Tx delay has changed.", &a_.tx_delay, "--on-tx-delay-change"},
  };
  // Only the prompt's first line is compared; a match with an empty answer throws naming e.g.
  // "--frequency-policy=skip|ignore|new".
  for (const Kind& k : kinds) {
    if (first != k.line) continue;
    if (k.answer->empty()) unanswered(first, std::string(k.option) + "=skip|ignore|new");
    std::fprintf(stderr, "%s  [%s]\n", terminal_text(first).c_str(), k.answer->c_str());
    return *k.answer;
  }
  unanswered(first, "no option");
}

std::optional<std::string> ImportInteraction::choose_open_file(const FileChoice& choice) {
  // The file dialogs throw unconditionally, so no path is ever chosen here.
  unanswered(choice.title, "the command line");
}

std::optional<std::string> ImportInteraction::choose_save_file(const FileChoice& choice) {
  unanswered(choice.title, "the command line");
}

void ImportInteraction::log_line(const std::string& text) {
  if (!quiet) std::fprintf(stdout, "%s\n", terminal_text(text).c_str());
}

}  // namespace veldar::cli
