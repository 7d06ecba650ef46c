#pragma once
// How logic talks to the user: message boxes and the warning beep. The wx
// version lives in ui/; tests and the automation seam use ScriptedPrompter.
#include <string>
#include <utility>

namespace core {

enum class PromptResult { None, Ok, Cancel, Yes, No, Retry, Abort, Ignore };
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class PromptIcon { None, Information, Warning, Error, Question };

struct PromptOptions {
  std::string caption;  // empty: the application title
  PromptButtons buttons = PromptButtons::Ok;
  PromptIcon icon = PromptIcon::None;
  int defaultButton = 0;    // 0 first, 1 second, 2 third
  bool foreground = false;  // owned by the foreground window (see ResolveMessageOwner)

  PromptOptions& Caption(std::string c) { caption = std::move(c); return *this; }
  PromptOptions& Buttons(PromptButtons b) { buttons = b; return *this; }
  PromptOptions& Icon(PromptIcon i) { icon = i; return *this; }
  PromptOptions& DefaultButton(int n) { defaultButton = n; return *this; }
  PromptOptions& Foreground(bool f = true) { foreground = f; return *this; }
};

// The answer a box gives when its default button is pressed.
PromptResult DefaultAnswer(const PromptOptions& options);

class Prompter {
 public:
  virtual ~Prompter() = default;
  // Shows a message box and returns the button pressed.
  virtual PromptResult Show(const std::string& text, const PromptOptions& options) = 0;
  // The warning beep for refused keys and impossible navigation.
  virtual void Beep() = 0;
};

// Which window owns a message box. Windows are opaque handles here (0: none).
struct MessageOwner {
  long owner = 0;             // the window that owns the box; 0 for an unowned box
  long disableDuringBox = 0;  // a window to disable while the box is open; 0: none
};

// The owner rule of message boxes: normally the last active popup of the
// main window's top-level parent owns the box. A box that must come to the
// foreground is owned by the foreground window's last active popup instead,
// and the normal owner, when it is another window, is disabled meanwhile.
MessageOwner ResolveMessageOwner(long normalOwner, long foregroundPopup, bool foreground);

}  // namespace core
