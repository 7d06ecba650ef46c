#include "ui/TransferApp.h"

#include <memory>
#include <string>
#include <vector>

#include <wx/init.h>
#include <wx/dialog.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "app/AutomationPrompter.h"
#include "app/CQLUI.h"
#include "app/Handoff.h"
#include "app/ProgramRun.h"
#include "core/ProgramUtilities.h"
#include "app/TransferCommandLine.h"
#include "platform/ConfigStore.h"
#include "platform/HandoffSocket.h"
#include "platform/Signals.h"
#include "ui/WxWorkThread.h"
#include "ui/MainWindow.h"
#include "ui/OptionsSheet.h"
#include "ui/ProgramIcon.h"
#include "ui/ProgressDlg.h"
#include "ui/WxPrompter.h"

wxIMPLEMENT_APP_NO_MAIN(ui::TransferApp);

namespace ui {
namespace {

// SIGTERM or SIGINT while the window runs: the window ends as Close does. A
// running send stops at its next progress event (the controller sees the same
// flag), open dialogs are ended, and the settings are saved at once, so that
// even a box that cannot be ended from here loses nothing: after a second
// and a half the process ends by itself, within the two seconds a session
// gives a program that is asked to end.
class TerminationWatch {
 public:
  TerminationWatch(MainWindow& frame, app::CQLUI& window, platform::ConfigStore& store)
      : frame_(frame), window_(window), store_(store) {}

  void Check() {
    if (!platform::TerminationRequested().load()) return;
    if (!asked_) {
      asked_ = true;
      window_.Settings().Save(store_);
      window_.SaveRecentFolders();
      deadline_.Start();
    }
    for (wxWindow* w : wxTopLevelWindows) {
      auto* dialog = wxDynamicCast(w, wxDialog);
      if (!dialog || dialog == &frame_ || !dialog->IsShown()) continue;
      if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
      else dialog->Hide();
    }
    // A running job sees the request at its next step; the window closes after it.
    if (frame_.IsModal() && !window_.JobRunning()) frame_.CloseWindow();
    if (deadline_.Time() > 1500) std::_Exit(0);
  }

 private:
  MainWindow& frame_;
  app::CQLUI& window_;
  platform::ConfigStore& store_;
  bool asked_ = false;
  wxStopWatch deadline_;
};

int RunInteractive(app::CQLUI& window, WxPrompter* wxPrompter, app::AutomationPrompter* automation,
                   platform::ConfigStore& store) {
  MainWindow frame(window, automation);
  if (wxPrompter) wxPrompter->SetMainWindow(&frame);
  ProgressDialogFactory progress(&frame);
  window.SetProgressFactory(&progress);
  WxWorkThread work(&frame);
  window.SetWorkThread(&work);
  WxSettingsWindows settingsWindows(&frame);
  window.SetSettingsWindows(&settingsWindows);

  // The hand-off endpoint exists exactly while the window does.
  app::HandoffReceiver receiver(window);
  platform::HandoffServer server;
  server.Listen(app::HandoffSocketPath(),
                [&](const platform::HandoffFrame& f, int id) { return receiver.OnFrame(f, id); });
  receiver.Serve(server);
  TerminationWatch termination(frame, window, store);
  // A hand-off may run a whole send inside this timer's handler. The timer is
  // restarted first, so it keeps firing in the loops that the send runs
  // (progress, message boxes) and other instances get their answer meanwhile.
  wxTimer poll;
  poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    poll.StartOnce(50);
    termination.Check();
    server.Poll();
  });
  poll.StartOnce(50);

  frame.ShowModal();

  poll.Stop();
  server.Close();
  window.SetWorkThread(nullptr);
  window.SetProgressFactory(nullptr);
  window.SetSettingsWindows(nullptr);
  if (wxPrompter) wxPrompter->SetMainWindow(nullptr);
  return 0;
}

// The windows of a run on a display.
class WxWindowSide : public app::WindowSide {
 public:
  core::Prompter& WindowPrompter() override { return prompter_; }

  void HoldBoxOpen(int ms) override {
    wxWindowDisabler disabler;
    wxStopWatch watch;
    // A request to end the program closes the box, as it would a real one.
    while (watch.Time() < ms && !platform::TerminationRequested().load()) {
      wxTheApp->Yield(true);
      wxMilliSleep(10);
    }
  }

  // Without a window the progress dialog stands alone on the screen.
  void BeginCommandLineSend(app::CQLUI& window) override {
    progress_ = std::make_unique<ProgressDialogFactory>(nullptr);
    window.SetProgressFactory(progress_.get());
    work_ = std::make_unique<WxWorkThread>(nullptr);
    window.SetWorkThread(work_.get());
  }
  void EndCommandLineSend(app::CQLUI& window) override {
    window.SetWorkThread(nullptr);
    work_.reset();
    window.SetProgressFactory(nullptr);
    progress_.reset();
  }

  int RunWindow(app::CQLUI& window, app::AutomationPrompter* automation, platform::ConfigStore& store) override {
    return RunInteractive(window, automation ? nullptr : &prompter_, automation, store);
  }

 private:
  WxPrompter prompter_;
  std::unique_ptr<ProgressDialogFactory> progress_;
  std::unique_ptr<WxWorkThread> work_;
};

}  // namespace

int RunWithWindows(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  app::TransferCommandLine line;
  line.Parse(args);
  // Before any library starts, so none installs handlers of its own.
  platform::InstallTerminationHandlers();

  const bool haveDisplay = wxEntryStart(argc, argv);
  if (haveDisplay) {
    wxTheApp->CallOnInit();
    UseProgramIconForWindows(core::ProgramUtilities().GetProgramFolder());
  }
  int exitCode = 0;
  {
    WxWindowSide windows;
    exitCode = app::RunTransfer(line, haveDisplay ? &windows : nullptr);
  }
  if (haveDisplay) {
    wxTheApp->OnExit();
    wxEntryCleanup();
  }
  return exitCode;
}

}  // namespace ui
