/*
 * Writes pseudo-section points as a text listing: the header line, then one comma-separated line
 * per point with its six fields cast to float and formatted in general form.
 */
#include "display/core/appres_listing.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "common/numbers.hpp"

namespace veldar::display {

bool write_appres_listing(const std::string& path, const std::vector<SectionPoint>& points,
                          std::string& error) {
  // trunc replaces any earlier listing, and binary mode writes each "\n" unchanged.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    // errno still holds the cause of the failed open here.
    error = "Cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  out << kAppresListingHeader << "\n";
  for (const auto& p : points) {
    // Single precision as the points are kept, written back exactly.
    out << format_general(static_cast<float>(p.station)) << ", "
        << format_general(static_cast<float>(p.delay)) << ", "
        << format_general(static_cast<float>(p.response)) << ", "
        << format_general(static_cast<float>(p.depth)) << ", "
        << format_general(static_cast<float>(p.resistivity)) << ", "
        << format_general(static_cast<float>(p.conductivity)) << "\n";
  }
  // Flushing before the check makes buffered write failures show in the stream state.
  out.flush();
  if (!out) {
    error = "Cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace veldar::display
