/*
 * Turns an RgbImage of packed 3-byte RGB rows into a QImage, and writes it as a PNG enlarged by a
 * whole-number factor with nearest-pixel sampling.
 */
#include "display/widgets/section_image.hpp"

#include <QImage>
#include <QString>

#include <algorithm>

namespace veldar::display {

QImage section_qimage(const RgbImage& image) {
  if (image.width <= 0 || image.height <= 0) return {};
  // This wraps the pixels without copying, with a stride of width × 3 (no row padding); copy()
  // then gives the result its own pixels, independent of image.pixels.
  const QImage cells(image.pixels.data(), image.width, image.height, image.width * 3,
                     QImage::Format_RGB888);
  return cells.copy();
}

bool write_section_png(const RgbImage& image, const std::string& path, std::string& error) {
  if (image.width <= 0 || image.height <= 0) {
    error = "There is no section picture";
    return false;
  }
  const QImage cells = section_qimage(image);
  // The factor uses integer division; for example 30×12 gives 800 / 30 = 26, so 780×312, and a
  // longer side of 1000 gives 0, raised to 1.
  const int factor = std::max(1, 800 / std::max(image.width, image.height));
  const QImage scaled = cells.scaled(image.width * factor, image.height * factor,
                                     Qt::IgnoreAspectRatio, Qt::FastTransformation);
  if (!scaled.save(QString::fromStdString(path), "PNG")) {
    error = "Cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace veldar::display
