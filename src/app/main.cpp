#include <QApplication>
#include <QFrame>

#include "app/core/core_services.hpp"
#include "app/create_database_frame.hpp"
#include "app/form_survey.hpp"
#include "app/time_channels_form.hpp"
#include "app/core/survey_session.hpp"
#include "app/core/thresholds_controller.hpp"
#include "app/core/user_folders.hpp"
#include "app/mainform.hpp"
#include "app/mainmenu.hpp"
#include "app/qt_interaction.hpp"
#include "app/statistics_panel.hpp"
#include "app/thresholds_panel.hpp"
#include "common/text.hpp"
#include "survey/header_store.hpp"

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
  // The "&Time Channel for ..." entries follow the channel definitions of the survey.
  auto antenna_names = [&] {
    std::vector<std::string> names;
    for (const auto& c : services.header().channels) {
      if (c.defined()) names.push_back(c.name);
    }
    return names;
  };
  services.after_load = [&] {
    thresholds.show_set();
    thresholds_panel.refresh();
    statistics_panel.load();
    form.set_time_channels(antenna_names());
  };

  // The survey design form over the one header, for a new survey or the open one.
  auto survey_context = [&] {
    app::SurveyFormContext c;
    c.header = &services.header();
    c.flags = &services.header_flags();
    c.header_path = &form.shell().state().header_path;
    c.ui = &ui;
    c.receivers = &form.shell().receivers();
    c.database = session.database().is_open() ? &session.database() : nullptr;
    c.database_path = form.shell().state().database_path;
    c.changes_pending = &form.shell().state().changes_pending;
    c.display_coordinate = services.display_coordinate();
    return c;
  };
  app::CreateDatabaseFrame create_frame(
      form.mainmenu()->create_database_frame(), ui,
      [&](const std::string& root, const std::string& folder) {
        const bool done = session.create_and_open(form.shell().state(), ui, root, folder);
        if (done && session.database().is_open()) {
          thresholds.show_set();
          thresholds_panel.refresh();
          form.set_time_channels(antenna_names());
        }
        return done;
      },
      [&] { form.mainmenu()->show_opening_picture(true); });
  services.design_survey = [&](std::string& header_path) {
    app::FormSurvey design(survey_context(), &form);
    design.exec();
    if (!services.header_flags().ready) return false;
    header_path = form.shell().state().header_path;
    // The new database takes the header's threshold set.
    services.thresholds() = services.header().thresholds;
    thresholds.show_set();
    thresholds_panel.refresh();
    create_frame.propose(header_path);
    return true;
  };
  QObject::connect(&form, &app::MainForm::headerChosen, [&] {
    if (!session.database().is_open()) return;
    app::FormSurvey design(survey_context(), &form);
    design.exec();
    if (services.header_flags().database_out_of_date) {
      bool pending = false;
      try {
        veldar::survey::store_header(session.database(), services.header(),
                                     services.header_flags(), services.display_coordinate(),
                                     pending);
        form.shell().state().changes_pending = true;
      } catch (const veldar::db::EngineError& e) {
        ui.message("An error occurred while storing the survey header: " + e.description());
      }
    }
    form.set_time_channels(antenna_names());
  });
  QObject::connect(&form, &app::MainForm::timeChannelChosen, [&](const QString& name) {
    if (!session.database().is_open()) return;
    std::vector<std::string> entries = app::time_channel_menu_entries(antenna_names());
    app::TimeChannelsForm editor(session.database(), name.toStdString(), entries,
                                 form.shell().state().changes_pending, ui, &form);
    if (!editor.loaded()) return;
    editor.exec();
    if (editor.written()) {
      services.header().channels = veldar::survey::load_channel_definitions(session.database());
      form.set_time_channels(antenna_names());
    }
  });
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
