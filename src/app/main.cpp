#include <QApplication>
#include <QFrame>

#include "app/core/core_services.hpp"
#include "app/core/survey_session.hpp"
#include "app/core/thresholds_controller.hpp"
#include "app/core/user_folders.hpp"
#include "app/mainform.hpp"
#include "app/mainmenu.hpp"
#include "app/qt_interaction.hpp"
#include "app/statistics_panel.hpp"
#include "app/thresholds_panel.hpp"

namespace app = veldar::app;

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Veldar");
  app::QtInteraction ui;
  app::MainForm form(ui, app::preferences_file_path(), app::log_file_path());
  ui.set_parent(&form);
  app::CoreServices services(ui);
  app::SurveySession session(form, services, "Station");
  form.set_session(&session);
  auto follow_preference = [&] {
    const std::string column =
        app::display_coordinate_name(form.shell().preferences().display_coordinate);
    session.set_display_coordinate(column);
    services.set_display_coordinate(column);
  };
  QObject::connect(&form, &app::MainForm::displayCoordinateChanged, follow_preference);

  app::ThresholdsController thresholds(form.shell().state(), services.thresholds(), ui);
  app::ThresholdsPanel thresholds_panel(
      form.mainmenu()->store_panel(2), thresholds,
      [&]() -> veldar::db::Database* {
        return session.database().is_open() ? &session.database() : nullptr;
      },
      [&] { return services.display_coordinate(); });
  app::StatisticsPanel statistics_panel(
      form.mainmenu()->store_panel(3),
      [&]() -> veldar::db::Database* {
        return session.database().is_open() ? &session.database() : nullptr;
      },
      [&] { return services.display_coordinate(); },
      [&](const std::string& line) { form.shell().log().line(line); });
  services.after_load = [&] {
    thresholds.show_set();
    thresholds_panel.refresh();
    statistics_panel.load();
  };
  services.on_data_changed = [&] { statistics_panel.mark_stale(); };
  QObject::connect(&form, &app::MainForm::panelShown, [&](int n) {
    if (n == 2) thresholds_panel.shown();
    if (n == 3) statistics_panel.shown();
  });
  const std::pair<const char*, void (app::ThresholdsPanel::*)()> menu[] = {
      {"&Read Thresholds from File", &app::ThresholdsPanel::read_from_file},
      {"&Write Thresholds to file", &app::ThresholdsPanel::write_to_file},
      {"Set Thresholds to &Null", &app::ThresholdsPanel::set_null},
      {"Set Thresholds to &Default", &app::ThresholdsPanel::set_default}};
  for (const auto& [caption, slot] : menu) {
    if (QAction* item = form.action(caption)) {
      QObject::connect(item, &QAction::triggered, &thresholds_panel, slot);
    }
  }

  form.start();
  follow_preference();
  return QApplication::exec();
}
