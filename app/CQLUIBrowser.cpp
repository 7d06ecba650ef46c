// The device browser of the main window: the device list, moving through the
// device's folders, the favourites box and the PC browser's events.
#include <algorithm>

#include "app/CQLUI.h"
#include "core/DevicePaths.h"
#include "notes/NoteFiles.h"
#include "platform/TextPath.h"
#include "platform/Volumes.h"
#include "platform/Folders.h"
#include "resources/strings.h"

namespace app {
namespace {

// Splits a library list ("name\n" each); text after the last line feed is ignored.
std::vector<std::string> Lines(const std::string& list) {
  std::vector<std::string> names;
  size_t start = 0;
  for (size_t nl = list.find('\n'); nl != std::string::npos; nl = list.find('\n', start)) {
    names.push_back(list.substr(start, nl - start));
    start = nl + 1;
  }
  return names;
}

}  // namespace

void CQLUI::RefreshDeviceList() {
  if (!view_) return;
  deviceItems_.clear();
  if (IsConnected()) {
    std::string path = core::JoinPath(deviceRoot_, currentDeviceFolder_);
    std::string list;
    if (device_.GetFiles(path, list)) {
      for (const std::string& name : Lines(list)) {
        if (notes::IsSyncIdFile(currentDeviceFolder_, name)) continue;  // the program's own file
        deviceItems_.push_back({name, DeviceItem::File});
      }
    }
    if (device_.GetFolders(path, list, true)) {
      for (const std::string& name : Lines(list)) deviceItems_.push_back({name + folderSuffix_, DeviceItem::Folder});
    }
    if (deviceItems_.empty()) deviceItems_.push_back({res::LoadString(res::IDS_FOLDER_EMPTY), DeviceItem::Placeholder});
    // The folder first, then the lines: a screen reader says where the list
    // now is, then the line under the caret.
    view_->ShowDeviceFolder(currentDeviceFolder_);
    view_->ShowDeviceItems(deviceItems_);
  } else {
    deviceItems_.push_back({"<" + res::LoadString(res::IDS_NOT_CONNECTED) + ">", DeviceItem::Placeholder});
    view_->ShowDeviceFolder("");
    view_->ShowDeviceItems(deviceItems_);
  }
}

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

bool CQLUI::GetSelectedDeviceItem(bool onlyOne, DeviceItem& item) const {
  if (!view_) return false;
  std::vector<int> lines = view_->SelectedDeviceLines();
  if (lines.empty() || (onlyOne && lines.size() > 1)) return false;
  if (lines.front() < 0 || lines.front() >= static_cast<int>(deviceItems_.size())) return false;
  item = deviceItems_[lines.front()];
  if (item.kind == DeviceItem::Folder) {
    // The suffix's length goes, whatever the text ends with.
    item.text.erase(item.text.size() >= folderSuffix_.size() ? item.text.size() - folderSuffix_.size() : 0);
  }
  return true;
}

bool CQLUI::ChangeDeviceFolder(const std::string& path) {
  if (!device_.ChangeCurrentFolder(path)) {
    ShowDeviceError(-1, 0, false);
    return false;
  }
  if (!path.empty()) {
    currentDeviceFolder_ = path[0] == '\\' ? path : core::JoinPath(currentDeviceFolder_, path);
    RefreshDeviceList();
  }
  return true;
}

void CQLUI::OpenSelectedFolder() {
  DeviceItem item;
  bool chosen = GetSelectedDeviceItem(true, item);
  // With nothing selected, Enter opens the folder under the caret: the line
  // the screen reader just said. Opening a folder changes nothing on the device.
  if (!chosen && view_ && view_->SelectedDeviceLines().empty()) {
    int caret = view_->DeviceCaretLine();
    if (caret >= 0 && caret < static_cast<int>(deviceItems_.size()) && deviceItems_[caret].kind == DeviceItem::Folder) {
      item = deviceItems_[caret];
      item.text.erase(item.text.size() - std::min(item.text.size(), folderSuffix_.size()));
      chosen = true;
    }
  }
  if (!chosen || item.kind != DeviceItem::Folder) {
    prompter_.Beep();
    return;
  }
  if (!device_.ChangeCurrentFolder(item.text)) {
    ShowDeviceError(-1, 0, false);
    return;
  }
  currentDeviceFolder_ = core::JoinPath(currentDeviceFolder_, item.text);
  RefreshDeviceList();
}

void CQLUI::GoUpOneFolder() {
  if (currentDeviceFolder_ == "\\") {
    prompter_.Beep();
    return;
  }
  const std::string left = currentDeviceFolder_.substr(currentDeviceFolder_.find_last_of('\\') + 1);
  ChangeDeviceFolder(core::ParentDeviceFolder(currentDeviceFolder_));
  RefreshDeviceList();
  if (!view_) return;
  // The caret on the folder just left, as a file manager does: the user is where they came from.
  for (size_t i = 0; i < deviceItems_.size(); ++i) {
    const DeviceItem& item = deviceItems_[i];
    if (item.kind == DeviceItem::Folder && item.text.size() >= folderSuffix_.size() &&
        platform::EqualsNoCase(item.text.substr(0, item.text.size() - folderSuffix_.size()), left)) {
      view_->SetDeviceCaret(static_cast<int>(i));
      break;
    }
  }
}

void CQLUI::OnDeviceSelectionChanged() {
  ResetIdleCount();
  // A placeholder is never selected.
  if (view_ && deviceItems_.size() == 1 && deviceItems_[0].kind == DeviceItem::Placeholder) {
    view_->ClearDeviceSelection();
  }
}

void CQLUI::OnDeviceFolderEdited() {
  if (!view_) return;
  if (!IsConnected()) {
    view_->ShowDeviceFolder("");
    return;
  }
  std::string typed = platform::TrimBlanks(view_->DeviceFolderText());
  // Users of the PC type "/" between folders; on the device it is "\".
  std::replace(typed.begin(), typed.end(), '/', '\\');
  while (typed.size() > 1 && typed.back() == '\\') typed.pop_back();
  if (platform::EqualsNoCase(typed, currentDeviceFolder_)) return;
  if (typed.empty()) typed = "\\";
  int32_t kind = 0;
  if (device_.Exists(typed, kind) && kind == 1) ChangeDeviceFolder(typed);
  else prompter_.Beep();
  view_->ShowDeviceFolder(currentDeviceFolder_);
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
  if (IsConnected() && inside(folder, deviceRoot_)) {
    const std::string& source = settings_.SourceDir;
    std::string target = !source.empty() && !inside(source, deviceRoot_) ? source : platform::HomeFolder();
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
  SendSelectionFromWindow();
}

void CQLUI::OnWindowClosing() { SaveRecentFolders(); }

}  // namespace app
