#pragma once
// The merge panel (working panel 4): the merge definitions, the early- and late-time channels,
// the reduction, the switch technique with its parameter and scaling, the merge log and the
// "Merge Channels" and "Cancel Changes" buttons. The definition shown is the program's current
// one; the merge itself is processing::run_channel_merge.
#include <QObject>
#include <array>
#include <functional>
#include <string>

#include "common/interaction.hpp"
#include "database/engine.hpp"
#include "processing/merge_definition.hpp"

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace veldar::app {

struct MergePanelContext {
  Interaction* ui = nullptr;
  std::function<db::Database*()> database;
  std::function<std::string()> coordinate;
  // After a merge stored a channel: the other panels' channel lists and the statistics.
  std::function<void()> channels_changed;
  // Every write to the database sets "changes pending".
  std::function<void()> changes_made;
};

class MergePanel : public QObject {
  Q_OBJECT
 public:
  MergePanel(QFrame* frame, MergePanelContext context);

  // A database was opened: the channel and merge lists, and the current definition shown.
  void load();
  // The panel was shown with a database open.
  void shown();

  const processing::MergeDefinition& current() const { return current_; }

  // The events of the panel's controls (also the tests' way in).
  void merge_channels();
  void cancel_changes();
  void choose_merge(const QString& name);

 private:
  void load_definition();
  void show_definition();
  void fill_channel_lists();
  void edited();
  processing::MergeSettings settings() const;

  QFrame* frame_;
  MergePanelContext context_;
  processing::MergeDefinition current_ = processing::default_merge_definition();
  bool filling_ = false;
  QComboBox* names_ = nullptr;
  QComboBox* early_ = nullptr;
  QComboBox* late_ = nullptr;
  QComboBox* method_ = nullptr;
  std::array<QRadioButton*, 3> options_{};
  std::array<QLineEdit*, 3> texts_{};
  std::array<QCheckBox*, 3> scales_{};
  QPlainTextEdit* log_ = nullptr;
  QPushButton* merge_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace veldar::app
