#pragma once
// The only way the core speaks to the person using it. The desktop program implements it with
// message boxes, input boxes, file dialogs and its panels; veldar-cli with its options and the
// terminal; tests with a scripted double that answers from a queue.
#include <functional>
#include <optional>
#include <string>

namespace veldar {

enum class Answer { Yes, No, Cancel };

struct FileChoice {
  std::string filter;         // "GDP Files (*.raw)|*.raw|All Files (*.*)|*.*"
  std::string title;          // dialog caption
  std::string initial_folder; // folder the dialog opens in
  std::string proposed_path;  // proposed file name (and default extension)
  // A save dialog: the caller asks its own question before replacing an existing file, so the
  // dialog must not ask as well. Left false, the dialog asks.
  bool caller_confirms_overwrite = false;
};

class Interaction {
 public:
  virtual ~Interaction() = default;

  // A modal message with an OK button.
  virtual void message(const std::string& text, const std::string& title = {}) = 0;
  // A Yes/No question.
  virtual Answer ask_yes_no(const std::string& text, const std::string& title = {}) = 0;
  // A Yes/No/Cancel question.
  virtual Answer ask_yes_no_cancel(const std::string& text, const std::string& title = {}) = 0;
  // An input box; nullopt when cancelled.
  virtual std::optional<std::string> input_box(const std::string& prompt, const std::string& title,
                                               const std::string& default_text) = 0;
  // File dialogs; nullopt when cancelled.
  virtual std::optional<std::string> choose_open_file(const FileChoice& choice) = 0;
  virtual std::optional<std::string> choose_save_file(const FileChoice& choice) = 0;
  // A folder dialog; nullopt when cancelled. Where there is no person to ask, nothing is chosen.
  virtual std::optional<std::string> choose_folder(const std::string& title,
                                                   const std::string& initial_folder) {
    (void)title;
    (void)initial_folder;
    return std::nullopt;
  }
  // Progress of a long loop: a caption and a fraction 0..1 (negative: unknown).
  virtual void progress(const std::string& caption, double fraction) = 0;
  // A line of an operation's log (also written to the program log by the caller's log).
  virtual void log_line(const std::string& text) = 0;
  // True when the person asked to stop the running loop. Lets the window system repaint.
  virtual bool cancel_requested() = 0;
  // Busy pointer on or off.
  virtual void busy(bool on) = 0;
};

// Sets the busy pointer for the life of a scope, restoring it on every exit path.
class BusyScope {
 public:
  explicit BusyScope(Interaction& ui) : ui_(ui) { ui_.busy(true); }
  ~BusyScope() { ui_.busy(false); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  Interaction& ui_;
};

// Passes everything on to another Interaction; a wrapper overrides only what it changes.
class ForwardingInteraction : public Interaction {
 public:
  explicit ForwardingInteraction(Interaction& inner) : inner_(inner) {}
  void message(const std::string& text, const std::string& title = {}) override {
    inner_.message(text, title);
  }
  Answer ask_yes_no(const std::string& text, const std::string& title = {}) override {
    return inner_.ask_yes_no(text, title);
  }
  Answer ask_yes_no_cancel(const std::string& text, const std::string& title = {}) override {
    return inner_.ask_yes_no_cancel(text, title);
  }
  std::optional<std::string> input_box(const std::string& prompt, const std::string& title,
                                       const std::string& default_text) override {
    return inner_.input_box(prompt, title, default_text);
  }
  std::optional<std::string> choose_open_file(const FileChoice& choice) override {
    return inner_.choose_open_file(choice);
  }
  std::optional<std::string> choose_save_file(const FileChoice& choice) override {
    return inner_.choose_save_file(choice);
  }
  std::optional<std::string> choose_folder(const std::string& title,
                                           const std::string& initial_folder) override {
    return inner_.choose_folder(title, initial_folder);
  }
  void progress(const std::string& caption, double fraction) override {
    inner_.progress(caption, fraction);
  }
  void log_line(const std::string& text) override { inner_.log_line(text); }
  bool cancel_requested() override { return inner_.cancel_requested(); }
  void busy(bool on) override { inner_.busy(on); }

 protected:
  Interaction& inner() { return inner_; }

 private:
  Interaction& inner_;
};

// Passes everything on to another Interaction except the log lines, which go to `sink`: the
// window that hosts an operation shows its log while questions still reach the person.
class LogRedirect final : public ForwardingInteraction {
 public:
  LogRedirect(Interaction& inner, std::function<void(const std::string&)> sink)
      : ForwardingInteraction(inner), sink_(std::move(sink)) {}
  void log_line(const std::string& text) override {
    if (sink_) sink_(text);
  }

 private:
  std::function<void(const std::string&)> sink_;
};

}  // namespace veldar
