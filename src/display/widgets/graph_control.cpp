/*
 * GraphControl draws a PlotDescription with QCustomPlot. set_plot stores the description, and
 * rebuild turns each series into two QCPCurve objects: the line with its markers, and an overlay
 * ringing the highlighted points. rebuild then sets the axis scales and tickers and finishes in
 * restore_ranges. Every value passes through axis_value_x or axis_value_y, which turn points that
 * are not drawn into NaN and map y onto the symlog scale when the y axis is logarithmic; value_at
 * and pixel_of use the same mapping. curves_ and each curve's t key turn a click back into a
 * series and row, and save_plot chooses PNG, PDF or SVG by the file's suffix.
 */
#include "display/widgets/graph_control.hpp"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <qcustomplot.h>

#include "display/core/symlog.hpp"

namespace veldar::display {
namespace {

// A NaN coordinate keeps a point's place and its t index in the curve but leaves it undrawn, so
// rows stay aligned with the description.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Splits 0xRRGGBB into its bytes, and bits above the lowest 24 are ignored; for example 0x3366CC
// gives red 0x33, green 0x66 and blue 0xCC.
QColor colour_of(std::uint32_t rgb) {
  return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                static_cast<int>(rgb & 0xFF));
}

// Marker numbers are 1-based and cycle through six shapes, with values below 1 counted as 1; for
// example marker 8 gives (8 - 1) % 6 = 1, a square.
QCPScatterStyle::ScatterShape shape_of(int marker) {
  switch ((std::max(marker, 1) - 1) % 6) {
    case 0: return QCPScatterStyle::ssCircle;
    case 1: return QCPScatterStyle::ssSquare;
    case 2: return QCPScatterStyle::ssDiamond;
    case 3: return QCPScatterStyle::ssTriangle;
    case 4: return QCPScatterStyle::ssCross;
    default: return QCPScatterStyle::ssPlus;
  }
}

// kAutomatic or any non-finite value (NaN, infinity) leaves a limit or step to the plot.
bool automatic(double v) { return v == kAutomatic || !std::isfinite(v); }

// Ticks at fixed steps, skipped when the step would crowd the axis.
QSharedPointer<QCPAxisTicker> linear_ticker(double step, double min, double max) {
  // A fixed step is used only when it is positive and gives at most 64 steps across the range; for
  // example 0 to 100 with step 1 gives 100 steps, so the default ticker is used.
  if (!automatic(step) && step > 0.0 && (max - min) / step <= 64.0) {
    auto fixed = QSharedPointer<QCPAxisTickerFixed>::create();
    fixed->setTickStep(step);
    // Whole multiples of the step where the labels would otherwise run into each other.
    fixed->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
    // This is the count of ticks that the ssMultiples strategy aims for when it widens the step to
    // a multiple.
    fixed->setTickCount(12);
    return fixed;
  }
  // The default ticker picks its own steps from the current range.
  return QSharedPointer<QCPAxisTicker>::create();
}

}  // namespace

// Builds the layout: the title goes in a new row 0, the axis rect moves to (1, 0), and the legend
// column sits at (1, 1). rebuild later finds the title again as element (0, 0).
GraphControl::GraphControl(QWidget* parent) : QWidget(parent) {
  plot_widget_ = new QCustomPlot(this);
  plot_widget_->setObjectName("graph");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(plot_widget_);
  plot_widget_->setBackground(Qt::white);
  // Zooming and dragging change the ranges; a double click puts them back through restore_ranges.
  plot_widget_->setInteractions(QCP::iRangeZoom | QCP::iRangeDrag);
  plot_widget_->plotLayout()->insertRow(0);
  plot_widget_->plotLayout()->addElement(
      0, 0, new QCPTextElement(plot_widget_, QString(), QFont("Times New Roman", 9, QFont::Bold)));
  // The legend stands to the right of the axes, so that it never hides a curve.
  // It sits in a column of its own above an empty element, so that its fixed height does not
  // limit the height of the axes' row.
  plot_widget_->axisRect()->insetLayout()->take(plot_widget_->legend);
  legend_column_ = new QCPLayoutGrid;
  plot_widget_->plotLayout()->addElement(1, 1, legend_column_);
  legend_column_->addElement(0, 0, plot_widget_->legend);
  legend_column_->addElement(1, 0, new QCPLayoutElement(plot_widget_));
  // The tiny stretch factors hold the legend's row and column to their minimum, so the empty
  // element takes the spare height and the axes take the width.
  legend_column_->setRowStretchFactor(0, 0.001);
  plot_widget_->plotLayout()->setColumnStretchFactor(1, 0.001);
  plot_widget_->legend->setFont(QFont("Times New Roman", 8));
  // Negative spacing packs the legend entries closer together.
  plot_widget_->legend->setRowSpacing(-3);
  plot_widget_->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* save = new QAction(tr("Save Plot As…"), plot_widget_);
  save->setObjectName("action_save_plot");
  plot_widget_->addAction(save);
  connect(save, &QAction::triggered, this, &GraphControl::save_plot_as);
  connect(plot_widget_, &QCustomPlot::plottableClick, this, &GraphControl::on_plottable_click);
  connect(plot_widget_, &QCustomPlot::mouseMove, this, &GraphControl::on_mouse_move);
  connect(plot_widget_, &QCustomPlot::mouseDoubleClick, this, [this] { restore_ranges(); });
  // Draws an empty description, so the widget starts with default ranges and no curves.
  clear();
}

