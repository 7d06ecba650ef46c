#pragma once
// The program ql with its windows: the toolkit started, the main window, the
// progress dialog of a send from the command line, and the automation seam's
// boxes held open. Built into the window module; the rest of the run is
// app::RunTransfer.
#include <wx/app.h>

namespace ui {

class TransferApp : public wxApp {
 public:
  // wx must not run a main loop of its own: the window runs modally.
  bool OnInit() override { return true; }
};

// The whole run from the command line; returns the process exit code. When
// the display cannot be opened the run goes on without windows.
int RunWithWindows(int argc, char** argv);

}  // namespace ui
