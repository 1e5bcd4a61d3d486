#pragma once
// The thresholds and masks panel (working panel 2): copies the controller's view into its
// widgets and its widgets' edits into the controller.
#include <QObject>
#include <array>
#include <functional>

#include "app/core/thresholds_controller.hpp"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace veldar::app {

class ThresholdsPanel : public QObject {
  Q_OBJECT
 public:
  // `database` gives the open database (or nullptr); `coordinate` the display coordinate.
  ThresholdsPanel(QFrame* frame, ThresholdsController& controller,
                  std::function<db::Database*()> database,
                  std::function<std::string()> coordinate);

  // After the controller changed outside the panel (a database opened, a menu item).
  void refresh();
  // The panel was shown: recount when the totals are not current.
  void shown();

  void apply();
  void clear();
  void cancel_changes();
  void set_null();
  void set_default();
  void read_from_file();
  void write_to_file();

 signals:
  // "Display Results" was pressed.
  void displayResults();
  // The "&Output" menu may be used now.
  void outputEnabled();

 private:
  ThresholdsController& controller_;
  std::function<db::Database*()> database_;
  std::function<std::string()> coordinate_;
  bool refreshing_ = false;
  std::array<QLineEdit*, 4> boxes_{};
  QLineEdit* description_ = nullptr;
  std::array<QLabel*, 4> counts_{};
  QLabel* current_mask_ = nullptr;
  std::array<QLineEdit*, 6> totals_{};
  QPushButton* apply_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* display_ = nullptr;
};

}  // namespace veldar::app
