#pragma once
// "Time Channel Information for : <name>": the transmitter and delay values and the time windows
// of one channel of the open database. The grid rules and the checks of "Done" are
// survey::time_channels'; this form copies texts in and out.
#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "common/interaction.hpp"
#include "database/engine.hpp"
#include "survey/time_channels.hpp"

class QComboBox;
class QLineEdit;
class QTableWidget;

namespace veldar::app {

class TimeChannelsForm : public QDialog {
  Q_OBJECT
 public:
  // `menu_entries` are the entries of the "&Time Channel for ..." menu.
  TimeChannelsForm(db::Database& db, const std::string& channel_name,
                   const std::vector<std::string>& menu_entries, bool& changes_pending,
                   Interaction& ui, QWidget* parent = nullptr);

  // False when the channel was not found (the message was shown): do not show the form.
  bool loaded() const { return loaded_; }
  bool changed() const { return changed_; }
  // True when "Done" wrote the channel.
  bool written() const { return written_; }

  survey::TimeChannelValues values() const;
  const survey::TimeWindows& windows() const { return windows_; }

  // A value typed into cell (row 1.., column) of the grid, as the edit box hands it over.
  survey::CellEdit edit_cell(int row, survey::WindowColumn column, const QString& text);
  // "Load Definitions From": another channel's values and windows.
  void load_from(const QString& channel);
  // Menus "Save Channel File" and "Read Channel File".
  void save_channel_file();
  void read_channel_file();
  // "Done" and "Cancel".
  bool done_clicked();
  void cancel_clicked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void show_values(const survey::TimeChannelValues& v);
  void show_windows(bool edited);
  void open_editor(int grid_row, int grid_column);
  void close_editor(bool apply);

  db::Database& db_;
  std::string channel_;
  bool& changes_pending_;
  Interaction& ui_;
  bool loaded_ = false;
  bool changed_ = false;
  bool written_ = false;
  bool filling_ = false;
  survey::TimeWindows windows_;

  QLineEdit* alias_delay_ = nullptr;
  QLineEdit* antenna_delay_ = nullptr;
  QLineEdit* tx_delay_ = nullptr;
  QLineEdit* tx_frequency_ = nullptr;
  QLineEdit* tx_side_x_ = nullptr;
  QLineEdit* tx_side_y_ = nullptr;
  QLineEdit* tx_turns_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QLineEdit* cell_editor_ = nullptr;
  int editor_row_ = 0;
  int editor_column_ = 0;
  QString editor_original_;
  QComboBox* load_from_ = nullptr;
};

}  // namespace veldar::app
