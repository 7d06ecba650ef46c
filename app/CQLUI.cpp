#include "app/CQLUI.h"

#include <cstdio>
#include <filesystem>

#include "platform/HandoffSocket.h"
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

CQLUI::CQLUI(ProgramUtilities& utilities, Prompter& prompter, StartupComponents& components)
    : utilities_(utilities), prompter_(prompter), components_(components) {}

PromptResult CQLUI::ShowMessage(const std::string& text, PromptOptions options, bool forced) {
  // Quiet mode answers as if OK were pressed, whatever the buttons: a question
  // is then answered neither yes nor no.
  if (quiet_ && !forced) return PromptResult::Ok;
  options.caption = res::AppTitle();
  options.foreground = handoffInProgress_;
  return ProgramUtilities::ShowMessageBox(prompter_, text, options);
}

bool CQLUI::IsReady() const { return view_ && view_->IsTopLevelEnabled(); }

void CQLUI::SetStatusText(const std::string& text) {
  if (text == lastStatusText_) return;
  lastStatusText_ = text;
  if (view_) view_->ShowStatusText(text);
}

void CQLUI::UpdateQueuedButton() {
  if (!view_) return;
  bool any = false;
  std::string pending = ProgramUtilities::GetPendingFolder();
  std::error_code ec;
  if (!pending.empty()) any = std::filesystem::directory_iterator(pending, ec) != std::filesystem::directory_iterator();
  view_->SetQueuedButtonEnabled(any && !ec);
}

bool CQLUI::InitializeComponents() {
  auto fail = [this](const std::string& text, bool restartNoticeWhenUpdated) {
    if (restartNoticeWhenUpdated && updated_) {
      ProgramUtilities::ShowMessageBox(prompter_, RestartNotice());
    } else {
      ProgramUtilities::ShowMessageBox(prompter_, text);
    }
    return false;
  };

  userDataFolder_ = ProgramUtilities::GetUserDataFolder();
  folderSuffix_ = " " + res::LoadString(res::IDS_FOLDER_SUFFIX);
  workingFolder_ = ProgramUtilities::GetWorkingFolder();
  settings_.DefFolder = CleanDefaultFolder(settings_.DefFolder);

  int missing = -1;
  if (!components_.LoadDeviceLibrary(missing)) {
    std::string text = "Unable to load DvLink.dll.\nplease reinstall the program.\n\n";
    text += missing < 0 ? std::string("LoadLibrary failed.") : "Function number = " + std::to_string(missing);
    return fail(text, true);
  }
  if (!components_.InitializeDevice()) return fail("DV_Initialize failed.", true);
  if (!components_.CreateBrailleTranslator()) return fail("Unable to start the QBX braille translator.", true);
  if (!components_.SetBrailleTable(utilities_.GetCommonFilesFolder() + "/ovr/bin/qbxusrev.bin")) {
    ProgramUtilities::ShowMessageBox(prompter_, "Unable to set braille translation table.");
    components_.ReleaseBrailleTranslator();
    return false;
  }
  if (!components_.CreateAudioEngine()) return fail("Unable to start Murmex.", true);
  if (!components_.StartAudioTransport()) return fail("Error initializing the Murmex Transport.", false);
  if (!components_.LoadSpeech()) return fail("Unable to load TNE.", false);
  if (uint32_t code = components_.StartSpeech(); code != 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Error %08x during TNEStartup.", code);
    return fail(buf, false);
  }
  components_.SpeechStarted();
  components_.SetAudioWorkingFolder(settings_.TempPath);

  currentDeviceFolder_ = settings_.DefFolder;
  previewPlaying_ = false;
  EnsureSectionsFile();

  uint32_t handle = components_.IsConnected();
  deviceHandle_ = startupDeviceHandle_ = handle;
  if (handle != 0) {
    OnDeviceConnected(true);
  } else if (components_.DeviceErrorNumber() == 13) {
    return fail("This software only operates with the Quillet device.", false);
  } else {
    OnDeviceDisconnected(true);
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

bool CQLUI::SendFileList(const std::string& fileList, const std::string& targetFolder) {
  (void)fileList;
  (void)targetFolder;
  // Sending is not built into this version yet: say so rather than pretend.
  ShowMessage("Sending files is not available in this version of Quillet Transfer.",
              PromptOptions().Icon(PromptIcon::Error), true);
  return false;
}

bool CQLUI::ReceiveHandoffText(uint32_t code, const std::string& text, std::string& store) {
  if (!IsReady() || handoffInProgress_) return false;
  if (code != platform::kFileList && code != platform::kTargetFolder) return false;
  store = text;
  return true;
}

int CQLUI::SendHandedFiles(unsigned flags, const std::string& fileList, const std::string& targetFolder) {
  if (!IsReady() || handoffInProgress_) return 2;
  quiet_ = flags & 1;
  deleteAfterSend_ = flags & 2;
  noProgress_ = flags & 4;
  handoffInProgress_ = true;
  bool sent = SendFileList(fileList, targetFolder);
  UpdateQueuedButton();
  quiet_ = deleteAfterSend_ = noProgress_ = false;
  handoffInProgress_ = false;
  RefreshDeviceList();
  UpdateSpaceLine();
  return sent ? 0 : 1;
}

void CQLUI::CheckDeviceConnection() {
  uint32_t handle = components_.IsConnected();
  if (handle == deviceHandle_) return;
  if (deviceHandle_ != 0) {
    deviceHandle_ = 0;
    OnDeviceDisconnected(false);
  }
  if (handle != 0) {
    deviceHandle_ = handle;
    OnDeviceConnected(false);
  }
}

void CQLUI::RequestDeviceCheck() {
  if (!IsReady() || handoffInProgress_) {
    deviceCheckDeferred_ = true;
    return;
  }
  deviceCheckDeferred_ = false;
  CheckDeviceConnection();
}

void CQLUI::OnTimer() {
  ++timerTicks_;
  if (deviceCheckDeferred_) RequestDeviceCheck();
  if (IsReady() && timerTicks_ % 4 == 0) UpdateQueuedButton();
}

void CQLUI::BringToFront() {
  if (view_) view_->BringToFront();
}

void CQLUI::OnMediaChange(const std::string& volume, bool left) {
  (void)volume;
  (void)left;
}

void CQLUI::OnDeviceConnected(bool atStartup) {
  (void)atStartup;
  currentDeviceFolder_ = settings_.DefFolder;
  RefreshDeviceList();
  UpdateSpaceLine();
}

void CQLUI::OnDeviceDisconnected(bool atStartup) {
  (void)atStartup;
  RefreshDeviceList();
  UpdateSpaceLine();
}

void CQLUI::RefreshDeviceList() {}

void CQLUI::UpdateSpaceLine() {
  if (deviceHandle_ == 0) SetStatusText("Quillet not connected");
  else SetStatusText("Quillet connected");
}

}  // namespace app
