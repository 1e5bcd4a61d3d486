#pragma once
// The listing "appres.xyz" of a pseudo-section: a header line, then one line per converted
// window: station, delay (ms), response (µV/A), depth (m), apparent resistivity (Ω·m) and
// apparent conductivity (S/m), separated as the header is.
#include <string>
#include <vector>

#include "display/core/pseudo_section.hpp"

namespace veldar::display {

inline constexpr const char* kAppresListingHeader =
    "Station, Delay, Response, Depth, AppRes, AppCon";

// Writes `points` to `path`; false with `error` when the file cannot be written.
bool write_appres_listing(const std::string& path, const std::vector<SectionPoint>& points,
                          std::string& error);

}  // namespace veldar::display
