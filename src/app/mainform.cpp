/*
 * Implements the main window. A frameless MDI sub-window holding MainMenu fills the central area.
 * The menu bar is built once: its items call MainForm methods, forward to shell_ and its
 * DatabaseSession, or emit signals the program connects. ProgramState decides whether the
 * thresholds panel may be left and whether session edits run. reset_program_state restores the
 * no-database menus and working form at start, after a close and before each open or new database.
 * The window size is tracked in twips and kept in the preferences. Every way of closing goes
 * through shell_.confirm_exit unless ended_ is already set.
 */
#include "app/mainform.hpp"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "app/about_box.hpp"
#include "app/core/program_state.hpp"
#include "app/form_preferences.hpp"
#include "app/form_sql.hpp"
#include "app/mainmenu.hpp"
#include "app/not_available.hpp"
#include "app/plot_info_form.hpp"
#include "common/dates.hpp"
#include "common/version.hpp"

namespace veldar::app {
namespace {

// Divides by kTwipsPerPixel and rounds to the nearest pixel, with halves rounded away from zero.
int twips_to_pixels(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

// Keeps the working form filling the document area, as the only child of the main window.
class FillArea : public QObject {
 public:
  FillArea(QWidget* viewport, QMdiSubWindow* sub) : QObject(viewport), viewport_(viewport), sub_(sub) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Each viewport resize stretches the sub-window over it. Returning false lets the viewport
    // handle the event as usual.
    if (watched == viewport_ && event->type() == QEvent::Resize && sub_ != nullptr) {
      sub_->setGeometry(viewport_->rect());
    }
    return false;
  }

 private:
  QWidget* viewport_;
  // QPointer becomes null if the sub-window is destroyed, so the filter then does nothing.
  QPointer<QMdiSubWindow> sub_;
};

const QString kThresholdsMessage =
    "You must either apply new thresholds or clear changes before exiting mask screen";

}  // namespace

MainForm::MainForm(Interaction& ui, const std::string& preferences_path,
                   const std::string& log_path, QWidget* parent)
    : QMainWindow(parent), shell_(ui, preferences_path, log_path) {
  setObjectName("mainform");
  setWindowTitle("EM DATABASE");
  area_ = new QMdiArea(this);
  area_->setObjectName("mdi_area");
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setCentralWidget(area_);
  mainmenu_ = new MainMenu;
  sub_ = area_->addSubWindow(mainmenu_, Qt::FramelessWindowHint);
  sub_->setObjectName("mainmenu_window");
  // The filter is parented to the viewport, so it is destroyed with it.
  area_->viewport()->installEventFilter(new FillArea(area_->viewport(), sub_));
  sub_->show();
  // The minimum size is rounded up, so the minimum in pixels never falls below the minimum in
  // twips.
  setMinimumSize(static_cast<int>(std::ceil(double(kMinimumWidthTwips) / kTwipsPerPixel)),
                 static_cast<int>(std::ceil(double(kMinimumHeightTwips) / kTwipsPerPixel)));
  build_menus();
  output_variables_ = {"Hx", "Hy", "Hz"};
  output_values_ = {"Mean", "Median", "Minimum", "Maximum"};
}

MainForm::~MainForm() = default;

// Items added with hides_notes set hide the notes before their slot runs. A null slot leaves the
// item to other connections, or to none.
QAction* MainForm::add(QMenu* menu, const QString& caption, void (MainForm::*slot)(),
                       bool hides_notes) {
  QAction* item = menu->addAction(caption);
  connect(item, &QAction::triggered, this, [this, slot, hides_notes] {
    if (hides_notes) hide_notes();
    if (slot != nullptr) (this->*slot)();
  });
  return item;
}

void MainForm::build_menus() {
  QMenuBar* bar = menuBar();

  QMenu* file = bar->addMenu("&File");
  file->setObjectName("menu_file");
  new_ = add(file, "&New Database ...", &MainForm::new_database);
  // open_database takes a path, so the item calls it through a lambda instead of add's slot.
  open_ = add(file, "&Open Database ...");
  connect(open_, &QAction::triggered, this, [this] { open_database(); });
  close_ = add(file, "&Close Database", &MainForm::close_database);
  file_separators_.push_back(file->addSeparator());
  save_ = add(file, "&Save Database");
  connect(save_, &QAction::triggered, this, [this] {
    // The menus are enabled again only after a save that succeeds.
    if (DatabaseSession* s = shell_.session(); s && s->save_database(shell_.state(), shell_.ui())) {
      set_menus_enabled(true);
    }
  });
  save_as_ = add(file, "Save Database &As ...");
  connect(save_as_, &QAction::triggered, this, [this] {
    if (DatabaseSession* s = shell_.session()) s->save_database_as(shell_.state(), shell_.ui());
  });
  file_separators_.push_back(file->addSeparator());
  QAction* query = add(file, "&Query Database");
  connect(query, &QAction::triggered, this, [this] {
    FormSql form(this);
    form.exec();
  });
  QMenu* preferences = file->addMenu("Preferences");
  add(preferences, "Program", &MainForm::show_preferences);
  add(preferences, "Plots", &MainForm::show_plot_defaults);
  file_separators_.push_back(file->addSeparator());
  QAction* print_setup = add(file, "Print Set&up ...");
  connect(print_setup, &QAction::triggered, this, [this] {
    QPrintDialog dialog(printer(), this);
    // The dialog edits the shared printer_, which later printing uses.
    dialog.exec();  // cancelling is silent
  });
  print_options_ = add(file, "Print &Options");
  connect(print_options_, &QAction::triggered, this, [this] { emit printOptionsChosen(); });
  QAction* print = add(file, "&Print");
  connect(print, &QAction::triggered, this, [this] { emit printChosen(); });
  QAction* save_plot = add(file, "Save Plot &As ...");
  connect(save_plot, &QAction::triggered, this, [this] { emit savePlotChosen(); });
  file_separators_.push_back(file->addSeparator());
  // The recent-file items stay hidden until rebuild_recent_menu gives them captions. Each item
  // reads recent_files[i] when triggered, so later list changes apply, and an empty path does
  // nothing.
  for (std::size_t i = 0; i < recent_.size(); ++i) {
    recent_[i] = add(file, QStringLiteral("&%1").arg(i + 1));
    recent_[i]->setObjectName(QStringLiteral("menu_recent%1").arg(i + 1));
    recent_[i]->setVisible(false);
    connect(recent_[i], &QAction::triggered, this, [this, i] {
      const std::string path = shell_.preferences().recent_files[i];
      if (!path.empty()) leave_and_open(LeaveAction::RecentFile, path);
    });
  }
  file_separators_.push_back(file->addSeparator());
  exit_ = add(file, "&Exit");
  connect(exit_, &QAction::triggered, this, [this] { confirm_exit(); });
  QAction* quit_item = add(file, "&Quit");
  connect(quit_item, &QAction::triggered, this, [this] { quit(); });

  database_menu_ = bar->addMenu("&Database");
  database_menu_->setObjectName("menu_database");
  import_ = add(database_menu_, "&Import EM Data");
  connect(import_, &QAction::triggered, this, [this] { show_panel(0); });
  QMenu* edit = database_menu_->addMenu("&Edit");
  header_ = add(edit, "&Header");
  connect(header_, &QAction::triggered, this, [this] {
    const ProgramState& s = shell_.state();
    // Header is refused while panel 2 shows an existing database's thresholds that have not been
    // applied.
    if (mainmenu_->current_store_panel() == 2 && s.database_open && !s.thresholds_applied &&
        !s.new_database) {
      shell_.ui().message(kThresholdsMessage.toStdString());
      return;
    }
    emit headerChosen();
  });
  line_header_ = add(edit, "&Line Header");
  add(edit, "&Station Location");
  time_channel_menu_ = edit->addMenu("&Time Channel for ...");
  time_channel_menu_->menuAction()->setVisible(false);
  QMenu* display_by = database_menu_->addMenu("Display Database by");
  for (const char* key :
       {"Data File", "Channel", "Line", "Station", "Block Number", "Analogue Channel", "Frequency"}) {
    // These items get no slot here; only their hiding of the notes happens in this file.
    add(display_by, key, nullptr, false);  // the program opens the browser on each
  }
  separator_before_delete_ = database_menu_->addSeparator();
  QMenu* remove = database_menu_->addMenu("Delete");
  user_overrides_ = add(remove, "&User Overrides", nullptr, false);
  connect(user_overrides_, &QAction::triggered, this,
          [this] { run_session_edit(&DatabaseSession::clear_user_overrides); });
  connect(add(remove, "Data S&kips", nullptr, false), &QAction::triggered, this,
          [this] { run_session_edit(&DatabaseSession::clear_data_skips); });
  connect(add(remove, "&Interpolated Data", nullptr, false), &QAction::triggered, this,
          [this] { run_session_edit(&DatabaseSession::delete_interpolated_data); });
  connect(add(remove, "&Merged Data", nullptr, false), &QAction::triggered, this, [this] {
    ProgramState& s = shell_.state();
    DatabaseSession* session = shell_.session();
    // Removes the channel named MERGED through the session, only while a database is open.
    if (session != nullptr && s.database_open) session->delete_channel(s, shell_.ui(), "MERGED");
  });
  separator_before_upper_case_ = database_menu_->addSeparator();
  upper_case_ = add(database_menu_, "Make Line Names Upper Case");
  connect(upper_case_, &QAction::triggered, this,
          [this] { run_session_edit(&DatabaseSession::upper_case_line_names); });

  statistics_ = bar->addAction("&Statistics");
  connect(statistics_, &QAction::triggered, this, [this] {
    hide_notes();
    show_panel(3);
  });
  display_data_ = bar->addAction("&Display Data");
  connect(display_data_, &QAction::triggered, this, [this] {
    hide_notes();
    show_panel(2);
  });

  thresholds_menu_ = bar->addMenu("&Thresholds");
  thresholds_menu_->setObjectName("menu_thresholds");
  QAction* display = add(thresholds_menu_, "Display");
  connect(display, &QAction::triggered, this, [this] { show_panel(2); });
  thresholds_menu_->addSeparator();
  threshold_file_items_ = {add(thresholds_menu_, "&Read Thresholds from File"),
                           add(thresholds_menu_, "&Write Thresholds to file"),
                           add(thresholds_menu_, "Set Thresholds to &Null"),
                           add(thresholds_menu_, "Set Thresholds to &Default")};
  // The four threshold file items stay disabled except while panel 2 is shown (see show_panel).
  for (QAction* item : threshold_file_items_) item->setEnabled(false);

  channel_menu_ = bar->addMenu("&Channel Data");
  channel_menu_->setObjectName("menu_channel_data");
  QAction* merge = add(channel_menu_, "&Merge");
  connect(merge, &QAction::triggered, this, [this] { show_panel(4); });
  QAction* interpolate = add(channel_menu_, "&Interpolate Time-base");
  connect(interpolate, &QAction::triggered, this, [this] { show_panel(5); });

  output_menu_ = bar->addMenu("&Output");
  output_menu_->setObjectName("menu_output");
  // Each entry sets the output panel's mode before showing it (the program connects them).
  for (const char* format : {"&AMIRA", "&Zonge", "&FLD", "&UBC", "&XYZ"}) add(output_menu_, format);

  QMenu* help = bar->addMenu("&Help");
  help->setObjectName("menu_help");
  add(help, "&What's New", &MainForm::show_notes, false);
  add(help, "&Search For Help");
  add(help, "&About Veldar", &MainForm::show_about);
}

QAction* MainForm::action(const QString& caption) const {
  // Matches the item text exactly, including any ampersand. The first matching action wins, then a
  // menu with that title; otherwise the result is nullptr.
  for (QAction* item : findChildren<QAction*>()) {
    if (item->text() == caption) return item;
  }
  for (QMenu* menu : findChildren<QMenu*>()) {
    if (menu->title() == caption) return menu->menuAction();
  }
  return nullptr;
}

std::vector<QAction*> MainForm::recent_file_actions() const {
  return {recent_.begin(), recent_.end()};
}

void MainForm::set_print_options_visible(bool on) { print_options_->setVisible(on); }

// The printer is created on first use and turned to landscape only then, so later orientation
// choices are kept.
QPrinter* MainForm::printer() {
  if (!printer_) {
    printer_ = std::make_unique<QPrinter>();
    // Graphs fill a landscape page best; "Print Set&up ..." and the print dialog can turn it.
    printer_->setPageOrientation(QPageLayout::Landscape);
  }
  return printer_.get();
}

void MainForm::set_output_lists(const QStringList& variables, const QStringList& values) {
  output_variables_ = variables;
  output_values_ = values;
}

void MainForm::set_time_channels(const std::vector<std::string>& antenna_names) {
  time_channel_menu_->clear();
  for (const std::string& name : time_channel_menu_entries(antenna_names)) {
    const QString entry = QString::fromStdString(name);
    QAction* item = time_channel_menu_->addAction(entry);
    connect(item, &QAction::triggered, this, [this, entry] {
      hide_notes();
      emit timeChannelChosen(entry);
    });
  }
  // The "Time Channel for" submenu is shown only when it has entries.
  time_channel_menu_->menuAction()->setVisible(!time_channel_menu_->actions().isEmpty());
}

void MainForm::start() {
  // 1. Lay out the window around the working form at its design size.
  resizing_ = true;
  move(0, twips_to_pixels(40));
  resize(twips_to_pixels(kDesignFormWidthTwips + kFrameWidthTwips),
         twips_to_pixels(kDesignFormHeightTwips + kFrameHeightTwips));
  reference_width_ = kDesignFormWidthTwips;
  reference_height_ = kDesignFormHeightTwips;
  resizing_ = false;

  // 2, 3. The log, then the preferences with the saved size.
  shell_.start(reference_width_, reference_height_, now_local());
  // The saved size replaces the design size only when the shell accepts it for the reference size.
  if (shell_.saved_size_applies(reference_width_, reference_height_)) {
    const Preferences& prefs = shell_.preferences();
    resize(twips_to_pixels(prefs.form_width + kFrameWidthTwips),
           twips_to_pixels(prefs.form_height + kFrameHeightTwips));
  }

  // 4. The reference is the size actually laid out.
  reference_width_ = static_cast<float>(width() * kTwipsPerPixel - kFrameWidthTwips);
  reference_height_ = static_cast<float>(height() * kTwipsPerPixel - kFrameHeightTwips);
  shell_.preferences().form_width = reference_width_;
  shell_.preferences().form_height = reference_height_;
  show();

  // 5.
  reset_program_state();
}

void MainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (isMinimized() || resizing_) return;
  resizing_ = true;
  const int width_twips = width() * kTwipsPerPixel;
  const int height_twips = height() * kTwipsPerPixel;
  // For whole twips this holds when each size is at least its minimum. For example, a minimum
  // width of 9000 accepts a width of 9000, since 9000 - F > 8999 - F.
  if (width_twips - kFrameWidthTwips > kMinimumWidthTwips - kFrameWidthTwips - 1 &&
      height_twips - kFrameHeightTwips > kMinimumHeightTwips - kFrameHeightTwips - 1) {
    // Qt layouts place the controls; what is kept is the size to restore next time.
    reference_width_ = static_cast<float>(width_twips - kFrameWidthTwips);
    reference_height_ = static_cast<float>(height_twips - kFrameHeightTwips);
    shell_.preferences().form_width = reference_width_;
    shell_.preferences().form_height = reference_height_;
    resizing_ = false;
  } else {
    // resizing_ is cleared before the window is enlarged to its minimum, so the resize event that
    // follows records the new size.
    resizing_ = false;
    resize(std::max(width(), minimumWidth()), std::max(height(), minimumHeight()));
  }
}

