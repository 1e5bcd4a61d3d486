#pragma once
// "Line Identification Information": a line's number, operator and job number.
//
// Import mode shows the header being imported before the first block of a new line is stored:
// "Done" runs the line checks and hands the values back, "Cancel" stops the import. Edit mode
// ("&Line Header") edits the lines stored in [Line List Table] and carries a new number into
// every table that holds the line. The checks and writes are review::line_edit's.
#include <QDialog>
#include <optional>
#include <string>

#include "common/interaction.hpp"
#include "database/engine.hpp"
#include "import/import_driver.hpp"
#include "review/line_edit.hpp"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace veldar::app {

class LineInfoForm : public QDialog {
  Q_OBJECT
 public:
  // Import mode: shows `shown`.
  LineInfoForm(db::Database& db, Interaction& ui, const import::LineHeaderValues& shown,
               QWidget* parent = nullptr);
  // Edit mode: the lines of [Line List Table], `line_to_edit` selected first when it is one.
  explicit LineInfoForm(db::Database& db, Interaction& ui, const std::string& line_to_edit = {},
                        QWidget* parent = nullptr);

  bool import_mode() const { return mode_ == review::LineMode::Import; }
  // The three texts, trimmed.
  import::LineHeaderValues values() const;
  void set_values(const import::LineHeaderValues& v);

  // Import mode: the person agreed to append to a line already stored; Cancel was pressed.
  bool append() const { return append_; }
  bool cancelled() const { return cancelled_; }

  // Edit mode: the line being edited, whether its texts were edited and not stored, and what
  // was written since the form opened. After renamed(), the caller reloads its line lists and
  // treats the caches that hold readings by line as stale.
  const std::string& current_line() const { return current_line_; }
  bool form_changed() const { return changed_; }
  bool stored() const { return stored_; }
  bool renamed() const { return renamed_; }

  // Edit mode: choose the line to edit; unstored changes are checked and stored first, and a
  // rejection keeps the previous line. False when the selection did not change.
  bool choose_line(const std::string& line);

  // The buttons. "Done" checks (always in import mode) and stores (edit mode) or hands the
  // values back (import mode); the form stays open when a check or the store rejects.
  bool press_done();
  bool press_store();  // edit mode only
  void press_cancel() { reject(); }
  void reject() override;

  // The import's line confirmation through this form, shown modally (import mode).
  static import::LineInfoForm confirmer(db::Database& db, Interaction& ui, QWidget* parent);

 private:
  void build();
  void reload_lines(const std::string& select);
  void show_line(const std::string& line);
  void set_changed(bool changed);
  void line_chosen(int index);

  db::Database& db_;
  Interaction& ui_;
  review::LineMode mode_;
  QComboBox* list_ = nullptr;  // Combo_linelist
  QLabel* list_label_ = nullptr;
  QLineEdit* line_ = nullptr;
  QLineEdit* operator_ = nullptr;
  QLineEdit* job_ = nullptr;
  QLabel* note_ = nullptr;
  QPushButton* store_ = nullptr;
  std::string current_line_;
  bool append_ = false;
  bool cancelled_ = true;
  bool changed_ = false;
  bool stored_ = false;
  bool renamed_ = false;
  bool filling_ = false;
};

}  // namespace veldar::app
