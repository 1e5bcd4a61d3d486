/*
 * Reads a user-chosen text file into comment text, ending every line with CR LF. load_comment_file
 * runs the dialog, refuses directories and failed opens with a message, then hands the stream to
 * comment_text.
 */
#include "survey/comment_file.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/text.hpp"

namespace veldar::survey {

std::string comment_text(std::istream& in) {
  std::string text;
  std::string line;
  while (read_line(in, line)) {
    // A NUL would end the text wherever it is handed on as a C string.
    std::erase(line, '\0');
    text += line;
    // Every line, the last included, gets CR LF, and an empty file gives an empty string.
    text += "\r\n";
  }
  return text;
}

std::optional<std::string> load_comment_file(Interaction& ui) {
  FileChoice choice;
  choice.filter = "Text Files (*.txt)|*.txt|All files (*.*)|*.*";
  choice.title = "Enter Name of Text File";
  choice.proposed_path = "*.txt";
  const std::optional<std::string> chosen = ui.choose_open_file(choice);
  if (!chosen || trim(*chosen).empty()) return std::nullopt;
  std::error_code ec;
  // Directories are refused here, before any attempt to open them.
  if (std::filesystem::is_directory(*chosen, ec)) {
    ui.message("Error reading text file " + *chosen);
    return std::nullopt;
  }
  std::ifstream in(*chosen, std::ios::binary);
  if (!in) {
    // errno still holds the reason from the failed open.
    ui.message("Error reading text file " + *chosen + ": " + std::strerror(errno));
    return std::nullopt;
  }
  std::string text = comment_text(in);
  if (in.bad()) {
    ui.message("Error reading text file " + *chosen);
    return std::nullopt;
  }
  return text;
}

}  // namespace veldar::survey
