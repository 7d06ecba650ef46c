#include "app/CQLUI.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/LibraryStartup.h"
#include "device/DeviceErrors.h"
#include "core/DevicePaths.h"
#include "platform/HandoffSocket.h"
#include "platform/TextPath.h"
#include "platform/Volumes.h"
#include "send/PendingQueue.h"
#include "resources/strings.h"

namespace app {
namespace {

std::string RestartNotice() {
  char buf[256];
  std::snprintf(buf, sizeof buf, "You must restart your computer before you can\nuse this updated version of %s.",
                res::AppTitle().c_str());
  return buf;
}

}  // namespace

std::string CleanDefaultFolder(std::string folder) {
  size_t blanks = folder.find_first_not_of(" \t\r\n");
  folder.erase(0, blanks == std::string::npos ? folder.size() : blanks);
  while (folder.size() >= 2 && folder[1] == ':') folder.erase(0, 2);
  return folder;
}

namespace {

// The one window the device library's progress callback reaches.
CQLUI* g_progressWindow = nullptr;

int32_t ProgressCallback(int32_t phase, int32_t, int32_t done, int32_t total, int32_t) {
  return g_progressWindow
             ? g_progressWindow->OnDeviceProgress(phase, static_cast<uint32_t>(done), static_cast<uint32_t>(total))
             : 0;
}

}  // namespace

CQLUI::CQLUI(core::ProgramUtilities& utilities, core::Prompter& prompter, StartupComponents* startup)
    : utilities_(utilities),
      windowPrompter_(prompter),
      prompter_(windowPrompter_),
      device_(utilities.GetProgramFolder()),
      engines_(utilities.GetCommonFilesFolder()),
      ownStartup_(startup ? nullptr : std::make_unique<LibraryStartup>(device_, engines_, &ProgressCallback)),
      components_(startup ? *startup : *ownStartup_),
      sounds_([this] { return AudioEngine(); }, settings_.Sounds, utilities.GetSoundsFolder()),
      context_(settings_, utilities_, device_, prompter_, sounds_, *this, view_, progressFactory_, quiet_,
               handoffInProgress_),
      browser_(context_, {[this] { return IsConnected(); },
                          [this](int code, int subCode, bool allowCancel) {
                            return ShowDeviceError(code, subCode, allowCancel);
                          }}),
      sender_(context_,
              {[this] { return IsConnected(); }, [this] { return StopRequested(); },
               [this](int code, int subCode, bool allowCancel) { return ShowDeviceError(code, subCode, allowCancel); },
               browser_.DeviceRoot(), browser_.CurrentFolder(), userDataFolder_, deviceSerial_, workingFolder_,
               [this](const std::string& folder) { return browser_.EnsureDeviceFolder(folder); },
               [this] {
                 browser_.RefreshDeviceList();
                 UpdateSpaceLine();
               },
               [this] { UpdateQueuedButton(); }, preview_, queue_, notes_, updates_, books_}),
      preview_(context_,
               {[this](send::SendOptions& options, const std::string& source) {
                  sender_.BuildSendOptions(options, source);
                },
                [this](const std::string& bookPath) { PreviewTalkingBook(bookPath); }, [this] { ResetIdleCount(); },
                defaultExtension_}),
      queue_(context_, {[this] { return IsConnected(); }, browser_.CurrentFolder(), sender_.MakeBatchLinks(),
                        sender_.SendAudioMode(), sender_.WholeBookMode()}),
      notes_(context_,
             {[this] { return IsConnected(); }, browser_.DeviceRoot(), browser_.CurrentFolder(), userDataFolder_,
              [this] { return browser_.SelectedDeviceFiles(); }, [this] { browser_.RefreshDeviceList(); },
              [this](send::SendOptions& options, const std::string& source) {
                sender_.BuildSendOptions(options, source);
              }}),
      updates_(context_,
               {[this] { return IsConnected(); }, [this] { return StopRequested(); },
                [this](int code, int subCode, bool allowCancel) { return ShowDeviceError(code, subCode, allowCancel); },
                [this](const std::string& path) { return sender_.ResolvePcPath(path); },
                [this] { return engines_.EngineFolder(); }, dialogs_, updated_}),
      fileOperations_(
          context_,
          {browser_.Items(), browser_.DeviceRoot(), browser_.CurrentFolder(), browser_.FolderSuffix(),
           [this](bool onlyOne, DeviceItem& item) { return browser_.GetSelectedDeviceItem(onlyOne, item); },
           [this] {
             browser_.RefreshDeviceList();
             UpdateSpaceLine();
           },
           [this](int code, int subCode, bool allowCancel) { return ShowDeviceError(code, subCode, allowCancel); },
           dialogs_, notes_}),
      books_(context_,
             {[this] { return IsConnected(); }, [this] { return IsReady(); }, [this] { return StopRequested(); },
              [this](int code, int subCode, bool allowCancel) { return ShowDeviceError(code, subCode, allowCancel); },
              browser_.CurrentFolder(), [this] { return sender_.Progress(); }, sender_.BatchNumber(),
              sender_.BatchCount(), sender_.WholeBookMode(),
              [this](const std::string& source, std::string folder, bool& sent, send::SendOptions& options,
                     const std::string* title, const std::string* name, bool useEx, bool protectedAudio) {
                return sender_.SendOneFile(source, std::move(folder), sent, options, title, name, useEx,
                                           protectedAudio);
              },
              [this] { UpdateQueuedButton(); }, sender_.MakeBatchLinks(), preview_}) {
  g_progressWindow = this;
}

CQLUI::~CQLUI() {
  if (g_progressWindow == this) g_progressWindow = nullptr;
  StopPreview();
  SaveNoteSync();
  // The engines go first (speech, translator, audio), then the device library.
  engines_.ReleaseAll();
  device_.Unload();
}

MurmexEngine* CQLUI::AudioEngine() {
  if (audioState_ == EngineState::NotStarted) {
    const bool started = components_.CreateAudioEngine() && components_.StartAudioTransport();
    audioState_ = started ? EngineState::Started : EngineState::Failed;
    if (started) components_.SetAudioWorkingFolder(settings_.TempPath);
  }
  return audioState_ == EngineState::Started ? engines_.Murmex() : nullptr;
}

QbxEngine* CQLUI::BrailleTranslator() {
  if (brailleState_ == EngineState::NotStarted) {
    bool started = components_.CreateBrailleTranslator();
    if (started && !components_.SetBrailleTable(utilities_.GetCommonFilesFolder() + "/ovr/bin/qbxusrev.bin")) {
      components_.ReleaseBrailleTranslator();
      started = false;
    }
    brailleState_ = started ? EngineState::Started : EngineState::Failed;
  }
  return brailleState_ == EngineState::Started ? engines_.Qbx() : nullptr;
}

device::TneLoader* CQLUI::Speech() {
  if (speechState_ == EngineState::NotStarted) {
    speechState_ = EngineState::Failed;
    if (!components_.LoadSpeech()) {
      speechFailure_ = "Unable to load TNE.";
    } else if (uint32_t code = components_.StartSpeech(); code != 0) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "Error %08x during TNEStartup.", code);
      speechFailure_ = buf;
    } else {
      components_.SpeechStarted();
      speechState_ = EngineState::Started;
    }
  }
  return speechState_ == EngineState::Started ? &engines_.Tne() : nullptr;
}

