#pragma once
// The main window: a multiple-document window whose only child is the working form.
#include <QMainWindow>

class QMdiArea;

namespace veldar::app {

class MainForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainForm(QWidget* parent = nullptr);

 private:
  QMdiArea* area_ = nullptr;
};

}  // namespace veldar::app
