#pragma once
// The main window's controller: it holds what the window's parts share (the
// settings, the components and engines, the connection, the hand-off, the
// status line) and offers the named operations. Each concern with state of
// its own has a controller (Sender, DeviceBrowser, PreviewController,
// QueueController, NotesController, UpdatesController, FileOperations,
// BooksController) that shares only the WindowContext and what its Links
// name; the operations here forward to them. The wx window forwards its
// events here and shows what it is told through MainView. Without a window
// the controller still runs (the "init" run, a send from the command line).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/BooksController.h"
#include "app/DeviceBrowser.h"
#include "app/DeviceDialogs.h"
#include "app/FileOperations.h"
#include "app/MainView.h"
#include "app/NotesController.h"
#include "app/PreviewController.h"
#include "app/QueueController.h"
#include "app/UpdatesController.h"
#include "app/Progress.h"
#include "app/RecentFolders.h"
#include "app/Sender.h"
#include "app/SettingsWindows.h"
#include "core/ProgramUtilities.h"
#include "core/Prompter.h"
#include "app/StartupComponents.h"
#include "app/WindowContext.h"
#include "app/WorkProxies.h"
#include "core/TransferSettings.h"
#include "core/WorkThread.h"
#include "books/BookDialogs.h"
#include "books/ReaderRun.h"
#include "device/DeviceBinding.h"
#include "platform/Folders.h"
#include "device/DeviceErrors.h"
#include "device/EngineBindings.h"
#include "notes/NoteSyncList.h"
#include "notes/SyncDialogs.h"
#include "send/PreviewPlayer.h"
#include "send/SendOptions.h"
#include "send/QueueDialogModel.h"
#include "send/Sounds.h"
#include "update/UpdateHost.h"

namespace app {

class CQLUI : private WindowServices {
 public:
  // The components are the real libraries below the program folder unless
  // a test gives start-up steps of its own.
  CQLUI(core::ProgramUtilities& utilities, core::Prompter& prompter, StartupComponents* startup = nullptr);
  ~CQLUI();
  CQLUI(const CQLUI&) = delete;
  CQLUI& operator=(const CQLUI&) = delete;

  device::DeviceBinding& Device() { return device_; }
  device::EngineBindings& Engines() { return engines_; }
  // The engines start when first needed, not with the window: a plain send
  // loads none of them. A failure is remembered (no second try in the run)
  // and told where the engine is asked for; sounds stay silent without the
  // audio engine.
  MurmexEngine* AudioEngine() override;
  QbxEngine* BrailleTranslator() override;
  device::TneLoader* Speech() override;
  // Why speech cannot be made: "The speech synthesizer TNE is not available."
  // and the start's own words.
  std::string SpeechMissingText() const override;
  send::Sounds& GetSounds() { return sounds_; }

  // The device library's words for its last failure (or `code`); 1 to go on,
  // 0 when the user chose Cancel (offered with `allowCancel`).
  int ShowDeviceError(int code, int subCode, bool allowCancel);
  bool IsCardFull() { return device::IsCardFull(device_); }
  void ReportCardFull() { device::ReportCardFull(prompter_); }

  // The device library's progress, for the window that holds the batch.
  int OnDeviceProgress(int phase, uint32_t done, uint32_t total) {
    return sender_.OnDeviceProgress(phase, done, total);
  }

  core::TransferSettings& Settings() { return settings_; }
  core::ProgramUtilities& Utilities() { return utilities_; }
  core::Prompter& GetPrompter() { return prompter_; }

  // The window on screen, or none.
  void SetView(MainView* view) { view_ = view; }
  // Where the favourites are kept.
  void SetConfigStore(platform::ConfigStore* store) { config_ = store; }

