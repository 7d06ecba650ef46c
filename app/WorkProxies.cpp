/*
 * Carries prompts and progress calls to the window's thread through a WorkThread, or makes them
 * directly when none is set. Steps that give an answer use Call and may write to the caller's
 * locals, because it waits for them; beeps and texts use Post and do not wait. An opened window
 * comes back in a wrapper that sends its later calls the same way.
 */
#include "app/WorkProxies.h"

namespace app {
namespace {

class ThreadedProgress : public ProgressWindow {
 public:
  ThreadedProgress(std::unique_ptr<ProgressWindow> inner, core::WorkThread& work)
      : inner_(std::move(inner)), work_(work) {}
  // Closed on the window's thread, after every line posted before.
  ~ThreadedProgress() override {
    work_.Call([this] { inner_.reset(); });
  }

  bool Update(int position, int range) override {
    bool goOn = true;
    work_.Call([&] { goOn = inner_->Update(position, range); });
    return goOn;
  }
  bool WasCancelled() const override {
    bool cancelled = false;
    work_.Call([&] { cancelled = inner_->WasCancelled(); });
    return cancelled;
  }
  void SetText(const std::string& text) override {
    // The text is copied into the step, since the caller's string may be gone when it runs.
    work_.Post([window = inner_.get(), text] { window->SetText(text); });
  }
  void SetCaption(const std::string& caption) override {
    work_.Post([window = inner_.get(), caption] { window->SetCaption(caption); });
  }

 private:
  std::unique_ptr<ProgressWindow> inner_;
  core::WorkThread& work_;
};

}  // namespace

core::PromptResult ThreadedPrompter::Show(const std::string& text, const core::PromptOptions& options) {
  if (!work_) return inner_.Show(text, options);
  core::PromptResult result = core::PromptResult::None;
  work_->Call([&] { result = inner_.Show(text, options); });
  return result;
}

void ThreadedPrompter::Beep() {
  if (!work_) {
    inner_.Beep();
    return;
  }
  work_->Post([this] { inner_.Beep(); });
}

std::unique_ptr<ProgressWindow> ThreadedProgressFactory::Open(const std::string& caption, bool cancelVisible) {
  if (!factory_) return nullptr;
  if (!work_) return factory_->Open(caption, cancelVisible);
  std::unique_ptr<ProgressWindow> window;
  work_->Call([&] { window = factory_->Open(caption, cancelVisible); });
  // Null is passed on unwrapped, because ThreadedProgress uses its inner window without a check.
  if (!window) return nullptr;
  return std::make_unique<ThreadedProgress>(std::move(window), *work_);
}

}  // namespace app
