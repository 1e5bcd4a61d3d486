/*
 * Makes text fit for a terminal and builds the command-line Interaction on top of it.
 * terminal_text walks the bytes, keeping printable ASCII and the well-formed UTF-8 sequences that
 * printable_sequence finds, and turns every other byte into \xHH through escape_byte.
 * TerminalInteraction prints messages and unanswered questions to standard error and log lines to
 * standard output, all through terminal_text. A yes/no question gets Yes only under assume_yes;
 * every other prompt is marked in unanswered_ and answered with No, Cancel or no value.
 */
#include "cli/terminal_interaction.hpp"

#include <cstdint>
#include <cstdio>

namespace veldar::cli {

namespace {

// The upper nibble comes first, then the lower one, so byte 0x1B becomes \x1B.
void escape_byte(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 0x0F];
}

// The length of the UTF-8 sequence at `at` when it is a well-formed printable character, else 0
// (overlong forms, surrogates, values beyond U+10FFFF and the C1 controls U+0080..U+009F).
std::size_t printable_sequence(std::string_view s, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  std::size_t len = 0;
  std::uint32_t cp = 0;
  // Leads C0 and C1 could only start overlong two-byte forms, and leads from F5 up lie past
  // U+10FFFF, so both fall to the else branch together with stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
    cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    cp = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    cp = lead & 0x07u;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is rejected instead of being read past the end.
  if (at + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const unsigned char c = byte(at + k);
    if ((c & 0xC0) != 0x80) return 0;
    // For C3 A9, cp starts at 0x03 and then (0x03 << 6) | 0x29 gives 0xE9, with len 2.
    cp = (cp << 6) | (c & 0x3Fu);
  }
  if (len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return 0;
  if (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return 0;
  if (cp >= 0x80 && cp <= 0x9F) return 0;
  return len;
}

}  // namespace

std::string terminal_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      // A carriage return is kept only when the next byte is a line feed, because on its own it
      // could move the cursor back to the start of the line.
      const bool line_end = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
      if ((c >= 0x20 && c != 0x7F) || c == '\t' || c == '\n' || line_end) {
        out += static_cast<char>(c);
      } else {
        escape_byte(out, c);
      }
      ++i;
      continue;
    }
    const std::size_t len = printable_sequence(text, i);
    // Only the lead byte is escaped and the loop resumes at the next byte, so each continuation
    // byte after it, which is not a valid lead, is escaped on its own.
    if (len == 0) {
      escape_byte(out, c);
      ++i;
      continue;
    }
    out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

// The title is ignored, and messages_ counts every call so that the count can be read back through
// messages_shown.
void TerminalInteraction::message(const std::string& text, const std::string&) {
  ++messages_;
  std::fprintf(stderr, "%s\n", terminal_text(text).c_str());
}

void TerminalInteraction::unanswered_question(const std::string& kind, const std::string& text) {
  unanswered_ = true;
  std::fprintf(stderr, "veldar-cli: no answer given to the %s \"%s\"\n", kind.c_str(),
               terminal_text(text).c_str());
}

Answer TerminalInteraction::ask_yes_no(const std::string& text, const std::string&) {
  if (assume_yes_) {
    std::fprintf(stderr, "%s  [Yes: --yes]\n", terminal_text(text).c_str());
    return Answer::Yes;
  }
  // Without --yes the question is recorded as unanswered and gets No; ask_yes_no_cancel gives
  // Cancel in the same case.
  unanswered_question("question (--yes answers Yes)", text);
  return Answer::No;
}

Answer TerminalInteraction::ask_yes_no_cancel(const std::string& text, const std::string&) {
  if (assume_yes_) {
    std::fprintf(stderr, "%s  [Yes: --yes]\n", terminal_text(text).c_str());
    return Answer::Yes;
  }
  unanswered_question("question (--yes answers Yes)", text);
  return Answer::Cancel;
}

std::optional<std::string> TerminalInteraction::input_box(const std::string& prompt,
                                                          const std::string&,
                                                          const std::string&) {
  // The options can supply no text, so every input box and file choice is recorded as unanswered
  // and yields no value.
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
  // Log lines go to standard output, unlike messages and questions, which go to standard error, so
  // the two streams can be captured apart.
  std::fprintf(stdout, "%s\n", terminal_text(text).c_str());
}

}  // namespace veldar::cli