void MainForm::reset_program_state() {
  mainmenu_->set_version_text(QString::fromStdString(version_text()));
  app::reset_program_state(shell_.state());
  // No database is open now: the caption must not name the one just left.
  set_caption("EM DATABASE");

  mainmenu_->select_store_panel(0);
  mainmenu_->show_create_database_frame(false);
  mainmenu_->show_section_frame(false);
  for (QAction* item : threshold_file_items_) item->setEnabled(false);

  set_open_menus_visible(true);
  for (QAction* item : {import_, header_, line_header_, output_menu_->menuAction(),
                        thresholds_menu_->menuAction()}) {
    item->setVisible(true);
  }
  upper_case_->setVisible(false);
  print_options_->setVisible(false);
  set_menus_enabled(false);
  // File items that need an open database are hidden, after set_open_menus_visible(true) had shown
  // them.
  set_file_menus_visible(false);

  output_variables_ = {"Hx", "Hy", "Hz"};
  output_values_ = {"Mean", "Median", "Minimum", "Maximum"};
  emit programStateReset();

  load_opening_picture();
  rebuild_recent_menu();
}

void MainForm::load_opening_picture() {
  const QString path = QString::fromStdString(shell_.preferences().opening_picture);
  if (!path.isEmpty() && QFileInfo(path).isFile()) mainmenu_->set_opening_picture(path);
}

