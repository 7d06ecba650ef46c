#pragma once
// What the device list's dialogs show and give back.
#include <string>

namespace app {

// The file-properties dialog: the caption, four lines and two checks.
struct FileProperties {
  std::string caption;  // "<name> Properties"
  std::string title, size, created, modified;  // the four lines, already worded
  bool locked = false;
  bool synchronized = false;
  bool synchronizedEnabled = true;  // false for files that are no synchronised note
};

// How the notice that asks to unplug the Quillet ended.
enum class DisconnectNoticeEnd {
  Enter,       // the user pressed Enter: the notice is shown again
  Escape,      // the user left it
  DeviceGone,  // the Quillet went away and closed it
};

// Asks the user for something in a dialog; the wx dialogs implement it.
class DeviceDialogs {
 public:
  virtual ~DeviceDialogs() = default;
  // True on OK; `values` then holds what the user set.
  virtual bool EditProperties(FileProperties& values) = 0;
  // True on OK with the typed name.
  virtual bool AskNewFolderName(std::string& name) = 0;
  // Shows the notice modally until the user presses Enter or Escape or
  // CloseDisconnectNotice ends it.
  virtual DisconnectNoticeEnd ShowDisconnectNotice(const std::string& caption, const std::string& text) = 0;
  // The device went away: the open notice (if any) closes as DeviceGone.
  virtual void CloseDisconnectNotice() = 0;
};

}  // namespace app
