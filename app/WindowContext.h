#pragma once
// What the main window's controllers share. CQLUI owns every piece named
// here; each controller is given this context and keeps only the state of
// its own concern.
#include <functional>
#include <string>

#include "app/MainView.h"
#include "app/Progress.h"
#include "core/ProgramUtilities.h"
#include "core/Prompter.h"
#include "core/TransferSettings.h"
#include "core/WorkThread.h"
#include "device/DeviceBinding.h"
#include "device/EngineBindings.h"
#include "send/Sounds.h"

namespace app {

// The window's services that belong to no single controller: the engines,
// started when first asked for; long work off the window's thread; and what
// the user is told.
class WindowServices {
 public:
  // Null when the engine cannot be started (the failure is remembered).
  virtual MurmexEngine* AudioEngine() = 0;
  virtual QbxEngine* BrailleTranslator() = 0;
  virtual device::TneLoader* Speech() = 0;
  // Why speech cannot be made: "The speech synthesizer TNE is not available."
  // and the start's own words.
  virtual std::string SpeechMissingText() const = 0;
  // Runs a long job on the worker (in place without one).
  virtual void RunJob(const std::function<void()>& job) = 0;
  // From a job: runs a step that shows a window on the window's thread.
  virtual void OnWindow(const std::function<void()>& step) = 0;
  // The worker thread of the window, or none (a run without a window loop):
  // background work posts what it shows through it.
  virtual core::WorkThread* Work() = 0;
  // A message box; in a quiet run, unless forced, nothing shows and the
  // answer is OK.
  virtual core::PromptResult ShowMessage(const std::string& text, core::PromptOptions options = {},
                                         bool forced = false) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  // A result on the status line, spoken by the screen reader.
  virtual void AnnounceStatus(const std::string& text) = 0;

 protected:
  ~WindowServices() = default;
};

struct WindowContext {
  core::TransferSettings& settings;
  core::ProgramUtilities& utilities;
  device::DeviceBinding& device;
  // Asks on the window's thread, also when a job on the worker asks.
  core::Prompter& prompter;
  send::Sounds& sounds;
  WindowServices& services;
  // The window on screen, or none; it may come and go during the run.
  MainView* const& view;
  // The progress windows of long work, or none (no window, or no progress asked).
  ProgressFactory* const& progress;
  // The run's flags: no messages; a hand-off from a second instance in hand.
  const bool& quiet;
  const bool& handoffInProgress;
};

}  // namespace app
