/*
 * Builds and connects the whole program, then runs the Qt event loop. The main form, the core
 * services and the survey session come first. Each panel or dialog then receives a context of
 * callbacks that capture these locals by reference. Every local lives on this function's stack
 * until QApplication::exec returns, so the callbacks stay valid while events run. Menu items are
 * looked up by caption, and a caption with no item is skipped. Whenever data change, the handlers
 * set changes_pending, call services.data_changed and reload the panels that show those data.
 */
#include "app/program.hpp"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <memory>

#include "app/command_line.hpp"
#include "app/core/core_services.hpp"
#include "app/core/import_completion.hpp"
#include "app/create_database_frame.hpp"
#include "app/form_station.hpp"
#include "app/form_survey.hpp"
#include "app/import_panel.hpp"
#include "app/interpolation_panel.hpp"
#include "app/line_info_form.hpp"
#include "app/time_channels_form.hpp"
#include "app/core/survey_session.hpp"
#include "app/core/thresholds_controller.hpp"
#include "app/core/user_folders.hpp"
#include "app/mainform.hpp"
#include "app/mainmenu.hpp"
#include "app/merge_panel.hpp"
#include "app/output_panel.hpp"
#include "app/print_all.hpp"
#include "app/print_options_form.hpp"
#include "app/form_database.hpp"
#include "app/review_panels.hpp"
#include "app/statistics_panel.hpp"
#include "app/thresholds_panel.hpp"
#include "common/text.hpp"
#include "database/engine_error.hpp"
#include "display/widgets/graph_control.hpp"
#include "import/import_driver.hpp"
#include "processing/station_remerge.hpp"
#include "review/channel_rename.hpp"
#include "review/output_values.hpp"
#include "survey/header_store.hpp"

