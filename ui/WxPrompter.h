#pragma once
// Message boxes and the beep with wx. The owner of a box follows the rule of
// ResolveMessageOwner: normally the main window; a box that must come to the
// foreground (during a hand-off) is owned by the active window and the main
// window is disabled meanwhile. While a box is open every other window of the
// program is disabled, so the main window reports that it is not ready.
#include "core/Prompter.h"

class wxWindow;

namespace ui {

class WxPrompter : public core::Prompter {
 public:
  // `mainWindow` may change; none while the program has no window.
  void SetMainWindow(wxWindow* window) { mainWindow_ = window; }
  core::PromptResult Show(const std::string& text, const core::PromptOptions& options) override;
  void Beep() override;

 private:
  wxWindow* mainWindow_ = nullptr;
};

}  // namespace ui