  // Flags of the run, from the command line or a hand-off.
  void SetQuiet(bool on) { quiet_ = on; }
  void SetDeleteAfterSend(bool on) { sender_.SetDeleteAfterSend(on); }
  // Copies are read back from the card before a batch counts as confirmed
  // (always when sources are deleted; see send::ShouldVerifyCopies).
  void SetVerifyCopies(bool on) { sender_.SetVerifyCopies(on); }
  void SetNoProgress(bool on) { sender_.SetNoProgress(on); }
  void SetUpdated(bool on) { updated_ = on; }
  bool Quiet() const { return quiet_; }
  bool DeleteAfterSend() const { return sender_.DeleteAfterSend(); }
  bool NoProgress() const { return sender_.NoProgress(); }
  bool Updated() const { return updated_; }

  // A message to the user: in quiet mode, unless forced, nothing is shown
  // and the answer is OK.
  core::PromptResult ShowMessage(const std::string& text, core::PromptOptions options = {},
                                 bool forced = false) override;
  bool HasWindow() const { return view_ != nullptr; }
  bool IsReady() const;
  void SetStatusText(const std::string& text) override;
  // Shows a result on the status line and has the screen reader speak it;
  // the space line does not cover it until the user's next command.
  void AnnounceStatus(const std::string& text) override;
  void UpdateQueuedButton();

  // A request to end the program (SIGTERM, SIGINT): a running gathering or
  // batch stops at the next file or progress event, as after Cancel.
  void SetStopSignal(const std::atomic<bool>* stop) { stopSignal_ = stop; }
  bool StopRequested() const { return closeAsked_.load() || (stopSignal_ && stopSignal_->load()); }
  // True while long work runs on the worker.
  bool JobRunning() const { return work_ && work_->JobRunning(); }
  // The window is closed during a job: the job stops at its next step and
  // the window closes (saving as ever) once it has.
  void CloseAfterJob() { closeAsked_ = true; }

  // The start-up sequence that binds and starts the components and looks
  // for the device. Every message here goes straight to the user.
  bool InitializeComponents();

  // Sending (see Sender). The batch holds entries of PC path, device folder and flag.
  void SetProgressFactory(ProgressFactory* factory) {
    threadedProgress_.SetFactory(factory);
    progressFactory_ = factory ? &threadedProgress_ : nullptr;
  }
  // Long work runs on this thread's worker; none: in place.
  void SetWorkThread(core::WorkThread* work);
  // Runs a long job off the window's thread (see core::WorkThread).
  void RunJob(const std::function<void()>& job) override;
  // From a job: runs a step that shows a window on the window's thread.
  void OnWindow(const std::function<void()>& step) override;
  core::WorkThread* Work() override { return work_; }
  bool SendSelection() { return sender_.SendSelection(); }
  // Sends files and folders to a device folder; true when every file was sent.
  bool SendFileList(const std::vector<std::string>& files, const std::string& targetFolder) {
    return sender_.SendFileList(files, targetFolder);
  }
  int AddFileToBatch(const std::string& pcPath, const std::string& deviceFolder) {
    return sender_.AddFileToBatch(pcPath, deviceFolder);
  }
  // As AddFileToBatch for a path already known to be a regular file.
  int AddRegularFileToBatch(const std::string& path, const std::string& deviceFolder) {
    return sender_.AddRegularFileToBatch(path, deviceFolder);
  }
  int AddFolderToBatch(const std::string& pcFolder, const std::string& deviceFolder) {
    return sender_.AddFolderToBatch(pcFolder, deviceFolder);
  }
  // The files of the last request that did not reach the device (refused,
  // skipped, failed or not reached after a stop), in order.
  const std::vector<std::string>& NotSent() const { return sender_.NotSent(); }
  // The sources of the last batch whose copies the Quillet did not confirm
  // (a failed flush, a card pulled, a damaged copy), in order.
  const std::vector<std::string>& Unconfirmed() const { return sender_.Unconfirmed(); }
  bool SendOrQueueBatch(bool clearAfter, bool deleteAfter, bool forceQueue, bool noCompletionSound, bool* allDone) {
    return sender_.SendOrQueueBatch(clearAfter, deleteAfter, forceQueue, noCompletionSound, allDone);
  }
  const std::vector<std::string>& Batch() const { return sender_.Batch(); }
  // Writes one PC file to a device folder; 1 to go on with the batch, 0 to stop.
  int SendOneFile(const std::string& source, std::string folder, bool& sent, send::SendOptions& options,
                  const std::string* title, const std::string* name, bool useEx, bool protectedAudio) {
    return sender_.SendOneFile(source, std::move(folder), sent, options, title, name, useEx, protectedAudio);
  }
  void BuildSendOptions(send::SendOptions& options, const std::string& source) const {
    sender_.BuildSendOptions(options, source);
  }
  // An absolute PC path: relative ones from the folder the program started in.
  // The path is otherwise taken exactly as given: blanks are part of a name.
  std::string ResolvePcPath(const std::string& path) const { return sender_.ResolvePcPath(path); }

