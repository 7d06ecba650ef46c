#pragma once
// The main window's controller: it holds the program's run-time state (the
// settings, the components, the connection, the hand-off) and offers the
// named operations. The wx window forwards its events here and shows what
// it is told through MainView. Without a window the controller still runs
// (the "init" run, a send from the command line).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/MainView.h"
#include "app/ProgramUtilities.h"
#include "app/Prompter.h"
#include "app/StartupComponents.h"
#include "app/TransferSettings.h"

namespace app {

class CQLUI {
 public:
  CQLUI(ProgramUtilities& utilities, Prompter& prompter, StartupComponents& components);

  TransferSettings& Settings() { return settings_; }
  ProgramUtilities& Utilities() { return utilities_; }
  Prompter& GetPrompter() { return prompter_; }

  // The window on screen, or none.
  void SetView(MainView* view) { view_ = view; }

  // Flags of the run, from the command line or a hand-off.
  void SetQuiet(bool on) { quiet_ = on; }
  void SetDeleteAfterSend(bool on) { deleteAfterSend_ = on; }
  void SetNoProgress(bool on) { noProgress_ = on; }
  void SetUpdated(bool on) { updated_ = on; }
  bool Quiet() const { return quiet_; }
  bool DeleteAfterSend() const { return deleteAfterSend_; }
  bool NoProgress() const { return noProgress_; }
  bool Updated() const { return updated_; }

  // A message to the user: in quiet mode, unless forced, nothing is shown
  // and the answer is OK.
  PromptResult ShowMessage(const std::string& text, PromptOptions options = {}, bool forced = false);
  bool HasWindow() const { return view_ != nullptr; }
  bool IsReady() const;
  void SetStatusText(const std::string& text);
  void UpdateQueuedButton();

  // The start-up sequence that binds and starts the components and looks
  // for the device. Every message here goes straight to the user.
  bool InitializeComponents();

  // Sends files to a device folder; true when all went well.
  bool SendFileList(const std::string& fileList, const std::string& targetFolder);

  // The hand-off from a second instance. Records are stored only while the
  // window is ready; the send answers 0 sent, 1 failed, 2 busy.
  bool ReceiveHandoffText(uint32_t code, const std::string& text, std::string& store);
  int SendHandedFiles(unsigned flags, const std::string& fileList, const std::string& targetFolder);
  bool HandoffInProgress() const { return handoffInProgress_; }

  // A device may have arrived or left. A check asked for while the window is
  // busy is deferred and replayed by the timer.
  void CheckDeviceConnection();
  void RequestDeviceCheck();
  // The window's 500-millisecond timer.
  void OnTimer();
  void BringToFront();
  // A medium arrived in or left a volume.
  void OnMediaChange(const std::string& volume, bool left);

  void RefreshDeviceList();
  void UpdateSpaceLine();

  uint32_t DeviceHandle() const { return deviceHandle_; }
  uint32_t StartupDeviceHandle() const { return startupDeviceHandle_; }
  const std::string& CurrentDeviceFolder() const { return currentDeviceFolder_; }
  const std::string& WorkingFolderAtStart() const { return workingFolder_; }
  const std::string& UserDataFolder() const { return userDataFolder_; }
  const std::string& FolderSuffix() const { return folderSuffix_; }

 private:
  void OnDeviceConnected(bool atStartup);
  void OnDeviceDisconnected(bool atStartup);
  void EnsureSectionsFile();

  ProgramUtilities& utilities_;
  Prompter& prompter_;
  StartupComponents& components_;
  MainView* view_ = nullptr;
  TransferSettings settings_;

  std::string currentDeviceFolder_;
  std::string userDataFolder_;
  std::string folderSuffix_;
  std::string workingFolder_;
  std::string lastStatusText_;
  uint32_t deviceHandle_ = 0;
  uint32_t startupDeviceHandle_ = 0;
  bool previewPlaying_ = false;
  bool deviceCheckDeferred_ = false;
  int timerTicks_ = 0;

  bool quiet_ = false;
  bool deleteAfterSend_ = false;
  bool noProgress_ = false;
  bool updated_ = false;
  bool handoffInProgress_ = false;
};

// Removes leading blanks and every leading drive prefix ("E:"), so a default
// device folder of "E:\Books" becomes "\Books".
std::string CleanDefaultFolder(std::string folder);

}  // namespace app