void GraphControl::clear() { set_plot(PlotDescription{}); }

void GraphControl::set_plot(const PlotDescription& plot) {
  plot_ = plot;
  rebuild();
}

// Values that is_point rejects, or that are not finite, become NaN.
double GraphControl::axis_value_x(double v) const {
  if (!is_point(plot_, v) || !std::isfinite(v)) return kNaN;
  // On a logarithmic x axis, values at or below zero also become NaN, because a log scale cannot
  // place them.
  if (plot_.x.log) return v > 0.0 ? v : kNaN;  // a time at or below zero is a gap
  return v;
}

double GraphControl::axis_value_y(double v) const {
  if (!is_point(plot_, v) || !std::isfinite(v)) return kNaN;
  // On a logarithmic y axis, symlog_forward with the axis's linear_cutoff maps the value. Curves,
  // ranges and pixel conversions all work in this transformed space.
  return plot_.y.log ? symlog_forward(v, plot_.y.linear_cutoff) : v;
}

// clearPlottables deletes the old curves, so curves_ is emptied at the same time to hold no
// pointers to them.
void GraphControl::rebuild() {
  QCustomPlot& p = *plot_widget_;
  p.clearPlottables();
  curves_.clear();
  if (auto* title = qobject_cast<QCPTextElement*>(p.plotLayout()->element(0, 0)))
    title->setText(QString::fromStdString(plot_.title));

  // The marker size in pixels is a fifth of marker_size, but at least 4; for example 30 gives 6
  // and 10 gives 4.
  const double marker_px = std::max(4.0, plot_.marker_size / 5.0);
  bool any_label = false;
  for (std::size_t s = 0; s < plot_.series.size(); ++s) {
    const PlotSeries& series = plot_.series[s];
    const QColor colour = colour_of(series.colour);
    // Each series gets two curves: the curve itself and an overlay of its highlighted points.
    auto* curve = new QCPCurve(p.xAxis, p.yAxis);
    auto* marked = new QCPCurve(p.xAxis, p.yAxis);
    QVector<double> t, x, y, mt, mx, my;
    // Rows beyond the shorter of x and y are ignored.
    const std::size_t n = std::min(series.x.size(), series.y.size());
    for (std::size_t i = 0; i < n; ++i) {
      const double xv = axis_value_x(series.x[i]);
      const double yv = axis_value_y(series.y[i]);
      // t is the row index. It is the curve's sort key, so points join in row order rather than x
      // order, and on_plottable_click reads it back; the overlay keeps each point's original row
      // in mt.
      t << static_cast<double>(i);
      x << xv;
      y << yv;
      // When style is shorter than the data, the missing entries count as not highlighted.
      if (i < series.style.size() && series.style[i] == kPointHighlighted) {
        mt << static_cast<double>(i);
        mx << xv;
        my << yv;
      }
    }
    // The data are already sorted (true) because t rises by one per row.
    curve->setData(t, x, y, true);
    // Series with repeat > 0 or the merged code get a thinner pen, 1.5 instead of 2.
    curve->setPen(QPen(colour, series.repeat > 0 || series.code == kSeriesMerged ? 1.5 : 2.0));
    curve->setScatterStyle(QCPScatterStyle(shape_of(series.marker), colour, marker_px));
    curve->setName(QString::fromStdString(series.label));
    marked->setData(mt, mx, my, true);
    marked->setLineStyle(QCPCurve::lsNone);
    marked->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssCrossCircle, colour, marker_px + 4.0));
    // The overlay never appears in the legend, and a series without a label is left out too.
    marked->removeFromLegend();
    if (series.label.empty()) curve->removeFromLegend();
    any_label = any_label || !series.label.empty();
    // Both curves of a series map to the same 0-based series index.
    curves_.emplace_back(curve, static_cast<int>(s));
    curves_.emplace_back(marked, static_cast<int>(s));
  }
  // The legend is shown only when at least one series has a label.
  p.legend->setVisible(any_label);
  // A hidden legend leaves no empty column beside the axes.
  legend_column_->setMaximumSize(any_label ? QWIDGETSIZE_MAX : 0, QWIDGETSIZE_MAX);

  // Axes: linear with fixed steps; a logarithmic x axis as QCustomPlot's own log scale (times are
  // positive); a logarithmic y axis as a symmetric-log scale with labelled decades.
  if (plot_.x.log) {
    p.xAxis->setScaleType(QCPAxis::stLogarithmic);
    auto ticker = QSharedPointer<QCPAxisTickerLog>::create();
    // Eight subticks per decade put one at each multiple from 2 to 9.
    ticker->setSubTickCount(8);
    p.xAxis->setTicker(ticker);
    // "gb" uses the g format with powers of ten written as superscripts.
    p.xAxis->setNumberFormat("gb");
  } else {
    p.xAxis->setScaleType(QCPAxis::stLinear);
    p.xAxis->setTicker(linear_ticker(plot_.x.tick_step, plot_.x.min, plot_.x.max));
    p.xAxis->setNumberFormat("g");
  }
  p.yAxis->setScaleType(QCPAxis::stLinear);
  if (plot_.y.log) {
    // The symlog ticks need finite bounds; when either limit is automatic, the ticks cover -1 to 1
    // in data units.
    double lo = plot_.y.min, hi = plot_.y.max;
    if (automatic(lo) || automatic(hi)) {
      lo = -1.0;
      hi = 1.0;
    }
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    // On the symlog axis, tick_step counts decades between labelled ticks, 1 by default.
    const double decades = automatic(plot_.y.tick_step) ? 1.0 : plot_.y.tick_step;
    for (const AxisTick& tick : symlog_ticks(lo, hi, plot_.y.linear_cutoff, decades))
      ticker->addTick(tick.position, QString::fromStdString(tick.label));
    p.yAxis->setTicker(ticker);
  } else {
    p.yAxis->setTicker(linear_ticker(plot_.y.tick_step, plot_.y.min, plot_.y.max));
  }
  restore_ranges();
}