std::string CQLUI::SpeechMissingText() const {
  std::string text = "The speech synthesizer TNE is not available.";
  if (!speechFailure_.empty()) text += "\n\n" + speechFailure_;
  return text;
}

void CQLUI::SetWorkThread(core::WorkThread* work) {
  // A preview being read posts its text through the thread it was given.
  preview_.WaitForReading();
  work_ = work;
  windowPrompter_.SetWorkThread(work);
  threadedProgress_.SetWorkThread(work);
}

void CQLUI::RunJob(const std::function<void()>& job) {
  if (!work_ || work_->JobRunning()) {
    job();
    return;
  }
  work_->Run(job);
  if (closeAsked_.exchange(false) && view_) view_->CloseWindow();
}

void CQLUI::OnWindow(const std::function<void()>& step) {
  if (work_) work_->Call(step);
  else step();
}

int CQLUI::ShowDeviceError(int code, int subCode, bool allowCancel) {
  return device::ShowDeviceError(device_, prompter_, {quiet_, handoffInProgress_}, code, subCode, allowCancel);
}


core::PromptResult CQLUI::ShowMessage(const std::string& text, core::PromptOptions options, bool forced) {
  // Quiet mode answers as if OK were pressed, whatever the buttons: a question
  // is then answered neither yes nor no.
  if (quiet_ && !forced) return core::PromptResult::Ok;
  options.caption = res::AppTitle();
  options.foreground = handoffInProgress_;
  return core::ProgramUtilities::ShowMessageBox(prompter_, text, options);
}

