#pragma once
// The program ql: the single-instance decision, the hand-off to a running
// instance, and the five ways of running (second instance, "init",
// "uninit", a send from the command line, the interactive window).
#include <string>
#include <vector>

#include <wx/app.h>

namespace ui {

class TransferApp : public wxApp {
 public:
  // The whole run; returns the process exit code.
  static int Run(int argc, char** argv);

  // wx must not run a main loop of its own: the window runs modally.
  bool OnInit() override { return true; }
};

}  // namespace ui
