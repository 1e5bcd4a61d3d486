/*
 * Keeps one log file open for the whole run. open closes any earlier file first, and line writes
 * and flushes only while the stream is open.
 */
#include "app/core/program_log.hpp"

namespace veldar::app {

bool ProgramLog::open(const std::string& path, DateTime started) {
  close();
  path_ = path;
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) {
    // path_ keeps the path even when the file cannot be opened.
    out_.close();
    return false;
  }
  line("Log file for Veldar : " + format_general_date(started));
  return true;
}

void ProgramLog::line(const std::string& text) {
  if (!out_.is_open()) return;
  out_ << text << '\n';
  out_.flush();
}

void ProgramLog::close() {
  if (out_.is_open()) out_.close();
}

}  // namespace veldar::app
