#pragma once
// The program log "veldar.log": replaced at each start, open while the program runs, one line
// per event. Every line is flushed so that the log survives a crash.
#include <fstream>
#include <string>

#include "common/dates.hpp"

namespace veldar::app {

class ProgramLog {
 public:
  // Creates (or replaces) the log and writes its first line,
  // "Log file for Veldar : " and `started` in the general date format. False when the file
  // cannot be created; later lines are then dropped.
  bool open(const std::string& path, DateTime started);
  bool is_open() const { return out_.is_open(); }
  const std::string& path() const { return path_; }
  void line(const std::string& text);
  void close();

 private:
  std::ofstream out_;
  std::string path_;
};

}  // namespace veldar::app
