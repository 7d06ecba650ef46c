#include "ui/WxWorkThread.h"

#include <wx/evtloop.h>
#include <wx/window.h>

#include "ui/Focus.h"

namespace ui {

WxWorkThread::WxWorkThread(wxWindow* mainWindow) : mainWindow_(mainWindow), finishCheck_(&handler_) {
  handler_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { EndLoopWhenFinished(); });
}

WxWorkThread::~WxWorkThread() {
  finishCheck_.Stop();
  handler_.DeletePendingEvents();
}

void WxWorkThread::Wake() {
  // Queued from any thread; runs on the window's thread in whatever loop is
  // running there, a message box's too.
  handler_.CallAfter([this] {
    ServeCalls();
    EndLoopWhenFinished();
  });
}

void WxWorkThread::EndLoopWhenFinished() {
  // Only the job's own loop is ended, and only when it is the one running:
  // a box still open over it ends first.
  if (Finished() && loop_ && wxEventLoopBase::GetActive() == loop_) loop_->ScheduleExit();
}

void WxWorkThread::Serve() {
  // The main window takes no command while the job runs; a progress window
  // has disabled it already, a send without one disables it here.
  FocusReturn focusBack(mainWindow_);
  const bool enableAtEnd = mainWindow_ && mainWindow_->IsEnabled();
  if (enableAtEnd) mainWindow_->Disable();
  finishCheck_.Start(100);
  while (!Finished()) {
    wxGUIEventLoop loop;
    loop_ = &loop;
    loop.Run();
    loop_ = nullptr;
  }
  finishCheck_.Stop();
  if (enableAtEnd) {
    mainWindow_->Enable();
    focusBack.Restore();
  }
}

}  // namespace ui
