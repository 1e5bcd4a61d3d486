#include <QApplication>

#include "app/core/user_folders.hpp"
#include "app/mainform.hpp"
#include "app/qt_interaction.hpp"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Veldar");
  veldar::app::QtInteraction ui;
  veldar::app::MainForm form(ui, veldar::app::preferences_file_path(),
                             veldar::app::log_file_path());
  ui.set_parent(&form);
  form.start();
  return QApplication::exec();
}
