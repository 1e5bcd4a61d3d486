#pragma once
// The interpolation panel (working panel 5): the origin and target channels with their delays,
// the method, the channel scale, the run's log and the "Interpolate Time-base" button. The run
// itself is processing::interpolate_time_base.
#include <QObject>
#include <array>
#include <functional>
#include <string>

#include "common/interaction.hpp"
#include "database/engine.hpp"

class QComboBox;
class QFrame;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace veldar::app {

struct InterpolationPanelContext {
  Interaction* ui = nullptr;
  std::function<db::Database*()> database;
  // The target channel has no windows and the person wants to choose them: the time-channel
  // editor on that channel, modally.
  std::function<void(const std::string& target)> select_target_windows;
  // After a run that changed readings: "changes pending" set, thresholds applied cleared, the
  // channel lists of the panels, the tree and the display brought up to date.
  std::function<void()> readings_changed;
};

class InterpolationPanel : public QObject {
  Q_OBJECT
 public:
  InterpolationPanel(QFrame* frame, InterpolationPanelContext context);

  // A database was opened, or its channels changed: fill the channel lists, keeping the
  // selections that are still there.
  void load();

  // The events of the panel's controls (also the tests' way in).
  void channel_chosen(int which);  // 0 origin, 1 target
  void interpolate_channels();

 private:
  QFrame* frame_;
  InterpolationPanelContext context_;
  bool filling_ = false;
  std::array<QComboBox*, 2> channels_{};
  std::array<QLineEdit*, 2> alias_delay_{};
  std::array<QLineEdit*, 2> antenna_delay_{};
  std::array<QLineEdit*, 2> tx_delay_{};
  QComboBox* method_ = nullptr;
  QLineEdit* scale_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QPushButton* run_ = nullptr;
};

}  // namespace veldar::app
