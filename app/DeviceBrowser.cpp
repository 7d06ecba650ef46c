// The device list of the main window and moving through the device's folders.
#include <algorithm>

#include "app/DeviceBrowser.h"
#include "core/DevicePaths.h"
#include "notes/NoteFiles.h"
#include "platform/TextPath.h"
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

void DeviceBrowser::RefreshDeviceList() {
  MainView* view = context_.view;
  if (!view) return;
  items_.clear();
  if (links_.isConnected()) {
    std::string path = core::JoinPath(deviceRoot_, currentFolder_);
    std::string list;
    if (context_.device.GetFiles(path, list)) {
      for (const std::string& name : Lines(list)) {
        if (notes::IsSyncIdFile(currentFolder_, name)) continue;  // the program's own file
        items_.push_back({name, DeviceItem::File});
      }
    }
    if (context_.device.GetFolders(path, list, true)) {
      for (const std::string& name : Lines(list)) items_.push_back({name + folderSuffix_, DeviceItem::Folder});
    }
    if (items_.empty()) items_.push_back({res::LoadString(res::IDS_FOLDER_EMPTY), DeviceItem::Placeholder});
    // The folder first, then the lines: a screen reader says where the list
    // now is, then the line under the caret.
    view->ShowDeviceFolder(currentFolder_);
    view->ShowDeviceItems(items_);
  } else {
    items_.push_back({"<" + res::LoadString(res::IDS_NOT_CONNECTED) + ">", DeviceItem::Placeholder});
    view->ShowDeviceFolder("");
    view->ShowDeviceItems(items_);
  }
}

void DeviceBrowser::GoToDefaultFolder() {
  if (!links_.isConnected()) return;
  const std::string& folder = context_.settings.DefFolder;
  if (folder.size() > 1) {
    int32_t kind = 0;
    context_.device.Exists(folder, kind);
    if (kind == 0 && !EnsureDeviceFolder(folder)) {
      context_.services.ShowMessage("Unable to create the Quillet default folder.", core::PromptOptions(), true);
      return;
    }
  }
  currentFolder_ = folder;
  context_.device.ChangeCurrentFolder(folder);
}

bool DeviceBrowser::EnsureDeviceFolder(const std::string& folder) {
  std::string path = folder;
  while (!path.empty() && path.back() == '\\') path.pop_back();
  path += '\\';
  for (size_t pos = path[0] == '\\' ? 1 : 0; pos < path.size();) {
    size_t next = path.find('\\', pos);
    if (next == std::string::npos) next = path.size();
    std::string level = path.substr(0, next);
    int32_t kind = 0;
    if (!(context_.device.Exists(level, kind) && kind == DV_KIND_FOLDER) && !context_.device.MakeFolder(level))
      return false;
    pos = next + 1;
  }
  return true;
}

bool DeviceBrowser::GetSelectedDeviceItem(bool onlyOne, DeviceItem& item) const {
  MainView* view = context_.view;
  if (!view) return false;
  std::vector<int> lines = view->SelectedDeviceLines();
  if (lines.empty() || (onlyOne && lines.size() > 1)) return false;
  if (lines.front() < 0 || lines.front() >= static_cast<int>(items_.size())) return false;
  item = items_[lines.front()];
  if (item.kind == DeviceItem::Folder) {
    // The suffix's length goes, whatever the text ends with.
    item.text.erase(item.text.size() >= folderSuffix_.size() ? item.text.size() - folderSuffix_.size() : 0);
  }
  return true;
}

std::vector<int> DeviceBrowser::SelectedRealLines() const {
  std::vector<int> lines;
  if (!context_.view) return lines;
  for (int line : context_.view->SelectedDeviceLines()) {
    if (!IsPlaceholderLine(line)) lines.push_back(line);
  }
  return lines;
}

std::vector<DeviceItem> DeviceBrowser::SelectedDeviceFiles() const {
  std::vector<DeviceItem> files;
  for (int line : SelectedRealLines()) {
    const DeviceItem& item = items_[static_cast<size_t>(line)];
    if (item.kind == DeviceItem::File) files.push_back(item);
  }
  return files;
}

bool DeviceBrowser::ChangeDeviceFolder(const std::string& path) {
  if (!context_.device.ChangeCurrentFolder(path)) {
    links_.showDeviceError(-1, 0, false);
    return false;
  }
  if (!path.empty()) {
    currentFolder_ = path[0] == '\\' ? path : core::JoinPath(currentFolder_, path);
    RefreshDeviceList();
  }
  return true;
}

void DeviceBrowser::OpenSelectedFolder() {
  MainView* view = context_.view;
  DeviceItem item;
  bool chosen = GetSelectedDeviceItem(true, item);
  // With nothing selected, Enter opens the folder under the caret: the line
  // the screen reader just said. Opening a folder changes nothing on the device.
  if (!chosen && view && view->SelectedDeviceLines().empty()) {
    int caret = view->DeviceCaretLine();
    if (caret >= 0 && caret < static_cast<int>(items_.size()) && items_[caret].kind == DeviceItem::Folder) {
      item = items_[caret];
      item.text.erase(item.text.size() - std::min(item.text.size(), folderSuffix_.size()));
      chosen = true;
    }
  }
  if (!chosen || item.kind != DeviceItem::Folder) {
    context_.prompter.Beep();
    return;
  }
  if (!context_.device.ChangeCurrentFolder(item.text)) {
    links_.showDeviceError(-1, 0, false);
    return;
  }
  currentFolder_ = core::JoinPath(currentFolder_, item.text);
  RefreshDeviceList();
}

void DeviceBrowser::GoUpOneFolder() {
  if (currentFolder_ == "\\") {
    context_.prompter.Beep();
    return;
  }
  const std::string left = currentFolder_.substr(currentFolder_.find_last_of('\\') + 1);
  // The change lists the folder above; a failed change has said why.
  if (!ChangeDeviceFolder(core::ParentDeviceFolder(currentFolder_))) return;
  MainView* view = context_.view;
  if (!view) return;
  // The caret on the folder just left, as a file manager does: the user is where they came from.
  for (size_t i = 0; i < items_.size(); ++i) {
    const DeviceItem& item = items_[i];
    if (item.kind == DeviceItem::Folder && item.text.size() >= folderSuffix_.size() &&
        platform::EqualsNoCase(item.text.substr(0, item.text.size() - folderSuffix_.size()), left)) {
      view->SetDeviceCaret(static_cast<int>(i));
      break;
    }
  }
}

void DeviceBrowser::OnDeviceSelectionChanged() {
  // A placeholder is never selected.
  if (context_.view && items_.size() == 1 && items_[0].kind == DeviceItem::Placeholder) {
    context_.view->ClearDeviceSelection();
  }
}

void DeviceBrowser::OnDeviceFolderEdited() {
  MainView* view = context_.view;
  if (!view) return;
  if (!links_.isConnected()) {
    view->ShowDeviceFolder("");
    return;
  }
  std::string typed = platform::TrimBlanks(view->DeviceFolderText());
  // Users of the PC type "/" between folders; on the device it is "\".
  std::replace(typed.begin(), typed.end(), '/', '\\');
  while (typed.size() > 1 && typed.back() == '\\') typed.pop_back();
  if (platform::EqualsNoCase(typed, currentFolder_)) return;
  if (typed.empty()) typed = "\\";
  int32_t kind = 0;
  if (context_.device.Exists(typed, kind) && kind == DV_KIND_FOLDER) ChangeDeviceFolder(typed);
  else context_.prompter.Beep();
  view->ShowDeviceFolder(currentFolder_);
}

}  // namespace app
