#pragma once
// The statistics panel (working panel 3): the channel chosen, the included and excluded lines,
// the survey's ranges and the grid of the channel's spread.
#include <QObject>
#include <functional>
#include <string>

#include "database/engine.hpp"

class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QTableWidget;

namespace veldar::app {

class StatisticsPanel : public QObject {
  Q_OBJECT
 public:
  StatisticsPanel(QFrame* frame, std::function<db::Database*()> database,
                  std::function<std::string()> coordinate,
                  std::function<void(const std::string&)> log);

  // A database was opened: fill the channel list and the included lines.
  void load();
  // The statistics are out of date (readings changed).
  void mark_stale() { up_to_date_ = false; }
  // Computed since the last change, and with the display coordinate in use now (the station
  // range depends on it).
  bool up_to_date() const { return up_to_date_ && coordinate_() == computed_coordinate_; }
  // The panel was shown: recompute unless current.
  void shown();
  void compute();

 private:
  void move_lines(QListWidget* from, QListWidget* to);
  void clear_figures();

  std::function<db::Database*()> database_;
  std::function<std::string()> coordinate_;
  std::function<void(const std::string&)> log_;
  bool up_to_date_ = false;
  std::string computed_coordinate_;
  QComboBox* channel_ = nullptr;
  QListWidget* included_ = nullptr;
  QListWidget* excluded_ = nullptr;
  QLabel* array_ = nullptr;
  QLabel* eprom_ = nullptr;
  QLabel* lines_ = nullptr;
  QLabel* stations_ = nullptr;
  QLabel* cycles_ = nullptr;
  QTableWidget* grid_ = nullptr;
};

}  // namespace veldar::app
