// Firmware, program and reader updates through the update tool.
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "app/UpdatesController.h"
#include "device/UpdateToolLoader.h"
#include "resources/strings.h"
#include "update/FirmwareRules.h"

namespace app {
namespace {

constexpr const char* kUnableToStartTool = "Unable to start the update tool.";
constexpr const char* kFirmwareUpdateError = "Error updating the Quillet firmware.";
constexpr const char* kFirmwareWaitCaption = "Sending Firmware Update";
constexpr const char* kPleaseDisconnectCaption = "Please Disconnect";
constexpr const char* kPleaseDisconnect =
    "The firmware update has been successfully sent to the Quillet.\n\n"
    "Please disconnect your Quillet now so the update may be installed.";
// ShowFirmwareWait counts this in one-second steps, so the wait lasts about 20 seconds.
constexpr int kFirmwareWaitSeconds = 20;

// The real update tool and the connected device.
class DeviceUpdateHost : public update::UpdateHost {
 public:
  // The device is held by reference and must outlive this host; the folder string is the host's
  // own.
  DeviceUpdateHost(device::DeviceBinding& device, std::string engineFolder)
      : device_(device), loader_(std::move(engineFolder)) {}
  UpdateTool* CreateTool(UpdateMessageFunction show, void* context) override { return loader_.Create(show, context); }
  void ReleaseTool(UpdateTool*) override { loader_.Release(); }
  bool FirmwareVersion(std::string& version) override {
    uint32_t serial = 0;
    // The call fills in a serial number as well, which is dropped; zero from it means that no
    // version was read.
    return device_.GetDeviceInfo(version, serial) != 0;
  }
  bool SendFirmware(const std::string& path) override { return device_.UpdateDevice(path) != 0; }
  void Sleep(int milliseconds) override { usleep(static_cast<useconds_t>(milliseconds) * 1000); }

 private:
  device::DeviceBinding& device_;
  device::UpdateToolLoader loader_;
};

// The tool's own messages go to the user as message boxes.
struct ToolMessages {
  // The tool is given this struct's address as its context, so the struct has to live as long as
  // the tool does.
  core::Prompter* prompter;
};
void ShowToolMessage(void* context, const char* text) {
  core::ProgramUtilities::ShowMessageBox(*static_cast<ToolMessages*>(context)->prompter, text ? text : "");
}

// Keeps the window answering while the update tool waits on the feed. After
// a moment (three calls, about 300 ms) a progress window opens: the window
// below is then disabled, so a hand-off is answered "busy" at once, and
// events run at every call. Cancel, or a request to end the program, stops
// the wait.
class FeedWait {
 public:
  FeedWait(ProgressFactory* factory, std::function<bool()> stopRequested)
      : factory_(factory), stopRequested_(std::move(stopRequested)) {}
  // Static, because the tool takes a plain function with a context pointer. The sense turns round
  // here: GoOn's true becomes 0 (keep waiting), false becomes 1 (stop).
  static int32_t Call(void* self) { return static_cast<FeedWait*>(self)->GoOn() ? 0 : 1; }

 private:
  bool GoOn() {
    // Asked before anything else, so a request to end the program counts even when no progress
    // window is open.
    if (stopRequested_()) return false;
    // Calls are counted only until a window exists: the first two just go on, the third opens it.
    // If Open gives null, the next call tries again, since the count is already past 3.
    if (!progress_ && factory_ && ++calls_ >= 3) progress_ = factory_->Open("Checking for Updates", true);
    // Without a window there is nothing to cancel, so the wait goes on; with one, a false from
    // Update ends it.
    return !progress_ || progress_->Update(-1, -1);
  }

  ProgressFactory* factory_;
  std::function<bool()> stopRequested_;
  std::unique_ptr<ProgressWindow> progress_;
  int calls_ = 0;
};

// One use of the update tool: given back on every path.
class ToolUse {
 public:
  // The tool gets the addresses of messages_ and of the caller's wait, so both must stay in place
  // until the destructor has released it.
  ToolUse(update::UpdateHost& host, core::Prompter& prompter, FeedWait& wait) : host_(host), messages_{&prompter} {
    tool_ = host_.CreateTool(&ShowToolMessage, &messages_);
    if (tool_) tool_->SetWaitFunction(&FeedWait::Call, &wait);
  }
  ~ToolUse() {
    if (tool_) host_.ReleaseTool(tool_);
  }
  // A copy would release the same tool twice, and the tool would still point to the first object's
  // messages_.
  ToolUse(const ToolUse&) = delete;
  ToolUse& operator=(const ToolUse&) = delete;
  // Test this before any other use: the arrow, Check, Fetch, Install and FetchedPath use tool_
  // without a check.
  explicit operator bool() const { return tool_ != nullptr; }
  UpdateTool* operator->() const { return tool_; }

