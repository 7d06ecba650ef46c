#pragma once
// The run of the program ql once its command line is read: "init",
// "uninit", a send from the command line, or the interactive window. The
// windows themselves are reached through WindowSide, which only a run with a
// display has: a send from a script never loads the toolkit.
#include "app/TransferCommandLine.h"

namespace platform {
class ConfigStore;
}
namespace core {
class Prompter;
}

namespace app {

class AutomationPrompter;
class CQLUI;

// What the program shows on a display (the toolkit's side).
class WindowSide {
 public:
  virtual ~WindowSide() = default;
  // Messages while the program can show windows.
  virtual core::Prompter& WindowPrompter() = 0;
  // A box answered through the automation seam with "hold=MS:" stays
  // "open" this long, the windows disabled as under a real box.
  virtual void HoldBoxOpen(int ms) = 0;
  // A send from the command line shows its progress in a dialog of its own.
  virtual void BeginCommandLineSend(CQLUI& window) = 0;
  virtual void EndCommandLineSend(CQLUI& window) = 0;
  // The main window until it is closed; returns the exit code.
  virtual int RunWindow(CQLUI& window, AutomationPrompter* automation, platform::ConfigStore& store) = 0;
};

// A send from the command line that shows nothing (quiet, no progress
// window), and every run without a display, needs no toolkit: it starts
// faster and prints nothing but its own messages.
bool NeedsToolkit(const TransferCommandLine& line);

// Runs what the command line asks for; `windows` is null when nothing can
// be shown. Returns the exit code.
int RunTransfer(const TransferCommandLine& line, WindowSide* windows);

// The whole program ql: reads the command line, hands it to a running
// instance, and runs it here, through the window module when it shows
// something. Returns the process exit code.
int RunProgram(int argc, char** argv);

}  // namespace app
