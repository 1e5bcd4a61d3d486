#pragma once
// The main window: a multiple-document window whose only child is the working form `mainmenu`,
// with the menus that start every action.
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/core/application_shell.hpp"
#include "app/core/database_session.hpp"

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPrinter;

namespace veldar::app {

class MainMenu;

// 15 twips per pixel; the spare width and height of the main window around the working form.
inline constexpr int kTwipsPerPixel = 15;
inline constexpr int kFrameWidthTwips = 210;
inline constexpr int kFrameHeightTwips = 820;
// The smallest main window, and the working form's size as designed.
inline constexpr int kMinimumWidthTwips = 8761;
inline constexpr int kMinimumHeightTwips = 6851;
inline constexpr int kDesignFormWidthTwips = 11190;
inline constexpr int kDesignFormHeightTwips = 8180;

class MainForm : public QMainWindow, public ShellView {
  Q_OBJECT
 public:
  // `ui` answers every question; the preferences file and the log go to the given paths.
  MainForm(Interaction& ui, const std::string& preferences_path, const std::string& log_path,
           QWidget* parent = nullptr);
  ~MainForm() override;

  // The start-up: lays out the window, opens the log, reads the preferences, restores the saved
  // size, shows the window and resets the program state.
  void start();

  ApplicationShell& shell() { return shell_; }
  MainMenu* mainmenu() const { return mainmenu_; }
  void set_session(DatabaseSession* session) { shell_.set_session(session); }

  // The menu item with this caption (accelerator included), or nullptr.
  QAction* action(const QString& caption) const;
  std::vector<QAction*> recent_file_actions() const;
  QPrinter* printer();

  // The working form's size in twips as last laid out.
  float reference_width() const { return reference_width_; }
  float reference_height() const { return reference_height_; }

  // Lists of the output panel the preferences form offers.
  void set_output_lists(const QStringList& variables, const QStringList& values);

  // Rebuilds the "&Time Channel for ..." submenu; hidden when there is no entry.
  void set_time_channels(const std::vector<std::string>& antenna_names);

  // Operations of the shell.
  void reset_program_state();
  void rebuild_recent_menu();
  bool confirm_exit();
  void quit();

  // ShellView
  void set_menus_enabled(bool on) override;
  void set_file_menus_visible(bool on) override;
  void set_open_menus_visible(bool on) override;
  bool show_panel(int n) override;
  void show_opening_panel(bool on) override;
  void set_caption(const std::string& caption) override;
  void update_recent_files(const std::string& path) override;

  // Menu actions that a test or another part may run directly.
  void new_database();
  void open_database(const std::string& path = {});
  void close_database();
  void show_preferences();
  // "Preferences > Plots" and the repeats panel's "Define Plot": the plot defaults.
  void show_plot_defaults();
  void show_about();
  void show_notes();
  // "Print &Options" is offered while the repeats panel shows its plots in workbook mode.
  void set_print_options_visible(bool on);

 signals:
  // After every reset, for the panels to empty their lists.
  void programStateReset();
  // After show_panel has switched to panel n.
  void panelShown(int n);
  // The display coordinate was changed in the preferences.
  void displayCoordinateChanged();
  // The plot defaults were changed and stored: plots are drawn again.
  void plotDefaultsChanged();
  // "Save Plot As ...": the plot on show is written to a file.
  void savePlotChosen();
  // "Print &Options" was chosen: the print selections form opens in print mode.
  void printOptionsChosen();
  // "&Print": the plot on show, or the working window as shown, goes to the printer.
  void printChosen();
  // "&Header" was chosen and may open the survey design form.
  void headerChosen();
  // A "&Time Channel for ..." entry was chosen.
  void timeChannelChosen(const QString& name);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build_menus();
  QAction* add(QMenu* menu, const QString& caption, void (MainForm::*slot)() = nullptr,
               bool hides_notes = true);
  void hide_notes();
  // A whole-database edit of the open survey (the Delete menu, upper-casing line names).
  void run_session_edit(void (DatabaseSession::*edit)(ProgramState&, Interaction&));
  void fit_mainmenu();
  void load_opening_picture();
  void leave_and_open(LeaveAction action, const std::string& path);

  ApplicationShell shell_;
  QMdiArea* area_ = nullptr;
  QMdiSubWindow* sub_ = nullptr;
  MainMenu* mainmenu_ = nullptr;
  std::unique_ptr<QPrinter> printer_;

  bool resizing_ = false;
  bool ended_ = false;
  float reference_width_ = kDesignFormWidthTwips;
  float reference_height_ = kDesignFormHeightTwips;
  QStringList output_variables_;
  QStringList output_values_;

  // Menus and items the state rules touch.
  QMenu* database_menu_ = nullptr;
  QMenu* thresholds_menu_ = nullptr;
  QMenu* channel_menu_ = nullptr;
  QMenu* output_menu_ = nullptr;
  QMenu* time_channel_menu_ = nullptr;
  QAction* new_ = nullptr;
  QAction* open_ = nullptr;
  QAction* close_ = nullptr;
  QAction* save_ = nullptr;
  QAction* save_as_ = nullptr;
  QAction* print_options_ = nullptr;
  QAction* exit_ = nullptr;
  QAction* import_ = nullptr;
  QAction* header_ = nullptr;
  QAction* line_header_ = nullptr;
  QAction* user_overrides_ = nullptr;
  QAction* upper_case_ = nullptr;
  QAction* statistics_ = nullptr;
  QAction* display_data_ = nullptr;
  std::array<QAction*, 4> threshold_file_items_{};
  std::array<QAction*, 6> recent_{};
  std::vector<QAction*> file_separators_;
  QAction* separator_before_upper_case_ = nullptr;
  QAction* separator_before_delete_ = nullptr;
};

}  // namespace veldar::app
