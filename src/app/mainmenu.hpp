#pragma once
// The working form: a stack of full-size panels of which one is shown at a time, with the notes
// panel shown over them.
#include <QString>
#include <QWidget>
#include <array>

class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;

namespace veldar::app {

class MainMenu : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kStorePanels = 6;

  explicit MainMenu(QWidget* parent = nullptr);

  // The working panels 0 to 5 (import, output, thresholds and masks, statistics, merge,
  // interpolation); their owners fill them.
  QFrame* store_panel(int n) const { return store_[n]; }
  QFrame* opening_panel() const { return open_; }
  QFrame* create_database_frame() const { return create_database_; }
  QFrame* section_frame() const { return section_; }
  QFrame* repeat_panel() const { return repeat_; }
  QGroupBox* notes_panel() const { return whats_new_; }

  // Which working panel is selected (shown unless a frame above it is).
  int current_store_panel() const { return store_index_; }
  void select_store_panel(int n);
  bool opening_panel_shown() const { return opening_shown_; }
  void show_opening_panel(bool on);
  bool section_frame_shown() const { return section_shown_; }
  void show_section_frame(bool on);
  bool repeat_panel_shown() const { return repeat_shown_; }
  void show_repeat_panel(bool on);
  void show_create_database_frame(bool on);

  void set_version_text(const QString& text);
  // Shows the picture file on the opening panel; false (and no change) when it cannot be read.
  bool set_opening_picture(const QString& path);
  void show_opening_picture(bool on);

  // The notes panel, filled afresh from the release notes each time it is shown.
  void show_notes();
  void hide_notes();
  bool notes_shown() const;

  // The panel on top: the opening panel, else the repeats panel, else the section frame, else
  // the selected working panel.
  QWidget* visible_panel() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void update_stack();

  QStackedWidget* stack_ = nullptr;
  QFrame* open_ = nullptr;
  QLabel* picture_ = nullptr;
  QLabel* version_ = nullptr;
  QFrame* create_database_ = nullptr;
  std::array<QFrame*, kStorePanels> store_{};
  QFrame* section_ = nullptr;
  QFrame* repeat_ = nullptr;
  QGroupBox* whats_new_ = nullptr;
  QPlainTextEdit* whats_new_text_ = nullptr;
  int store_index_ = 0;
  bool opening_shown_ = true;
  bool section_shown_ = false;
  bool repeat_shown_ = false;
};

}  // namespace veldar::app
