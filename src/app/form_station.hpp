#pragma once
// "Station Information": renames or shifts station positions on a line. The checks and the
// writes are review::station_edit's; this form keeps the lists and the edited texts.
//
// After the form closes, stations_changed() tells the caller to mark the channel and mask caches
// stale, recount the threshold results, reload its station lists and recompute the statistics.
#include <QDialog>
#include <optional>
#include <string>

#include "common/interaction.hpp"
#include "database/engine.hpp"
#include "review/station_edit.hpp"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace veldar::app {

class FormStation : public QDialog {
  Q_OBJECT
 public:
  // `display_coordinate` names the readings column of a station ("Station", "TxID" or "RxID").
  // `initial`, when given and stored, is the station selected first; otherwise the first
  // station of the first line.
  FormStation(db::Database& db, Interaction& ui, std::string display_coordinate,
              const std::optional<review::StationPosition>& initial = std::nullopt,
              QWidget* parent = nullptr);

  // The selected station; nullopt when the database holds no stations.
  std::optional<review::StationPosition> current() const { return current_; }
  // The new position or line was edited and not stored.
  bool form_changed() const { return changed_; }
  // Something was written since the form opened.
  bool stations_changed() const { return stations_changed_; }

  // Choose the station to edit; unstored changes are checked and stored first, and a rejection
  // keeps the previous selection. False when the selection did not change.
  bool choose_line(const std::string& line);
  bool choose_station(double station);

  // The buttons. press_store and press_done return false when a check or the store rejected.
  bool press_store();
  void press_cancel_changes();
  bool press_done();
  void press_increment();
  void press_increment_all();

 private:
  void reload(const std::optional<review::StationPosition>& select);
  void fill_stations(const std::string& line, std::optional<double> select);
  void show_current();
  void set_changed(bool changed);
  void apply(const review::StationEditResult& r);
  void line_chosen(int index);
  void station_chosen(int index);
  std::optional<review::StationPosition> position_at(int line_index, int station_index) const;

  db::Database& db_;
  Interaction& ui_;
  std::string coordinate_;
  QComboBox* lines_ = nullptr;     // Combo_linelist(0)
  QComboBox* stations_ = nullptr;  // Combo_station
  QLineEdit* new_station_ = nullptr;
  QComboBox* new_line_ = nullptr;  // Combo_linelist(1)
  QLineEdit* increment_ = nullptr;
  QPushButton* store_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* increment_one_ = nullptr;
  QPushButton* increment_all_ = nullptr;
  std::optional<review::StationPosition> current_;
  bool changed_ = false;
  bool stations_changed_ = false;
  bool filling_ = false;  // lists being refilled: selection signals are not choices
};

}  // namespace veldar::app
