#include "app/ProgramRun.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AutomationPrompter.h"
#include "app/CQLUI.h"
#include "app/Handoff.h"
#include "core/ProgramUtilities.h"
#include "app/QlUsage.h"
#include "core/Prompter.h"
#include "app/WindowModule.h"
#include "platform/ConfigStore.h"
#include "platform/Signals.h"
#include "platform/TextPath.h"
#include "platform/SingleInstance.h"
#include "shell/ShellIntegration.h"

namespace app {
namespace {

// Messages of a run that shows no windows go to standard error.
class ConsolePrompter : public core::Prompter {
 public:
  core::PromptResult Show(const std::string& text, const core::PromptOptions& options) override {
    std::fprintf(stderr, "%s: %s\n", options.caption.c_str(), text.c_str());
    return core::DefaultAnswer(options);
  }
  void Beep() override {}
};

// The desktop integration for the running program: its own path and the
// launcher beside it.
shell::ShellIntegration ShellFor(core::ProgramUtilities& utilities, shell::DatabaseTools& tools) {
  shell::ProgramFiles programs = shell::ProgramFiles::InFolder(utilities.GetProgramFolder());
  programs.program = utilities.GetModulePath();
  return shell::ShellIntegration(shell::ShellPlaces::FromEnvironment(), programs, tools);
}

// The window module's entry, or null (and why on standard error) when it
// cannot be loaded. The module stays loaded for the rest of the process.
QlWindowMainFunction LoadWindowModule() {
  const std::string path = core::ProgramUtilities().GetProgramFolder() + "/" QL_WINDOW_MODULE;
  // Global, as if the program were linked with the toolkit: the toolkit's
  // own modules (the accessibility bridge among them) expect its symbols.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!module) {
    std::fprintf(stderr, "Quillet Transfer cannot show its windows: %s\n", dlerror());
    return nullptr;
  }
  auto entry = reinterpret_cast<QlWindowMainFunction>(dlsym(module, QL_WINDOW_ENTRY));
  if (!entry) std::fprintf(stderr, "Quillet Transfer cannot show its windows: %s\n", dlerror());
  return entry;
}

// Whether a display is set (X11 or Wayland).
bool DisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

}  // namespace

bool NeedsToolkit(const TransferCommandLine& line) {
  if (!DisplayAvailable()) return false;
  bool commandLineSend = !line.init && !line.uninit && !line.files.empty();
  return !(commandLineSend && line.quiet && line.noProgress);
}

int RunTransfer(const TransferCommandLine& line, WindowSide* windows) {
  std::unique_ptr<AutomationPrompter> automation = AutomationPrompter::FromEnvironment();
  ConsolePrompter console;
  core::Prompter* prompter = automation ? static_cast<core::Prompter*>(automation.get())
                       : windows  ? &windows->WindowPrompter()
                                  : static_cast<core::Prompter*>(&console);
  if (automation && windows) automation->SetHold([windows](int ms) { windows->HoldBoxOpen(ms); });

  int exitCode = 0;
  core::ProgramUtilities utilities;
  CQLUI window(utilities, *prompter);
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
    ShellFor(utilities, databaseTools).Register();
    return 0;
  }
  if (line.uninit) {
    // Remembered, so that no later start registers again.
    ShellFor(utilities, databaseTools).Remove();
    return 0;
  }
  // Entries written for a program in another folder follow this one; when
  // they are current this reads one small file. The first start that shows
  // the window registers a program the system has no entries for; a send
  // from a script never writes into the desktop's folders on its own.
  shell::ShellIntegration shell = ShellFor(utilities, databaseTools);
  if (!(line.files.empty() && windows && shell.RegisterOnFirstStart())) shell.FollowProgram();
  window.SetUpdated(line.updated);
  if (!window.InitializeComponents()) return 1;
  if (!line.files.empty()) {
    window.SetQuiet(line.quiet);
    window.SetDeleteAfterSend(line.deleteAfterSend);
    window.SetVerifyCopies(line.verify);
    window.SetNoProgress(line.noProgress);
    if (windows) windows->BeginCommandLineSend(window);
    if (!window.SendFileList(line.files, line.targetFolder)) exitCode = 1;
    if (windows) windows->EndCommandLineSend(window);
    // Scripts and file managers learn here what did not reach the card.
    for (const std::string& path : window.NotSent()) {
      std::fprintf(stderr, "Quillet Transfer: not sent: %s\n", platform::VisibleName(path).c_str());
    }
    for (const std::string& path : window.Unconfirmed()) {
      std::fprintf(stderr, "Quillet Transfer: not confirmed on the Quillet: %s\n", platform::VisibleName(path).c_str());
    }
  } else if (windows) {
    exitCode = windows->RunWindow(window, automation.get(), *store);
  } else {
    std::fprintf(stderr, "Quillet Transfer needs a display to show its window.\n");
    exitCode = 1;
  }
  window.Settings().Save(*store);
  return exitCode;
}

int RunProgram(int argc, char** argv) {
  if (std::optional<int> answered = AnswerInfoRequest(argc, argv)) return *answered;
  std::vector<std::string> args(argv + 1, argv + argc);
  TransferCommandLine line;
  line.Parse(args);
  if (!line.unknownSwitches.empty()) {
    for (const std::string& word : line.unknownSwitches) {
      std::fprintf(stderr, "Quillet Transfer: \"%s\" is not a switch of ql, nor a file or folder.\n", word.c_str());
    }
    std::fprintf(stderr, "usage: ql [/q] [/del] [/noprogress] [/verify] [/qlfolder \\FOLDER] FILE-OR-FOLDER...\n");
    std::fprintf(stderr, "Try \"ql --help\" for the switches.\n");
    return 1;
  }

  platform::InstanceLock lock(platform::kTransferInstanceName);
  if (lock.AlreadyExisted()) return RunSecondInstance(line, HandoffSocketPath());
  if (NeedsToolkit(line)) {
    // The module runs the program itself, its termination handlers first.
    if (QlWindowMainFunction windowMain = LoadWindowModule()) return windowMain(argc, argv);
  }
  // Before any library starts, so none installs handlers of its own.
  platform::InstallTerminationHandlers();
  return RunTransfer(line, nullptr);
}

}  // namespace app