void MainForm::rebuild_recent_menu() {
  int count = 0;
  const auto captions = recent_menu_captions(shell_.preferences().recent_files, &count);
  for (int i = 0; i < static_cast<int>(recent_.size()); ++i) {
    recent_[i]->setText(QString::fromStdString(i < count ? captions[i] : std::string()));
    recent_[i]->setEnabled(i < count);
    recent_[i]->setVisible(i < count);
  }
  // Rebuilding also writes the preferences. update_recent_files below does not.
  shell_.write_preferences();
}

void MainForm::update_recent_files(const std::string& path) {
  shell_.update_recent_files(path);
  int count = 0;
  const auto captions = recent_menu_captions(shell_.preferences().recent_files, &count);
  for (int i = 0; i < static_cast<int>(recent_.size()); ++i) {
    recent_[i]->setText(QString::fromStdString(i < count ? captions[i] : std::string()));
    recent_[i]->setEnabled(i < count);
    recent_[i]->setVisible(i < count);
  }
}

void MainForm::set_menus_enabled(bool on) {
  for (QAction* item : {import_, header_, line_header_, output_menu_->menuAction(),
                        thresholds_menu_->menuAction(), display_data_, statistics_,
                        channel_menu_->menuAction(), database_menu_->menuAction()}) {
    item->setEnabled(on);
  }
}

