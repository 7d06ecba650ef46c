#pragma once
// The worker of long work under the wx event loop: while a job runs, the
// window's thread runs a loop of its own, so it draws, takes keys and answers
// the screen reader; the worker's calls arrive as events of that loop. The
// main window takes no command meanwhile (it is disabled, as under a
// progress window), and gets its focus back afterwards.
#include <wx/event.h>
#include <wx/timer.h>

#include "core/WorkThread.h"

class wxWindow;
class wxEventLoopBase;

namespace ui {

class WxWorkThread : public core::WorkThread {
 public:
  // `mainWindow` may be null (a send from the command line has none).
  explicit WxWorkThread(wxWindow* mainWindow);
  ~WxWorkThread() override;

 protected:
  void Wake() override;
  void Serve() override;

 private:
  void EndLoopWhenFinished();

  wxWindow* mainWindow_;
  wxEvtHandler handler_;  // the worker's calls arrive as events of this handler
  wxTimer finishCheck_;   // ends the loop even if a wake-up was spent inside a nested loop
  wxEventLoopBase* loop_ = nullptr;
};

}  // namespace ui
