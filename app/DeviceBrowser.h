#pragma once
// The device list of the main window: the card's root, the folder shown, its
// lines, what is selected in them, and moving through the device's folders.
#include <functional>
#include <string>
#include <vector>

#include "app/MainView.h"
#include "app/WindowContext.h"

namespace app {

class DeviceBrowser {
 public:
  // What the browser needs of the connection.
  struct Links {
    std::function<bool()> isConnected;
    std::function<int(int code, int subCode, bool allowCancel)> showDeviceError;
  };

  DeviceBrowser(WindowContext& context, Links links) : context_(context), links_(std::move(links)) {}
  DeviceBrowser(const DeviceBrowser&) = delete;
  DeviceBrowser& operator=(const DeviceBrowser&) = delete;

  // The card's root on the PC, read from the library when the device arrives.
  void ReadDeviceRoot() { context_.device.GetRootFolder(deviceRoot_); }
  const std::string& DeviceRoot() const { return deviceRoot_; }
  // The device folder the list shows ("\" is the card's root).
  const std::string& CurrentFolder() const { return currentFolder_; }
  void SetCurrentFolder(const std::string& folder) { currentFolder_ = folder; }
  // What follows a folder's name on its line (" <Folder>").
  const std::string& FolderSuffix() const { return folderSuffix_; }
  void SetFolderSuffix(const std::string& suffix) { folderSuffix_ = suffix; }
  const std::vector<DeviceItem>& Items() const { return items_; }

  // Reads the current folder again into the list.
  void RefreshDeviceList();
  // Makes the default folder current; creates it first when it is missing.
  void GoToDefaultFolder();
  // Makes every missing level of a device folder; false when one cannot be made.
  bool EnsureDeviceFolder(const std::string& folder);
  // The first selected line; false when none (or, with `onlyOne`, more than one).
  bool GetSelectedDeviceItem(bool onlyOne, DeviceItem& item) const;
  // The selected lines that stand for a file or folder, and the files among them.
  std::vector<int> SelectedRealLines() const;
  std::vector<DeviceItem> SelectedDeviceFiles() const;
  // True for a line that stands for no file ("<empty>").
  bool IsPlaceholderLine(int line) const {
    return line < 0 || line >= static_cast<int>(items_.size()) || items_[line].kind == DeviceItem::Placeholder;
  }
  bool ChangeDeviceFolder(const std::string& path);
  void OpenSelectedFolder();
  void GoUpOneFolder();
  void OnDeviceSelectionChanged();
  void OnDeviceFolderEdited();

 private:
  WindowContext& context_;
  Links links_;
  std::string deviceRoot_;
  std::string currentFolder_;
  std::string folderSuffix_;
  std::vector<DeviceItem> items_;
};

}  // namespace app