  // The hand-off from a second instance. Records are stored only while the
  // window is ready; the send answers 0 sent, 1 failed, 2 busy.
  bool ReceiveHandoffText(uint32_t code, const std::string& text, std::string& store);
  int SendHandedFiles(unsigned flags, const std::vector<std::string>& files, const std::string& targetFolder);
  bool HandoffInProgress() const { return handoffInProgress_; }

  // A device may have arrived or left. A check asked for while the window is
  // busy is deferred and replayed by the timer.
  void CheckDeviceConnection();
  void RequestDeviceCheck();
  bool DeviceCheckDeferred() const { return deviceCheckDeferred_; }
  // After a firmware update the removal is awaited: device changes are then
  // handled at once, even while a dialog is open.
  void SetAwaitingDisconnection(bool on) { updates_.SetAwaitingDisconnection(on); }
  bool AwaitingDisconnection() const { return updates_.AwaitingDisconnection(); }
  // The window's 500-millisecond timer.
  void OnTimer();
  void BringToFront();
  // A medium arrived in or left a volume (its mount point).
  void OnMediaChange(const std::string& volume, bool left);
  // How long a newly mounted volume is waited for, and how often it is looked at.
  void SetMediaWait(int tries, int intervalMs) { mediaTries_ = tries, mediaIntervalMs_ = intervalMs; }
  const std::string& SavedPcFolder() const { return savedPcFolder_; }

  // The pending queue (see QueueController).
  int QueueFile(const std::string& source, const std::string& deviceFolder, bool& queued) {
    return queue_.QueueFile(source, deviceFolder, queued);
  }
  bool ShowQueue() { return queue_.ShowQueue(); }
  bool SendQueuedBooks(const std::string& booksFolder) { return queue_.SendQueuedBooks(booksFolder); }
  void SetQueueDialog(send::QueueDialogView* dialog) { queue_.SetQueueDialog(dialog); }

  // Keeps the user manual on the device current.
  void InstallManual() { sender_.InstallManual(); }
  // The reminder sound while the window stands idle with the device attached.
  void IdleTick();
  // Playback speed (see PreviewController).
  void ApplyPlaybackRate() { preview_.ApplyPlaybackRate(); }
  void OnSpeedKey(int command) { preview_.OnSpeedKey(command); }
  int IdleTicks() const { return idleTicks_; }
  // At start-up: a talking book on a mounted optical volume is offered.
  void ScanDrivesForBooks();

  // Talking books through the reader program (see BooksController).
  bool FindTalkingBook(const std::string& folder = {}, bool* result = nullptr) {
    return books_.FindTalkingBook(folder, result);
  }
  void PreviewTalkingBook(const std::string& bookPath) { books_.PreviewTalkingBook(bookPath); }
  void SetBookDialogs(books::BookDialogs* dialogs) { books_.SetBookDialogs(dialogs); }
  void SetReaderPath(const std::string& path) { books_.SetReaderPath(path); }
  void SetReaderTimeouts(const books::ReaderTimeouts& timeouts) { books_.SetReaderTimeouts(timeouts); }

