#pragma once
// The release notes shown by "&What's New".
#include <string>
#include <vector>

namespace veldar::app {

struct Release {
  std::string heading;             // "Version 3.18: 1/10/2003"
  std::vector<std::string> notes;  // one note per line
};

// Newest release first.
const std::vector<Release>& release_notes();

// The text of the notes box: each heading and each release's last note followed by an empty
// line, the other notes by a line break.
std::string release_notes_text(const std::vector<Release>& releases);

}  // namespace veldar::app
