#pragma once
// Per-user folders of the program: the configuration folder holds the preferences file, the
// state folder the program log.
#include <string>

namespace veldar::app {

// $XDG_CONFIG_HOME/veldar, else $HOME/.config/veldar; empty when neither can be determined.
std::string config_folder();
// $XDG_STATE_HOME/veldar, else $HOME/.local/state/veldar; empty when neither can be determined.
std::string state_folder();

// The preferences file "veldar.prf" in the configuration folder. When the folder cannot be
// determined or its name is longer than 256 characters: "veldar.prf" in the current folder.
std::string preferences_file_path();
// The program log "veldar.log" in the state folder (same fallback rule).
std::string log_file_path();

// Creates the folder of a file path when it is missing; false when it cannot be created.
bool make_parent_folder(const std::string& file_path);

}  // namespace veldar::app
