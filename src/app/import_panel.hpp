#pragma once
// The import panel (working panel 0): "Select EM Data File" chooses a receiver file and runs the
// scan pass, "Store EM data in Database" identifies the input channels and runs the store pass,
// "Store Log to File" saves the import log. The passes are import::ImportDriver's; the panel
// shows their log and counters.
#include <QObject>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/interaction.hpp"
#include "database/engine.hpp"
#include "import/import_driver.hpp"
#include "survey/survey_header.hpp"

class QFrame;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace veldar::app {

struct ImportPanelContext {
  Interaction* ui = nullptr;
  // The open database, or nullptr.
  std::function<db::Database*()> database;
  // The survey header of the open database (its channel definitions; new channels join it).
  survey::SurveyHeader* header = nullptr;
  // The program's change policies: they outlive every import.
  import::ChangePolicies* policies = nullptr;
  // The preference "Use last Rx ID Characters as Channel ID" and the display coordinate, read
  // when a file is selected.
  std::function<int()> rx_id_chars;
  std::function<std::string()> display_coordinate;
  // A line of the program log.
  std::function<void(const std::string&)> program_log;
  // The survey rows written with the stored data, in the store pass's transaction.
  std::function<void(db::Database&, const import::ImportState&)> store_survey;
  // The end-of-import steps of a store pass that accepted data, after its commit.
  std::function<void()> end_of_import;
  // A channel definition was created while storing.
  std::function<void(const std::string&)> on_new_channel;
  // Channel identification: the map, or nothing when cancelled. Unset: the modal form.
  std::function<std::optional<std::vector<int>>(const std::vector<import::InputChannel>&,
                                                const survey::ChannelSlots&,
                                                import::ChangePolicies&, Interaction&)>
      identify;
  // Line confirmation while storing. Unset: the modal line_info form.
  std::function<import::LineInfoForm(db::Database&, Interaction&)> line_info;
};

class ImportPanel : public QObject {
  Q_OBJECT
 public:
  ImportPanel(QFrame* frame, ImportPanelContext context);
  ~ImportPanel() override;

  // "Select EM Data File": the open dialog, then scan_file.
  void select_file();
  // The scan of a chosen file: the checks, detection, a cleared log and the scan pass. The pass
  // result; -1 when the file was refused.
  int scan_file(const std::string& path);
  // "Store EM data in Database". The pass result; -1 also when identification was cancelled.
  int store();
  // "Store Log to File".
  void store_log();
  // "&Import EM Data" hides the read statistics.
  void hide_read_statistics();
  // Reloads "Files Stored in Database" (a database was opened or closed, an import ended).
  void refresh_file_list();

  // The driver of the latest selection (nullptr before the first).
  const import::ImportDriver* driver() const { return driver_.get(); }
  const std::string& import_path() const { return path_; }

 private:
  void append_log(const std::string& line);
  void show_counters(const import::ImportCounters& c);
  void show_read_statistics(bool on);
  void set_running(bool on);

  QWidget* frame_ = nullptr;
  ImportPanelContext ctx_;
  std::unique_ptr<LogRedirect> ui_;
  std::unique_ptr<import::ImportDriver> driver_;
  std::string path_;
  bool running_ = false;
  QListWidget* files_ = nullptr;
  QPushButton* select_ = nullptr;
  QPushButton* store_ = nullptr;
  QPushButton* store_log_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QWidget* stats_ = nullptr;
  // Blocks read, header count, data count, block number, blocks skipped, readings skipped, job
  // number, operator, reading date.
  std::array<QLabel*, 9> counters_{};
};

}  // namespace veldar::app
