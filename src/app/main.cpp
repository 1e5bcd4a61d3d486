#include <QApplication>

#include "app/mainform.hpp"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Veldar");
  veldar::app::MainForm form;
  form.show();
  return QApplication::exec();
}
