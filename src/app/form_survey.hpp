#pragma once
// "Survey Design Utility": the editor of the survey header. It edits a working copy of the
// header's fields (survey::HeaderForm) and the channel definitions; "&Save Current Header"
// checks every section, carries channel changes into an open database, copies the form into
// the header and writes the header file. The menus are the only way out.
#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/receiver_definitions.hpp"
#include "common/dates.hpp"
#include "common/interaction.hpp"
#include "import/import_state.hpp"
#include "database/engine.hpp"
#include "survey/define_channel.hpp"
#include "survey/header_checks.hpp"
#include "survey/survey_header.hpp"

class QAction;
class QComboBox;
class QFrame;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace veldar::app {

class FormDefineChannel;

// What the scan pass of a receiver file found, for the scan frame: its input channels with the
// set-up each was first seen under. The scan itself belongs to the import of receiver files; the
// form reaches it through SurveyFormContext::scan.
struct ScanFindings {
  std::vector<import::InputChannel> channels;
  std::optional<float> duty_cycle;
  float turn_on = 0.0f;
  float turn_off = 0.0f;
  std::string operator_name;
  std::string job_number;
  DateTime start_date;  // serial 0: not found
  DateTime finish_date;
};

// Everything the form works on; owned by the program (CoreServices and ProgramState).
struct SurveyFormContext {
  survey::SurveyHeader* header = nullptr;
  survey::HeaderFlags* flags = nullptr;
  std::string* header_path = nullptr;
  Interaction* ui = nullptr;
  const ReceiverDefinitions* receivers = nullptr;
  // The open database; nullptr while a new survey is designed.
  db::Database* database = nullptr;
  std::string database_path;
  bool* changes_pending = nullptr;
  std::string display_coordinate = "Station";
  // Renames a data channel of the open database (readings, window columns, merge rows). When it
  // is not set, a changed channel name of an open database stops the save.
  std::function<bool(const std::string& from, const std::string& to)> rename_channel;
  // After channel names changed in the open database (the output panel's channel lists).
  std::function<void()> channels_changed;
  // The scan pass of one receiver file; nullptr until scanning is available.
  std::function<std::optional<ScanFindings>(const std::string& path, Interaction& ui)> scan;
};

class FormSurvey : public QDialog {
  Q_OBJECT
 public:
  // Tabs of SSTab_survey.
  enum Tab {
    kSurveyTab = 0,
    kContractorTab,
    kTransmitterTab,
    kReceiverTab,
    kGeographicTab,
    kThresholdTab,
    kTopographyTab,
    kCommentsTab,
    kTabCount
  };

  explicit FormSurvey(SurveyFormContext context, QWidget* parent = nullptr);

  // New-survey mode (no header was accepted yet) or existing-survey mode.
  bool new_survey_mode() const { return new_survey_; }
  // The controls as texts, with the working copy of the channels and topography.
  survey::HeaderForm form_values() const;
  const survey::ChannelSlots& channels() const { return channels_; }
  bool thresholds_changed() const { return thresholds_changed_; }
  int current_tab() const;
  // Selects a tab the way a click does: the tab being left is checked first. False when the
  // check kept the form on it.
  bool select_tab(int index);
  bool scan_frame_shown() const;

  // Runs Form_define_channel for the working copy (modal by default; tests put their own).
  std::function<void(FormDefineChannel&)> run_define_channel;

