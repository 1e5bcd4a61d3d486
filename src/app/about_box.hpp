#pragma once
// "About Veldar": the version, the operating system and the free memory of the running system.
#include <QDialog>

namespace veldar::app {

class AboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit AboutBox(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;  // any key closes the box
};

}  // namespace veldar::app
