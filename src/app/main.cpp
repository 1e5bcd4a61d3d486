/*
 * Handles command-line options first and exits with their status when they end the program.
 * Otherwise creates the application and a Qt Interaction, then runs the program with the arguments
 * after the program name. The setup callback parents dialogs to the main form and shows
 * application errors as messages.
 */
#include <QApplication>

#include "app/command_line.hpp"
#include "app/mainform.hpp"
#include "app/program.hpp"
#include "app/qt_interaction.hpp"
#include "app/veldar_application.hpp"

namespace app = veldar::app;

int main(int argc, char** argv) {
  if (const std::optional<int> status = app::handle_command_line(argc, argv)) return *status;
  app::VeldarApplication application(argc, argv);
  QApplication::setApplicationName("Veldar");
  // The launcher veldar.desktop: its icon and name for the window on Wayland too.
  QGuiApplication::setDesktopFileName("veldar");
  app::QtInteraction ui;
  std::vector<std::string> args;
  for (const QString& a : QApplication::arguments().mid(1)) args.push_back(a.toStdString());
  return app::run_program(ui, args, [&](app::ProgramWindow& window) {
    ui.set_parent(&window.form);
    application.set_error_sink([&](const std::string& text) { ui.message(text); });
  });
}
