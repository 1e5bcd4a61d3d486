#pragma once
// The graph control: draws a plot description (display/core) with QCustomPlot, reports the
// pointer position in plot units and clicks on points, zooms and drags with the mouse (a double
// click restores the described ranges), and saves the plot as PNG, PDF or SVG.
#include <QString>
#include <QWidget>
#include <vector>

#include "display/core/plot_description.hpp"

class QCustomPlot;
class QCPAbstractPlottable;
class QCPCurve;
class QCPLayoutGrid;
class QMouseEvent;

namespace veldar::display {

class GraphControl : public QWidget {
  Q_OBJECT

 public:
  explicit GraphControl(QWidget* parent = nullptr);

  // Empties the plot.
  void clear();
  // Replaces what is shown with the description and draws it.
  void set_plot(const PlotDescription& plot);
  const PlotDescription& plot() const { return plot_; }

  // Writes the current plot to a file whose suffix (.png, .pdf or .svg, any case) chooses the
  // format; width and height in pixels (0: the widget's size). False with `error` set when the
  // suffix is none of these or the file cannot be written.
  bool save_plot(const QString& path, QString* error, int width = 0, int height = 0);

  // Asks for a file and saves the plot ("Save Plot As…" of the context menu).
  void save_plot_as();

  // For tests and the read-outs: the position of plot coordinates in widget pixels, and back.
  QPointF pixel_of(double x, double y) const;
  QPointF value_at(const QPointF& pixel) const;

  QCustomPlot* custom_plot() const { return plot_widget_; }

 signals:
  // The pointer moved over the plot; x and y in the plot's own units.
  void pointer_moved(double x, double y);
  // A point was clicked: series (1-based, in description order) and point (1-based row).
  void point_clicked(int series, int point);

 private:
  void rebuild();
  void restore_ranges();
  void on_plottable_click(QCPAbstractPlottable* plottable, int data_index, QMouseEvent* event);
  void on_mouse_move(QMouseEvent* event);
  double axis_value_x(double v) const;
  double axis_value_y(double v) const;

  QCustomPlot* plot_widget_ = nullptr;
  QCPLayoutGrid* legend_column_ = nullptr;
  PlotDescription plot_;
  // The curve of each series and the highlighted-point overlay curves, with their series.
  std::vector<std::pair<QCPCurve*, int>> curves_;
};

}  // namespace veldar::display
