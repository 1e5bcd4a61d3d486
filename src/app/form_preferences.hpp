#pragma once
// "Veldar Preferences": edits the program preferences. The file choices take effect at once;
// the lists are stored by "Done" and dropped by "Cancel".
#include <QDialog>
#include <QStringList>

#include "app/core/preferences.hpp"
#include "app/core/receiver_definitions.hpp"
#include "common/interaction.hpp"

class QComboBox;
class QLineEdit;

namespace veldar::app {

class FormPreferences : public QDialog {
  Q_OBJECT
 public:
  // `variables` and `values` are the output panel's channel and value lists.
  FormPreferences(Preferences& prefs, ReceiverDefinitions& receivers, Interaction& ui,
                  const QStringList& variables, const QStringList& values,
                  QWidget* parent = nullptr);

  // The "..." buttons (and double-clicks on the path boxes).
  void choose_picture();
  void choose_rx_file();
  // "Done": stores the list choices and closes.
  void done_clicked();

 signals:
  void openingPictureChosen(const QString& path);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Preferences& prefs_;
  ReceiverDefinitions& receivers_;
  Interaction& ui_;
  QComboBox* variable_ = nullptr;
  QComboBox* value_ = nullptr;
  QComboBox* coordinate_ = nullptr;
  QComboBox* rx_chars_ = nullptr;
  QLineEdit* picture_ = nullptr;
  QLineEdit* rx_file_ = nullptr;
};

}  // namespace veldar::app
