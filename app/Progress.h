#pragma once
// The progress window of a long operation (a batch send, a note
// synchronisation, a retrieval, the firmware wait). Logic drives it through
// this interface; the wx dialog implements it, tests use a fake. Every
// Update lets pending events run, so the window stays alive and a press of
// Cancel is seen at the next step.
#include <memory>
#include <string>

namespace app {

class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;
  // Sets the bar to `position` of `range` (not when either is -1). Then runs
  // pending events. False once Cancel was pressed.
  virtual bool Update(int position, int range) = 0;
  virtual bool WasCancelled() const = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual void SetCaption(const std::string& caption) = 0;
};

// Makes progress windows over the main window, which stays disabled while
// the window lives.
class ProgressFactory {
 public:
  virtual ~ProgressFactory() = default;
  virtual std::unique_ptr<ProgressWindow> Open(const std::string& caption, bool cancelVisible) = 0;
};

// The rules of the dialog without the dialog: the sticky Cancel and the bar.
class ProgressModel {
 public:
  struct Bar {
    bool changed = false;  // false: leave range, position and visibility alone
    int position = 0;
    int range = 0;
    bool visible = true;
  };
  // The bar is shown for a single item too: a screen reader speaks a
  // progress bar's value by itself, and a hidden bar leaves a long send silent.
  Bar Update(int position, int range) const {
    if (position == -1 || range == -1) return {};
    return {true, position, range, true};
  }
  void Cancel() { goOn_ = false; }
  bool GoOn() const { return goOn_; }

 private:
  bool goOn_ = true;  // once Cancel is pressed it is never set back
};

// The words that end a batch send, for the status line: "Sent 30 files.",
// or how many of them went when the batch stopped early.
inline std::string BatchEndText(int sent, int total) {
  auto files = [](int n) { return std::to_string(n) + (n == 1 ? " file." : " files."); };
  if (sent == total) return "Sent " + files(total);
  if (sent == 0) return "No file was sent.";
  return "Sent " + std::to_string(sent) + " of " + files(total);
}

}  // namespace app
