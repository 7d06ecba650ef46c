#pragma once
// Firmware, program and reader updates: the main window's side of the update
// tool. The tool finds, fetches and checks the files; here the program asks
// the device for its version, sends firmware, waits for the device to be
// removed, and ends when an install replaces it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/DeviceDialogs.h"
#include "app/WindowContext.h"
#include "update/UpdateHost.h"

namespace app {

class UpdatesController {
 public:
  // What the updates need of the rest of the window.
  struct Links {
    std::function<bool()> isConnected;
    // A request to end the program (SIGTERM, SIGINT) is pending.
    std::function<bool()> stopRequested;
    // The device library's words for its last failure, as CQLUI::ShowDeviceError.
    std::function<int(int code, int subCode, bool allowCancel)> showDeviceError;
    // An absolute PC path for one given on the command line.
    std::function<std::string(const std::string&)> resolvePcPath;
    // Where the engines and the update tool live.
    std::function<std::string()> engineFolder;
    // The window's dialogs (none without a window), and whether this run
    // follows an update.
    DeviceDialogs* const& dialogs;
    const bool& updated;
  };

  UpdatesController(WindowContext& context, Links links) : context_(context), links_(std::move(links)) {}
  ~UpdatesController();
  UpdatesController(const UpdatesController&) = delete;
  UpdatesController& operator=(const UpdatesController&) = delete;

  // On connection: a device whose firmware is too old is offered an update.
  void CheckFirmwareRequired();
  // The results are those the callers act on: 1 go on (or an install
  // started), 0 not.
  int UpdateFirmware(bool quiet, bool* sent = nullptr);
  int UpdateSoftware(bool quiet);
  // The first file of a command-line list when it is firmware: sent to the
  // device here (1, with the outcome in `result`), else 0.
  int TryInstallFirmwareFile(const std::vector<std::string>& files, int& result);
  // The parts of the updates that run on the worker.
  int FetchAndSendFirmware(bool quiet, bool& copied);
  int FetchAndInstallProgram(bool quiet);
  void ShowFirmwareWait();
  void AwaitDisconnect();
  void ReportUpdated(bool restartNeeded);
  void FinishUpdate();
  int OfferReaderUpdate(uint32_t versionHigh, uint32_t versionLow);
  // The start-up update check; true when it ended the program.
  bool RunStartupUpdateCheck();
  // Ends the program's run (the window closes when there is one).
  void RequestQuit();
  bool QuitRequested() const { return quitRequested_; }
  // After a firmware update the removal is awaited: device changes are then
  // handled at once, even while a dialog is open.
  void SetAwaitingDisconnection(bool on) { awaitingDisconnection_ = on; }
  bool AwaitingDisconnection() const { return awaitingDisconnection_; }
  // The update tool and the device's firmware calls; the real ones unless a test gives its own.
  void SetUpdateHost(update::UpdateHost* host) { updateHost_ = host; }

 private:
  update::UpdateHost& Updates();

  WindowContext& context_;
  Links links_;
  std::unique_ptr<update::UpdateHost> ownUpdateHost_;
  update::UpdateHost* updateHost_ = nullptr;
  bool quitRequested_ = false;
  bool awaitingDisconnection_ = false;
};

}  // namespace app
