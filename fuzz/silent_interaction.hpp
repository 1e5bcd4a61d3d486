#pragma once
// An Interaction for fuzz targets: shows nothing, answers every question No or Cancel and every
// dialog with a cancel, so a reader runs without anyone to ask.
#include "common/interaction.hpp"

namespace veldar::fuzz {

class SilentInteraction : public Interaction {
 public:
  void message(const std::string&, const std::string& = {}) override { ++messages; }
  Answer ask_yes_no(const std::string&, const std::string& = {}) override { return Answer::No; }
  Answer ask_yes_no_cancel(const std::string&, const std::string& = {}) override {
    return Answer::Cancel;
  }
  std::optional<std::string> input_box(const std::string&, const std::string&,
                                       const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> choose_open_file(const FileChoice&) override { return std::nullopt; }
  std::optional<std::string> choose_save_file(const FileChoice&) override { return std::nullopt; }
  void progress(const std::string&, double) override {}
  void log_line(const std::string&) override {}
  bool cancel_requested() override { return false; }
  void busy(bool) override {}

  int messages = 0;
};

}  // namespace veldar::fuzz