namespace veldar::app {

int run_program(Interaction& ui, const std::vector<std::string>& args,
                const std::function<void(ProgramWindow&)>& ready) {
  app::MainForm form(ui, app::preferences_file_path(), app::log_file_path());
  app::CoreServices services(ui);
  app::SurveySession session(form, services, "Station");
  form.set_session(&session);
  // Gives the session and the services the same coordinate column, taken from the preference; used
  // at start and when the coordinate changes with no survey open.
  auto follow_preference = [&] {
    const std::string column =
        app::display_coordinate_name(form.shell().preferences().display_coordinate);
    session.set_display_coordinate(column);
    services.set_display_coordinate(column);
  };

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
  app::MergePanelContext merge_context;
  merge_context.ui = &ui;
  merge_context.database = [&]() -> veldar::db::Database* {
    return session.database().is_open() ? &session.database() : nullptr;
  };
  merge_context.coordinate = [&] { return services.display_coordinate(); };
  merge_context.changes_made = [&] { form.shell().state().changes_pending = true; };
  // After a merge, the definitions are read back from the database, and the time-channel menu and
  // statistics follow.
  merge_context.channels_changed = [&] {
    // The merged channel is a channel definition of the survey from now on.
    services.header().channels = veldar::survey::load_channel_definitions(session.database());
    form.set_time_channels(antenna_names());
    services.data_changed();
    statistics_panel.load();
  };
  // The store_panel indices used here are 0 import, 1 output, 2 thresholds, 3 statistics, 4 merge
  // and 5 interpolation; the panelShown handler relies on them.
  app::MergePanel merge_panel(form.mainmenu()->store_panel(4), merge_context);

  // The output panel: the "&Output" entries choose its mode, then show it.
  app::OutputPanelContext output_context;
  output_context.ui = &ui;
  output_context.database = [&]() -> veldar::db::Database* {
    return session.database().is_open() ? &session.database() : nullptr;
  };
  output_context.database_path = [&] { return form.shell().state().database_path; };
  output_context.coordinate = [&] { return services.display_coordinate(); };
  output_context.preferred_value = [&] { return form.shell().preferences().output_value; };
  app::OutputPanel output_panel(form.mainmenu()->store_panel(1), output_context);
  const std::pair<const char*, veldar::output::OutputMode> output_modes[] = {
      {"&AMIRA", veldar::output::OutputMode::Amira}, {"&Zonge", veldar::output::OutputMode::Zonge},
      {"&FLD", veldar::output::OutputMode::Fld},     {"&UBC", veldar::output::OutputMode::Ubc},
      {"&XYZ", veldar::output::OutputMode::Xyz}};
  for (const auto& [caption, mode] : output_modes) {
    if (QAction* item = form.action(caption)) {
      // `mode = mode` copies the structured binding, which a C++17 lambda cannot capture directly.
      QObject::connect(item, &QAction::triggered, [&, mode = mode] {
        output_panel.enter_mode(mode);
        form.show_panel(1);
      });
    }
  }

  // "Display Database by": the browser on the chosen grouping.
  {
    const char* const groupings[] = {"Data File",    "Channel",          "Line",     "Station",
                                     "Block Number", "Analogue Channel", "Frequency"};
    // The count 7 matches the groupings array, and g is the index that grouping_from_index turns
    // into a grouping.
    for (int g = 0; g < 7; ++g) {
      QAction* item = form.action(groupings[g]);
      if (item == nullptr) continue;
      QObject::connect(item, &QAction::triggered, [&, g] {
        if (!session.database().is_open()) return;
        app::DatabaseFormContext c;
        c.ui = &ui;
        c.db = &session.database();
        c.coordinate = services.display_coordinate();
        // The browser can ask for the merges to be rerun and the thresholds to be reapplied on the
        // open database.
        c.hooks = {[&] { services.rerun_merges(session.database()); },
                   [&] { services.reapply_thresholds(session.database()); }};
        c.finished = [&](const veldar::review::BrowserChanges& changes,
                         const veldar::review::FinishResult&) {
          // The browser may close without changing anything; only a changed database marks changes
          // pending and reloads the definitions and panels.
          if (!changes.database_changed) return;
          form.shell().state().changes_pending = true;
          services.header().channels =
              veldar::survey::load_channel_definitions(session.database());
          form.set_time_channels(antenna_names());
          services.data_changed();
          statistics_panel.load();
          merge_panel.load();
          output_panel.load();
        };
        app::FormDatabase browser(c, *veldar::review::grouping_from_index(g), &form);
        if (browser.loaded()) browser.exec();
      });
    }
  }

  // Time-base interpolation: a target without windows gets them from the time-channel editor.
  app::InterpolationPanel* interpolation_panel = nullptr;
  app::InterpolationPanelContext interpolation_context;
  interpolation_context.ui = &ui;
  interpolation_context.database = [&]() -> veldar::db::Database* {
    return session.database().is_open() ? &session.database() : nullptr;
  };
  // The time-channel editor on one channel; what it writes becomes the survey's definitions.
  auto edit_time_channels = [&](const std::string& channel) {
    std::vector<std::string> entries = app::time_channel_menu_entries(antenna_names());
    app::TimeChannelsForm editor(session.database(), channel, entries,
                                 form.shell().state().changes_pending, ui, &form);
    if (!editor.loaded()) return;
    editor.exec();
    // The survey's definitions and the time-channel menu are reloaded only when the editor
    // actually wrote.
    if (editor.written()) {
      services.header().channels = veldar::survey::load_channel_definitions(session.database());
      form.set_time_channels(antenna_names());
    }
  };
  interpolation_context.select_target_windows = edit_time_channels;
  interpolation_context.readings_changed = [&] {
    form.shell().state().changes_pending = true;
    form.shell().state().thresholds_applied = false;
    services.data_changed();
    statistics_panel.load();
    interpolation_panel->load();
  };
  app::InterpolationPanel interpolation_panel_object(form.mainmenu()->store_panel(5),
                                                     interpolation_context);
  interpolation_panel = &interpolation_panel_object;

  // The overview grid, the repeats panel and the line profile.
  app::ReviewContext review_context;
  review_context.ui = &ui;
  review_context.mainmenu = form.mainmenu();
  review_context.database = [&]() -> veldar::db::Database* {
    return session.database().is_open() ? &session.database() : nullptr;
  };
  review_context.coordinate = [&] { return services.display_coordinate(); };
  review_context.thresholds = [&]() -> const veldar::survey::ThresholdSet& {
    return services.thresholds();
  };
  review_context.channels = [&]() -> const veldar::survey::ChannelSlots& {
    return services.header().channels;
  };
  // Built afresh on each call, so defaults stored by the plot-defaults form take effect on the
  // next plot.
  review_context.plot_defaults = [&] {
    const app::Preferences& p = form.shell().preferences();
    veldar::display::PlotDefaults d;
    d.display_skipped = p.plot_skipped_records;
    d.auto_response = p.auto_scale_response;
    d.response_min = p.min_response;
    d.response_max = p.max_response;
    d.linear_cutoff = p.linear_cutoff;
    d.auto_decay = p.auto_scale_decay;
    d.decay_min = p.min_decay;
    d.decay_max = p.max_decay;
    return d;
  };
  review_context.changes_made = [&] {
    form.shell().state().changes_pending = true;
    statistics_panel.mark_stale();
  };
  review_context.masks_recount = [&] {
    thresholds.recount(session.database());
    thresholds_panel.refresh();
  };
  review_context.remerge = [&](veldar::db::Database& db, const std::string& channel,
                               const std::string& line, float station) {
    veldar::processing::remerge_station(db, channel, line, station, services.display_coordinate(),
                                        ui);
  };
  review_context.define_plot = [&] { form.show_plot_defaults(); };
  review_context.set_auto_scale = [&](bool decay, bool on) {
    app::Preferences& p = form.shell().preferences();
    (decay ? p.auto_scale_decay : p.auto_scale_response) = on;
    form.shell().write_preferences();
  };
  review_context.plot_channels = [&]() -> app::SelectionPair& {
    return form.shell().print_selections().plot_channels;
  };
  review_context.workbook_mode = [&] { return form.shell().preferences().plot_using_excel; };
  review_context.workbook_shown = [&](bool on) { form.set_print_options_visible(on); };
  // "Print All": made once the panels it reads its lists from exist.
  std::unique_ptr<app::PrintAll> print_all;
  review_context.print_all = [&] {
    if (print_all) print_all->run();
  };
  app::ReviewPanels review_panels(review_context);
  app::PrintAllContext print_context;
  print_context.ui = &ui;
  print_context.parent = &form;
  // The print batch reads the database, channels, coordinate and plot defaults through the same
  // callbacks as the review panels.
  print_context.database = review_context.database;
  print_context.channels = review_context.channels;
  print_context.coordinate = review_context.coordinate;
  print_context.plot_defaults = review_context.plot_defaults;
  print_context.output_value = [&] {
    // The output value is read from the combo box found by its object name; a missing box or an
    // unknown name falls back to Mean.
    const auto* value = form.mainmenu()->findChild<QComboBox*>("Combo_outputvalue1");
    return veldar::review::output_value_from_name(value ? value->currentText().toStdString() : "")
        .value_or(veldar::review::OutputValue::Mean);
  };
  print_context.selections = [&]() -> app::PrintSelections& { return form.shell().print_selections(); };
  print_context.state = [&]() -> app::ProgramState& { return form.shell().state(); };
  print_context.lines = [&] { return review_panels.line_names(); };
  print_context.channel_names = [&] { return review_panels.channel_names(); };
  print_context.graph_names = [] { return app::ReviewPanels::graph_names(); };
  print_context.printer = [&] { return form.printer(); };
  print_all = std::make_unique<app::PrintAll>(print_context);
  QObject::connect(&form, &app::MainForm::printChosen, &review_panels, [&] {
    QWidget* shown = form.mainmenu()->visible_panel();
    const veldar::display::PlotDescription* plot = nullptr;
    // A plot is printed only from the repeats panel with a plot shown, or from the section frame
    // with the profile graph visible; otherwise plot stays null and the main form is printed as
    // shown.
    if (shown == form.mainmenu()->repeat_panel() && review_panels.plot_shown())
      plot = &review_panels.repeat_graph()->plot();
    else if (shown == form.mainmenu()->section_frame() && review_panels.profile_graph()->isVisible())
      plot = &review_panels.profile_graph()->plot();
    print_all->print_shown(plot, form);
  });
  QObject::connect(&form, &app::MainForm::printOptionsChosen, &review_panels, [&] {
    // The options form is modal and keeps its lists only on "Done".
    app::PrintOptionsForm options(form.shell().print_selections(), form.shell().state(),
                                  review_panels.line_names(), review_panels.channel_names(),
                                  app::ReviewPanels::graph_names(), ui, &form);
    options.exec();
  });
  QObject::connect(&form, &app::MainForm::plotDefaultsChanged, &review_panels,
                   &app::ReviewPanels::redraw);
  QObject::connect(&form, &app::MainForm::savePlotChosen, &review_panels,
                   &app::ReviewPanels::save_plot_as);
  QObject::connect(&thresholds_panel, &app::ThresholdsPanel::displayResults, &review_panels,
                   &app::ReviewPanels::show_overview);
  if (QAction* item = form.action("&Display Data")) {
    QObject::connect(item, &QAction::triggered, &review_panels, &app::ReviewPanels::show_overview);
  }

  // Import of receiver files. The change policies live as long as the program.
  veldar::import::ChangePolicies import_policies;
  // Same pattern as the interpolation panel: set after construction so end_of_import can refer to
  // it.
  app::ImportPanel* import_panel = nullptr;
  app::ImportPanelContext import_context;
  import_context.ui = &ui;
  import_context.database = [&]() -> veldar::db::Database* {
    return session.database().is_open() ? &session.database() : nullptr;
  };
  import_context.header = &services.header();
  import_context.policies = &import_policies;
  import_context.rx_id_chars = [&] { return form.shell().preferences().rx_id_channel_chars; };
  import_context.display_coordinate = [&] { return services.display_coordinate(); };
  import_context.program_log = [&](const std::string& line) { form.shell().log().line(line); };
  import_context.on_new_channel = [&](const std::string&) {
    form.set_time_channels(antenna_names());
  };
  import_context.store_survey = [&](veldar::db::Database& db,
                                    const veldar::import::ImportState& imported) {
    app::store_imported_survey(db, services, imported);
  };
  // The imported survey is finished before data_changed and the statistics computation, so both
  // see its final state.
  import_context.end_of_import = [&] {
    form.set_menus_enabled(true);
    statistics_panel.load();
    import_panel->refresh_file_list();
    form.set_time_channels(antenna_names());
    app::finish_imported_survey(session.database(), services, form.shell().state(), ui);
    services.data_changed();
    statistics_panel.compute();
    // The new lines and channels are offered for merging and output straight away.
    merge_panel.load();
    output_panel.load();
  };
  app::ImportPanel import_panel_object(form.mainmenu()->store_panel(0), import_context);
  import_panel = &import_panel_object;
  if (QAction* item = form.action("&Import EM Data")) {
    QObject::connect(item, &QAction::triggered, &import_panel_object,
                     &app::ImportPanel::hide_read_statistics);
  }

  // Closing a database (and New, Open) starts the next one without this one's threshold set.
  QObject::connect(&form, &app::MainForm::programStateReset, [&] {
    thresholds.reset();
    thresholds_panel.refresh();
  });
  // Another along-line coordinate: with a survey open, it takes the coordinate and its stations,
  // repeat counts, line list and statistics follow.
  QObject::connect(&form, &app::MainForm::displayCoordinateChanged, [&] {
    // With no survey open, only the session and services follow the new preference.
    if (!session.database().is_open()) {
      follow_preference();
      return;
    }
    veldar::db::Database& db = session.database();
    app::ProgramState& state = form.shell().state();
    const std::string column =
        app::display_coordinate_name(form.shell().preferences().display_coordinate);
    // Changes are marked pending only when change_display_coordinate reports that the database
    // changed.
    if (services.change_display_coordinate(db, column, state.thresholds_applied)) {
      state.changes_pending = true;
    }
    // The session takes the coordinate the services ended with, then the counts are redone and the
    // statistics panel is shown.
    session.set_display_coordinate(services.display_coordinate());
    statistics_panel.load();
    services.data_changed();
    thresholds.recount(db);
    thresholds_panel.refresh();
    form.show_panel(3);
  });

  // After a load, the open survey's coordinate overwrites the display-coordinate preference, and
  // every panel reloads.
  services.after_load = [&] {
    // The survey's own coordinate is the preference while it is open.
    form.shell().preferences().display_coordinate =
        app::display_coordinate_from_name(services.display_coordinate());
    thresholds.show_set();
    thresholds_panel.refresh();
    statistics_panel.load();
    import_panel->refresh_file_list();
    form.set_time_channels(antenna_names());
    merge_panel.load();
    output_panel.load();
    interpolation_panel->load();
    review_panels.load();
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
    if (session.database().is_open()) {
      c.rename_channel = [&](const std::string& from, const std::string& to) {
        veldar::db::Database& db = session.database();
        return veldar::review::rename_data_channel(
            db, from, to, veldar::review::database_channel_names(db), ui);
      };
      c.channels_changed = [&] {
        services.data_changed();
        statistics_panel.load();
      };
    }
    // A scan uses its own change policies and a fresh driver, so it leaves the import's policies
    // untouched. It returns nullopt when the file cannot be selected.
    c.scan = [&](const std::string& path, veldar::Interaction& scan_ui)
        -> std::optional<app::ScanFindings> {
      veldar::import::ChangePolicies scan_policies;
      veldar::import::ImportSettings settings;
      settings.rx_id_chars = form.shell().preferences().rx_id_channel_chars;
      settings.program_log = [&](const std::string& line) { form.shell().log().line(line); };
      veldar::import::ImportDriver driver(scan_ui, scan_policies, settings);
      if (driver.select_file(path) < 0) return std::nullopt;
      const veldar::import::ImportState& st = driver.import_state();
      app::ScanFindings found;
      found.channels = st.inputs;
      found.duty_cycle = st.block.duty_cycle;
      found.operator_name = st.block.operator_id;
      found.job_number = st.block.job_number;
      found.start_date = st.survey_start;
      found.finish_date = st.survey_finish;
      return found;
    };
    return c;
  };
  app::CreateDatabaseFrame create_frame(
      form.mainmenu()->create_database_frame(), ui,
      [&](const std::string& root, const std::string& folder) {
        // Thresholds and the time-channel menu are refreshed only when creation succeeded and the
        // database is open.
        const bool done = session.create_and_open(form.shell().state(), ui, root, folder);
        if (done && session.database().is_open()) {
          thresholds.show_set();
          thresholds_panel.refresh();
          form.set_time_channels(antenna_names());
        }
        return done;
      },
      [&] { form.mainmenu()->show_opening_picture(true); });
  // Returns false when the design form did not leave the header ready; otherwise the header's
  // threshold set becomes the services' set and the header path is proposed for the new database.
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
    // The header is stored only when the flags mark the database out of date. Changes are marked
    // pending only when storing succeeds, and an engine error is shown instead.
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
    if (session.database().is_open()) edit_time_channels(name.toStdString());
  });
  // Data changes only mark the statistics and review panels stale; they recompute when next
  // needed.
  services.on_data_changed = [&] {
    statistics_panel.mark_stale();
    review_panels.mark_stale();
  };

  // Station and line header editing; both write through to every table that holds the line or
  // station, so the lists and statistics follow.
  if (QAction* item = form.action("&Station Location")) {
    QObject::connect(item, &QAction::triggered, [&] {
      if (!session.database().is_open()) return;
      // The station editor opens without a preselected station.
      app::FormStation editor(session.database(), ui, services.display_coordinate(),
                              std::nullopt, &form);
      editor.exec();
      if (editor.stations_changed()) {
        form.shell().state().changes_pending = true;
        services.data_changed();
        statistics_panel.load();
      }
    });
  }
  if (QAction* item = form.action("&Line Header")) {
    QObject::connect(item, &QAction::triggered, [&] {
      if (!session.database().is_open()) return;
      // The line editor opens without a preselected line; storing and renaming are handled apart,
      // and only a rename reloads data and statistics.
      app::LineInfoForm editor(session.database(), ui, std::string{}, &form);
      editor.exec();
      if (editor.stored()) form.shell().state().changes_pending = true;
      if (editor.renamed()) {
        services.data_changed();
        statistics_panel.load();
      }
    });
  }
  // Each index is the store_panel slot of the panel shown.
  QObject::connect(&form, &app::MainForm::panelShown, [&](int n) {
    if (n == 2) thresholds_panel.shown();
    if (n == 3) statistics_panel.shown();
    if (n == 4) merge_panel.shown();
    if (n == 5) interpolation_panel->load();
    if (n == 0) import_panel->refresh_file_list();
  });
  // Pairs each menu caption with the ThresholdsPanel slot it triggers.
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

  // The ready callback receives the wired window before the form starts.
  ProgramWindow window{form, services, session};
  if (ready) ready(window);
  form.start();
  // The coordinate is taken from the preference after start and before a database named on the
  // command line opens.
  follow_preference();
  // "veldar FILE.mdb" (the launcher's %f): the survey opens as a recent-file entry does.
  if (const std::optional<std::string> path = app::database_to_open(args)) {
    form.open_database(*path);
  }
  // Every local above stays alive until the event loop returns its exit code.
  return QApplication::exec();
}

}  // namespace veldar::app