void MainForm::set_file_menus_visible(bool on) {
  for (QAction* item : {close_, user_overrides_, upper_case_, save_, save_as_,
                        separator_before_upper_case_, separator_before_delete_}) {
    item->setVisible(on);
  }
}

void MainForm::set_open_menus_visible(bool on) {
  exit_->setVisible(on);
  // With the section frame shown, turning these on leaves New, Open, the recent files and the
  // separators as they were.
  if (!on || !mainmenu_->section_frame_shown()) {
    new_->setVisible(on);
    open_->setVisible(on);
    const auto& files = shell_.preferences().recent_files;
    for (std::size_t i = 0; i < recent_.size(); ++i) {
      // A recent item is shown only when both its path and its caption are non-empty.
      recent_[i]->setVisible(on && !files[i].empty() && !recent_[i]->text().isEmpty());
    }
    for (QAction* separator : file_separators_) separator->setVisible(on);
  }
  set_file_menus_visible(on);
}

bool MainForm::show_panel(int n) {
  const ProgramState& s = shell_.state();
  // Leaving panel 2 with unapplied thresholds is refused, except while the opening panel covers
  // it.
  if (mainmenu_->current_store_panel() == 2 && !mainmenu_->opening_panel_shown() &&
      s.database_open && !s.thresholds_applied && !s.new_database) {
    shell_.ui().message(kThresholdsMessage.toStdString());
    return false;
  }
  BusyScope busy(shell_.ui());
  mainmenu_->select_store_panel(n);
  emit panelShown(n);
  // The threshold file items are usable only on panel 2.
  for (QAction* item : threshold_file_items_) item->setEnabled(n == 2);
  return true;
}

