#pragma once
// Threshold files (*.udt): the description, then the four thresholds, each in the general number
// format padded to 12 characters and followed by its label. The reader also takes the thresholds
// out of a survey header file (*.emh).
#include <string>
#include <string_view>

#include "common/interaction.hpp"
#include "survey/threshold_set.hpp"

namespace veldar::survey {

// The name proposed for a set's file: the description's file-name part without extension, cut
// at its first blank and to 8 characters, + ".udt"; "*.udt" for an empty description.
std::string proposed_threshold_file_name(std::string_view description);

// True when the set names a threshold file of its own: not empty and not one of the built-in
// names "NULL" and "DEFAULT", which no file stands behind.
bool has_threshold_file(const ThresholdSet& set);

// Writes the set to path. False when the file cannot be written.
bool save_threshold_file(const std::string& path, const ThresholdSet& set);

// Reads a threshold file or the threshold section of a header file at path into set (values,
// description, and the file name: the path for a threshold file, empty for a header file).
// False when it cannot be read; set is unchanged then.
bool load_threshold_file(const std::string& path, ThresholdSet& set);

// The dialogue around save_threshold_file: to the set's current file, or (ask) to a file the
// person chooses. On success the set's file name becomes the path. 0 or -1.
int write_threshold_file(ThresholdSet& set, bool ask, Interaction& ui);

// The dialogue around load_threshold_file. 0 or -1 (cancelled or failed).
int read_threshold_file(ThresholdSet& set, Interaction& ui);

}  // namespace veldar::survey