  // Menus.
  void read_existing_header();
  void create_new_header();
  bool save_current_header();
  bool return_to_veldar();
  void cancel_changes();
  void show_scan_frame();
  // Scan frame.
  void select_em_file();
  void scan_done();
  void scan_cancel();
  void add_scanned_channel();
  // Channels.
  void add_new_channel();
  void edit_channel(int slot);
  void delete_current_channel();
  void select_channel_row(int slot);
  int current_channel() const { return current_channel_; }
  // Files.
  void store_definitions();
  void read_definitions();
  void store_transform();
  void read_transform();
  void select_xyz_file();
  void load_text_file();
  void clear_text();
  // Thresholds.
  void set_thresholds_null();
  void set_thresholds_default();
  void read_thresholds();
  void store_thresholds();
  // The receiver model list, as a choice by the person.
  void choose_receiver_model(int index);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void build();
  QWidget* build_survey_tab();
  QWidget* build_contractor_tab();
  QWidget* build_transmitter_tab();
  QWidget* build_receiver_tab();
  QWidget* build_geographic_tab();
  QWidget* build_threshold_tab();
  QWidget* build_topography_tab();
  QWidget* build_comments_tab();
  void build_scan_frame();
  QLineEdit* text_box(const char* name, int max_length, bool always_marks = false);
  void fill_form(const survey::HeaderForm& form);
  void set_mode(bool new_survey);
  void mark_changed();
  void tab_changed(int index);
  void refresh_channel_grid();
  void refresh_topography_grid();
  void show_thresholds(const std::array<std::string, 4>& boxes, const std::string& description);
  bool carry_channels_into_database(const survey::HeaderForm& form);
  survey::CurrentTransmitter current_transmitter(int slot) const;

  SurveyFormContext ctx_;
  bool new_survey_ = true;
  bool loading_ = false;
  bool leaving_ = false;
  bool switching_tab_ = false;
  bool thresholds_changed_ = false;
  int previous_tab_ = 0;
  int current_channel_ = 1;
  int previous_rx_model_ = -1;
  // Values of the form without a control of their own.
  survey::HeaderForm hidden_;
  survey::ChannelSlots channels_;
  std::vector<survey::TopoPoint> topo_;
  std::optional<ScanFindings> scanned_;
  std::string scanned_file_;

  QTabWidget* tabs_ = nullptr;
  QAction* read_header_ = nullptr;
  QAction* create_header_ = nullptr;
  QAction* save_header_ = nullptr;
  QAction* scan_menu_ = nullptr;
  // Survey
  QLineEdit *name_ = nullptr, *contact_ = nullptr, *report_ = nullptr, *cost_code_ = nullptr,
            *cost_ = nullptr, *start_ = nullptr, *finish_ = nullptr, *days_ = nullptr,
            *production_cost_ = nullptr, *production_rate_ = nullptr, *powerline_ = nullptr;
  // Contractor and transmitter
  QLineEdit *contractor_ = nullptr, *operator_ = nullptr, *job_ = nullptr, *duty_ = nullptr,
            *turn_on_ = nullptr, *turn_off_ = nullptr, *tx_model_ = nullptr,
            *tx_serial_ = nullptr, *generator_ = nullptr;
  // Receiver and channels
  QComboBox *rx_model_ = nullptr, *rx_array_ = nullptr;
  QLineEdit* rx_serial_ = nullptr;
  QTableWidget* channel_grid_ = nullptr;
  QPushButton* delete_channel_ = nullptr;
  // Geographic
  QLineEdit *map_sheets_ = nullptr, *zone_ = nullptr, *amgx_ = nullptr, *amgy_ = nullptr,
            *localx_ = nullptr, *localy_ = nullptr, *azimuth_ = nullptr;
  QComboBox *projection_ = nullptr, *hemisphere_ = nullptr, *datum_ = nullptr,
            *spheroid_ = nullptr;
  // Thresholds
  QLineEdit* mask_description_ = nullptr;
  std::array<QLineEdit*, 4> thresholds_{};
  std::array<QPushButton*, 3> threshold_buttons_{};  // Null, Default, Read
  // Topography and comments
  QLineEdit *elevation_ = nullptr, *topo_comment_ = nullptr;
  QTableWidget* topo_grid_ = nullptr;
  QPlainTextEdit* comments_ = nullptr;
  // Scan frame
  QFrame* scan_frame_ = nullptr;
  QPushButton* select_em_file_ = nullptr;
  QComboBox* scan_channels_ = nullptr;
  QLineEdit* scan_count_ = nullptr;
  QPlainTextEdit* scan_log_ = nullptr;
};

}  // namespace veldar::app