  // Notes kept alike on device and PC, and retrieval (see NotesController).
  void PrepareNotesFolder() { notes_.PrepareNotesFolder(); }
  void EnsureSyncId() { notes_.EnsureSyncId(); }
  void OpenNoteSync() { notes_.OpenNoteSync(); }
  int SynchronizeNotes() { return notes_.SynchronizeNotes(); }
  bool SaveNoteSync() { return notes_.SaveNoteSync(); }
  bool ProcessDeletionList() { return notes_.ProcessDeletionList(); }
  // Firmware, program and reader updates (see UpdatesController).
  void CheckFirmwareRequired() { updates_.CheckFirmwareRequired(); }

  // The device list and its folder (see DeviceBrowser).
  void RefreshDeviceList() { browser_.RefreshDeviceList(); }
  void UpdateSpaceLine();
  // Makes the device folder current; creates it first when it is missing.
  void GoToDefaultFolder() { browser_.GoToDefaultFolder(); }
  // Makes every missing level of a device folder; false when one cannot be made.
  bool EnsureDeviceFolder(const std::string& folder) { return browser_.EnsureDeviceFolder(folder); }
  const std::string& DeviceRoot() const { return browser_.DeviceRoot(); }
  const std::string& DeviceSerial() const { return deviceSerial_; }
  // The first selected line; false when none (or, with `onlyOne`, more than one).
  bool GetSelectedDeviceItem(bool onlyOne, DeviceItem& item) const {
    return browser_.GetSelectedDeviceItem(onlyOne, item);
  }
  bool ChangeDeviceFolder(const std::string& path) { return browser_.ChangeDeviceFolder(path); }
  void OpenSelectedFolder() { browser_.OpenSelectedFolder(); }
  void GoUpOneFolder() { browser_.GoUpOneFolder(); }
  void OnDeviceSelectionChanged();
  void OnDeviceFolderEdited() { browser_.OnDeviceFolderEdited(); }
  void NavigatePcFolder(const std::string& folder, bool focusList);

  // The favourites box.
  void LoadRecentFolders();
  void AddRecentFolder(const std::string& folder);
  void SaveRecentFolders();
  void ShowRecentFolders();
  void GoToFavourite(bool moveFocus);
  void OnFavouritesFocused() { recentFolders_.OnBoxFocused(); }
  void OnFavouritePicked() { recentFolders_.OnEntryPicked(); }
  void OnFavouritesLeft();

  // The PC browser's events.
  void OnFileNameChange();
  void OnFolderChange(const std::string& folder);
  void OnTypeChange(const std::string& patterns);
  void OnFileNameOK();
  const std::string& DefaultExtension() const { return defaultExtension_; }

  // The preview pane (see PreviewController): what a PC file holds, before
  // it is sent.
  void PreviewFile(const std::string& pcPath) { preview_.PreviewFile(pcPath); }
  void WaitForPreviewReading() { preview_.WaitForReading(); }
  void ClearPreview() { preview_.ClearPreview(); }
  void SetPreviewText(const std::string& text) { preview_.SetPreviewText(text); }
  bool PlayPreview(const std::string& file, bool temporary) { return preview_.PlayPreview(file, temporary); }
  std::string CleanPreviewText(const std::string& text) { return preview_.CleanPreviewText(text); }
  void StopPreview() { preview_.StopPreview(); }
  bool PreviewAudio(const std::string& pcPath, std::string& text) { return preview_.PreviewAudio(pcPath, text); }
  bool PreviewWithPlugin(const std::string& pcPath, std::string& text) {
    return preview_.PreviewWithPlugin(pcPath, text);
  }
  void PreviewAgain() { preview_.PreviewAgain(); }
  void SkipPreview(bool back, int32_t milliseconds) { preview_.SkipPreview(back, milliseconds); }
  void OnPreviewFocused() { preview_.OnPreviewFocused(); }
  void OnPreviewLeft() { preview_.OnPreviewLeft(); }
  const std::string& LastPreviewed() const { return preview_.LastPreviewed(); }
  const std::string& PreviewText() const { return preview_.PreviewText(); }
  const send::PreviewPlayer& Preview() const { return preview_.Player(); }

