#include "ui/TransferApp.h"

#include <cstdio>
#include <memory>

#include <wx/init.h>
#include <wx/timer.h>

#include "app/CQLUI.h"
#include "app/Handoff.h"
#include "app/ProgramUtilities.h"
#include "app/TransferCommandLine.h"
#include "platform/ConfigStore.h"
#include "platform/HandoffSocket.h"
#include "platform/SingleInstance.h"
#include "ui/AutomationPrompter.h"
#include "ui/MainWindow.h"
#include "ui/ProgressDlg.h"
#include "ui/WxPrompter.h"

wxIMPLEMENT_APP_NO_MAIN(ui::TransferApp);

namespace ui {
namespace {

// Messages of a run that could not open the display go to standard error.
class ConsolePrompter : public app::Prompter {
 public:
  app::PromptResult Show(const std::string& text, const app::PromptOptions& options) override {
    std::fprintf(stderr, "%s: %s\n", options.caption.c_str(), text.c_str());
    return app::DefaultAnswer(options);
  }
  void Beep() override {}
};

int RunInteractive(app::CQLUI& window, WxPrompter* wxPrompter, AutomationPrompter* automation) {
  MainWindow frame(window, automation);
  if (wxPrompter) wxPrompter->SetMainWindow(&frame);
  ProgressDialogFactory progress(&frame);
  window.SetProgressFactory(&progress);

  // The hand-off endpoint exists exactly while the window does.
  app::HandoffReceiver receiver(window);
  platform::HandoffServer server;
  server.Listen(app::HandoffSocketPath(),
                [&](const platform::HandoffFrame& f, int id) { return receiver.OnFrame(f, id); });
  // A hand-off may run a whole send inside this timer's handler. The timer is
  // restarted first, so it keeps firing in the loops that the send runs
  // (progress, message boxes) and other instances get their answer meanwhile.
  wxTimer poll;
  poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    poll.StartOnce(50);
    server.Poll();
  });
  poll.StartOnce(50);

  frame.ShowModal();

  poll.Stop();
  server.Close();
  window.SetProgressFactory(nullptr);
  if (wxPrompter) wxPrompter->SetMainWindow(nullptr);
  return 0;
}

}  // namespace

int TransferApp::Run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  app::TransferCommandLine line;
  line.Parse(args);

  platform::InstanceLock lock(platform::kTransferInstanceName);
  if (lock.AlreadyExisted()) return app::RunSecondInstance(line, app::HandoffSocketPath());

  bool haveDisplay = wxEntryStart(argc, argv);
  if (haveDisplay) wxTheApp->CallOnInit();

  std::unique_ptr<AutomationPrompter> automation = AutomationPrompter::FromEnvironment();
  WxPrompter wxPrompter;
  ConsolePrompter console;
  app::Prompter* prompter = automation ? static_cast<app::Prompter*>(automation.get())
                            : haveDisplay ? static_cast<app::Prompter*>(&wxPrompter)
                                          : static_cast<app::Prompter*>(&console);

  int exitCode = 0;
  {
    app::ProgramUtilities utilities;
    app::CQLUI window(utilities, *prompter);

    std::unique_ptr<platform::ConfigStore> store = platform::OpenFileConfigStore(platform::DefaultSettingsPath());
    window.Settings().Load(*store, utilities.GetTempFolder());
    window.SetConfigStore(store.get());

    if (line.init) {
      window.Settings().Sounds = 0;
      window.InitializeComponents();
    } else if (line.uninit) {
      // The desktop entries are removed by the shell integration.
    } else {
      window.SetUpdated(line.updated);
      if (!window.InitializeComponents()) {
        exitCode = 1;
      } else {
        if (!line.fileList.empty()) {
          window.SetQuiet(line.quiet);
          window.SetDeleteAfterSend(line.deleteAfterSend);
          window.SetVerifyCopies(line.verify);
          window.SetNoProgress(line.noProgress);
          // Without a window the progress dialog stands alone on the screen.
          ProgressDialogFactory progress(nullptr);
          if (haveDisplay) window.SetProgressFactory(&progress);
          if (!window.SendFileList(line.fileList, line.targetFolder)) exitCode = 1;
          window.SetProgressFactory(nullptr);
        } else if (haveDisplay) {
          exitCode = RunInteractive(window, automation ? nullptr : &wxPrompter, automation.get());
        } else {
          std::fprintf(stderr, "Quillet Transfer needs a display to show its window.\n");
          exitCode = 1;
        }
        window.Settings().Save(*store);
      }
    }
  }
  if (haveDisplay) {
    wxTheApp->OnExit();
    wxEntryCleanup();
  }
  return exitCode;
}

}  // namespace ui
