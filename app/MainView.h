#pragma once
// What the main window's controller asks of the window on screen. The wx
// main window implements it; without a window (the "init" run, a send from
// the command line) the controller has no view and these steps do nothing.
#include <string>

namespace app {

class MainView {
 public:
  virtual ~MainView() = default;
  // False while a modal dialog or message box of the program is open over it.
  virtual bool IsTopLevelEnabled() const = 0;
  // Restores the window when minimised and brings it to the front.
  virtual void BringToFront() = 0;
  virtual void ShowStatusText(const std::string& text) = 0;
  virtual void SetQueuedButtonEnabled(bool enabled) = 0;
};

}  // namespace app
