#pragma once
// "Database Contents": every reading of the survey as a tree in one of seven groupings, one
// reading's header values and decay, and the browser's edits on a reading or on every reading
// below a node. The edits are review::database_edits'; this form shows them and keeps the tree
// in step. Closing the form by any means runs the closing work ("Done").
#include <QDialog>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "common/interaction.hpp"
#include "database/engine.hpp"
#include "database/lifecycle.hpp"
#include "review/database_edits.hpp"
#include "review/reading_browse.hpp"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeView;

namespace veldar::display {
class GraphControl;
}

namespace veldar::app {

class BrowseModel;

struct DatabaseFormContext {
  Interaction* ui = nullptr;
  db::Database* db = nullptr;
  std::string coordinate = "Station";
  db::CleanUpHooks hooks;
  // The review panels' channel cache, kept in step when loaded (may be null).
  review::ChannelCache* cache = nullptr;
  // After the closing work: what changed, for the program's lists and statistics.
  std::function<void(const review::BrowserChanges&, const review::FinishResult&)> finished;
};

class FormDatabase : public QDialog {
  Q_OBJECT
 public:
  FormDatabase(DatabaseFormContext context, review::Grouping grouping, QWidget* parent = nullptr);

  // False when the form did not open (empty database or an error, its message shown).
  bool loaded() const { return loaded_; }
  review::Grouping grouping() const;
  const review::BrowserChanges& changes() const { return changes_; }
  // The reading shown in the reading panel.
  std::optional<long long> shown_reading() const { return shown_; }

  // The controls' events (also the tests' way in).
  void choose_grouping(int index);
  // Selects the node of a reading (reading the tree down to it) and shows the reading.
  bool select_reading(long long id);
  // Selects a node by the texts of its path from the root ("10000N", "9600", …).
  bool select_node(const std::vector<std::string>& texts);
  void run_action(review::NodeAction action);
  void expand_nodes(bool expand);
  void toggle_window(int window);
  void press_done();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void reload();
  void node_clicked(const QModelIndex& index);
  void show_reading(long long id);
  void hide_reading();
  void draw_decay();
  void edited();
  void save_edit();
  void cancel_edit();
  void use_reading(bool on);
  void invert_polarity();
  void move_reading();
  void finish();
  review::EditContext edit_context();
  QModelIndex current() const;

  DatabaseFormContext context_;
  review::BrowserChanges changes_;
  bool loaded_ = false;
  bool finished_ = false;
  bool filling_ = false;
  std::optional<long long> shown_;
  review::ReadingRow row_;
  std::vector<float> times_, values_, flags_;

  BrowseModel* model_ = nullptr;
  QComboBox* display_by_ = nullptr;
  QTreeView* tree_ = nullptr;
  QGroupBox* reading_ = nullptr;
  std::array<QLineEdit*, 6> read_only_{};  // cycles, SP, contact R, voltage, frequency, multiplier
  QLineEdit* line_ = nullptr;
  QLineEdit* station_ = nullptr;
  QLineEdit* current_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QCheckBox* use_ = nullptr;
  display::GraphControl* graph_ = nullptr;
  QComboBox* antenna_ = nullptr;
  QMenu* popup_ = nullptr;
  QAction* rename_item_ = nullptr;
};

}  // namespace veldar::app