  // Device file operations (see FileOperations).
  void DeleteSelected() { fileOperations_.DeleteSelected(); }
  int DeleteDeviceFile(const std::string& path, bool& kept) { return fileOperations_.DeleteDeviceFile(path, kept); }
  int DeleteDeviceFolder(const std::string& folder, bool& kept) {
    return fileOperations_.DeleteDeviceFolder(folder, kept);
  }
  void ShowProperties() { fileOperations_.ShowProperties(); }
  void NewFolder() { fileOperations_.NewFolder(); }
  void Refresh() { fileOperations_.Refresh(); }

  // Runs once, when the window is first on screen: the focus goes to the PC
  // browser and the device list is filled.
  void RunStartupTasks();

  // Commands of buttons, keys and menus; the update rules of the commands.
  void OnCommand(int id);
  bool IsCommandEnabled(int id) const;
  // True for a line of the device list that stands for no file ("<empty>").
  bool IsPlaceholderLine(int line) const { return browser_.IsPlaceholderLine(line); }
  void ResetIdleCount() { idleTicks_ = 0; }
  void SendAudio();
  // The window is about to close: the favourites are saved.
  void OnWindowClosing();
  // The window's dialogs; none without a window.
  void SetDialogs(DeviceDialogs* dialogs) { dialogs_ = dialogs; }

  using NoteDirection = NotesController::NoteDirection;
  bool RecordNoteCopy(const std::string& source, const std::string& destination, NoteDirection direction,
                      bool synchronised) {
    return notes_.RecordNoteCopy(source, destination, direction, synchronised);
  }
  int FindNoteEntry(const std::string& name) const { return notes_.FindNoteEntry(name); }
  void SetSynchronised(int index, bool on) { notes_.SetSynchronised(index, on); }
  bool IsInNotesFolder() const { return notes_.IsInNotesFolder(); }
  std::string DevicePathOf(const std::string& name) const { return notes_.DevicePathOf(name); }
  bool CompareNotes() { return notes_.CompareNotes(); }
  int RetrieveFile(const std::string& devicePath, const std::string& pcFolder, bool synchronised, bool& copied) {
    return notes_.RetrieveFile(devicePath, pcFolder, synchronised, copied);
  }
  void Retrieve() { notes_.Retrieve(); }
  void MarkNotes(bool synchronised) { notes_.MarkNotes(synchronised); }
  notes::NoteSyncList& NoteSync() { return notes_.NoteSync(); }
  const notes::NoteSyncList& NoteSync() const { return notes_.NoteSync(); }
  std::string NoteStorePath() const { return notes_.NoteStorePath(); }
  void SetNoteDialogs(notes::NoteDialogs* dialogs) { notes_.SetNoteDialogs(dialogs); }
  int UpdateFirmware(bool quiet, bool* sent = nullptr) { return updates_.UpdateFirmware(quiet, sent); }
  int UpdateSoftware(bool quiet) { return updates_.UpdateSoftware(quiet); }
  int TryInstallFirmwareFile(const std::vector<std::string>& files, int& result) {
    return updates_.TryInstallFirmwareFile(files, result);
  }
  int FetchAndSendFirmware(bool quiet, bool& copied) { return updates_.FetchAndSendFirmware(quiet, copied); }
  int FetchAndInstallProgram(bool quiet) { return updates_.FetchAndInstallProgram(quiet); }
  void ShowFirmwareWait() { updates_.ShowFirmwareWait(); }
  void AwaitDisconnect() { updates_.AwaitDisconnect(); }
  void ReportUpdated(bool restartNeeded) { updates_.ReportUpdated(restartNeeded); }
  void FinishUpdate() { updates_.FinishUpdate(); }
  int OfferReaderUpdate(uint32_t versionHigh, uint32_t versionLow) {
    return updates_.OfferReaderUpdate(versionHigh, versionLow);
  }
  bool RunStartupUpdateCheck() { return updates_.RunStartupUpdateCheck(); }
  bool QuitRequested() const { return updates_.QuitRequested(); }
  void SetUpdateHost(update::UpdateHost* host) { updates_.SetUpdateHost(host); }

