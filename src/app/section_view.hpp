#pragma once
// The apparent-resistivity pseudo-section of the profiled line, in the overview frame: "App Res"
// converts and grids the profile on show, the picture takes the profile plot's place with the
// pointer's position and the pressed cell's value below it, "Update grid" and "App res" grid
// again, "Save Data" copies the listing and the grid out, "Profile" goes back to the plot.
#include <QImage>
#include <QObject>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/interaction.hpp"
#include "database/engine.hpp"
#include "display/core/section_job.hpp"
#include "display/core/section_picture.hpp"
#include "survey/channel_definition.hpp"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace veldar::app {

// The picture box: the bitmap fitted square-celled, refitted when the box changes size.
class SectionPicture : public QWidget {
  Q_OBJECT
 public:
  explicit SectionPicture(QWidget* parent = nullptr);
  // The grid's picture (null image: an empty box).
  void set_picture(const QImage& image, const display::GridDescription& grid);
  const QImage& image() const { return image_; }
  const display::PictureFit& fit() const { return fit_; }

 signals:
  void pointer_moved(double px, double py);
  void pressed(double px, double py);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void refit();
  QImage image_;
  display::GridDescription grid_;
  display::PictureFit fit_;
};

struct SectionViewContext {
  Interaction* ui = nullptr;
  std::function<db::Database*()> database;
  std::function<const survey::ChannelSlots&()> channels;
  std::function<void()> show_profile;  // "Profile": the line's profile plot again
};

class SectionView : public QObject {
  Q_OBJECT
 public:
  explicit SectionView(SectionViewContext context, QObject* parent = nullptr);

  // "App Res", for the profile frame to place; enabled once a profile is on show.
  QPushButton* app_res_button() const { return app_res_; }
  // The picture with its controls and status panels, for the frame to place where the profile
  // plot is; hidden until a section is shown.
  QWidget* section_widget() const { return section_; }
  // The profile plot and its options: hidden while the picture is on show.
  void set_profile_widgets(std::vector<QWidget*> widgets) { profile_widgets_ = std::move(widgets); }

  // The profile on show: kept for "App Res". A profile of another line or channel forgets the
  // grid, which belongs to the old one. The picture gives way to the profile plot.
  void set_profile(display::LineProfile profile, const std::string& line,
                   const std::string& channel);
  // "App Res": asks for the depth stretch when there is no grid yet, converts and grids, then
  // shows the picture.
  void apparent_resistivity();
  // "Update grid" and the "App res" box: grids again with the typed cell size.
  void update_grid();
  // "Save Data": the listing, and the grid beside it.
  void save_data();
  // File → "Save Plot As" while the picture is on show: the picture as shown (square cells,
  // never smoothed) as a PNG file.
  void save_picture_as();
  // "Done" of the frame: the grid is forgotten and the picture hidden.
  void forget();

  bool has_grid() const { return job_.values.has_value(); }
  bool picture_shown() const;
  const display::SectionJob& job() const { return job_; }
  SectionPicture* picture() const { return picture_; }

 private:
  bool convert(double stretch);
  bool regrid(double cell_size, bool resistivity);
  void show_picture();
  void show_profile_widgets(bool on);
  void show_cell_size();

  SectionViewContext c_;
  std::optional<display::LineProfile> profile_;
  std::string line_, channel_;
  std::optional<display::SectionWorkspace> workspace_;
  display::SectionJob job_;
  double stretch_ = 1.0;
  bool resistivity_gridded_ = true;  // what the grid on show holds
  std::vector<QWidget*> profile_widgets_;

  QPushButton* app_res_ = nullptr;  // Command_apparent_resistivity
  QWidget* section_ = nullptr;      // the picture with its controls and status panels
  SectionPicture* picture_ = nullptr;
  QCheckBox* resistivity_ = nullptr;  // Check_appres
  QLineEdit* cell_size_ = nullptr;    // Text_cell_size
  QLabel* panels_[3] = {};
};

}  // namespace veldar::app
