/*
 * PrintPages keeps one QCPPainter open on a paged device, from construction until finish(). Every
 * add or add_widget first calls next_page, which begins a new device page for each page after the
 * first, then draws. add draws a caption band and reuses a single GraphControl, resizing it and
 * giving it the new description before painting it through toPainter beneath the caption. PdfPages
 * prepares a QPdfWriter at kPageResolution with the A4 landscape layout, then forwards to
 * PrintPages. Both destructors call finish, which ends the painter only once.
 */
#include "display/widgets/print_pages.hpp"

#include <QApplication>
#include <QPageLayout>
#include <QPdfWriter>
#include <QWidget>
#include <qcustomplot.h>

#include "display/widgets/graph_control.hpp"
#include "display/widgets/plot_file.hpp"

namespace veldar::display {
namespace {

// The caption band's height in device pixels at kPageResolution; the graph starts below it.
constexpr int kCaptionHeight = 36;  // page pixels

}  // namespace

// Keeps QCPPainter out of the header.
struct PrintPages::Painter {
  QCPPainter painter;
};

void prepare_device(QPagedPaintDevice& device) {
  device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                   QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
}

PrintPages::PrintPages(QPagedPaintDevice& device)
    : device_(device), painter_(std::make_unique<Painter>()), graph_(std::make_unique<GraphControl>()) {
  // If begin fails the painter stays inactive, and every later add returns false.
  if (painter_->painter.begin(&device_)) {
    // Vectorized mode without caching paints directly, so curves and text stay vectors on the
    // page.
    painter_->painter.setMode(QCPPainter::pmVectorized);
    painter_->painter.setMode(QCPPainter::pmNoCaching);
  }
}

PrintPages::~PrintPages() { finish(); }

bool PrintPages::active() const { return painter_->painter.isActive(); }

bool PrintPages::next_page() {
  if (!active()) return false;
  // The first page already exists once painting starts, so newPage is called only for later pages.
  if (pages_ > 0 && !device_.newPage()) return false;
  ++pages_;
  return true;
}

bool PrintPages::add(const std::string& caption, const PlotDescription& plot) {
  if (!next_page()) return false;
  QCPPainter& p = painter_->painter;
  const int w = device_.width();
  const int h = device_.height();
  p.save();
  QFont font("Times New Roman");
  font.setPixelSize(16);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(QRect(0, 0, w, kCaptionHeight), Qt::AlignLeft | Qt::AlignVCenter,
             QString::fromStdString(caption));
  p.translate(0, kCaptionHeight);
  // The graph keeps at least 100 pixels of height, even on a page barely taller than the caption.
  const int gh = std::max(100, h - kCaptionHeight);
  graph_->resize(w, gh);
  graph_->set_plot(plot);
  graph_->custom_plot()->toPainter(&p, w, gh);
  p.restore();
  return true;
}

bool PrintPages::add_widget(QWidget& widget) {
  if (!next_page()) return false;
  QCPPainter& p = painter_->painter;
  const QSize size = widget.size();
  // An empty widget still takes a page, which stays blank.
  if (size.isEmpty()) return true;
  // The smaller ratio fits both sides and keeps the aspect; for example a 2000×1000 widget on a
  // 1000×700 page gives min(0.5, 0.7) = 0.5.
  const double scale = std::min(double(device_.width()) / size.width(),
                                double(device_.height()) / size.height());
  p.save();
  p.scale(scale, scale);
  widget.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
  p.restore();
  return true;
}

bool PrintPages::finish() {
  // Only the first call ends the painter, so the destructor after an explicit finish returns true.
  if (finished_) return true;
  finished_ = true;
  return !painter_->painter.isActive() || painter_->painter.end();
}

PdfPages::PdfPages(const std::string& path) {
  ensure_offscreen_application();
  // The writer gets its resolution and page layout before PrintPages opens the painter on it.
  writer_ = std::make_unique<QPdfWriter>(QString::fromStdString(path));
  writer_->setResolution(kPageResolution);
  writer_->setCreator("Veldar");
  prepare_device(*writer_);
  pages_ = std::make_unique<PrintPages>(*writer_);
}

PdfPages::~PdfPages() { finish(); }

bool PdfPages::active() const { return pages_->active(); }

bool PdfPages::add(const std::string& caption, const PlotDescription& plot) {
  return pages_->add(caption, plot);
}

bool PdfPages::finish() { return pages_->finish(); }

int PdfPages::pages() const { return pages_->pages(); }

}  // namespace veldar::display
