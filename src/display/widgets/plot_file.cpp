/*
 * Draws a plot into a file in a process without windows. ensure_offscreen_application creates a
 * QApplication on the offscreen platform once, only when none exists, and write_plot_file renders
 * a temporary GraphControl at the requested size through save_plot.
 */
#include "display/widgets/plot_file.hpp"

#include <QApplication>

#include "display/widgets/graph_control.hpp"

namespace veldar::display {

void ensure_offscreen_application() {
  // An existing application is kept, whatever platform it uses.
  if (QApplication::instance() != nullptr) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication keeps references to argc and argv, so they are static and outlive it. The
  // application itself is never deleted and lasts until the process ends.
  static int argc = 1;
  static char name[] = "veldar-cli";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
}

bool write_plot_file(const PlotDescription& plot, const std::string& path, int width, int height,
                     std::string& error) {
  ensure_offscreen_application();
  GraphControl graph;
  // The widget is sized before set_plot lays out the plot, and save_plot gets the same width and
  // height.
  graph.resize(width, height);
  graph.set_plot(plot);
  QString message;
  if (!graph.save_plot(QString::fromStdString(path), &message, width, height)) {
    error = message.toStdString();
    return false;
  }
  return true;
}

}  // namespace veldar::display
