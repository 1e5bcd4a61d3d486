#pragma once
// The person of a benchmark: messages go to stderr, questions are declined, so a run that asks
// anything unexpected shows it and changes nothing.
#include <cstdio>
#include <optional>
#include <string>

#include "common/interaction.hpp"

namespace veldar::bench {

class Quiet : public veldar::Interaction {
 public:
  void message(const std::string& t, const std::string&) override {
    std::fprintf(stderr, "%s\n", t.c_str());
  }
  veldar::Answer ask_yes_no(const std::string&, const std::string&) override {
    return veldar::Answer::No;
  }
  veldar::Answer ask_yes_no_cancel(const std::string&, const std::string&) override {
    return veldar::Answer::Cancel;
  }
  std::optional<std::string> input_box(const std::string&, const std::string&,
                                       const std::string&) override {
    return {};
  }
  std::optional<std::string> choose_open_file(const veldar::FileChoice&) override { return {}; }
  std::optional<std::string> choose_save_file(const veldar::FileChoice&) override { return {}; }
  void progress(const std::string&, double) override {}
  void log_line(const std::string&) override {}
  bool cancel_requested() override { return false; }
  void busy(bool) override {}
};

}  // namespace veldar::bench
