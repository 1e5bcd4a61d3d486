/*
 * Shows an apparent-resistivity pseudo-section built from a line profile. SectionPicture is a
 * widget that draws a grid image inside a fitted rectangle and reports pointer moves and presses
 * in widget coordinates. SectionView creates the "App Res" button and a hidden frame holding the
 * controls, the picture and three status panels, and wires them together. set_profile keeps the
 * profile. apparent_resistivity then converts and grids it into a fresh workspace, and update_grid
 * grids the kept job again. has_grid (job_.values present) gates the readouts, regridding and what
 * is saved, while show_picture and forget swap the picture and the profile widgets.
 */
#include "app/section_view.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>

#include "common/numbers.hpp"
#include "common/text.hpp"
#include "display/widgets/section_image.hpp"
#include "survey/time_windows.hpp"

namespace veldar::app {
namespace {

// Turns a std::string into a QString for the labels and the cell-size box.
QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

SectionPicture::SectionPicture(QWidget* parent) : QWidget(parent) {
  // Mouse tracking makes mouseMoveEvent fire with no button held, so the position panels follow
  // the pointer.
  setMouseTracking(true);
  setMinimumSize(200, 150);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Keeps the image and its grid description, recomputes the fit for the current size, then
// schedules a repaint; passing a null image empties the box.
void SectionPicture::set_picture(const QImage& image, const display::GridDescription& grid) {
  image_ = image;
  grid_ = grid;
  refit();
  update();
}

void SectionPicture::refit() {
  // With a null image the fit is reset to its default instead of being computed from the grid.
  fit_ = image_.isNull() ? display::PictureFit{} : display::fit_picture(grid_, width(), height());
}

void SectionPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  // Only white is drawn while there is no image or the fit gives no positive width or height.
  if (image_.isNull() || fit_.width <= 0.0 || fit_.height <= 0.0) return;
  // No smoothing: the cells stay blocks, as the pressed value reads them.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // pointer_position and pressed_value_text get this same fit, so what the panels read matches
  // what is drawn.
  painter.drawImage(QRectF(fit_.left, fit_.top, fit_.width, fit_.height), image_);
}

void SectionPicture::resizeEvent(QResizeEvent* event) {
  // The base handler runs first; refit then updates fit_, so the paint after the resize uses the
  // new size.
  QWidget::resizeEvent(event);
  refit();
}

void SectionPicture::mouseMoveEvent(QMouseEvent* event) {
  // These are widget coordinates; SectionView maps them into grid units through the fit.
  emit pointer_moved(event->position().x(), event->position().y());
}

void SectionPicture::mousePressEvent(QMouseEvent* event) {
  emit pressed(event->position().x(), event->position().y());
}

SectionView::SectionView(SectionViewContext context, QObject* parent)
    : QObject(parent), c_(std::move(context)) {
  app_res_ = new QPushButton("App Res");
  app_res_->setObjectName("Command_apparent_resistivity");
  app_res_->setEnabled(false);  // until a profile is on show

  section_ = new QWidget;
  section_->setObjectName("Frame_apparent_resistivity");
  auto* column = new QVBoxLayout(section_);
  column->setContentsMargins(0, 0, 0, 0);
  auto* controls = new QHBoxLayout;
  resistivity_ = new QCheckBox("App res");
  resistivity_->setObjectName("Check_appres");
  resistivity_->setChecked(true);
  controls->addWidget(resistivity_);
  controls->addWidget(new QLabel("Cell size"));
  cell_size_ = new QLineEdit;
  cell_size_->setObjectName("Text_cell_size");
  cell_size_->setMaximumWidth(80);
  controls->addWidget(cell_size_);
  auto* update = new QPushButton("Update grid");
  update->setObjectName("Command_update_grid");
  controls->addWidget(update);
  auto* save = new QPushButton("Save Data");
  save->setObjectName("Command_save_data");
  controls->addWidget(save);
  controls->addStretch(1);
  auto* back = new QPushButton("Profile");
  back->setObjectName("Command_show_profile");
  controls->addWidget(back);
  column->addLayout(controls);
  picture_ = new SectionPicture;
  picture_->setObjectName("Picture_apparent_resistivity");
  column->addWidget(picture_, 1);
  auto* status = new QHBoxLayout;
  // Panel 0 shows the pointer's x, panel 1 its depth, panel 2 the value of the last pressed cell;
  // show_picture clears all three.
  for (int i = 0; i < 3; ++i) {
    panels_[i] = new QLabel;
    panels_[i]->setObjectName(QStringLiteral("StatusBar_appres_panel%1").arg(i + 1));
    panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panels_[i]->setMinimumWidth(120);
    status->addWidget(panels_[i]);
  }
  status->addStretch(1);
  column->addLayout(status);
  // The frame stays hidden until show_picture; picture_shown reads this explicit hidden state.
  section_->hide();

  connect(app_res_, &QPushButton::clicked, this, &SectionView::apparent_resistivity);
  connect(update, &QPushButton::clicked, this, &SectionView::update_grid);
  // Before any grid exists, toggling only decides what the next conversion grids; after that it
  // regrids at once.
  connect(resistivity_, &QCheckBox::toggled, this, [this] {
    if (has_grid()) update_grid();
  });
  connect(save, &QPushButton::clicked, this, &SectionView::save_data);
  connect(back, &QPushButton::clicked, this, [this] {
    if (c_.show_profile) c_.show_profile();
  });
  connect(picture_, &SectionPicture::pointer_moved, this, [this](double px, double py) {
    if (!has_grid()) return;
    // stretch_ is the stretch the grid was converted with, so the depth read back is scaled the
    // same way; both values show one decimal.
    const auto p = display::pointer_position(job_.grid, picture_->fit(), px, py, stretch_);
    panels_[0]->setText(q(format_fixed(p.x, 1)));
    panels_[1]->setText(q(format_fixed(p.depth, 1)));
  });
  connect(picture_, &SectionPicture::pressed, this, [this](double px, double py) {
    if (!has_grid()) return;
    // has_grid has just checked that job_.values holds a value, so dereferencing it is guarded.
    panels_[2]->setText(q(display::pressed_value_text(*job_.values, picture_->fit(), px, py)));
  });
}

bool SectionView::picture_shown() const { return !section_->isHidden(); }

void SectionView::set_profile(display::LineProfile profile, const std::string& line,
                              const std::string& channel) {
  // The same line and channel keep the grid, so "App Res" shows it again without asking for the
  // stretch; any other pair clears job_ and workspace_, making has_grid false.
  if (line != line_ || channel != channel_) {
    job_ = {};
    workspace_.reset();
  }
  profile_ = std::move(profile);
  line_ = line;
  channel_ = channel;
  app_res_->setEnabled(true);
  section_->hide();
  show_profile_widgets(true);
}

void SectionView::apparent_resistivity() {
  if (!profile_) return;
  // The stretch is asked for only when there is no grid; an existing grid is shown again with its
  // old stretch.
  if (!has_grid()) {
    const auto answer = c_.ui->input_box("Enter depth stretch factor", "Apparent Resistivity", "1");
    // Cancelling or a blank answer returns quietly. Text that is not a number, zero, a negative
    // value, NaN or infinity beeps; !(x > 0) also rejects NaN.
    if (!answer || trim(*answer).empty()) return;
    const auto stretch = parse_number(trim(*answer));
    if (!stretch || !(*stretch > 0.0) || !std::isfinite(*stretch)) {
      QApplication::beep();
      return;
    }
    if (!convert(*stretch)) return;
  }
  show_picture();
}

// On every failure this returns false and leaves job_, workspace_ and the picture on show
// untouched; each failure except a missing database shows a message.
bool SectionView::convert(double stretch) {
  db::Database* db = c_.database ? c_.database() : nullptr;
  if (db == nullptr) return false;
  const survey::ChannelDefinition* def = survey::find_channel(c_.channels(), channel_);
  if (def == nullptr) {
    c_.ui->message("The channel " + channel_ + " is not defined in the survey");
    return false;
  }
  // The busy state lasts until convert returns, across the conversion, the gridding and any
  // message.
  BusyScope busy(*c_.ui);
  // A section of its own until it is gridded: a failure leaves the one on show untouched.
  std::string error;
  auto workspace = display::SectionWorkspace::create(error);
  if (!workspace) {
    c_.ui->message(error);
    return false;
  }
  const display::SectionSetup setup =
      display::section_setup(survey::load_windows(*db, trim(def->name)), *def, stretch);
  display::SectionJob job;
  if (!display::convert_section(*profile_, setup, *workspace, job, error)) {
    c_.ui->message(error);
    return false;
  }
  // Conversion can succeed yet give no spacing; job.note then says why, and nothing is gridded.
  if (!job.spacing) {
    c_.ui->message(job.note);
    return false;
  }
  const bool resistivity = resistivity_->isChecked();
  // The first grid uses the cell size the conversion proposed and the current state of the "App
  // res" box.
  if (!display::grid_section(job, job.cell_size, resistivity, *workspace, error)) {
    c_.ui->message(error);
    return false;
  }
  // The new state is adopted only after both steps succeed; resistivity_gridded_ records what the
  // grid holds, so a failed regrid can restore the box.
  workspace_ = std::move(workspace);
  job_ = std::move(job);
  stretch_ = stretch;
  resistivity_gridded_ = resistivity;
  show_cell_size();
  if (!job_.note.empty()) c_.ui->message(job_.note);
  return true;
}

void SectionView::update_grid() {
  if (!has_grid() || !workspace_) return;
  // Text that typed_cell_size rejects falls back to the current cell size, so a blank box regrids
  // at the same size.
  const double cell = display::typed_cell_size(cell_size_->text().trimmed().toStdString())
                          .value_or(job_.cell_size);
  if (regrid(cell, resistivity_->isChecked())) show_picture();
}

bool SectionView::regrid(double cell_size, bool resistivity) {
  std::string error;
  bool done = false;
  {
    BusyScope busy(*c_.ui);
    done = display::grid_section(job_, cell_size, resistivity, *workspace_, error);
  }
  if (!done) {
    c_.ui->message(error);
    // The picture on show stays, and the controls say what it holds.
    const QSignalBlocker quiet(resistivity_);
    resistivity_->setChecked(resistivity_gridded_);
    show_cell_size();
    return false;
  }
  resistivity_gridded_ = resistivity;
  show_cell_size();
  if (!job_.note.empty()) c_.ui->message(job_.note);
  return true;
}

void SectionView::save_data() {
  if (!workspace_) return;
  FileChoice choice;
  choice.filter = display::kSaveDataFilter;
  choice.title = "Enter Name of file to save AppRes data";
  choice.proposed_path = "*.xyz";
  // The dialog is told not to confirm overwriting, because the exists check below asks instead.
  choice.caller_confirms_overwrite = true;
  const auto chosen = c_.ui->choose_save_file(choice);
  if (!chosen || trim(*chosen).empty()) return;
  const std::string& path = *chosen;
  // A name that save_name_problem rejects gets its message, and nothing is written.
  if (const auto problem = display::save_name_problem(path)) {
    c_.ui->message(*problem);
    return;
  }
  std::error_code ec;
  // The error_code form does not throw; if the path cannot be checked, exists returns false and
  // the save goes ahead without asking.
  if (std::filesystem::exists(path, ec) &&
      c_.ui->ask_yes_no("That file exists, overwrite?") != Answer::Yes)
    return;
  std::string error;
  // has_grid tells save_section_data whether a grid exists beside the listing.
  if (!display::save_section_data(*workspace_, has_grid(), path, error)) c_.ui->message(error);
}

void SectionView::save_picture_as() {
  if (!picture_shown() || picture_->image().isNull()) return;
  FileChoice choice;
  choice.filter = "PNG image (*.png)|*.png|All files (*.*)|*.*";
  choice.title = "Save Plot As";
  choice.proposed_path = "appres.png";
  const auto chosen = c_.ui->choose_save_file(choice);
  if (!chosen || trim(*chosen).empty()) return;
  const display::PictureFit& fit = picture_->fit();
  // The image is scaled to the size shown on screen, at least 1 pixel each way, with
  // FastTransformation so cells stay blocks; a fit of 412.6 × 300.2 saves 413 × 300.
  const QImage shown = picture_->image().scaled(
      std::max(1, static_cast<int>(std::lround(fit.width))),
      std::max(1, static_cast<int>(std::lround(fit.height))), Qt::IgnoreAspectRatio,
      Qt::FastTransformation);
  // PNG is forced whatever extension the chosen name has.
  if (!shown.save(QString::fromStdString(*chosen), "PNG"))
    c_.ui->message("An error occurred while saving the file: " + *chosen + " cannot be written");
}

void SectionView::forget() {
  job_ = {};
  workspace_.reset();
  if (picture_shown()) {
    section_->hide();
    show_profile_widgets(true);
  }
  // The picture is emptied even when hidden, so save_picture_as finds no image left over from the
  // dropped grid.
  picture_->set_picture({}, {});
}

void SectionView::show_picture() {
  show_profile_widgets(false);
  // Readouts left from the previous picture are cleared before it shows.
  for (QLabel* panel : panels_) panel->clear();
  section_->show();
  // The job's image is converted to a QImage; set_picture refits it to the box's current size.
  picture_->set_picture(display::section_qimage(job_.image), job_.grid);
}

void SectionView::show_profile_widgets(bool on) {
  for (QWidget* w : profile_widgets_) w->setVisible(on);
  // "App Res" is shown and hidden together with the profile widgets.
  app_res_->setVisible(on);
}

void SectionView::show_cell_size() { cell_size_->setText(q(format_fixed(job_.cell_size, 1))); }

}  // namespace veldar::app
