/*
 * Holds the release notes as one list of headings and notes, newest first, and turns any such list
 * into the plain text of the notes box.
 */
#include "app/core/release_notes.hpp"

namespace veldar::app {

const std::vector<Release>& release_notes() {
  // A function-local static: the list is built once, on the first call, and every caller gets a
  // reference to that same list for the rest of the program.
  static const std::vector<Release> releases = {
      {"Version 3.18: 1/10/2003",
       {"Fixed bug in handling data files with readings skipped by the operator",
        "Fixed bug in station labelling multi-station Excel graphs"}},
      {"Version 3.01: 14/3/2002",
       {"Transmitter loop size, turns and delays are now held for each antenna",
        "Anti-alias delay is now held for each antenna",
        "Older databases are upgraded when they are opened"}},
      {"Version 1.24: 2/11/1999",
       {"Stations may be positioned along the line by Station, TxID or RxID",
        "The along line coordinate is chosen in the program preferences"}},
      {"Version 1.23: 9/8/1999",
       {"Readings now carry the transmitter and receiver ids",
        "Data skips are cleared when a database of an earlier version is opened"}},
      {"Version 1.09: 27/5/97:",
       {"Recent databases are listed in the File menu",
        "Fixed bug in reading PROTEM files with blank lines"}},
      {"Version 1.08 21/5/97:",
       {"First release of the database for TEM survey data"}},
  };
  return releases;
}

std::string release_notes_text(const std::vector<Release>& releases) {
  std::string text;
  for (const Release& release : releases) {
    text += release.heading + "\n\n";
    for (std::size_t i = 0; i < release.notes.size(); ++i) {
      // A release's last note gets a blank line after it, which separates it from the next
      // heading; a release with no notes adds only its heading and that heading's blank line.
      text += release.notes[i] + (i + 1 == release.notes.size() ? "\n\n" : "\n");
    }
  }
  return text;
}

}  // namespace veldar::app
