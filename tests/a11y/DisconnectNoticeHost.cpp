// A test-only window for the journeys: shows the notice that asks to unplug
// the Quillet after a firmware update, as the main window does, again after
// each Enter, so it can be walked through with the keyboard and AT-SPI.
//
// Usage: disconnect_notice_host [GONE-AFTER-MS]
// Prints one line per showing: "Enter", "Escape" or "Gone" (the device went
// away GONE-AFTER-MS milliseconds after the start), then exits 0.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/timer.h>

#include "ui/DisconnectNoticeDlg.h"
#include "ui/Focus.h"

namespace {

const char* kCaption = "Please Disconnect";
const char* kText =
    "The firmware update has been successfully sent to the Quillet.\n\n"
    "Please disconnect your Quillet now so the update may be installed.";

class HostApp : public wxApp {
 public:
  bool OnInit() override { return true; }  // the argument is read below, not by wx

  int OnRun() override {
    ui::ActivateNewDialogs();
    long goneAfter = argc > 1 ? std::strtol(argv[1].utf8_str(), nullptr, 10) : 0;
    ui::CDisconnectNoticeDlg* shown = nullptr;
    wxTimer removal;
    removal.Bind(wxEVT_TIMER, [&shown](wxTimerEvent&) {
      if (shown) shown->DeviceGone();
    });
    if (goneAfter > 0) removal.StartOnce(static_cast<int>(goneAfter));
    for (;;) {
      ui::CDisconnectNoticeDlg dialog(nullptr, kCaption, kText);
      shown = &dialog;
      app::DisconnectNoticeEnd end = dialog.Run();
      shown = nullptr;
      const char* said = end == app::DisconnectNoticeEnd::Enter    ? "Enter"
                         : end == app::DisconnectNoticeEnd::Escape ? "Escape"
                                                                   : "Gone";
      std::printf("%s\n", said);
      std::fflush(stdout);
      if (end != app::DisconnectNoticeEnd::Enter) return 0;
    }
  }
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(HostApp);

int main(int argc, char** argv) { return wxEntry(argc, argv); }