// x uses the described limits only when both are set, max is above min, and min is positive on a
// log axis. Otherwise x starts from the first curve's key range (or 0 to 1 linear, 0.1 to 10 log)
// and is then rescaled over the visible curves.
void GraphControl::restore_ranges() {
  QCustomPlot& p = *plot_widget_;
  const PlotAxis& x = plot_.x;
  if (!automatic(x.min) && !automatic(x.max) && x.max > x.min && (!x.log || x.min > 0.0)) {
    p.xAxis->setRange(x.min, x.max);
  } else {
    bool found = false;
    const QCPRange r = p.plottableCount() > 0 ? p.plottable(0)->getKeyRange(found) : QCPRange();
    p.xAxis->setRange(found ? r : QCPRange(x.log ? 0.1 : 0.0, x.log ? 10.0 : 1.0));
    // rescale leaves the range unchanged when no curve has a valid key range, so the range set
    // just before stands.
    if (p.plottableCount() > 0) p.xAxis->rescale(true);
  }
  const PlotAxis& y = plot_.y;
  if (!automatic(y.min) && !automatic(y.max)) {
    // The described y limits go through axis_value_y, so on a log y axis the range is in symlog
    // units.
    double lo = axis_value_y(y.min), hi = axis_value_y(y.max);
    // Equal or reversed limits are widened by 1 on each side; for example min = max = 5 gives 4 to
    // 6, and the 3% pad then makes 3.94 to 6.06.
    if (!(hi > lo)) {
      lo -= 1.0;
      hi += 1.0;
    }
    // A little room so that points on the bounds are not cut in half.
    const double pad = (hi - lo) * 0.03;
    p.yAxis->setRange(lo - pad, hi + pad);
  } else if (p.plottableCount() > 0) {
    // Without described limits, y fits the visible curves; with no curves the previous range
    // stays.
    p.yAxis->rescale(true);
  }
  p.replot();
}