bool CQLUI::IsReady() const { return view_ && view_->IsTopLevelEnabled(); }

void CQLUI::SetStatusText(const std::string& text) {
  if (text == lastStatusText_) return;
  lastStatusText_ = text;
  if (view_) view_->ShowStatusText(text);
}

void CQLUI::AnnounceStatus(const std::string& text) {
  SetStatusText(text);
  resultOnStatusLine_ = true;
  if (view_) view_->Announce(text);
}

void CQLUI::UpdateQueuedButton() {
  if (!view_) return;
  std::string pending = core::ProgramUtilities::GetPendingFolder();
  view_->SetQueuedButtonEnabled(!pending.empty() && send::HasQueuedEntries(pending));
}

bool CQLUI::InitializeComponents() {
  auto fail = [this](const std::string& text, bool restartNoticeWhenUpdated) {
    if (restartNoticeWhenUpdated && updated_) {
      core::ProgramUtilities::ShowMessageBox(prompter_, RestartNotice());
    } else {
      core::ProgramUtilities::ShowMessageBox(prompter_, text);
    }
    return false;
  };

  userDataFolder_ = core::ProgramUtilities::GetUserDataFolder();
  browser_.SetFolderSuffix(" " + res::LoadString(res::IDS_FOLDER_SUFFIX));
  workingFolder_ = core::ProgramUtilities::GetWorkingFolder();
  settings_.DefFolder = CleanDefaultFolder(settings_.DefFolder);

  int missing = -1;
  if (!components_.LoadDeviceLibrary(missing)) {
    std::string text = "Unable to load DvLink.dll.\nplease reinstall the program.\n\n";
    text += missing < 0 ? std::string("LoadLibrary failed.") : "Function number = " + std::to_string(missing);
    return fail(text, true);
  }
  if (!components_.InitializeDevice()) return fail("DV_Initialize failed.", true);
  // The engines (braille, audio, speech) start when first needed.

  browser_.SetCurrentFolder(settings_.DefFolder);
  StopPreview();
  EnsureSectionsFile();

  uint32_t handle = components_.IsConnected();
  deviceHandle_ = startupDeviceHandle_ = handle;
  if (handle != 0) {
    OnDeviceConnected(true);
  } else if (components_.DeviceErrorNumber() == 13) {
    return fail("This software only operates with the Quillet device.", false);
  } else {
    OnDeviceDisconnected(true, false);
  }
  return true;
}

void CQLUI::EnsureSectionsFile() {
  if (userDataFolder_.empty()) return;
  std::string target = userDataFolder_ + "/sections.ini";
  std::string seed = utilities_.GetProgramFolder() + "/sections.ini";
  std::error_code ec;
  if (!std::filesystem::exists(target, ec) && std::filesystem::exists(seed, ec)) {
    std::filesystem::copy_file(seed, target, std::filesystem::copy_options::skip_existing, ec);
  }
}

