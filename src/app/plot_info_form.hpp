#pragma once
// "Defaults for Plotting Data": the plot defaults kept with the preferences.
#include <QDialog>

#include "app/core/preferences.hpp"
#include "common/interaction.hpp"

class QCheckBox;
class QLineEdit;

namespace veldar::app {

class PlotInfoForm : public QDialog {
  Q_OBJECT
 public:
  PlotInfoForm(Preferences& prefs, Interaction& ui, QWidget* parent = nullptr);

  // "Done": nothing changed closes as "Cancel"; otherwise the texts are checked (a problem is
  // shown and the form stays), stored in the preferences and the form accepted.
  void done_clicked();
  // Whether "Done" stored changed settings.
  bool changed() const { return changed_; }

 private:
  bool texts_changed() const;

  Preferences& prefs_;
  Interaction& ui_;
  bool changed_ = false;
  QCheckBox* skipped_ = nullptr;
  QCheckBox* spreadsheet_ = nullptr;
  QCheckBox* auto_response_ = nullptr;
  QLineEdit* min_response_ = nullptr;
  QLineEdit* max_response_ = nullptr;
  QLineEdit* cutoff_ = nullptr;
  QCheckBox* auto_decay_ = nullptr;
  QLineEdit* min_decay_ = nullptr;
  QLineEdit* max_decay_ = nullptr;
  QCheckBox* coloured_ = nullptr;
  QCheckBox* dashed_ = nullptr;
  QCheckBox* markers_ = nullptr;
};

}  // namespace veldar::app
