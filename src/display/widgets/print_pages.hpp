#pragma once
// Pages of captioned graphs drawn onto a paged device: a PDF writer or a printer chosen in the
// print dialog. One page per graph: the caption across the top, the graph drawn by the graph
// control beneath it in vectors.
#include <memory>
#include <string>

#include "display/core/plot_description.hpp"

class QPagedPaintDevice;
class QPdfWriter;
class QWidget;

namespace veldar::display {

class GraphControl;

// The resolution pages are drawn at: the graph control's fonts are in points and the graph is
// laid out in screen pixels, so the device works in the screen's 96 dots per inch.
inline constexpr int kPageResolution = 96;

// Draws pages onto `device`, which must be set to kPageResolution (see prepare_device). Pages
// go on while the object lives; the document ends when it is destroyed or on finish().
class PrintPages {
 public:
  explicit PrintPages(QPagedPaintDevice& device);
  ~PrintPages();
  PrintPages(const PrintPages&) = delete;
  PrintPages& operator=(const PrintPages&) = delete;

  // False when the device could not be opened for painting.
  bool active() const;
  // Starts a new page (after the first) and draws the caption and the graph on it.
  bool add(const std::string& caption, const PlotDescription& plot);
  // Draws a widget as it is shown on screen, scaled to fit the page.
  bool add_widget(QWidget& widget);
  // Ends the document; false when the device reported a failure.
  bool finish();
  int pages() const { return pages_; }

 private:
  bool next_page();

  struct Painter;
  QPagedPaintDevice& device_;
  std::unique_ptr<Painter> painter_;
  std::unique_ptr<GraphControl> graph_;
  int pages_ = 0;
  bool finished_ = false;
};

// Landscape A4, the page resolution, margins of 10 mm.
void prepare_device(QPagedPaintDevice& device);

// A PDF file of pages, written while the batch runs (the file is complete once finish() or the
// destructor ran). Makes an offscreen application when the process has none.
class PdfPages {
 public:
  explicit PdfPages(const std::string& path);
  ~PdfPages();
  bool active() const;
  bool add(const std::string& caption, const PlotDescription& plot);
  bool finish();
  int pages() const;

 private:
  std::unique_ptr<QPdfWriter> writer_;
  std::unique_ptr<PrintPages> pages_;
};

}  // namespace veldar::display