bool CQLUI::ReceiveHandoffText(uint32_t code, const std::string& text, std::string& store) {
  // Each connection stores its own texts, so they are taken while another
  // hand-off runs; only a window busy with something else refuses them.
  if (!IsReady() && !handoffInProgress_) return false;
  if (code != platform::kFileList && code != platform::kTargetFolder) return false;
  store = text;
  return true;
}

int CQLUI::SendHandedFiles(unsigned flags, const std::vector<std::string>& files, const std::string& targetFolder) {
  if (!IsReady() || handoffInProgress_) return 2;
  quiet_ = flags & 1;
  sender_.SetDeleteAfterSend(flags & 2);
  sender_.SetNoProgress(flags & 4);
  sender_.SetVerifyCopies(flags & 8);
  handoffInProgress_ = true;
  sender_.ForgetLastBatch();
  bool sent = SendFileList(files, targetFolder);
  UpdateQueuedButton();
  quiet_ = false;
  sender_.SetDeleteAfterSend(false);
  sender_.SetNoProgress(false);
  sender_.SetVerifyCopies(false);
  handoffInProgress_ = false;
  // A confirmed batch has shown its files and said it is safe to unplug;
  // the space line must not cover that.
  if (!sender_.LastBatchConfirmed()) {
    RefreshDeviceList();
    UpdateSpaceLine();
  }
  return sent ? 0 : 1;
}

void CQLUI::CheckDeviceConnection() {
  // The worker of a running job owns the device library; the change waits.
  if (work_ && work_->WorkerHoldsDevice()) {
    deviceCheckDeferred_ = true;
    return;
  }
  uint32_t handle = components_.IsConnected();
  // An open range dialog closes at once when the device went, even while
  // the rest of the change waits.
  if (handle == 0 && deviceHandle_ != 0 && books_.BookDialogs()) books_.BookDialogs()->DeviceGone();
  // A change while a dialog, a message box or a send holds the window waits
  // for the timer; it is never handled inside that work. After a firmware
  // update the removal is handled at once.
  if (view_ && !IsReady() && !AwaitingDisconnection()) {
    deviceCheckDeferred_ = true;
    return;
  }
  deviceCheckDeferred_ = false;
  if (handle == deviceHandle_) return;
  deviceHandle_ = handle;
  if (handle != 0) {
    OnDeviceConnected(false);
    return;
  }
  OnDeviceDisconnected(false, startupDeviceHandle_ != 0);
  if (AwaitingDisconnection() && dialogs_) {
    // The notice closes first; AwaitDisconnect then ends the program once
    // its dialog is gone, so no window is closed from inside that dialog.
    dialogs_->CloseDisconnectNotice();
    return;
  }
  // A run that began with the Quillet attached ends when it is removed.
  if (startupDeviceHandle_ != 0 && view_) view_->CloseWindow();
}

void CQLUI::RequestDeviceCheck() { CheckDeviceConnection(); }

void CQLUI::OnTimer() {
  ++timerTicks_;
  if (deviceCheckDeferred_) RequestDeviceCheck();
  if (IsReady() && timerTicks_ % 4 == 0) UpdateQueuedButton();
  IdleTick();
}

void CQLUI::IdleTick() {
  if (!IsReady() || !IsConnected()) {
    idleTicks_ = 0;
    return;
  }
  // 120 ticks of 500 milliseconds: one minute without a key or a move.
  if (++idleTicks_ < 120) return;
  idleTicks_ = 0;
  const bool previewWasPlaying = preview_.Player().IsPlaying();
  MurmexEngine* engine = AudioEngine();
  int32_t rate = 100;
  bool haveRate = engine && engine->GetRate(&rate) >= 0;
  sounds_.PlaySound("idle.wav", 0, false, true);
  // The sound plays at the normal rate; the preview's rate comes back.
  if (haveRate) engine->SetRate(rate);
  // The sound paused the preview: it goes on where it was.
  if (previewWasPlaying) preview_.Player().Resume();
}