void MainForm::show_opening_panel(bool on) { mainmenu_->show_opening_panel(on); }

void MainForm::set_caption(const std::string& caption) {
  setWindowTitle(QString::fromStdString(caption));
}

void MainForm::hide_notes() { mainmenu_->hide_notes(); }

void MainForm::run_session_edit(void (DatabaseSession::*edit)(ProgramState&, Interaction&)) {
  ProgramState& s = shell_.state();
  DatabaseSession* session = shell_.session();
  if (session != nullptr && s.database_open) (session->*edit)(s, shell_.ui());
}

void MainForm::show_notes() { mainmenu_->show_notes(); }

void MainForm::leave_and_open(LeaveAction action, const std::string& path) {
  hide_notes();
  // When leave_database returns false, nothing changes.
  if (!shell_.leave_database(action)) return;
  show_opening_panel(true);
  reset_program_state();
  // The state is reset before opening, so an open that fails leaves the no-database layout.
  if (DatabaseSession* s = shell_.session()) s->open_database(shell_.state(), shell_.ui(), path);
}

void MainForm::new_database() {
  if (!shell_.leave_database(LeaveAction::NewDatabase)) return;
  show_opening_panel(true);
  reset_program_state();
  if (DatabaseSession* s = shell_.session()) s->start_new_database(shell_.state(), shell_.ui());
}

