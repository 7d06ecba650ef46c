// The browsers of the main window as the window sees them: the space line
// under the device list, the favourites box and the PC browser's events.
#include "app/CQLUI.h"
#include "platform/Volumes.h"
#include "platform/Folders.h"
#include "resources/strings.h"

namespace app {

void CQLUI::UpdateSpaceLine() {
  if (!view_) return;
  if (!IsConnected()) {
    SetStatusText(res::LoadString(res::IDS_NOT_CONNECTED));
    return;
  }
  if (resultOnStatusLine_) return;
  std::string freeText, totalText;
  if (!device_.GetSpaceString(freeText, totalText)) {
    SetStatusText("");
    return;
  }
  // How much speech made with Send Audio would still fit.
  std::string speech;
  uint64_t freeBytes = 0, totalBytes = 0;
  if (device_.GetAvailableSpace(freeBytes, totalBytes))
    speech = core::ProgramUtilities::FormatListeningTime(freeBytes / (DV_SPEECH_KBPS * 1000 / 8)) + " of speech, ";
  SetStatusText(freeText + " free, " + speech + totalText + " total");
}

void CQLUI::OnDeviceSelectionChanged() {
  ResetIdleCount();
  browser_.OnDeviceSelectionChanged();
}

void CQLUI::NavigatePcFolder(const std::string& folder, bool focusList) {
  if (view_) view_->NavigatePcFolder(folder, focusList);
}

void CQLUI::LoadRecentFolders() {
  if (config_) recentFolders_.Load(*config_, utilities_.GetAudibleFolder());
  ShowRecentFolders();
}

void CQLUI::AddRecentFolder(const std::string& folder) {
  recentFolders_.Add(folder);
  ShowRecentFolders();
}

void CQLUI::SaveRecentFolders() {
  if (config_) recentFolders_.Save(*config_, utilities_.GetAudibleFolder());
  recentFolders_.Clear();
}

void CQLUI::ShowRecentFolders() {
  if (view_) view_->ShowFavourites(recentFolders_.Entries());
}

void CQLUI::GoToFavourite(bool moveFocus) {
  recentFolders_.TakePicked();
  if (!view_) return;
  int picked = view_->SelectedFavourite();
  if (picked < 0 || picked >= static_cast<int>(recentFolders_.Entries().size())) return;
  NavigatePcFolder(recentFolders_.Entries()[picked], false);
  if (moveFocus && !view_->FocusPcFileList()) prompter_.Beep();
}

void CQLUI::OnFavouritesLeft() {
  if (recentFolders_.TakePicked()) GoToFavourite(false);
}

void CQLUI::OnFileNameChange() {
  ResetIdleCount();
  ClearPreview();
  if (!view_ || !settings_.AutoPreview) return;
  std::vector<std::string> selection = view_->PcSelection();
  if (selection.size() == 1 && !core::ProgramUtilities::IsFolder(selection.front())) PreviewFile(selection.front());
}

void CQLUI::OnTypeChange(const std::string& patterns) {
  ResetIdleCount();
  if (patterns.empty()) return;
  std::string first = patterns.substr(0, patterns.find(';'));
  if (first == "*.*") defaultExtension_ = "txt";
  else if (first.rfind("*.", 0) == 0) defaultExtension_ = first.substr(2, 3);
}

void CQLUI::OnFolderChange(const std::string& folder) {
  ResetIdleCount();
  std::vector<platform::Volume> volumes = platform::MountedVolumes();
  auto inside = [](const std::string& path, const std::string& root) {
    return !root.empty() && (path == root || path.rfind(root + "/", 0) == 0);
  };
  // The user entered the device's own card in the PC browser: send the
  // browser back to the last PC folder, or home.
  if (IsConnected() && inside(folder, browser_.DeviceRoot())) {
    const std::string& source = settings_.SourceDir;
    std::string target = !source.empty() && !inside(source, browser_.DeviceRoot()) ? source : platform::HomeFolder();
    NavigatePcFolder(target, false);
    return;
  }
  // An optical disc's root: a talking book may be on it; the folder is not remembered.
  const platform::Volume* volume = platform::VolumeOfPath(volumes, folder);
  if (volume && volume->optical && volume->mountPoint == folder) {
    if (IsConnected()) FindTalkingBook(folder);
    return;
  }
  // Network folders are not remembered either.
  if (volume && volume->network) return;
  settings_.SourceDir = folder;
}

void CQLUI::OnFileNameOK() {
  if (!view_) return;
  // A single folder chosen is opened, as the file dialog does; it is not sent.
  std::vector<std::string> chosen = view_->PcSelection();
  if (chosen.size() == 1 && core::ProgramUtilities::IsFolder(chosen.front())) {
    NavigatePcFolder(chosen.front(), true);
    return;
  }
  AddRecentFolder(view_->PcFolder());
  sender_.SendSelectionFromWindow();
}

void CQLUI::OnWindowClosing() { SaveRecentFolders(); }

}  // namespace app
