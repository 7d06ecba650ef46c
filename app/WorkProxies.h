#pragma once
// The window's things as the work on the worker thread sees them: every
// message box and every progress window is opened, changed and closed on the
// window's thread through the job's WorkThread. Without a WorkThread (a run
// without a window, most tests) they pass straight through.
#include <memory>
#include <string>

#include "app/Progress.h"
#include "core/Prompter.h"
#include "core/WorkThread.h"

namespace app {

class ThreadedPrompter : public core::Prompter {
 public:
  explicit ThreadedPrompter(core::Prompter& inner) : inner_(inner) {}
  void SetWorkThread(core::WorkThread* work) { work_ = work; }

  core::PromptResult Show(const std::string& text, const core::PromptOptions& options) override;
  void Beep() override;

 private:
  core::Prompter& inner_;
  core::WorkThread* work_ = nullptr;
};

class ThreadedProgressFactory : public ProgressFactory {
 public:
  void SetWorkThread(core::WorkThread* work) { work_ = work; }
  void SetFactory(ProgressFactory* factory) { factory_ = factory; }

  // A progress step waits for the window's thread, so Cancel is seen at the
  // very next step; a line of text does not wait.
  std::unique_ptr<ProgressWindow> Open(const std::string& caption, bool cancelVisible) override;

 private:
  ProgressFactory* factory_ = nullptr;
  core::WorkThread* work_ = nullptr;
};

}  // namespace app
