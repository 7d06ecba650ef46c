#include "ui/TransferApp.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <wx/init.h>
#include <wx/dialog.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include "app/CQLUI.h"
#include "app/Handoff.h"
#include "app/ProgramUtilities.h"
#include "app/TransferCommandLine.h"
#include "platform/ConfigStore.h"
#include "platform/HandoffSocket.h"
#include "platform/Signals.h"
#include "platform/SingleInstance.h"
#include "shell/ShellIntegration.h"
#include "ui/AutomationPrompter.h"
#include "ui/MainWindow.h"
#include "ui/OptionsSheet.h"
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

// SIGTERM or SIGINT while the window runs: the window ends as Close does. A
// running send stops at its next progress event (the controller sees the same
// flag), open dialogs are ended, and the settings are saved at once, so that
// even a box that cannot be ended from here loses nothing: after a few
// seconds the process ends by itself.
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
    if (frame_.IsModal()) frame_.CloseWindow();
    if (deadline_.Time() > 3000) std::_Exit(0);
  }

 private:
  MainWindow& frame_;
  app::CQLUI& window_;
  platform::ConfigStore& store_;
  bool asked_ = false;
  wxStopWatch deadline_;
};

int RunInteractive(app::CQLUI& window, WxPrompter* wxPrompter, AutomationPrompter* automation,
                   platform::ConfigStore& store) {
  MainWindow frame(window, automation);
  if (wxPrompter) wxPrompter->SetMainWindow(&frame);
  ProgressDialogFactory progress(&frame);
  window.SetProgressFactory(&progress);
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
  window.SetProgressFactory(nullptr);
  window.SetSettingsWindows(nullptr);
  if (wxPrompter) wxPrompter->SetMainWindow(nullptr);
  return 0;
}

bool DisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

// A send from the command line that shows nothing (quiet, no progress
// window) or has no display to show it on needs no toolkit: it starts
// faster and prints nothing but its own messages.
bool NeedsToolkit(const app::TransferCommandLine& line) {
  if (!DisplayAvailable()) return false;
  bool commandLineSend = !line.init && !line.uninit && !line.fileList.empty();
  return !(commandLineSend && line.quiet && line.noProgress);
}

// The desktop integration for the running program: its own path and the
// launcher beside it.
shell::ShellIntegration ShellFor(app::ProgramUtilities& utilities, shell::DatabaseTools& tools) {
  shell::ProgramFiles programs = shell::ProgramFiles::InFolder(utilities.GetProgramFolder());
  programs.program = utilities.GetModulePath();
  return shell::ShellIntegration(shell::ShellPlaces::FromEnvironment(), programs, tools);
}

}  // namespace

int TransferApp::Run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  app::TransferCommandLine line;
  line.Parse(args);
  if (!line.unknownSwitches.empty()) {
    for (const std::string& word : line.unknownSwitches) {
      std::fprintf(stderr, "Quillet Transfer: \"%s\" is not a switch of ql, nor a file or folder.\n", word.c_str());
    }
    std::fprintf(stderr, "usage: ql [/q] [/del] [/noprogress] [/qlfolder \\FOLDER] FILE-OR-FOLDER...\n");
    return 1;
  }

  platform::InstanceLock lock(platform::kTransferInstanceName);
  if (lock.AlreadyExisted()) return app::RunSecondInstance(line, app::HandoffSocketPath());
  // Before any library starts, so none installs handlers of its own.
  platform::InstallTerminationHandlers();

  bool haveDisplay = NeedsToolkit(line) && wxEntryStart(argc, argv);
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
    window.SetStopSignal(&platform::TerminationRequested());

    std::unique_ptr<platform::ConfigStore> store = platform::OpenFileConfigStore(platform::DefaultSettingsPath());
    window.Settings().Load(*store, utilities.GetTempFolder());
    window.SetConfigStore(store.get());

    shell::SystemDatabaseTools databaseTools;
    if (line.init) {
      window.Settings().Sounds = 0;
      window.InitializeComponents();
      // Registered even when a component failed to start: the desktop
      // entries do not depend on them, and this run is how they are made.
      shell::ShellIntegration shell = ShellFor(utilities, databaseTools);
      shell.RegisterShellEntries(true);
      shell.RegisterFileTypes(true);
    } else if (line.uninit) {
      shell::ShellIntegration shell = ShellFor(utilities, databaseTools);
      shell.RegisterFileTypes(false);
      shell.RegisterShellEntries(false);
    } else {
      // Entries written for a program in another folder follow this one;
      // when they are current this reads one small file.
      ShellFor(utilities, databaseTools).FollowProgram();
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
          // Scripts and file managers learn here what did not reach the card.
          for (const std::string& path : window.NotSent()) {
            std::fprintf(stderr, "Quillet Transfer: not sent: %s\n", path.c_str());
          }
        } else if (haveDisplay) {
          exitCode = RunInteractive(window, automation ? nullptr : &wxPrompter, automation.get(), *store);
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