void MainForm::open_database(const std::string& path) {
  leave_and_open(path.empty() ? LeaveAction::OpenDatabase : LeaveAction::RecentFile, path);
}

void MainForm::close_database() {
  ProgramState& s = shell_.state();
  if (s.database_open) {
    DatabaseSession* session = shell_.session();
    // The form stays as it is when closing fails or the database remains open.
    if (session == nullptr || !session->close_database(s, shell_.ui()) || s.database_open) return;
  }
  show_opening_panel(true);
  reset_program_state();
  mainmenu_->show_opening_picture(true);
}

void MainForm::show_plot_defaults() {
  PlotInfoForm form(shell_.preferences(), shell_.ui(), this);
  form.exec();
  // A plot form left unchanged writes nothing and emits nothing.
  if (!form.changed()) return;
  hide_notes();
  if (!shell_.write_preferences()) shell_.ui().message("Could not write the preferences file");
  emit plotDefaultsChanged();
}

void MainForm::show_preferences() {
  Preferences& prefs = shell_.preferences();
  // The coordinate is captured before the form so the signal is emitted only when it actually
  // changes.
  const DisplayCoordinate before = prefs.display_coordinate;
  FormPreferences form(prefs, shell_.receivers(), shell_.ui(), output_variables_, output_values_,
                       this);
  connect(&form, &FormPreferences::openingPictureChosen, this,
          [this](const QString& path) { mainmenu_->set_opening_picture(path); });
  if (form.exec() == QDialog::Accepted) {
    hide_notes();
    if (prefs.display_coordinate != before) emit displayCoordinateChanged();
  }
}

void MainForm::show_about() {
  AboutBox box(this);
  box.move(pos() + QPoint(twips_to_pixels(600), twips_to_pixels(600)));
  box.exec();
}

bool MainForm::confirm_exit() {
  if (!shell_.confirm_exit(LeaveAction::Exit)) return false;
  ended_ = true;
  close();
  return true;
}

void MainForm::quit() {
  shell_.quit();
  ended_ = true;
  close();
}

void MainForm::closeEvent(QCloseEvent* event) {
  // ended_ is set by Exit and Quit, so their close() is not asked about again. A close from the
  // window frame asks through confirm_exit with CloseWindow.
  if (ended_ || shell_.confirm_exit(LeaveAction::CloseWindow)) {
    ended_ = true;
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace veldar::app
