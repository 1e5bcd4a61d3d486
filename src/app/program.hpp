#pragma once
// The program's window: the main form with every panel, menu entry and form wired to the survey
// session, as the person uses it. main() runs it with the real dialogs; the end-to-end tests
// run it with a scripted Interaction.
#include <functional>
#include <string>
#include <vector>

#include "common/interaction.hpp"

namespace veldar::app {

class MainForm;
class CoreServices;
class SurveySession;

struct ProgramWindow {
  MainForm& form;
  CoreServices& services;
  SurveySession& session;
};

// Builds the window, calls `ready` once it is built and before it starts, starts it, opens the
// survey named in `args` (the launcher's %f) and runs the event loop until the program quits;
// returns the loop's exit status.
int run_program(Interaction& ui, const std::vector<std::string>& args,
                const std::function<void(ProgramWindow&)>& ready);

}  // namespace veldar::app
