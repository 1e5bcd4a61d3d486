#pragma once
// "Input Channel Identification": each input channel of the latest scan is identified with one
// of the survey's channel definitions, or skipped, and the change policies are chosen. The
// logic is import::TranslationTable; this window copies values in and out of it.
#include <QDialog>
#include <array>
#include <optional>
#include <vector>

#include "common/interaction.hpp"
#include "import/channel_identification.hpp"

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace veldar::app {

class TranslationTableForm : public QDialog {
  Q_OBJECT
 public:
  TranslationTableForm(const std::vector<import::InputChannel>& inputs,
                       const survey::ChannelSlots& definitions, import::ChangePolicies& policies,
                       Interaction& ui, QWidget* parent = nullptr);

  // False when the form closed itself on loading (no definition has a name).
  bool loaded() const { return loaded_; }
  const import::TranslationTable& table() const { return table_; }
  bool cancelled() const { return table_.cancelled(); }
  const std::vector<int>& channel_map() const { return table_.channel_map(); }

  // The buttons, the list and the menus, as the person uses them.
  void next_input();
  void previous_input();
  void choose_definition(int position);
  void set_policy(import::PolicyMenu menu, int value);
  void press_done();
  void press_cancel();

  // The item of `menu` for policy `value` (0 skip, 1 ignore, 2 new channel).
  QAction* policy_item(import::PolicyMenu menu, int value) const;

  // Shows the form modally unless it closed itself on loading. The map, or nothing when the
  // identification was cancelled.
  std::optional<std::vector<int>> run();

  // Escape and the window's close box cancel as "Cancel" does.
  void reject() override;

 private:
  void show_current();
  void show_definition(int position);
  void check_menus();

  const survey::ChannelSlots& definitions_;
  import::TranslationTable table_;
  Interaction& ui_;
  bool loaded_ = false;
  bool moving_ = false;  // the form itself is changing the list selection
  std::array<QLineEdit*, 8> input_{};
  std::array<QLineEdit*, 15> definition_{};
  QComboBox* names_ = nullptr;
  QPushButton* previous_ = nullptr;
  QPushButton* next_ = nullptr;
  std::array<std::array<QAction*, 3>, 5> items_{};
};

}  // namespace veldar::app
