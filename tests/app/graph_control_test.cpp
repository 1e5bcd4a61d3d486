/*
 * Tests GraphControl, a widget wrapped around a QCustomPlot. Each test sets a PlotDescription,
 * then inspects the plottables and axes it produces, moves and clicks the mouse on the inner plot
 * to check the coordinates and indices the signals report, saves the plot to files, or clears it.
 * The tests share one description with log axes, a gap value and a series with a style per point.
 */
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <qcustomplot.h>

#include "display/core/plot_description.hpp"
#include "display/core/symlog.hpp"
#include "display/widgets/graph_control.hpp"

using veldar::display::GraphControl;
using veldar::display::PlotDescription;
using veldar::display::PlotSeries;

namespace {

// Two series over the same x values. The first ends with -1e32, which the control draws as a NaN
// gap. The second has point styles, a colour, a repeat number and a label; the label is what turns
// the legend on.
PlotDescription decay() {
  PlotDescription d;
  d.title = " Line : L1   Plot Point : 100.0";
  d.x.log = true;
  d.x.min = 0.01;
  d.x.max = 10.0;
  d.x.tick_step = 1;
  d.y.log = true;
  d.y.linear_cutoff = 1.0;
  d.y.min = -50.0;
  d.y.max = 1000.0;
  d.y.tick_step = 1;
  PlotSeries reduced;
  reduced.x = {0.1, 1.0, 5.0};
  reduced.y = {1000.0, 10.0, -1e32};  // the last window is a gap
  reduced.colour = 0;
  PlotSeries repeat;
  repeat.x = {0.1, 1.0, 5.0};
  repeat.y = {900.0, 0.5, -20.0};  // 0.5 lies on the linear part, -20 below zero
  repeat.style = {1, 2, 1};
  repeat.colour = 0xFF0000;
  repeat.repeat = 1;
  repeat.label = "1 (0012/2)";
  d.series = {reduced, repeat};
  return d;
}

}  // namespace

class GraphControlTest : public QObject {
  Q_OBJECT

 private slots:
  void drawsSeriesWithGapsAndHighlightedPoints() {
    GraphControl g;
    g.resize(600, 400);
    g.set_plot(decay());
    QCustomPlot* p = g.custom_plot();
    // A curve per series and an overlay per series for its highlighted points.
    QCOMPARE(p->plottableCount(), 4);
    auto* overlay = qobject_cast<QCPCurve*>(p->plottable(3));
    QCOMPARE(overlay->data()->size(), 1);
    // The third point of the first series, the gap, is stored as NaN so the curve breaks there.
    QVERIFY(std::isnan(qobject_cast<QCPCurve*>(p->plottable(0))->data()->at(2)->value));
    QVERIFY(p->legend->visible());
    QCOMPARE(p->xAxis->scaleType(), QCPAxis::stLogarithmic);
    // The value axis runs from -50 to 1000 on the symmetric-log scale.
    QVERIFY(p->yAxis->range().lower < veldar::display::symlog_forward(-50.0, 1.0));
    QVERIFY(p->yAxis->range().upper > veldar::display::symlog_forward(1000.0, 1.0));
  }

  void axesKeepTheirHeightWithOrWithoutALegend() {
    GraphControl g;
    g.resize(600, 400);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    PlotDescription d = decay();
    // The legend appears only when a series has a label, and in both cases the axis rectangle
    // keeps more than 250 of the 400 pixels.
    for (bool labelled : {true, false}) {
      d.series[1].label = labelled ? "1 (0012/2)" : "";
      g.set_plot(d);
      g.custom_plot()->replot();
      QCOMPARE(g.custom_plot()->legend->visible(), labelled);
      QVERIFY2(g.custom_plot()->axisRect()->height() > 250,
               qPrintable(QString::number(g.custom_plot()->axisRect()->height())));
    }
  }

  void clickAndPointerReportPlotUnits() {
    GraphControl g;
    g.resize(600, 400);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    g.set_plot(decay());
    QSignalSpy clicks(&g, &GraphControl::point_clicked);
    QSignalSpy moves(&g, &GraphControl::pointer_moved);
    // pixel_of returns GraphControl coordinates; mapFrom converts them into the inner plot's
    // coordinates, because the mouse events are sent to the inner plot. The point is the repeat
    // series' second window.
    const QPoint at = g.custom_plot()->mapFrom(&g, g.pixel_of(1.0, 0.5).toPoint());
    QTest::mouseMove(g.custom_plot(), at);
    QTest::mouseClick(g.custom_plot(), Qt::LeftButton, {}, at);
    QVERIFY(!clicks.isEmpty());
    QCOMPARE(clicks.last().at(0).toInt(), 2);  // the repeat series
    QCOMPARE(clicks.last().at(1).toInt(), 2);  // its second window
    QVERIFY(!moves.isEmpty());
    QVERIFY(std::abs(moves.last().at(0).toDouble() - 1.0) < 0.05);
    QVERIFY(std::abs(moves.last().at(1).toDouble() - 0.5) < 0.05);
  }

  void savesPngPdfAndSvgThatOtherReadersOpen() {
    QTemporaryDir dir;
    GraphControl g;
    g.resize(640, 480);
    g.set_plot(decay());
    QString error;
    // The requested size, not the widget's 640 by 480, sets the image size.
    QVERIFY2(g.save_plot(dir.filePath("plot.png"), &error, 800, 600), qPrintable(error));
    QImage image(dir.filePath("plot.png"));
    QCOMPARE(image.size(), QSize(800, 600));

    // The upper-case extension is accepted; an external PDF reader process then confirms the file
    // has exactly one page.
    QVERIFY2(g.save_plot(dir.filePath("plot.PDF"), &error), qPrintable(error));
    QProcess pdfinfo;
    pdfinfo.start("pdfinfo", {dir.filePath("plot.PDF")});
    QVERIFY(pdfinfo.waitForFinished());
    QCOMPARE(pdfinfo.exitCode(), 0);
    const QString info = QString::fromUtf8(pdfinfo.readAllStandardOutput());
    QVERIFY2(QRegularExpression("Pages:\\s+1\\n").match(info).hasMatch(), qPrintable(info));

    QVERIFY2(g.save_plot(dir.filePath("plot.svg"), &error, 640, 480), qPrintable(error));
    QSvgRenderer svg(dir.filePath("plot.svg"));
    QVERIFY(svg.isValid());

    // An unsupported extension is refused with a message naming it, and a path into a folder that
    // does not exist also fails.
    QVERIFY(!g.save_plot(dir.filePath("plot.bmp"), &error));
    QCOMPARE(error, QString("A plot is saved as .png, .pdf or .svg, not \"bmp\""));
    QVERIFY(!g.save_plot(dir.filePath("missing/plot.png"), &error));
  }

  void clearEmptiesThePlot() {
    GraphControl g;
    g.set_plot(decay());
    // clear removes every plottable and empties the stored description.
    g.clear();
    QCOMPARE(g.custom_plot()->plottableCount(), 0);
    QVERIFY(g.plot().empty());
  }
};

QTEST_MAIN(GraphControlTest)
#include "graph_control_test.moc"
