#pragma once
// The output panel (working panel 1): the channel, line, station and value to write, the units,
// the settings of the writers (response limits, window range, SEM, smoothness, uncertainty),
// the output folder and "Output to File". The menu entries under "&Output" choose the mode, which
// sets the caption and which controls are shown; the writers are output::write_output.
#include <QObject>
#include <array>
#include <functional>
#include <string>

#include "common/interaction.hpp"
#include "database/engine.hpp"
#include "output/output_job.hpp"

class QComboBox;
class QCheckBox;
class QFileSystemModel;
class QFormLayout;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeView;

namespace veldar::app {

struct OutputPanelContext {
  Interaction* ui = nullptr;
  std::function<db::Database*()> database;
  std::function<std::string()> database_path;
  std::function<std::string()> coordinate;
  // The preferred output value ("Mean", "Median", …).
  std::function<std::string()> preferred_value;
};

class OutputPanel : public QObject {
  Q_OBJECT
 public:
  OutputPanel(QFrame* frame, OutputPanelContext context);

  // A database was opened: the channel and line lists.
  void load();
  // A menu entry chose the mode; the panel is set up for it (the caller shows it).
  void enter_mode(output::OutputMode mode);
  output::OutputMode mode() const { return mode_; }

  // "Output to File" (also the tests' way in).
  void output_to_file();
  // The output folder shown in the folder list.
  std::string folder() const;
  void set_folder(const std::string& folder);
  const output::OutputSettings& settings() const { return settings_; }

 private:
  void fill_stations();
  void channel_chosen();
  void show_settings();
  void take_setting(QLineEdit* box, output::SettingBox which);
  void show_uncertainty(bool on);

  QFrame* frame_;
  OutputPanelContext context_;
  output::OutputMode mode_ = output::OutputMode::Amira;
  output::OutputSettings settings_;
  QGroupBox* group_ = nullptr;
  QFormLayout* form_ = nullptr;
  QComboBox* channel_ = nullptr;
  QComboBox* lines_ = nullptr;
  QComboBox* stations_ = nullptr;
  QComboBox* value_ = nullptr;
  QComboBox* units_ = nullptr;
  QLineEdit* base_name_ = nullptr;
  QCheckBox* include_repeats_ = nullptr;
  QCheckBox* line_direction_ = nullptr;
  QTreeView* folders_ = nullptr;
  QFileSystemModel* folder_model_ = nullptr;
  QLabel* count_ = nullptr;
  QPushButton* output_ = nullptr;
  QGroupBox* zonge_ = nullptr;
  QGroupBox* uncertainty_ = nullptr;
  QLineEdit* multiplier_ = nullptr;
  QLineEdit* smooth_ = nullptr;
  QLabel* smooth_label_ = nullptr;
  QPushButton* uncertainty_button_ = nullptr;
  std::array<QLineEdit*, 9> boxes_{};
  std::array<QRadioButton*, 2> uncertainty_options_{};
};

}  // namespace veldar::app
