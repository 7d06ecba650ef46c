#pragma once
// Device file operations of the main window: delete, properties, new folder
// and refresh, on the lines of the device list.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/DeviceDialogs.h"
#include "app/NotesController.h"
#include "app/WindowContext.h"

namespace app {

class FileOperations {
 public:
  // What the operations need of the device browser and the rest of the window.
  struct Links {
    // The device list's lines, the card's root on the PC, the list's folder,
    // and the suffix that marks a folder's line.
    const std::vector<DeviceItem>& deviceItems;
    const std::string& deviceRoot;
    const std::string& currentDeviceFolder;
    const std::string& folderSuffix;
    // The first selected line, as DeviceBrowser::GetSelectedDeviceItem.
    std::function<bool(bool onlyOne, DeviceItem& item)> selectedItem;
    // The device list and the space line read again.
    std::function<void()> refresh;
    std::function<int(int code, int subCode, bool allowCancel)> showDeviceError;
    // The window's dialogs; none without a window.
    DeviceDialogs* const& dialogs;
    // A note's pair is switched in or out of synchronisation in its properties.
    NotesController& notes;
  };

  FileOperations(WindowContext& context, Links links) : context_(context), links_(std::move(links)) {}
  FileOperations(const FileOperations&) = delete;
  FileOperations& operator=(const FileOperations&) = delete;

  void DeleteSelected();
  // 1 to go on, 0 on a failure; `kept` when the user kept the file (or a
  // file of the folder).
  int DeleteDeviceFile(const std::string& path, bool& kept);
  int DeleteDeviceFolder(const std::string& folder, bool& kept);
  void ShowProperties();
  void NewFolder();
  void Refresh() { links_.refresh(); }

 private:
  WindowContext& context_;
  Links links_;
};

// The question before a delete: one folder, one file, or "these N items".
std::string DeleteQuestion(const std::vector<DeviceItem>& selected);

// A device time (seconds since 1970, UTC) in local time, the long way:
// "Friday, Mar 04, 2011, 03:07 PM".
std::string FormatDeviceTime(uint32_t seconds);

}  // namespace app
