#include <QApplication>

#include "app/core/core_services.hpp"
#include "app/core/survey_session.hpp"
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
  veldar::app::CoreServices services(ui);
  veldar::app::SurveySession session(form, services, "Station");
  form.set_session(&session);
  auto follow_preference = [&] {
    const std::string column = veldar::app::display_coordinate_name(
        form.shell().preferences().display_coordinate);
    session.set_display_coordinate(column);
    services.set_display_coordinate(column);
  };
  QObject::connect(&form, &veldar::app::MainForm::displayCoordinateChanged, follow_preference);
  form.start();
  follow_preference();
  return QApplication::exec();
}