  // The Options sheet, About, the library information and the manual
  // (app/CQLUIOptions.cpp).
  void SetSettingsWindows(SettingsWindows* windows) { settingsWindows_ = windows; }
  void ShowOptions();
  void ShowAbout();
  void ShowLibraryInfo();
  void OpenManual();
  AboutFacts GatherAboutFacts();

  bool IsConnected() const { return deviceHandle_ != 0; }
  uint32_t DeviceHandle() const { return deviceHandle_; }
  uint32_t StartupDeviceHandle() const { return startupDeviceHandle_; }
  const std::string& CurrentDeviceFolder() const { return browser_.CurrentFolder(); }
  const std::string& WorkingFolderAtStart() const { return workingFolder_; }
  const std::string& UserDataFolder() const { return userDataFolder_; }
  const std::string& FolderSuffix() const { return browser_.FolderSuffix(); }

 private:
  void OnDeviceConnected(bool atStartup);
  void OnDeviceDisconnected(bool atStartup, bool waitForSound);
  void ReadDeviceSerial();
  void EnsureSectionsFile();

  core::ProgramUtilities& utilities_;
  // Every box goes through here, so a job's questions are asked on the
  // window's thread.
  ThreadedPrompter windowPrompter_;
  core::Prompter& prompter_;
  device::DeviceBinding device_;
  device::EngineBindings engines_;
  std::unique_ptr<StartupComponents> ownStartup_;
  StartupComponents& components_;
  MainView* view_ = nullptr;
  core::TransferSettings settings_;
  send::Sounds sounds_;

  std::string userDataFolder_;
  std::string workingFolder_;
  std::string lastStatusText_;
  bool resultOnStatusLine_ = false;  // a result the space line must not cover yet
  uint32_t deviceHandle_ = 0;
  uint32_t startupDeviceHandle_ = 0;
  bool deviceCheckDeferred_ = false;
  std::string savedPcFolder_;
  int mediaTries_ = 6;
  int mediaIntervalMs_ = 500;
  int timerTicks_ = 0;
  int idleTicks_ = 0;
  bool startupTasksDone_ = false;
  std::string deviceSerial_;
  RecentFolders recentFolders_;
  std::string defaultExtension_ = "txt";
  DeviceDialogs* dialogs_ = nullptr;
  platform::ConfigStore* config_ = nullptr;
  SettingsWindows* settingsWindows_ = nullptr;

  const std::atomic<bool>* stopSignal_ = nullptr;
  std::atomic<bool> closeAsked_{false};
  ProgressFactory* progressFactory_ = nullptr;
  ThreadedProgressFactory threadedProgress_;
  core::WorkThread* work_ = nullptr;

  enum class EngineState { NotStarted, Started, Failed };
  EngineState audioState_ = EngineState::NotStarted;
  EngineState brailleState_ = EngineState::NotStarted;
  EngineState speechState_ = EngineState::NotStarted;
  std::string speechFailure_;

  bool quiet_ = false;
  bool updated_ = false;
  bool handoffInProgress_ = false;

  void RequestQuit() { updates_.RequestQuit(); }

  // What the controllers share, then the controllers; they come last, so
  // everything they are given is built before them (see the constructor).
  // The browser and the sender lead, as the others are given their state;
  // the sender is only given the controllers after it, to call later.
  WindowContext context_;
  DeviceBrowser browser_;
  Sender sender_;
  PreviewController preview_;
  QueueController queue_;
  NotesController notes_;
  UpdatesController updates_;
  FileOperations fileOperations_;
  BooksController books_;
};

// Removes leading blanks and every leading drive prefix ("E:"), so a default
// device folder of "E:\Books" becomes "\Books".
std::string CleanDefaultFolder(std::string folder);

}  // namespace app