void CQLUI::BringToFront() {
  if (view_) view_->BringToFront();
}

void CQLUI::OnDeviceConnected(bool atStartup) {
  ResetIdleCount();
  resultOnStatusLine_ = false;  // a new connection: the space line tells it
  sounds_.PlaySound("Connected.wav", 0);
  browser_.ReadDeviceRoot();
  InstallManual();
  PrepareNotesFolder();
  EnsureSyncId();
  OpenNoteSync();
  GoToDefaultFolder();
  ReadDeviceSerial();
  if (settings_.SyncOnConnect && HasWindow()) SynchronizeNotes();
  if (atStartup) return;  // the start-up tasks do the rest once the window shows
  RefreshDeviceList();
  UpdateSpaceLine();
  CheckFirmwareRequired();
  ProcessDeletionList();
  ShowQueue();
  UpdateQueuedButton();
}

void CQLUI::OnDeviceDisconnected(bool atStartup, bool waitForSound) {
  SaveNoteSync();
  sounds_.PlaySound("Disconnected.wav", 0, false, waitForSound);
  deviceSerial_.clear();
  if (atStartup) return;
  RefreshDeviceList();
  UpdateSpaceLine();
  if (view_) view_->Announce(res::LoadString(res::IDS_NOT_CONNECTED));
}

void CQLUI::OnMediaChange(const std::string& volume, bool left) {
  if (volume.empty()) return;
  std::string root = platform::TrimTrailingSeparators(volume);
  auto within = [&root](const std::string& folder) {
    return root == "/" || folder == root || (folder.size() > root.size() && folder.compare(0, root.size(), root) == 0 &&
                                              folder[root.size()] == '/');
  };
  if (left) {
    // A range dialog whose book lay on that medium closes.
    if (books_.BookDialogs()) books_.BookDialogs()->MediumLeft(root);
    // The PC browser leaves a medium that is gone: back where it was, else home.
    if (!view_) return;
    std::string current = view_->PcFolder();
    if (current.empty() || !within(current)) return;
    std::string back = savedPcFolder_;
    if (back.empty() || within(back) || !core::ProgramUtilities::IsFolder(back)) {
      const char* home = std::getenv("HOME");
      back = home && *home ? home : "/";
    }
    NavigatePcFolder(back, true);
    return;
  }
  // Only while the window is in front and nothing of it is open: a disc put
  // in while the user works in another program leaves this window alone.
  if (!IsReady() || !view_->IsForeground()) return;
  bool mounted = false;
  for (int i = 0; i < mediaTries_ && !(mounted = core::ProgramUtilities::IsFolder(root)); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(mediaIntervalMs_));
  }
  if (!mounted) return;
  StopPreview();
  if (FindTalkingBook(root)) return;
  savedPcFolder_ = view_->PcFolder();
  NavigatePcFolder(root, true);
}

void CQLUI::ScanDrivesForBooks() {
  if (!settings_.PoleForDTBs || !IsConnected()) return;
  std::vector<platform::Volume> volumes = platform::MountedVolumes();
  std::sort(volumes.begin(), volumes.end(),
            [](const platform::Volume& a, const platform::Volume& b) { return a.mountPoint < b.mountPoint; });
  for (const platform::Volume& volume : volumes) {
    if (volume.optical && FindTalkingBook(volume.mountPoint)) return;
  }
}

void CQLUI::ReadDeviceSerial() {
  deviceSerial_.clear();
  std::string version;
  uint32_t serial = 0;
  if (device_.GetDeviceInfo(version, serial)) deviceSerial_ = std::to_string(serial);
}


}  // namespace app
