#include "app/mainform.hpp"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace veldar::app {

MainForm::MainForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName("mainform");
  setWindowTitle("Veldar");
  area_ = new QMdiArea(this);
  setCentralWidget(area_);
  auto* mainmenu = new QWidget;
  mainmenu->setObjectName("mainmenu");
  QMdiSubWindow* sub = area_->addSubWindow(mainmenu, Qt::FramelessWindowHint);
  sub->showMaximized();
  // 8761 x 6851 twips at 15 twips per pixel.
  setMinimumSize(8761 / 15, 6851 / 15);
}

}  // namespace veldar::app
