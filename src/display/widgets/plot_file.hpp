#pragma once
// Drawing a plot description straight into a file, without a window (veldar-cli).
#include <string>

#include "display/core/plot_description.hpp"

namespace veldar::display {

// Drawing needs an application object: a command-line process gets one offscreen, whatever
// display it runs on, kept to the end of the process. Nothing happens when there is one.
void ensure_offscreen_application();

// Writes the plot as PNG, PDF or SVG, chosen by the file's suffix, at width × height pixels.
// Makes an offscreen application when the process has none. False with `error` set when the
// suffix is none of these or the file cannot be written.
bool write_plot_file(const PlotDescription& plot, const std::string& path, int width, int height,
                     std::string& error);

}  // namespace veldar::display