// Both curves of a series map to it, so a click on a highlight ring reports the same row.
// Plottables not in curves_ are ignored.
void GraphControl::on_plottable_click(QCPAbstractPlottable* plottable, int data_index,
                                      QMouseEvent*) {
  for (const auto& [curve, series] : curves_) {
    if (curve != plottable) continue;
    if (data_index < 0 || data_index >= curve->data()->size()) return;
    // t holds the row index as a double, and lround removes any float error. For example series
    // index 0 with t = 4 emits point_clicked(1, 5).
    const int point = static_cast<int>(std::lround(curve->data()->at(data_index)->t));
    emit point_clicked(series + 1, point + 1);
    return;
  }
}

// The inverse of the drawing mapping: x comes straight from the axis, which handles its own log
// scale, and y goes back through symlog_inverse on a log axis.
QPointF GraphControl::value_at(const QPointF& pixel) const {
  const double x = plot_widget_->xAxis->pixelToCoord(pixel.x());
  double y = plot_widget_->yAxis->pixelToCoord(pixel.y());
  if (plot_.y.log) y = symlog_inverse(y, plot_.y.linear_cutoff);
  return {x, y};
}

// A value that is not drawn becomes NaN, and so does its pixel.
QPointF GraphControl::pixel_of(double x, double y) const {
  return {plot_widget_->xAxis->coordToPixel(axis_value_x(x)),
          plot_widget_->yAxis->coordToPixel(axis_value_y(y))};
}

void GraphControl::on_mouse_move(QMouseEvent* event) {
  const QPointF v = value_at(event->position());
  emit pointer_moved(v.x(), v.y());
}

bool GraphControl::save_plot(const QString& path, QString* error, int width, int height) {
  // The suffix is lower-cased, so ".PNG" works as well.
  const QString suffix = QFileInfo(path).suffix().toLower();
  // A width or height of 0 or less takes the widget's size, but at least 200 by 150 pixels.
  const int w = width > 0 ? width : std::max(plot_widget_->width(), 200);
  const int h = height > 0 ? height : std::max(plot_widget_->height(), 150);
  bool ok = false;
  if (suffix == "png") {
    ok = plot_widget_->savePng(path, w, h);
  } else if (suffix == "pdf") {
    ok = plot_widget_->savePdf(path, w, h);
  } else if (suffix == "svg") {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(w, h));
    svg.setViewBox(QRect(0, 0, w, h));
    svg.setTitle(QString::fromStdString(plot_.title));
    // The SVG is drawn through a QCPPainter on a QSvgGenerator; toPainter lays the plot out at w
    // by h.
    QCPPainter painter;
    if (painter.begin(&svg)) {
      plot_widget_->toPainter(&painter, w, h);
      ok = painter.end();
    }
    // SVG also counts as failed unless the file exists with some content; a missing file has size
    // 0.
    ok = ok && QFileInfo(path).size() > 0;
  } else {
    if (error) *error = "A plot is saved as .png, .pdf or .svg, not \"" + suffix + "\"";
    return false;
  }
  if (!ok && error) *error = "Could not write the plot to " + path;
  return ok;
}

void GraphControl::save_plot_as() {
  const QString path = QFileDialog::getSaveFileName(
      this, tr("Save Plot As"), QString(),
      tr("PNG image (*.png);;PDF document (*.pdf);;SVG drawing (*.svg)"));
  // An empty path means the dialog was cancelled.
  if (path.isEmpty()) return;
  QString error;
  if (!save_plot(path, &error)) QMessageBox::critical(this, tr("Save Plot As"), error);
}

}  // namespace veldar::display