  int32_t Check() { return Step(&UpdateTool::Check); }
  int32_t Fetch() { return Step(&UpdateTool::Fetch); }
  int32_t Install() {
    int32_t status = -1;
    tool_->Install(0, &status);
    return status;
  }
  std::string FetchedPath() {
    const char* path = nullptr;
    tool_->GetFetchedPath(&path);
    // Copied into a string of our own, so the path does not depend on the tool's buffer. Null
    // becomes an empty path, which FetchAndSendFirmware takes as a failure.
    return path ? path : "";
  }

 private:
  // One body for the steps that only report a status. The -1 gives the result a defined value even
  // if the tool writes none.
  int32_t Step(void (UpdateTool::*step)(int32_t*)) {
    int32_t status = -1;
    (tool_->*step)(&status);
    return status;
  }

  update::UpdateHost& host_;
  ToolMessages messages_;
  UpdateTool* tool_ = nullptr;
};

}  // namespace

UpdatesController::~UpdatesController() = default;

// A host given through SetUpdateHost wins at every call. Otherwise the real one is made at first
// use and kept, so the engine folder is read only then.
update::UpdateHost& UpdatesController::Updates() {
  if (updateHost_) return *updateHost_;
  if (!ownUpdateHost_) ownUpdateHost_ = std::make_unique<DeviceUpdateHost>(context_.device, links_.engineFolder());
  return *ownUpdateHost_;
}

// Ends nothing by itself: it sets the flag, which also stops AwaitDisconnect's loop, and closes
// the window if there is one.
void UpdatesController::RequestQuit() {
  quitRequested_ = true;
  if (context_.view) context_.view->CloseWindow();
}

// A result of 1 covers both "nothing newer" and "sent", so a caller that must tell them apart
// reads `sent`. It is cleared first and so holds a value on every path.
int UpdatesController::UpdateFirmware(bool quiet, bool* sent) {
  if (sent) *sent = false;
  // The feed is asked and the firmware copied on the worker.
  bool copied = false;
  int result = 0;
  // The job writes to these locals by reference, and they are read right after, so RunJob must not
  // return before the job is done.
  context_.services.RunJob([&] { result = FetchAndSendFirmware(quiet, copied); });
  if (!copied) return result;
  if (sent) *sent = true;
  // By now the job has ended and its tool is released. A quiet run waits as well; only the message
  // box is left out.
  ShowFirmwareWait();
  if (!quiet) core::ProgramUtilities::ShowMessageBox(context_.prompter, res::LoadString(res::IDS_FIRMWARE_SENT));
  return 1;
}

int UpdatesController::FetchAndSendFirmware(bool quiet, bool& copied) {
  copied = false;
  // Declared before the tool so that it is destroyed after it: the tool holds a pointer to this
  // wait until it is released.
  FeedWait wait(context_.progress, [this] { return links_.stopRequested(); });
  ToolUse tool(Updates(), context_.prompter, wait);
  if (!tool) {
    if (!quiet) core::ProgramUtilities::ShowMessageBox(context_.prompter, kUnableToStartTool);
    return 0;
  }
  std::string version;
  if (!Updates().FirmwareVersion(version)) {
    // A quiet run takes an unreadable version as "go on", so RunStartupUpdateCheck still reaches
    // the program's own update.
    if (quiet) return 1;
    core::ProgramUtilities::ShowMessageBox(context_.prompter, "Error getting current firmware version.");
    return 0;
  }
  tool->InitFirmware(res::LoadString(res::IDS_FIRMWARE_SHORT_NAME).c_str(),
                     res::LoadString(res::IDS_FIRMWARE_PRODUCT).c_str(), version.c_str(), 0);
  tool->SetProgramFolder(context_.utilities.GetProgramFolder().c_str());

  int32_t status = tool.Check();
  if (status == UPDATE_NONE_NEWER) return 1;
  // A file fetched earlier is as good as a new one, since it still has to go to the device.
  // FetchAndInstallProgram stops at that status instead.
  if (status != UPDATE_OK && status != UPDATE_ALREADY_FETCHED) {
    if (!quiet) tool->ShowMessage(status);
    // UPDATE_BY_SYSTEM is no failure to the caller, though a run that is not quiet still shows the
    // tool's message for it.
    return status == UPDATE_BY_SYSTEM ? 1 : 0;
  }
  status = tool.Fetch();
  if (status != UPDATE_OK && status != UPDATE_ALREADY_FETCHED) {
    if (!quiet) tool->ShowMessage(status);
    return 0;
  }
  const std::string path = tool.FetchedPath();
  // An empty path fails here without the device being called.
  bool ok = !path.empty() && Updates().SendFirmware(path);
  if (!ok) {
    if (!quiet) {
      links_.showDeviceError(-1, 0, false);
      core::ProgramUtilities::ShowMessageBox(context_.prompter, kFirmwareUpdateError);
    }
    return 0;
  }
  // Set only once the device has taken the file; UpdateFirmware starts the wait and reports `sent`
  // by this alone.
  copied = true;
  return 1;
}

void UpdatesController::CheckFirmwareRequired() {
  if (!links_.isConnected()) return;
  std::string version;
  // A version that cannot be read leads to no offer and no message.
  if (!Updates().FirmwareVersion(version) || !update::NeedsFirmwareUpdate(version)) return;
  core::PromptResult answer = core::ProgramUtilities::ShowMessageBox(
      context_.prompter,
      "A Quillet firmware update is required to read files\nsent to the Quillet with this version of Quillet "
      "Transfer.\nPlease connect to the Internet and select OK to update your firmware.",
      core::PromptOptions().Buttons(core::PromptButtons::OkCancel));
  if (answer != core::PromptResult::Ok) return;
  bool sent = false;
  UpdateFirmware(false, &sent);
  // Still false when nothing newer was found or the sending failed; the program then carries on.
  if (sent) AwaitDisconnect();
}

// The return value says whether the file was firmware, `result` whether sending it worked: a
// firmware file that fails gives 1 with `result` 0. Files after the first are not looked at.
int UpdatesController::TryInstallFirmwareFile(const std::vector<std::string>& files, int& result) {
  result = 0;
  if (files.empty()) return 0;
  const std::string& path = files.front();
  if (!update::IsFirmwareFileName(path, res::LoadString(res::IDS_FIRMWARE_SHORT_NAME))) return 0;
  result = Updates().SendFirmware(links_.resolvePcPath(path)) ? 1 : 0;
  if (result) {
    ShowFirmwareWait();
    // Forced, so that the outcome shows in a quiet run too.
    context_.services.ShowMessage(res::LoadString(res::IDS_FIRMWARE_SENT), {}, true);
  } else {
    links_.showDeviceError(-1, 0, false);
    context_.services.ShowMessage(kFirmwareUpdateError, {}, true);
  }
  return 1;
}

void UpdatesController::ShowFirmwareWait() {
  // The device needs the time to take the file; the wait cannot be cut short.
  std::unique_ptr<ProgressWindow> window;
  if (context_.progress) window = context_.progress->Open(kFirmwareWaitCaption, false);
  context_.sounds.PlayProgressTone(-1);
  for (int i = 0; i < kFirmwareWaitSeconds; ++i) {
    // The position runs from 0 to 19 of 20, and the tone below from 0 to 95 in steps of 5.
    if (window) window->Update(i, kFirmwareWaitSeconds);
    context_.sounds.PlayProgressTone(5 * i);
    // Sleeping through the host lets a test's host skip the real seconds.
    Updates().Sleep(1000);
  }
}

// Every way out of the loop ends in RequestQuit, so a caller must expect the program to be closing
// when this returns.
void UpdatesController::AwaitDisconnect() {
  awaitingDisconnection_ = true;
  // Enter shows the notice again; Escape or the device going away ends it,
  // and the program with it.
  while (!quitRequested_ && !links_.stopRequested()) {
    if (links_.dialogs) {
      const DisconnectNoticeEnd end = links_.dialogs->ShowDisconnectNotice(kPleaseDisconnectCaption, kPleaseDisconnect);
      if (end != DisconnectNoticeEnd::Enter) break;
      continue;
    }
    // Without the window's dialogs a message box says the same.
    core::PromptResult answer = core::ProgramUtilities::ShowMessageBox(
        context_.prompter, kPleaseDisconnect,
        core::PromptOptions().Caption(kPleaseDisconnectCaption).Buttons(core::PromptButtons::OkCancel));
    if (answer != core::PromptResult::Ok) break;
  }
  awaitingDisconnection_ = false;
  RequestQuit();
}

// A result of 1 means that the install was started, and the caller should then end the program, as
// RunStartupUpdateCheck does.
int UpdatesController::UpdateSoftware(bool quiet) {
  // The feed is asked on the worker: a slow server never holds the window.
  int result = 0;
  context_.services.RunJob([&] { result = FetchAndInstallProgram(quiet); });
  return result;
}

int UpdatesController::FetchAndInstallProgram(bool quiet) {
  FeedWait wait(context_.progress, [this] { return links_.stopRequested(); });
  ToolUse tool(Updates(), context_.prompter, wait);
  if (!tool) {
    if (!quiet) core::ProgramUtilities::ShowMessageBox(context_.prompter, kUnableToStartTool);
    return 0;
  }
  core::FileVersion version;
  core::ProgramUtilities::ReadFileVersion(context_.utilities.GetModulePath(), version);
  tool->InitProgram(res::LoadString(res::IDS_PROGRAM_SHORT_NAME).c_str(), res::AppTitle().c_str(), version.ms,
                    version.ls, 0);
  tool->SetProgramFolder(context_.utilities.GetProgramFolder().c_str());

  int32_t status = tool.Check();
  if (status == UPDATE_NONE_NEWER || status == UPDATE_ALREADY_FETCHED) return 0;
  if (status == UPDATE_OK) {
    status = tool.Fetch();
    if (status == UPDATE_ALREADY_FETCHED) return 0;
    if (status == UPDATE_OK) {
      status = tool.Install();
      if (status == UPDATE_OK) return 1;
      if (status == UPDATE_ALREADY_FETCHED) return 0;
    }
  }
  // Reached with the status of whichever step failed, Check, Fetch or Install, so one message
  // serves all three.
  if (!quiet) tool->ShowMessage(status);
  return 0;
}

void UpdatesController::ReportUpdated(bool restartNeeded) {
  // snprintf cuts a longer text at 511 characters and still ends it with a null.
  char text[512];
  if (restartNeeded) {
    std::snprintf(text, sizeof text, "You must restart your computer before you can\nuse this updated version of %s.",
                  res::AppTitle().c_str());
  } else {
    core::FileVersion version;
    core::ProgramUtilities::ReadFileVersion(context_.utilities.GetModulePath(), version);
    std::snprintf(text, sizeof text, "%s has been successfully updated to version %s.", res::AppTitle().c_str(),
                  core::ProgramUtilities::FormatVersion(version).c_str());
  }
  context_.services.ShowMessage(text, {}, true);
}

void UpdatesController::FinishUpdate() {
  FeedWait wait(context_.progress, [this] { return links_.stopRequested(); });
  ToolUse tool(Updates(), context_.prompter, wait);
  if (!tool) return;
  int32_t status = 0;
  tool->FinishUpdate("ql", &status);
  tool->FinishUpdate("qlfw", &status);
}

int UpdatesController::OfferReaderUpdate(uint32_t versionHigh, uint32_t versionLow) {
  FeedWait wait(context_.progress, [this] { return links_.stopRequested(); });
  ToolUse tool(Updates(), context_.prompter, wait);
  if (!tool) return 0;
  tool->InitProgram("tlr", "Tomeline Reader", versionHigh, versionLow, 0);
  std::string reader = context_.utilities.GetReaderPath();
  // The folder is the reader's own, not this program's, because the reader is what gets replaced.
  tool->SetProgramFolder(core::ProgramUtilities::GetParentFolder(reader).c_str());
  tool->SetCheckOptions(0, -1);
  int32_t status = tool.Check();
  if (status == UPDATE_BY_SYSTEM || status == UPDATE_ALREADY_FETCHED) return 0;
  // Whatever else is not UPDATE_OK, UPDATE_NONE_NEWER included, ends here before the user is asked
  // anything.
  if (status != UPDATE_OK) {
    context_.services.ShowMessage(res::LoadString(res::IDS_READER_DOWNLOAD_FAILED));
    return 0;
  }
  core::PromptResult answer = core::ProgramUtilities::ShowMessageBox(
      context_.prompter,
      "A Tomeline Reader update is required\nfor this version of Quillet Transfer to work properly.\n\n"
      "Do you want to update Tomeline Reader now?",
      core::PromptOptions().Buttons(core::PromptButtons::YesNo));
  if (answer != core::PromptResult::Yes) return 0;
  status = tool.Fetch();
  if (status == UPDATE_ALREADY_FETCHED) return 0;
  // Install runs only after a good fetch; otherwise the fetch's status is kept for the message
  // below.
  if (status == UPDATE_OK) status = tool.Install();
  if (status == UPDATE_OK) return 1;
  tool->ShowMessage(status);
  return 0;
}

bool UpdatesController::RunStartupUpdateCheck() {
  // A run that follows an update does not check again.
  if (links_.updated || context_.settings.UpdateAtStartup == 0) return false;
  bool sent = false;
  // Firmware comes first. A failure here also skips the program's update, while "nothing newer"
  // gives 1 with `sent` false and goes on to it.
  if (UpdateFirmware(true, &sent) != 1) return false;
  if (sent) {
    AwaitDisconnect();
    return true;
  }
  if (UpdateSoftware(true) == 1) {
    RequestQuit();
    return true;
  }
  return false;
}

}  // namespace app
